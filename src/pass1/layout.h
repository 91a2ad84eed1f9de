// Pass-1 layout data: the spacing list of the whole score, per-bar values,
// forced breaks, movements and key changes, and the spacing function's state.
#pragma once

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

// Shared record `c1omnotes`: the spacing list (entries from 1).
struct C1omnotes {
    OneBased<int, kMaxSpaceEntries> space_count{};
    OneBased<float, kMaxSpaceEntries> space_dur{};
    OneBased<float, kMaxSpaceEntries> space_squeeze{};
    OneBased<int, kMaxBars + 1> bar_space_start{};  // first entry of bar b; b+1: one past its last
};

// Shared record `linecom`: what the spacing of a bar leaves for the line
// layout. makeabar starts both at each bar and every spacing segment adds to
// them; the pass-1 layout reads them when it fills the bar's width and the
// spacing function of a system.
struct Linecom {
    // Per bar; one slot more than the bar limit, as ever.
    OneBased<float, kMaxBars + 1> bar_min_dur{};  // shortest unsqueezed gap of each bar, 64ths (1000: none)
    float bar_elemskips = 0;                      // elemskips of the bar being spaced so far
};

// Shared record `comeon`: the spacing function of the current system.
struct Comeon {
    float space_exponent = 0;
    float space_scale = 1;
};

// Shared record `cblock`: fixed values of the page layout. c1 and c2 are the
// fill unit and fill scale of a page's closing skip, c3 to c5 the glue of the
// instrument, title and composer lines, c6 to c8 their heights (points at
// music size 4), c9 the height of a staff (interlines), c10 the allowance of a
// treble clef on staff 1, c11 that of a heading, c12 that of figured bass,
// c13 and c14 the weights of staff gaps against glue.
struct Cblock {
    static constexpr float c1 = 0.5f, c2 = 0.25f, c3 = 0.4f, c4 = 0.4f, c5 = 0.2f;
    static constexpr float c6 = 12, c7 = 21, c8 = 12, c9 = 4, c10 = 1.6f;
    static constexpr float c11 = 5, c12 = 5.7f, c13 = 1.071f, c14 = 2.714f;
    static constexpr int title_level = 16;  // the integer of `cblock`
};
// The integer of shared record `cominbot`: the title offset.
constexpr int kCominbot = 16;

// Where a value stands in the input, for an error display after the whole
// input has been read: stored line 0 means the value was not written (a default).
struct InputPlace {
    int store_line = 0;
    int column = 0;
    int bar = 0;
};

// What the body tells pass 1 about the layout.
struct Pass1Layout {
    float hsize_pt = 524;
    float vsize_pt = 740;
    float first_indent = 0;
    InputPlace width_place;    // the "l" or "w" symbol that set the line width
    InputPlace systems_place;  // the header number or "S" symbol that set the systems
    InputPlace indent_place;   // the header's fractional indent
    float notehead_width = 0;
    float bar_extra_skips = 1.0f;  // shared record `c1ommvl`

    // Pass-1 driver state.
    bool quiet = false;         // the optimiser iterates: no console or log output
    int bar_count_column = 81;  // characters on the console's bar-count line
    // Per bar, 1..kMaxBars; the tables keep one slot more than the bar limit.
    OneBased<float, kMaxBars + 1> bar_width{};      // natural width of each bar, spacing units
    ZeroBased<float, kMaxBars + 2> bar_width_sum{};  // running sums, entry 0 holding 0
    OneBased<float, kMaxBars + 1> bar_min_space{};    // minimum gap in noteheads, -1 unset
    OneBased<float, kMaxBars + 1> bar_fixed_space{};  // extra space in points
    OneBased<int, kMaxBars + 1> meter_start_bar{};

    int line_break_count = 0;
    // Forced breaks 1..count, framed by entry 0 (the start of the piece) and
    // entry count + 1 (its end), which pass 1 fills before it lays out.
    ZeroBased<int, kMaxLineBreaks + 2> line_break_bar{};
    ZeroBased<int, kMaxLineBreaks + 2> line_break_system{};
    ZeroBased<int, kMaxLineBreaks + 2> section_staff_gaps{};
    int page_break_count = 0;
    ZeroBased<int, kMaxPageBreaks + 2> page_break_page{};
    ZeroBased<int, kMaxPageBreaks + 2> page_break_system{};
    int movement_count = 0;
    OneBased<int, kMaxMovements + 1> movement_system{};  // one slot more than the limit, as ever
    OneBased<float, kMaxMovements + 1> movement_indent{};
    OneBased<InputPlace, kMaxMovements + 1> movement_indent_place{};  // where that indent was written
    int key_change_count = 0;
    OneBased<int, kMaxBars + 1> key_change_bar{};  // one slot more than the bar limit, as ever
    OneBased<int, kMaxBars + 1> key_change_sig{};
    OneBased<int, kMaxBars + 1> key_change_midbar{};
    int initial_key = 0;
    // A meter written at the top of the first block is the piece's opening meter.
    bool opening_meter = false;
    int opening_meter_num = 0, opening_meter_den = 0;              // its timing meter
    int opening_print_meter_num = 0, opening_print_meter_den = 0;  // its printed meter

    int title_lines = 0;   // bit 0 "i", bit 1 "t", bit 2 "c"
    bool heading_flag = false;
    bool figure_flag = false;
    float first_page_vfactor = -1;
    float page_vfactor = 1.0f;
};

}  // namespace zuv
