// The final copy: the TeX text stream of pass 2 becomes <path><job>.tex, with
// the extra preamble lines inserted and the spacing placeholders filled.
#pragma once

#include <string>
#include <vector>

#include "pass2/room_records.h"

namespace zuv {

struct Job;

// Writes <path><job>.tex from unit 11 (and units 14, 16, 17). The file is
// written under a temporary name beside its place and renamed at the end, so a
// failed run never leaves a half-written or clobbered .tex.
void askfig(Job& job, const std::string& path, const std::string& job_name, bool has_figures, bool has_preamble);

// Length of a text without trailing blanks.
int llen(const std::string& text);
// What replaces an "\ask" placeholder: "\ast{value}", appended to the line
// copied so far (the final copy appends the rest of the record after it).
void putast(float value, std::string& out);
// The "\ast" value text: 2 decimals in 3, 4 or 5 characters; negative with 1 decimal in 5.
std::string ask_value_text(float value);

// Maintains the additional-space list (mode 0: a new space; other mode: a
// user-defined space found by time + offset among user_times/user_spaces).
void addask(Job& job, AskList& list, float time, float space, float extra, float offset, int mode,
            const std::vector<float>& user_times, const std::vector<float>& user_spaces);

}  // namespace zuv
