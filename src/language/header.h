// The header of an input file: the optional "---" TeX preamble block, twelve
// numbers, the instrument names, the clef line and the output path.
#pragma once

#include <array>
#include <string>

#include "common/limits.h"
#include "language/header_records.h"

namespace zuv {

struct Job;

// Middle-line level of a clef code: 21 + 2 * (p / 2), p its place in " b6r5n4a3m2s1t0f7".
int ncmidf(char clef);

// Pass 1: reads and checks the header; advances line_no for every line read.
void g1etset(Job& job, HeaderData& h);
// Pass 2: reads the header again, keeping names, clefs, separators and the path;
// the preamble block's lines go to the type-0 scratch file.
void getset(Job& job, HeaderData& h);

}  // namespace zuv
