// Pass 2's side of the hand-over: the layout file that pass 1 wrote into
// unit 12, read back record by record with the values exactly as rounded
// by its formats.
#pragma once

#include <string>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

struct Job;

// The records read at the start of pass 2.
struct HandoverStart {
    std::string job_name;
    int job_len = 0;
    // Second and third records: bar_extra_skips (after_rule_skip_pt), notehead_width
    // (space_unit_pt), three title spacings, fill_unit, fill_scale; two integers and the key.
    float after_rule_skip_pt = 0;
    float space_unit_pt = 0;
    float title_inst_space = 0, title_space = 0, title_composer_space = 0;
    float fill_unit = 0, fill_scale = 0;
    int title_offset = 0, default_title_level = 0, start_key = 0;
    int npages = 0;
    float page_width_pt = 0, page_height_pt = 0;
    int nsyst = 0;
    OneBased<int, kMaxPages> page_systems{};
    OneBased<float, kMaxPages> page_fill{};
    OneBased<float, kMaxPages> page_interstaff{};
    int first_system_bar = 0;
};

// One system's spacing record.
struct SystemRecord {
    float points_per_unit = 0;  // bar_space_factor
    int bars = 0;               // sys_bars
    float units = 0;            // sys_units
    float fixed = 0;            // sys_fixed
    float indent = 0;           // indent fraction of this system
    float space_exponent = 0;
    float space_scale = 1;
};

// Reads the layout file from its start. Stops with a message when it is malformed.
void read_handover_start(Job& job, HandoverStart& h);
// The next system's two-line spacing record.
void read_system_record(Job& job, SystemRecord& s);
// The first bar of the next system; a very large bar number after the last system.
int read_next_system_bar(Job& job);

}  // namespace zuv
