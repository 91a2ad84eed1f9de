// A one-staff treble block in 4/4 read by the pass-2 reader the way the
// pass-2 driver reads it, for the tests of the notation elements.
#pragma once

#include <string>

#include "common/job.h"
#include "driver/driver.h"
#include "language/getnote.h"
#include "language/header.h"

namespace zuv::testing {

inline void read_treble_block(Job& job, const std::string& body) {
    load_store(job, "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n" + body);
    getset(job, job.header2);
    All& a = job.all;
    a.staff_count = job.header2.staff_count;
    a.lenbar = a.bar_len_cur = 64;
    job.comlast.is_last_pass = true;
    newvoice(job, 1, job.header2.clef_chars[1], false);
    int going = 1;
    while (going && !job.scan2.end_of_input) getnote(job, going);
    a.ivx = 1;
    a.iv = 1;
    a.nvmx[1] = 1;
    a.ivmx[1][1] = 1;
}

}  // namespace zuv::testing
