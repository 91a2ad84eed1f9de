// Pass 2's side of the hand-over: the layout file that pass 1 wrote into
// unit 12, read back record by record with the values exactly as rounded
// by its formats.
#pragma once

#include <array>
#include <string>

#include "common/limits.h"
#include "pass2/driver_records.h"

namespace zuv {

struct Job;

// Reads the layout file from its start. Stops with a message when it is malformed.
void read_handover_start(Job& job, HandoverStart& h);
// The next system's two-line spacing record.
void read_system_record(Job& job, SystemRecord& s);
// The first bar of the next system; a very large bar number after the last system.
int read_next_system_bar(Job& job);

}  // namespace zuv
