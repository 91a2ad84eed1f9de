// Figured bass: the figures under the notes of voice 1, each written at its
// time in the bar as a "\Figu" macro, shifted from the voice's current text
// position by a number of note spacings.
//
// Where bar assembly calls these, for every event of voice 1 while the piece
// has figures (job.p2bar.has_figures), with the voice's time cursor `cursor`
// (the time up to which its text has advanced), the segment's gap `gap` and
// the event's time `t`:
//  - Step 2, before the "\sk" fill up to the event:
//      figures_before_note(job, t, cursor, gap, line);
//    writes the figures of the bar that lie before the event (between the
//    previous note and this one), placed from the cursor.
//  - Step 6, after the added-space entries, with the cursor at the event:
//      figure_at_note(job, t, line);
//    writes the figure standing exactly at the note.
//  - After the note of the voice's last event in the bar (step 18, once the
//    cursor has advanced past the note):
//      figures_after_last_note(job, cursor, gap, line);
//    writes what is left of the bar (floating figures after the last note).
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

void figures_before_note(Job& job, float t, float cursor, float gap, OutLine& line);
void figure_at_note(Job& job, float t, OutLine& line);
void figures_after_last_note(Job& job, float cursor, float gap, OutLine& line);

}  // namespace zuv
