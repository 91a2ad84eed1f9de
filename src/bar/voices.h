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
// shift "X") on either note wins: such a pair is left as written. What it
// decides is kept in the note store, where voice_shift, voice_dots_shift and
// voice_dots_lower (language/notestore.h) read it back.
#pragma once

namespace zuv {

struct Job;
struct BarLayout;

// Arranges the notes of the bar's two-voice staves; runs once per bar,
// before the room in front of the notes is measured.
void arrange_voices(Job& job, const BarLayout& lay);

}  // namespace zuv
