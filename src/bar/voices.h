// Two voices of one staff that start notes at one time. Where their heads
// stand a second apart in one column, or at one level but of different
// kinds or dots, they cannot share the column: the stem-up note is set to
// the right of the other by the width of the other's head, as an engraver
// sets it (the dotted note goes right instead when only the note that would
// stay left is dotted, so that its dot stays in sight). A unison of like
// heads keeps one shared head. The accidentals of both notes are then
// placed together by the chord's outline search, left of every head in the
// stem column; dots of the left note that the right head would cover move
// right past it. A head shift of the user's own (options e and r, or a note
// shift "X") on either note wins: such a pair is left as written.
#pragma once

#include <string>

namespace zuv {

struct Job;
struct BarLayout;

// Arranges the notes of the bar's two-voice staves; runs once per bar,
// before the room in front of the notes is measured.
void arrange_voices(Job& job, const BarLayout& lay);

// How far right of its place note j of voice v is set, clear of the other
// voice's head, in noteheads (0: not moved). The note's heads, stem, beam
// start, ties, slurs and ornaments move with it; its accidentals are stored
// relative to the moved note.
float voice_shift(const Job& job, int v, int j);

// How far right the dots of note j of voice v are set, past the other
// voice's head, in noteheads (0: not moved), and whether they go a space lower.
float voice_dots_shift(const Job& job, int v, int j);
bool voice_dots_lower(const Job& job, int v, int j);

// The TeX text that moves the position `noteheads` right (left when negative).
std::string voice_shift_text(float noteheads);

}  // namespace zuv
