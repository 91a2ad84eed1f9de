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

// A grace group drawn before the next bar line (option W), kept until the
// driver reaches that bar line: its staff, the opening of its notes group
// ("\znotes", the staff separators, "\nextvoice") and its TeX pieces.
struct BarEndGrace {
    int staff = 0;
    std::string opening;
    std::vector<std::string> pieces;
    BarEndNeed room;  // what the gaps after its note must hold
};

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
    std::vector<BarEndGrace> bar_end_graces;         // grace groups to draw before the next bar line
    AskList asks;                                    // `comas1`: the bar's additional-space list
    std::vector<BarRoomEntry> room_entries;          // what each of its entries makes room for
    std::array<int, kMaxVoices + 1> ask_next{};      // each voice's next entry still to write
};

// Whether grace group k, written after main note j, is drawn right after
// the note: option A, and option W on a note that is not its voice's last
// of the bar (W is otherwise drawn before the next bar line).
bool grace_follows_note(const Job& job, int k, int j);

// The room a clef change at a bar line takes left of it, in noteheads: a
// grace group drawn before that bar line on the clef's staff stands left of it.
constexpr float kBarClefRoom = 2.3f;

// The lines of grace group g, broken as addstr breaks them; moved
// `clear_heads` noteheads further left (0: where it was made).
std::vector<std::string> bar_end_grace_lines(const BarEndGrace& g, float clear_heads);

// Writes the bar prepared by make1bar.
void make2bar(Job& job, BarLayout& lay);

}  // namespace zuv
