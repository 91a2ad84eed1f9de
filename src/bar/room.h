// Room in front of notes. Before a bar is written, every note is measured:
// what it needs left of its head (its accidental, a chord's accidentals once
// they are placed, a grace group before it, an arpeggio, heads set left of
// the stem, a clef change) and what the note before it on its staff takes
// right of its own head (heads set right of the stem, dots, a grace group
// after it), with a little clearance between. Where the spacing gives less,
// an added-space entry is recorded at the note's time; each voice then
// writes an "\ask" placeholder before its note at that time, and the later
// beam positions of the bar move right so that beams slope over the room.
// The placeholders get their widths when the system ends (pass2/added_room).
#pragma once

#include <array>
#include <vector>

#include "bar/bar_records.h"
#include "common/limits.h"

namespace zuv {

struct Job;
struct BarLayout;
struct OutLine;

// Shared record `spfacs`: widths in noteheads for the room that notes,
// accidentals, grace notes, bar lines and repeats take (index 1 to 20).
constexpr std::array<float, 21> kSpfacs = {0,     1.3333f, 0.4f,  0.7f,  0.3f, 0.2f,  2.0f,
                                           1.0f,  0.7f,    0.7f,  0.9f,  0.5f, 9.0f,  1.7f,
                                           1.32f, 2.0f,    0.47f, 0.83f, 0.17f, 0.5f, 1.0f};
namespace spf {
constexpr int kGraceNote = 1;          // a grace note with its share of the group
constexpr int kGraceAccidental = 2;    // more before a grace note with an accidental
constexpr int kBarLineClear = 4;       // between a bar line and the ink of the first note
constexpr int kInkClear = 5;           // between the ink of two neighbouring notes
constexpr int kShiftedHead = 7;        // a head set beside the stem's usual column
constexpr int kDot = 11;               // room of a dot beyond what it has already
constexpr int kWideAccidentals = 13;   // MusiXTeX's accidentals are full size above this note spacing
constexpr int kRepeat = 14;            // a left or right repeat inside a bar
constexpr int kLeftRightRepeat = 15;   // a left-and-right repeat inside a bar
}  // namespace spf

// The room, in spacing units, between the start of the previous note (at
// time t_prev of the bar) and the start of a note at t_now in segment s:
// each segment crossed gives its gaps times its gap width. A note with no
// earlier note in the bar (t_prev < 0) gets first_default. Stops the run
// with "Problem in eskb4.  Send files to Dr. Zam" when the walk back runs out
// of segments.
float eskb4(Job& job, const BarLayout& lay, int s, float t_prev, float t_now, float first_default);

// Moves beam_xpos of every note of the bar that starts at or after `time`
// (in segment s or a later one) right by `units`.
void adjusteskz(Job& job, const BarLayout& lay, int s, float time, float units);

// Stem letter of note j of voice v (staff iv) in this bar: its beam's, else
// the stem rule.
char stem_in_bar(Job& job, const BarLayout& lay, int iv, int v, int j);

// The width of segment s's gap in spacing units (its "\pnotes" value).
float segment_width(const Job& job, const BarLayout& lay, int s);

// The pre-pass of the bar: prepares the chords, measures every note and
// records the bar's added-space entries (and the system's).
void room_in_front(Job& job, BarLayout& lay);

// Asks the next bar's start-of-bar space for room before its bar line: the
// gaps after a note (`avail` units) must hold `needed` points. The largest
// request of the bar is kept.
void ask_start_space(Job& job, float avail, float needed);

// A grace group drawn before the bar line after voice v's last note j
// (option W), `shift_pt` wide with its clearance: when the note's last gaps
// may not hold it, asks the next bar's start-of-bar space for the room (the
// request and voice v's left-edge width). Returns the units of those gaps
// and the points they must hold.
BarEndNeed bar_end_room(Job& job, const BarLayout& lay, int iv, int v, int j, float shift_pt);

// Writes, before voice v's note at time t of segment s, the "\ask"
// placeholders of the segment's entries up to t that the voice has not
// written yet.
void write_asks(Job& job, int s, int v, float t, OutLine& line);

}  // namespace zuv
