// Small routines shared by every producer of TeX text: note letters with
// octave marks, integers as macro arguments, the middle line of a staff, stem
// and slur direction letters, position moves. The lines themselves go through
// the sink (texout/sink.h).
#pragma once

#include <cstdint>
#include <string>

namespace zuv {

struct Job;

// A one-character note text c becomes " c".
void addblank(std::string& note);
// An integer as a macro argument: 7 -> "7", 12 -> "{12}", -3 -> "{-3}".
std::string istring(int i);
// The same appended to out.
void append_istring(std::string& out, int i);
// The note letter of a level with octave marks relative to comoct.octave_state.
std::string notefq(Job& job, int level, int middle);
// The same appended to out.
void append_notefq(Job& job, std::string& out, int level, int middle);
// The same for a macro argument whose octave marks do not outlive the macro
// (TeX reads it inside a group, or drops it): comoct.octave_state is kept.
std::string notefq_local(Job& job, int level, int middle);
// Upper case of a note letter.
char upcaseq(Job& job, char c);
// Middle-line level of a staff at the start of note `note` of the current voice.
int ncmid(Job& job, int staff, int note);
// "u" when the level lies below the middle line, else "l".
char ulfq(const Job& job, int level, int middle);
// Stem direction letter of a note.
char udqq(const Job& job, int level, int middle, std::uint32_t flags4, int voices_on_staff, int ivx,
          int staff_count);
// Integer part of the base-2 logarithm of a positive integer.
int log2(int n);
// True when the note's duration is not a power of two (dotted), outside xtuplets.
bool isdotted(const Job& job, int voice, int note);

// The TeX text that moves the position `noteheads` right (left when
// negative): "\zuvshift{1.0}".
std::string zuvshift_text(float noteheads);

}  // namespace zuv
