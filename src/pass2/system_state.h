// The state a system's measuring starts from. A measuring run of pass 2
// goes through the bars of the piece in order; the spacing measure of a
// system depends on its bars and on what the run carries into its first
// bar. When two runs reach the start of a system with the same bars before
// it, everything they carry is the same; when the bars before it differ,
// only what the layout of the earlier systems can change may differ. That
// part is written here, byte for byte, so that the layout optimiser can tell
// whether a system of a new trial starts as it did in an earlier run.
#pragma once

#include <string>

namespace zuv {

struct Job;

// The state of a measuring run at the start of system job.p2drv.system_counter,
// once the system before it has been measured: every value that the layout
// of the earlier systems can have touched and that the run still reads.
std::string system_start_state(const Job& job);

}  // namespace zuv
