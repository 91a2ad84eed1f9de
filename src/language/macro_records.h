// Records of the macros: the one being recorded or played, and where each
// recorded macro lies in the input store.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/limits.h"

namespace zuv {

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
    std::array<int, kMaxMacros + 1> macro_start_pos{};
    std::array<int, kMaxMacros + 1> macro_start_line{};
    std::array<int, kMaxMacros + 1> macro_start_col{};
    std::array<int, kMaxMacros + 1> macro_end_pos{};
    std::array<int, kMaxMacros + 1> macro_end_line{};
    int macro_play_line = 0;
    int macro_play_base = 0;
};

}  // namespace zuv
