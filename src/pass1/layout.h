// Pass-1 layout data: the spacing list of the whole score, per-bar values,
// forced breaks, movements and key changes, and the spacing function's state.
#pragma once

#include <array>

#include "common/limits.h"

namespace zuv {

// Shared record `c1omnotes`: the spacing list (entries from 1).
struct C1omnotes {
    std::array<int, kMaxSpaceEntries + 1> space_count{};
    std::array<float, kMaxSpaceEntries + 1> space_dur{};
    std::array<float, kMaxSpaceEntries + 1> space_squeeze{};
    std::array<int, kMaxBars + 2> bar_space_start{};  // first entry of bar b; b+1: one past its last
};

// Shared record `linecom`.
struct Linecom {
    std::array<float, kMaxBars + 2> bar_min_dur{};
    float bar_elemskips = 0;
};

// Shared record `comeon`: the spacing function of the current system.
struct Comeon {
    float space_exponent = 0;
    float space_scale = 1;
};

// What the body tells pass 1 about the layout.
struct Pass1Layout {
    float hsize_pt = 524;
    float vsize_pt = 740;
    float first_indent = 0;
    float notehead_width = 0;
    float bar_extra_skips = 1.0f;  // shared record `c1ommvl`
    std::array<float, kMaxBars + 2> bar_min_space{};    // minimum gap in noteheads, -1 unset
    std::array<float, kMaxBars + 2> bar_fixed_space{};  // extra space in points
    std::array<int, kMaxBars + 2> meter_start_bar{};

    int line_break_count = 0;
    std::array<int, kMaxLineBreaks + 2> line_break_bar{};
    std::array<int, kMaxLineBreaks + 2> line_break_system{};
    std::array<int, kMaxLineBreaks + 2> section_staff_gaps{};
    int page_break_count = 0;
    std::array<int, kMaxPageBreaks + 2> page_break_page{};
    std::array<int, kMaxPageBreaks + 2> page_break_system{};
    int movement_count = 0;
    std::array<int, kMaxMovements + 2> movement_system{};
    std::array<float, kMaxMovements + 2> movement_indent{};
    int key_change_count = 0;
    std::array<int, kMaxBars + 2> key_change_bar{};
    std::array<int, kMaxBars + 2> key_change_sig{};
    std::array<int, kMaxBars + 2> key_change_midbar{};
    int initial_key = 0;

    int title_lines = 0;   // bit 0 "i", bit 1 "t", bit 2 "c"
    bool heading_flag = false;
    bool figure_flag = false;
    float first_page_vfactor = -1;
    float page_vfactor = 1.0f;
};

}  // namespace zuv
