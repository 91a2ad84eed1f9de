// Records of the pass-2 driver: the hand-over from pass 1 as read back, the
// current system's spacing record, and the driver's state over one run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/limits.h"
#include "common/one_based.h"
#include "pass2/room_records.h"

namespace zuv {

// The records read at the start of pass 2.
struct HandoverStart {
    std::string job_name;
    int job_len = 0;
    // Second and third records: bar_extra_skips (after_rule_skip_pt), notehead_width
    // (space_unit_pt), three title spacings, fill_unit, fill_scale; two integers and the key.
    float after_rule_skip_pt = 0;
    float space_unit_pt = 0;
    float title_inst_space = 0, title_space = 0, title_composer_space = 0;
    float fill_unit = 0, fill_scale = 0;
    int title_offset = 0, default_title_level = 0, start_key = 0;
    int npages = 0;
    float page_width_pt = 0, page_height_pt = 0;
    int nsyst = 0;
    OneBased<int, kMaxPages> page_systems{};
    OneBased<float, kMaxPages> page_fill{};
    OneBased<float, kMaxPages> page_interstaff{};
    int first_system_bar = 0;
};

// One system's spacing record.
struct SystemRecord {
    float points_per_unit = 0;  // bar_space_factor
    int bars = 0;               // sys_bars
    float units = 0;            // sys_units
    float fixed = 0;            // sys_fixed
    float indent = 0;           // indent fraction of this system
    float space_exponent = 0;
    float space_scale = 1;
};

using SystemMeasures = OneBased<float, kMaxSystems>;

// The state of the pass-2 driver for one run.
struct Pass2Driver {
    HandoverStart hand;
    SystemRecord sys;             // the current system's record
    int bar_counter = 0;
    int bar_number_adjust = 0;
    int next_system_bar = 0;
    bool new_system = false;
    bool movement_here = false;  // the current bar starts the system of a requested movement break
    bool first_block = true;
    char bar_end_state = 'E';
    bool bar_end_left_repeat = false;  // "Rl" at the end of the previous block
    std::uint32_t bar_end_volta = 0;   // a "V" at the end of the previous block: its volta bits
    std::string bar_end_volta_label;   // and the label of the volta it starts
    std::string volta_carried_label;   // that label, while the bar whose volta it opens is written
    bool volta_open = false;
    bool mbrest_redefine = false;
    bool left_repeat_deferred = false;
    OneBased<bool, kMaxStaves> clef_change_staff{};
    float fixed_space_pt = 0;
    float fixed_space_units = 0;
    std::vector<std::pair<float, float>> start_spaces;  // (units replaced, points wanted)
    SystemRoom room;              // the system's added-space entries and "\ask" placeholders
    int system_first_number = 0;  // printed number of the current system's first bar
    int last_bar_number = 0;      // printed number of the last bar started
    int previous_bar_number = 0;  // ... and of the bar before it
    float bar_space_factor = 0;
    float space_unit_pt = 0;
    float after_rule_skip_pt = 0;
    int console_column = 81;
    int musicsize = 20;
    bool has_figures = false;

    int system_counter = 0;
    int measure_index = 0;
    int system_in_page = 0;
    int page_counter = 1;
    int raise_base = 3;
    bool raise_restore = false;
    int key_in_force = 0;          // the key last written
    int volta_next = 1;            // next volta label of the block
    int slurs_continued = 0;       // linebreakties ended open slurs at the old system's margin
    OneBased<int, kMaxVoices> user_shift_next{};  // user-shift entries used so far in the block
    // Figure drop of each system by number; a system reads the entry of the
    // one before it, so entry 0 stands before the first.
    ZeroBased<int, kMaxSystems + 2> figure_drop{};
    bool ended_early = false;      // the optimiser knows the measures of the systems still to come
};

}  // namespace zuv
