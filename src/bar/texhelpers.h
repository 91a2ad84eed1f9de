// Small routines shared by every producer of TeX text: the output line that
// breaks long lines, note letters with octave marks, integers as macro
// arguments, the middle line of a staff, stem and slur direction letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuv {

struct Job;

// The output line a producer is building. A piece of text longer than the
// 72 characters of a line makes a longer line of its own; nothing is cut.
struct OutLine {
    std::string text;
    int len() const { return static_cast<int>(text.size()); }
};

// Writes one line of the TeX text stream (only in the writing run).
void texline(Job& job, const std::string& line);

// Appends text; a line that would pass 72 characters is written first
// (followed by "%", only while is_last_pass) and the text starts a new line.
void addstr(Job& job, std::string_view text, OutLine& line);
// A one-character note text c becomes " c".
void addblank(std::string& note);
// An integer as a macro argument: 7 -> "7", 12 -> "{12}", -3 -> "{-3}".
std::string istring(int i);
// The note letter of a level with octave marks relative to comoct.octave_state.
std::string notefq(Job& job, int level, int middle);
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

}  // namespace zuv
