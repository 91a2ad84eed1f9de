// The program driver: command line, input file, log, loading the store and
// the order of the passes.
#pragma once

#include <string>
#include <vector>

#include "driver/optimiser_records.h"

namespace zuv {

class Io;
struct Job;

// Runs zuv with the command-line arguments (without the program name);
// returns the exit status.
int run_zuv(Io& io, const std::vector<std::string>& args);
// The same, with the way zuv -o takes trials it has measured before given
// (tests compare the ways).
int run_zuv(Io& io, const std::vector<std::string>& args, TrialMemoUse memo);
// The program's own run: as run_zuv, for a process that ends as soon as it
// returns; the Job's memory is left for the system to take back then.
int run_zuv_then_exit(Io& io, const std::vector<std::string>& args);

// Steps of the driver, usable on their own by tests.
// Loads every non-comment line of the input file text into the store.
void load_store(Job& job, const std::string& contents);

}  // namespace zuv
