#include "pass1/zuva.h"

#include <cmath>

#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "input/include.h"
#include "language/header.h"

namespace zuv {

void pass1_start(Job& job, int first_call, int& nsyst, bool quiet) {
    if (!quiet) {
        console_empty(job);
        console_line(job, "Starting first ZUV pass");
        log_line(job, " Starting first ZUV pass");
    }
    if (first_call) write_zuvaerr(job, 0);

    job.c1omget = C1omget{};
    job.a1ll = A1ll{};
    job.p1 = Pass1Layout{};
    for (int b = 1; b <= kMaxBars; ++b) {
        job.p1.bar_min_space[static_cast<std::size_t>(b)] = -1;
        job.p1.bar_fixed_space[static_cast<std::size_t>(b)] = 0;
    }
    job.inbuff.store_pos = 0;
    job.inbuff.store_line_next = 1;
    job.scan1 = Scanner{};
    job.c1omget.store_char_total = static_cast<int>(job.inbuff.store_text.size());

    HeaderData& h = job.header1;
    g1etset(job, h);
    C1omget& g = job.c1omget;
    if (first_call == 0 && h.npages == 0) {
        console_line(job, "Sorry, must have npages>0 for optimization.");
        stop1(job);
    }
    nsyst = h.nsyst;
    job.p1.initial_key = h.key;
    if (h.nsyst < h.npages) {
        printl(job, "npages > nsyst in input.  Please fix the input.");
        stop1(job);
    }
    g.staff_count = h.staff_count;
    g.noinst = h.noinst;
    g.npages = h.npages;
    g.nsyst = h.nsyst;
    g.musicsize = h.musicsize;
    g.clef1_treble = h.clef1_treble;
    job.p1.first_indent = h.first_indent;
    job.p1.notehead_width = static_cast<float>(h.musicsize) * 0.3f;

    // Read the global include file right after the header.
    g.include_line_total = 0;
    getzuvmod(job, 1, " ");
    if (first_call == 0 && g.include_line_total > 0) {
        console_line(job, "Sorry, cannot optimize if there is a zuv.mod file");
        stop1(job);
    }
}

void zuva(Job& job, int& first_call, int& nsyst, BarsPerSystem& bars_per_system, bool quiet) {
    pass1_start(job, first_call, nsyst, quiet);
    while (pass1_read_block(job)) pass1_account_block(job, quiet);
    pass1_finish(job, first_call, bars_per_system, quiet);
}

}  // namespace zuv
