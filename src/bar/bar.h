// Bar assembly: the TeX text of one bar, segment by segment, every staff and
// voice of the system inside each notes group.
#pragma once

#include <array>
#include <string>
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
    // Room each voice wants at the left edge of the next bar's start-of-bar
    // space, before its bar line (noteheads): a grace group drawn there.
    std::array<float, kMaxVoices + 1> left_edge{};
    // The start space asked of the next bar: spacing units it replaces and the points they must hold.
    bool start_space_requested = false;
    float start_space_units = 0, start_space_points = 0;
    std::vector<std::string> bar_end_lines;          // grace groups to draw before the next bar line
    AskList asks;                                    // `comas1`: the bar's additional-space list
    std::vector<BarRoomEntry> room_entries;          // what each of its entries makes room for
    std::array<int, kMaxVoices + 1> ask_next{};      // each voice's next entry still to write
};

// Whether grace group k, written after main note j, is drawn right after
// the note: option A, and option W on a note that is not its voice's last
// of the bar (W is otherwise drawn before the next bar line).
bool grace_follows_note(const Job& job, int k, int j);

// Writes the bar prepared by make1bar.
void make2bar(Job& job, BarLayout& lay);

}  // namespace zuv
