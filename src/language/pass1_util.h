// Small services shared by every part of the pass-1 parser.
#pragma once

#include <string_view>

namespace zuv {

struct Job;

// The bar number shown in pass-1 messages: bars of earlier blocks + bars so
// far in this block - the pickup offset + 1.
int bar_number1(const Job& job);

// The error display at a column of the current pass-1 line, then the orderly stop.
[[noreturn]] void err1(Job& job, int column, std::string_view message);
// The same display for a warning; parsing continues.
void warn1(Job& job, int column, std::string_view message);
// The display of an error whose caller adds a line of its own before it stops.
void show_err1(Job& job, int column, std::string_view message);

// Pass-1 scanner shortcuts: the next character, and the character at a column
// of the current line without moving.
char next1(Job& job);
char peek1(const Job& job, int column);

// The pitch level pass 2 gives a note or chord note with this letter, octave
// digit (-1: none, the letter is then taken nearest to the reference level)
// and octave shifts, under the transposition in force.
int level1(const Job& job, char letter, int octave, int octave_shifts, int reference);
// Refuses, at the column of its letter, a note whose level lies outside what
// the note records hold and TeX can print.
void check_level1(Job& job, int level, int column);

// The accidental code after one more accidental letter, as pass 2 adds it up
// on a main note or a grace note (a second letter adds 4); refuses, at the
// letter's column, a spelling that gives no accidental.
int add_accidental1(Job& job, int code, char letter, int column);

}  // namespace zuv
