// Title blocks and the vertical fill at the top of a page.
#pragma once

#include <string>

namespace zuv {

struct Job;

// Appends x with one decimal in 2, 3 or 4 characters (below 0.95, below 9.95, otherwise).
void writflot(float x, std::string& text);

// Writes the title block pending from the "T" symbols, or the page's vertical
// fill alone when none is pending.
void puttitle(Job& job, int default_level, float page_fill, float fill_unit, float inst_space, float title_space,
              float composer_space, int staff_count, int large_interstaff, const std::string& staff_sep);

}  // namespace zuv
