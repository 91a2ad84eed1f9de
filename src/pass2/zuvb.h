// Pass 2: reads the hand-over and the input again and writes the TeX file,
// block by block and bar by bar, with the system, page and movement breaks
// and the end of the piece.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/limits.h"
#include "pass2/added_room.h"
#include "pass2/handover.h"

namespace zuv {

struct Job;

using SystemMeasures = std::array<float, kMaxSystems + 1>;

// last_run: 1 writes the TeX file, 0 is a measuring run that only fills measures.
void zuvb(Job& job, int last_run, SystemMeasures& measures, int& ncalls, bool optimizing);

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
    bool volta_open = false;
    bool mbrest_redefine = false;
    bool left_repeat_deferred = false;
    std::array<bool, kMaxStaves + 1> clef_change_staff{};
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
    std::array<int, kMaxVoices + 1> user_shift_next{};  // user-shift entries used so far in the block
    std::array<int, kMaxSystems + 2> figure_drop{};
    bool ended_early = false;      // the optimiser knows the measures of the systems still to come
};

}  // namespace zuv
