// Macros: recorded stretches of input replayed by the line reader.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/limits.h"
#include "language/macro_records.h"

namespace zuv {

struct Job;
struct Scanner;

// Delivers the next line of the macro being played into line; when playback
// has passed the macro's end, clears macro_playing, sets macro_play_ended and
// leaves line unchanged.
void macro_next_line(Job& job, std::string& line);

// Pass-1 macro command after "M" (checks and starts recording or playback).
void setmac(Job& job);
// Start a recording if none runs, then look for its end on the rest of the line.
// Returns the position of the terminating M relative to column c, or 0.
int m1rec1(Job& job, const std::string& line, int c);
int mrec1(Job& job, const std::string& line, int c);
// Position (1-based) of the first target outside literal TeX strings, or 0.
int ntindex(const std::string& text, char target, int len);

}  // namespace zuv
