// Macros: recorded stretches of input replayed by the line reader.
#pragma once

#include <cstdint>
#include <string>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

struct Job;
struct Scanner;

// Shared record `commac` (both passes).
struct Commac {
    int macro_id = 0;
    int macro_recording = 0;
    int macro_playing = 0;
    std::uint32_t macro_recorded_mask = 0;
    int macro_saved_col = 0;
    std::string macro_saved_line = std::string(kLineLen, ' ');
    int macro_play_ended = 0;
};

// Shared record `c1ommac`: positions in the input store, per macro 1..20.
struct C1ommac {
    OneBased<int, kMaxMacros> macro_start_pos{};
    OneBased<int, kMaxMacros> macro_start_line{};
    OneBased<int, kMaxMacros> macro_start_col{};
    OneBased<int, kMaxMacros> macro_end_pos{};
    OneBased<int, kMaxMacros> macro_end_line{};
    int macro_play_line = 0;
    int macro_play_base = 0;
};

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
