#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "language/g1etnote.h"
#include "language/header.h"
#include "language/pass1_util.h"
#include "pass1/zuva.h"

namespace zuv {

namespace {

// Everything the parser counts per block starts afresh.
void reset_block(Job& job) {
    C1omget& g = job.c1omget;
    A1ll& a = job.a1ll;
    g.block_bar_count = 0;
    g.mbrest_bar = 0;
    g.mbrest_len = 0;
    g.mbrest_seen = false;
    g.mbrest_mismatch = 0;
    g.key_change_seen = false;
    g.volta_seen = false;
    g.volta_count = 0;
    g.segno_seen = false;
    g.figures_in_block = false;
    g.chord_note_count = 0;
    g.block_has_content = false;
    // The accounting of the previous block sets lenbar bar by bar; parsing
    // goes on with the bar length the parser itself ended with.
    if (!g.first_block && g.parse_lenbar > 0) g.lenbar = g.parse_lenbar;
    for (int s = 1; s <= kMaxStaves; ++s) {
        a.nvmx[s] = 1;
        a.ivmx[s][1] = s;
        a.ivmx[s][2] = 0;
    }
    clear_voices1(job);
    if (g.first_block) {
        // Without an earlier note a voice starts from its staff's middle line.
        for (int s = 1; s <= g.staff_count; ++s)
            g.saved_level[s][1] = g.saved_level[s][2] = ncmidf(job.header1.clef_chars[s]);
    }
    g.running_level = g.saved_level[1][1];
    g.iv = 1;
    g.ivx = 1;
    g.mbrest_in_voice = false;
    g.shift_bar_ended = false;
    g.pickup_bar_open = g.first_block && g.pickup_len > 0;
    if (g.pickup_bar_open) g.lenbar = g.pickup_len;
}

}  // namespace

bool pass1_read_block(Job& job) {
    C1omget& g = job.c1omget;
    reset_block(job);
    int block_continues = 1;
    while (block_continues) {
        g1etnote(job, block_continues);
        if (g.end_of_input) {
            if (g.block_has_content)
                err1(job, std::max(1, lenstr(job.scan1.line, kLineLen)),
                     "The input ended before every staff of this block had its music!");
            return false;
        }
    }
    g.parse_lenbar = g.lenbar;
    // A block with figures makes the whole piece leave room for them.
    if (g.figures_in_block) job.p1.figure_flag = true;
    return true;
}

}  // namespace zuv
