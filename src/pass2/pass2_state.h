// Pass-2 state shared by the TeX writers: whether this run writes, the text
// helpers' switches, and the values of the current system and bar.
#pragma once

namespace zuv {

// Shared record `comlast`.
struct Comlast {
    bool is_last_pass = true;  // only the writing run of pass 2 writes TeX text
};

// Shared records of the TeX text helpers.
struct Comoct {
    int octave_state = 0;  // octave of the last note letter written
};
struct Combc {
    int mid_line_stem_up = 1;  // a note on a bass staff's middle line counts as below it
};

// Values of the current system and bar that beams, notes and bars read.
struct Pass2Bar {
    float stem_length = 6.0f;            // levels
    float beam_spread_limit = 8.2f;      // beam_consts
    float shortest_stem = 3.9f;
    float slope_scale = 1.0f;            // musicsize * 2.98156 / page_width_pt * sys_units
    int system_counter = 0;
    float indent_fraction = 0;
    bool has_figures = false;
    int figure_drop = 4;                 // of the current system
    bool xtuplet_defs = false;           // option AT
    float notehead_width_pt = 0;         // from the hand-over
    float points_per_unit = 0;           // of the current system
    bool uses_musixpoi = false;          // shared record `compoi`
    bool uses_musixbbm = false;          // shared record `combbm`
    float effective_interstaff = 0;
    int beam_meter_kind = 1;
    int beam_groups = 1;
};

}  // namespace zuv
