// Bar assembly: the TeX text of one bar, segment by segment, every staff and
// voice of the system inside each notes group.
#pragma once

#include <array>
#include <vector>

#include "bar/room.h"
#include "common/limits.h"
#include "pass2/finalcopy.h"

namespace zuv {

struct Job;
struct BarLayout;

// State of the bar assembly that lives from bar to bar.
struct BarAssembly {
    std::array<bool, kMaxVoices + 1> stem_reset{};   // the previous note had a shortened stem
    std::array<int, kMaxVoices + 1> last_dur{};      // duration of each voice's last note of the block
    std::array<float, kMaxVoices + 1> left_edge{};   // room wanted before each voice's first note (noteheads)
    bool start_space_requested = false;
    float start_space_units = 0, start_space_points = 0;
    AskList asks;                                    // `comas1`: the bar's additional-space list
    std::vector<BarRoomEntry> room_entries;          // what each of its entries makes room for
    std::array<int, kMaxVoices + 1> ask_next{};      // each voice's next entry still to write
};

// Writes the bar prepared by make1bar.
void make2bar(Job& job, BarLayout& lay);

}  // namespace zuv
