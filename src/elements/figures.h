// Figured bass: the figures under the notes of voice 1, each written at its
// time in the bar as a "\Figu" macro, shifted from the voice's current text
// position by a number of note spacings.
//
// Where bar assembly calls these, for every event of voice 1 while the piece
// has figures (job.p2bar.has_figures), with the voice's time cursor `cursor`
// (the time up to which its text has advanced), the segment's gap `gap` and
// the event's time `t`:
//  - Before the "\sk" fill up to the event:
//      figures_before(job, t, cursor, gap, line);
//    writes the figures of the bar that lie before the event (between the
//    previous note and this one), placed from the cursor.
//  - After the added-space entries, with the cursor at the event:
//      figure_at_note(job, t, line);
//    writes the figures standing exactly at the note.
//  - After voice 1's last event of each segment (once the cursor has
//    advanced past the note):
//      figures_before(job, end, cursor, gap, line);
//    with `end` the next segment's start time, or, in the bar's last segment,
//    any time beyond the bar: the floating figures between the note and the
//    segment's end are placed with the note spacing they fall in.
// The depth the bass reaches below the staff for the figures is taken where
// the notes are written (notex and the beams), for the notes the reader marked
// in job.p2bar.note_has_figure.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

struct Job;
struct OutLine;

// The figure characters as the figure macro takes them: "#", "-", "n" alone
// become "\sharpfig", "\flatfig", "\natfig", and before a digit the small
// "\fsmsh", "\fsmfl", "\fsmna"; other characters stay as they are.
std::string figure_chars(std::string_view figure);

// Appends figure k, `offset` note spacings right of the current position
// (left when negative), and returns to the position it started from.
void putfig(Job& job, int k, float offset, std::string& text);

// The figures of the current bar not yet written whose time lies before
// `limit`, placed (time - cursor) / gap note spacings from the position.
void figures_before(Job& job, float limit, float cursor, float gap, OutLine& line);
// The figures of the current bar at time t, with the position at t.
void figure_at_note(Job& job, float t, OutLine& line);

}  // namespace zuv
