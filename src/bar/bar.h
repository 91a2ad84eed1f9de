// Bar assembly: the TeX text of one bar, segment by segment, every staff and
// voice of the system inside each notes group.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bar/bar_records.h"
#include "common/limits.h"

namespace zuv {

struct Job;
struct BarLayout;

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
