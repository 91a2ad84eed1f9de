// Records of the macros: the one being recorded or played, and where each
// recorded macro lies in the input store.
#pragma once

#include <cstdint>
#include <string>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

// Shared record `commac` (both passes): the macro being recorded or played.
// The macro symbols set it; the line reader (read10) delivers the macro's
// lines while one plays and, when it ends, returns to the line and column
// where the playing symbol stood.
struct Commac {
    int macro_id = 0;                       // number (1..20) of the macro being recorded or played
    int macro_recording = 0;                // unused: no reader sets it
    int macro_playing = 0;                  // a macro is being played
    std::uint32_t macro_recorded_mask = 0;  // bit n: macro n has been recorded
    int macro_saved_col = 0;                // column of the playing symbol, where reading resumes
    std::string macro_saved_line = std::string(kLineLen, ' ');  // the line it stood on
    int macro_play_ended = 0;               // playback has passed the macro's end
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

}  // namespace zuv
