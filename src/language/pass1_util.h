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

}  // namespace zuv
