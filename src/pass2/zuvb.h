// Pass 2: reads the hand-over and the input again and writes the TeX file,
// block by block and bar by bar, with the system, page and movement breaks
// and the end of the piece.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/limits.h"
#include "pass2/driver_records.h"

namespace zuv {

struct Job;

// last_run: 1 writes the TeX file, 0 is a measuring run that only fills measures.
void zuvb(Job& job, int last_run, SystemMeasures& measures, int& ncalls, bool optimizing);

}  // namespace zuv
