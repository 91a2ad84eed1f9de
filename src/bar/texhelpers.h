// Small helpers shared by every writer of TeX text: the output line buffer
// that breaks long lines, note letters with octave marks, macro arguments,
// stem and slur direction letters and duration tests.
#pragma once

#include <string>
#include <string_view>

#include "language/notestore.h"

namespace zuv {

struct Job;

constexpr int kOutLineLen = 80;     // characters of the output line buffer
constexpr int kOutLineBreak = 72;   // longer lines are written out first
constexpr float kTimeTolerance = 0.001f;

// Appends text (its first len characters) to the output line. When the line
// would pass 72 characters it is first written out with a closing "%" (only in
// the writing run) and the text starts a new line. out_line is kept as an
// 80-character blank-padded field.
void addstr(Job& job, std::string_view text, int len, std::string& out_line, int& out_line_len);

// A one-character note text c becomes " c" (length 2), so that it does not run
// into the macro name before it.
void addblank(std::string& note_text, int& note_len);

// An integer as a macro argument: a single digit bare, otherwise in braces.
void istring(int i, std::string& text, int& len);

// The MusiXTeX note letter of a level, with octave marks relative to
// comoct.octave_state (which then becomes the note's octave).
void notefq(Job& job, std::string& note_text, int& note_len, int level, int mid_level);

// Upper case of a note letter; anything else stops the run.
char upcaseq(Job& job, char in);

// Middle-line level of a staff at the start of note `note` of voice all.ivx.
int ncmid(Job& job, int staff, int note);

// 'u' when the level lies below the middle line, else 'l'.
char ulfq(const Job& job, float level, int mid_level);

// Stem direction letter of a note.
char udqq(const Job& job, int level, int mid_level, std::uint32_t flags4, int voices_on_staff, int ivx,
          int staff_count);

// Integer part of the base-2 logarithm of a positive integer.
int log2(int n);

// True when the note's duration is not a power of two (dotted notes); false
// for a zero duration and for a note after one (the notes of an xtuplet).
bool isdotted(const NoteInts& durations, int voice, int note);

}  // namespace zuv
