#include "pass1/zuva.h"

#include <cmath>

#include "common/format.h"
#include "common/io.h"
#include "common/job.h"
#include "common/paths.h"
#include "common/reset.h"
#include "driver/diagnostics.h"
#include "input/include.h"
#include "language/header.h"

namespace zuv {

namespace {

// Notehead width per point of music size.
constexpr float kNoteheadFactor = 0.3f;

// Length in 64ths of the note that a meter denominator names (4: quarter,
// 8: eighth, ...). Anything but a power of two up to 64 cannot be timed.
int meter_note_length(Job& job, int den) {
    for (int d = 1; d <= 64; d *= 2)
        if (den == d) return 64 / d;
    printl_and_stop(job, "The meter in the header needs a denominator of 1, 2, 4, 8, 16, 32 or 64");
}

// Every record pass 1 fills, back to its state before the first block.
// The records are as the Job built them until its first run of pass 1: only
// a later reading resets them (a short score leaves most of their pages untouched).
void clear_pass1_state(Job& job) {
    if (!job.pass1_records_fresh) {
        reset_record(job.c1omget);
        reset_record(job.a1ll);
        reset_record(job.p1);
        reset_record(job.c1omnotes);
        reset_record(job.linecom);
        reset_record(job.comeon);
        reset_record(job.commac);
        reset_record(job.c1ommac);
    }
    job.pass1_records_fresh = false;
    job.unit12.clear();
    job.unit13.clear();
    for (int b = 1; b <= kMaxBars; ++b) {
        job.p1.bar_min_space[b] = -1;
        job.p1.bar_fixed_space[b] = 0;
    }
    job.inbuff.store_pos = 0;
    job.inbuff.store_line_next = 1;
    job.scan1 = Scanner{};
    job.c1omget.store_char_total = static_cast<int>(job.inbuff.store_text.size());
}

// Bar lengths from the header meter, the pickup, and the first entries of
// the break and key lists.
void settings(Job& job) {
    const HeaderData& h = job.header1;
    C1omget& g = job.c1omget;
    Pass1Layout& p = job.p1;

    p.bar_extra_skips = 1.0f;
    p.notehead_width = static_cast<float>(h.musicsize) * kNoteheadFactor;
    const int beat = meter_note_length(job, h.meter_den);
    if (h.meter_num < 1 || h.meter_num > 64) {
        printl_and_stop(job, "The meter in the header gives no usable bar length; its numerator must be 1 to 64");
    }
    g.full_bar_length = h.meter_num * beat;
    const int pickup = static_cast<int>(std::lround(h.mtrnum0 * static_cast<float>(beat)));
    if (pickup < 0 || pickup > g.full_bar_length) {
        printl_and_stop(job, "The pickup (mtrnum0) in the header must lie between 0 and the bar length");
    }
    if (pickup != 0) {
        g.pickup_len = pickup;
        g.bar_number_offset = 1;
        g.lenbar = pickup;
    } else {
        g.pickup_len = 0;
        g.bar_number_offset = 0;
        g.lenbar = g.full_bar_length;
    }
    g.ibarcnt = 0;
    job.c1omnotes.bar_space_start[1] = 1;

    p.line_break_count = 0;
    p.line_break_bar[0] = 1;
    p.line_break_system[0] = 1;
    p.section_staff_gaps[0] = h.staff_count - 1;
    p.page_break_count = 0;
    p.page_break_page[0] = 1;
    p.page_break_system[0] = 1;
    p.movement_count = 0;
}

// The TeX file's folder must exist and take new files; said now rather than
// after both passes.
void refuse_unwritable_output_folder(Job& job, const HeaderData& h) {
    std::string tex = output_file(h.path_line.substr(0, static_cast<std::size_t>(h.path_len)), job.job_name + ".tex");
    std::string folder = folder_of(tex);
    std::string problem = job.io.folder_problem(folder);
    if (problem.empty()) return;
    printl_and_stop(job, "Cannot write " + tex + ": the folder " + folder + " " + problem);
}

}  // namespace

void pass1_start(Job& job, int first_call, int& nsyst, bool quiet) {
    if (!quiet) {
        console_empty(job);
        console_line(job, "Starting first ZUV pass");
        log_line(job, " Starting first ZUV pass");
    }
    if (first_call) write_zuvaerr(job, 0);
    clear_pass1_state(job);
    job.p1.quiet = quiet;
    job.p1.bar_count_column = 81;  // the first bar number starts a new line

    HeaderData& h = job.header1;
    g1etset(job, h);
    C1omget& g = job.c1omget;
    if (first_call == 0 && h.npages == 0) {
        console_line_and_stop(job, "Sorry, must have npages>0 for optimization.");
    }
    nsyst = h.nsyst;
    job.p1.initial_key = h.key;
    if (h.nsyst < h.npages) {
        printl_and_stop(job, "npages > nsyst in input.  Please fix the input.");
    }
    refuse_unwritable_output_folder(job, h);
    g.staff_count = h.staff_count;
    g.noinst = h.noinst;
    g.npages = h.npages;
    g.nsyst = h.nsyst;
    g.musicsize = h.musicsize;
    g.clef1_treble = h.clef1_treble;
    job.p1.first_indent = h.first_indent;
    job.p1.systems_place = InputPlace{h.nsyst_line, h.nsyst_column, 0};
    job.p1.indent_place = InputPlace{h.indent_line, h.indent_column, 0};
    settings(job);

    // The global include file goes in right after the header.
    g.include_line_total = 0;
    getzuvmod(job, 1, " ");
    if (first_call == 0 && g.include_line_total > 0) {
        console_line_and_stop(job, "Sorry, cannot optimize if there is a zuv.mod file");
    }

    Pass1Layout& p = job.p1;
    p.key_change_count = 1;
    p.key_change_bar[1] = 1;
    p.key_change_sig[1] = h.key;
    p.key_change_midbar[1] = 0;
    g.first_block = true;
    p.title_lines = 0;
    p.heading_flag = false;
    p.first_page_vfactor = -1;
    p.page_vfactor = 1.0f;
}

void zuva(Job& job, int& first_call, int& nsyst, BarsPerSystem& bars_per_system, bool quiet) {
    pass1_start(job, first_call, nsyst, quiet);
    while (pass1_read_block(job)) pass1_account_block(job, quiet);
    pass1_finish(job, first_call, bars_per_system, quiet);
}

}  // namespace zuv
