// Pass 1 after each block (bar accounting and bar widths) and at the end of
// the input (systems, pages, the spacing of every system and the hand-over).
//
// The layout file (unit 12) holds, record by record:
//   1. the job name;
//   2. its length, list-directed;
//   3. six F10.5 values: bar_extra_skips, notehead_width, c3, c4, c5, c1;
//   4. F10.5 c2, then I5 the title offset (cominbot), I5 the cblock integer, I5 the key at
//      the start (the header's, or the one at the top of the first block);
//   5. list-directed npages, hsize_pt, vsize_pt, nsyst;
//   then per page, list-directed: its systems, glue_half, staff_distance;
//   then per system: its first bar (I5); points per unit (1PE12.5); I5 its bars
//   followed by units, fixed width, indent, space_exponent, space_scale, each
//   1PE12.3 (the record's format is "(1pe12.5/i5,5e12.3)", whose scale factor
//   carries over to the E fields).
// There is no record after the last system. The flag file (unit 13) holds
// figure_flag in I5.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "pass1/spacing.h"
#include "pass1/zuva.h"

namespace zuv {

namespace {

// Moves the notes of block bar bb of every voice to notes 1..n.
void move_bar_to_front(Job& job, int bb) {
    A1ll& a = job.a1ll;
    for (int iv = 1; iv <= job.c1omget.staff_count; ++iv) {
        for (int j = 1; j <= a.nvmx[iv]; ++j) {
            const int v = a.ivmx[iv][j];
            const int before = a.block_note_count[v][bb - 1];
            const int n = a.block_note_count[v][bb] - before;
            for (int i = 1; i <= n; ++i) {
                a.note_dur[v][i] = a.note_dur[v][before + i];
                a.note_is_rest[v][i] = a.note_is_rest[v][before + i];
                a.pass1_flags[v][i] = a.pass1_flags[v][before + i];
            }
        }
    }
}

void report_multibar_rest(Job& job) {
    const C1omget& g = job.c1omget;
    const int first = g.ibarcnt - g.bar_number_offset;
    multibar_rest_line(job, first, first + g.mbrest_len - 1);
    job.p1.bar_count_column = 81;
}

// Systems per page when npages is 0, by the number of staves.
int systems_per_page(int staves) {
    if (staves == 1) return 12;
    if (staves == 2) return 7;
    if (staves == 3) return 5;
    if (staves == 4) return 3;
    if (staves <= 7) return 2;
    return 1;
}

void check_capacities(Job& job) {
    const Pass1Layout& p = job.p1;
    if (p.line_break_count > kMaxLineBreaks)
        printl_and_stop(job, "More than " + fmt_int(kMaxLineBreaks) + " forced line breaks; cannot lay out the score.");
    if (p.page_break_count > kMaxPageBreaks)
        printl_and_stop(job, "More than " + fmt_int(kMaxPageBreaks) + " forced page breaks; cannot lay out the score.");
    if (p.movement_count > kMaxMovements)
        printl_and_stop(job, "More than " + fmt_int(kMaxMovements) + " movements; cannot lay out the score.");
}

// The forced breaks must leave every system at least one bar and every page
// at least one system; the lists already carry their sentinels.
void check_break_lists(Job& job) {
    const Pass1Layout& p = job.p1;
    const C1omget& g = job.c1omget;
    for (int k = 1; k <= p.line_break_count + 1; ++k) {
        const int systems = p.line_break_system[k] - p.line_break_system[k - 1];
        const int bars = p.line_break_bar[k] - p.line_break_bar[k - 1];
        if (k <= p.line_break_count && p.line_break_system[k] > g.nsyst)
            printl_and_stop(job, "Forced line break at system " + fmt_int(p.line_break_system[k]) +
                            ", but there are only " + fmt_int(g.nsyst) + " systems.");
        if (systems < 1 || bars < systems)
            printl_and_stop(job, "The forced line break at bar " + fmt_int(p.line_break_bar[k - 1]) +
                            " leaves fewer bars than systems before the next one.");
    }
    for (int k = 1; k <= p.page_break_count + 1; ++k) {
        const int pages = p.page_break_page[k] - p.page_break_page[k - 1];
        const int systems = p.page_break_system[k] - p.page_break_system[k - 1];
        if (pages < 1 || systems < pages)
            printl_and_stop(job, "The forced page break at page " + fmt_int(p.page_break_page[k - 1]) +
                            " leaves fewer systems than pages before the next one.");
    }
}

// Steps 5 to 7: the number of systems and pages, and the sentinels.
void settle_systems_and_pages(Job& job) {
    C1omget& g = job.c1omget;
    Pass1Layout& p = job.p1;
    if (g.npages == 0) {
        if (g.nsyst == 0) printl_and_stop(job, "When npages=0, must set nsyst=bars/syst, not 0");
        const int bars_per_system = g.nsyst;
        g.nsyst = (g.ibarcnt - 1) / bars_per_system + 1;
        g.npages = (g.nsyst - 1) / systems_per_page(g.staff_count) + 1;
    }
    if (g.ibarcnt < g.nsyst) {
        console_empty(job);
        console_raw(job, ListLine().str("nsyst,ibarcnt:").i(g.nsyst).i(g.ibarcnt).text());
        console_line(job, "There are more systems than bars.");
        log_line(job, " nsyst,ibarcnt:" + fmt_i(g.nsyst, 5) + fmt_i(g.ibarcnt, 5));
        log_line(job, " There are more systems than bars.");
        stop1(job);
    }
    if (g.nsyst > kMaxSystems)
        printl_and_stop(job, "The score needs " + fmt_int(g.nsyst) + " systems; at most " + fmt_int(kMaxSystems) +
                        " are possible.");
    check_capacities(job);
    p.line_break_bar[p.line_break_count + 1] = g.ibarcnt + 1;
    p.line_break_system[p.line_break_count + 1] = g.nsyst + 1;
    p.page_break_page[p.page_break_count + 1] = g.npages + 1;
    p.page_break_system[p.page_break_count + 1] = g.nsyst + 1;
    check_break_lists(job);
}

void write_header_records(Job& job) {
    const Pass1Layout& p = job.p1;
    const C1omget& g = job.c1omget;
    ScratchFile& f = job.unit12;
    f.write(job.job_name);
    f.write(ListLine().i(job.job_len).text());
    f.write(fmt_f(p.bar_extra_skips, 10, 5) + fmt_f(p.notehead_width, 10, 5) + fmt_f(Cblock::c3, 10, 5) +
            fmt_f(Cblock::c4, 10, 5) + fmt_f(Cblock::c5, 10, 5) + fmt_f(Cblock::c1, 10, 5));
    f.write(fmt_f(Cblock::c2, 10, 5) + fmt_i(kCominbot, 5) + fmt_i(Cblock::title_level, 5) +
            fmt_i(p.key_change_sig[1], 5));  // the key the piece opens in
    f.write(ListLine().i(g.npages).r(p.hsize_pt).r(p.vsize_pt).i(g.nsyst).text());
}

// The line-break section that holds system s.
int line_break_section(const Pass1Layout& p, int s) {
    int k = 0;
    while (k < p.line_break_count && p.line_break_system[k + 1] <= s) ++k;
    return k;
}

// Systems per page, and each page's glue and staff distance.
void write_page_records(Job& job) {
    Pass1Layout& p = job.p1;
    const C1omget& g = job.c1omget;
    const float ms = static_cast<float>(g.musicsize);
    int system = 1;
    for (int k = 0; k <= p.page_break_count; ++k) {
        const int P = p.page_break_page[k + 1] - p.page_break_page[k];
        const int S = p.page_break_system[k + 1] - p.page_break_system[k];
        const int lo = (S - 1) / P, hi = lo + 1;
        for (int page = 0; page < P; ++page) {
            const int n = page < hi * P - S ? lo : hi;
            int gaps = 0;
            for (int s = system; s < system + n; ++s) gaps += p.section_staff_gaps[line_break_section(p, s)];
            system += n;

            float h = 0, g0 = 0;
            if (page == 0 && p.title_lines != 0) {
                if (p.title_lines & 1) {
                    h += Cblock::c6 * 4 / ms;
                    g0 += Cblock::c3;
                }
                if (p.title_lines & 2) {
                    h += Cblock::c7 * 4 / ms;
                    g0 += Cblock::c4;
                }
                if (p.title_lines & 4) {
                    h += Cblock::c8 * 4 / ms;
                    g0 += Cblock::c5;
                } else {
                    g0 += Cblock::c4;
                }
            }
            const float fg = static_cast<float>(gaps), fn = static_cast<float>(n);
            const float G = g0 + fn - 1 + Cblock::c1 + Cblock::c2;
            float V = 4 * p.vsize_pt / ms - h - 4 * (fg + fn) - Cblock::c9 * (fn - 1);
            if (g.clef1_treble) V -= Cblock::c10 * (fn - 1);
            if (p.title_lines == 0 && p.heading_flag) V -= Cblock::c11;
            if (p.figure_flag) V -= Cblock::c12 * fn;
            const float Gt = Cblock::c13 * fg + G;
            float f = p.page_vfactor;
            if (k == 0 && page == 0 && p.first_page_vfactor > 0) {
                f = p.first_page_vfactor;
                p.first_page_vfactor = -1;
            }
            const float glue_half = std::max(0.0f, Cblock::c1 * (V - Cblock::c14 * fg) / Gt);
            const float staff_distance = ((Cblock::c13 * V + Cblock::c14 * G) / Gt + 4) * f;
            job.unit12.write(ListLine().i(n).r(glue_half).r(staff_distance).text());
            p.title_lines = 0;
            p.heading_flag = false;
        }
    }
}

// The bars of system s by the target-width rule. L is the last bar
// of the systems before, K the line-break section holding s and r the
// system's indentation fraction.
int choose_bar_count(const Pass1Layout& p, int s, int L, int K, float r) {
    const int Y = p.line_break_system[K + 1];
    const int B = p.line_break_bar[K + 1];
    const auto& sum = p.bar_width_sum;
    const float T = (sum[B - 1] - sum[L]) / (static_cast<float>(Y - s) - r) * (1 - r);
    // Every later system of the section keeps at least one bar, so the
    // forced break stays where it was asked for.
    const int most = (B - 1 - L) - (Y - s - 1);
    int j = 1;
    float err = std::fabs(T - (sum[L + 1] - sum[L]));
    while (j < most) {
        const float next = std::fabs(T - (sum[L + j + 1] - sum[L]));
        if (next >= err) break;
        err = next;
        ++j;
    }
    return j;
}

// The movement entry naming system s, 0 when none.
int movement_entry(const Pass1Layout& p, int s) {
    for (int m = 1; m <= p.movement_count; ++m)
        if (p.movement_system[m] == s) return m;
    return 0;
}

// Stops with the message shown at the place of the input that asked for the
// layout; a value the input did not write gets the plain message.
[[noreturn]] void refuse_layout(Job& job, const InputPlace& place, const std::string& message) {
    if (place.store_line <= 0) printl_and_stop(job, message.substr(0, message.find('!')));
    errmsg_at(job, place_of_stored_line(job, place.store_line), job.inbuff.line_text(place.store_line), place.column,
              place.bar, message);
    stop1(job);
}

// What musixflx needs of a system before it can set it as one line (it gets
// every system as a section of its own, and the whole system as one bar):
// - room for the notes: the line less the clef, key, meter and bar lines
//   must hold at least the skip after each bar line, else the system's
//   material runs past the line and musixflx asks for more lines than the
//   system has bars;
// - an indented system: musixflx stretches the system to the unindented
//   line less the clef and key, then sets it into the indented line, and
//   gives up unless the indent is below half of that width. Nine tenths of
//   it keeps a margin for the clef and key widths TeX measures itself.
constexpr float kIndentShare = 0.45f;

// Half the widest room pass 2 makes at a bar start, in music sizes: a clef
// change takes about seven note heads of 0.3 music sizes each.
constexpr float kHalfBarStartRoom = 1.05f;

// The music size TeX sets the score in: a size without a size line of its
// own in the preamble (one that `S` gave, such as m30) leaves MusiXTeX at
// its normal size of 20 points.
float tex_music_size(int musicsize) {
    return musicsize == 16 || musicsize == 24 || musicsize == 29 ? static_cast<float>(musicsize) : 20.0f;
}

// room: the system's line less its fixed width and bar lines, as TeX sets them.
void check_system_fits(Job& job, int s, int N, float room, float r, int start_key) {
    const Pass1Layout& p = job.p1;
    if (p.quiet) return;
    const float ms = tex_music_size(job.c1omget.musicsize);
    if (room < static_cast<float>(N) * p.bar_extra_skips)
        refuse_layout(job, p.width_place.store_line > 0 ? p.width_place : p.systems_place,
                      "Line too narrow for the clef, key and bars of system " + fmt_int(s) + "!");
    if (r <= 0) return;
    const float clef_and_key = ms * (0.8f + 2 / ms + 0.28f * static_cast<float>(std::abs(start_key)));
    const float indent = static_cast<float>(std::lround(r * p.hsize_pt));
    if (indent >= kIndentShare * (p.hsize_pt - clef_and_key))
        refuse_layout(job, s == 1 ? p.indent_place : p.movement_indent_place[movement_entry(p, s)],
                      "Indentation too large: at most 0.45 of the line less its clef and key!");
}

// Walks the key changes of the score system by system.
struct KeyWalk {
    int next = 2;  // next entry not yet counted
    int key = 0;   // key in force
};

// Steps 10 and 11 for every system.
void write_system_records(Job& job, int first_call, BarsPerSystem& bars_per_system) {
    Pass1Layout& p = job.p1;
    const C1omget& g = job.c1omget;
    const float ms = static_cast<float>(g.musicsize);
    p.bar_width_sum[0] = 0;
    for (int b = 1; b <= g.ibarcnt; ++b) p.bar_width_sum[b] = p.bar_width_sum[b - 1] + p.bar_width[b];

    KeyWalk keys;
    keys.key = p.key_change_sig[1];
    float min_gap = 0.3f;
    int L = 0;
    for (int s = 1; s <= g.nsyst; ++s) {
        const int K = line_break_section(p, s);
        const int m = movement_entry(p, s);
        const float r = s == 1 ? p.first_indent : (m > 0 ? p.movement_indent[m] : 0.0f);
        int N = 0;
        if (first_call == 0) {
            N = bars_per_system[s];
            if (N < 1 || L + N > g.ibarcnt || (s == g.nsyst && L + N != g.ibarcnt))
                printl_and_stop(job, "The bars per system given for system " + fmt_int(s) +
                                " do not fit the bars of the score.");
        } else {
            N = choose_bar_count(p, s, L, K, r);
            bars_per_system[s] = N;
        }
        job.unit12.write(fmt_i(L + 1, 5));

        // Fixed width in units of the music size, and the key allowance.
        const int last = L + N;
        const int start_key = keys.key;
        float X = 0.8f + 2 / ms + 0.28f * static_cast<float>(std::abs(keys.key));
        float A = 0;
        while (keys.next <= p.key_change_count && p.key_change_bar[keys.next] <= last) {
            const int old_key = keys.key, new_key = p.key_change_sig[keys.next];
            X += 0.28f * static_cast<float>(std::max({std::abs(old_key), std::abs(new_key), std::abs(new_key - old_key)}));
            A += 0.5f * p.bar_extra_skips;
            if (p.key_change_midbar[keys.next] == 0 && p.key_change_bar[keys.next] < last) A -= 1;
            keys.key = new_key;
            ++keys.next;
        }
        if (s == g.nsyst) X += 4.5f / ms;
        if (s == 1) X += 0.72f;
        // The part of the fixed width given in points: the same at every music size.
        float fixed_points = 2 + (s == g.nsyst ? 4.5f : 0);
        for (int b = L + 1; b <= last; ++b) {
            if (p.meter_start_bar[b] == 1) X += 0.72f;
            X += p.bar_fixed_space[b] / ms;
            fixed_points += p.bar_fixed_space[b];
            if (p.bar_min_space[b] >= 0) min_gap = p.bar_min_space[b];
        }

        float line_width = p.hsize_pt;
        if (s == 1) line_width = p.hsize_pt * (1 - p.first_indent);
        else if (m > 0) line_width = p.hsize_pt * (1 - p.movement_indent[m]);
        const float W = line_width - ms * X - 0.4f * static_cast<float>(N);
        // TeX sets clef, key and meter at its own music size, which differs
        // from the layout's only for a size without a size line. Pass 2
        // still sets the room it makes at a bar start (for a clef change,
        // about seven note heads) at the layout's size, as fixed space;
        // musixflx takes a bar up to about twice the line, so half of that
        // room must fit beside TeX's clef, key and meter.
        const float tex_ms = tex_music_size(g.musicsize);
        const float tex_room = tex_ms == ms ? W
                                            : line_width - tex_ms * (X - fixed_points / ms) - fixed_points -
                                                  0.4f * static_cast<float>(N) - kHalfBarStartRoom * ms;
        check_system_fits(job, s, N, tex_room, r, start_key);

        const SystemSpacing sp = system_exponent(job, L + 1, last, W, A, min_gap);
        const float indent = m > 0 ? p.movement_indent[m] : 0.0f;
        p.first_indent = indent;
        job.unit12.write(fmt_1pe(sp.points_per_unit, 12, 5));
        // The scale factor 1P of the format carries over to the five E fields.
        job.unit12.write(fmt_i(N, 5) + fmt_1pe(sp.units, 12, 3) + fmt_1pe(X, 12, 3) +
                         fmt_1pe(indent, 12, 3) + fmt_1pe(job.comeon.space_exponent, 12, 3) +
                         fmt_1pe(job.comeon.space_scale, 12, 3));
        L = last;
    }
}

}  // namespace

void pass1_account_block(Job& job, bool quiet) {
    C1omget& g = job.c1omget;
    Pass1Layout& p = job.p1;
    C1omnotes& c = job.c1omnotes;
    if (g.mbrest_mismatch > 0) {
        console_empty(job);
        log_line(job, "");
        printl_and_stop(job, "You must enter the same multibar rest in ALL parts");
    }
    if (g.block_bar_count > kMaxBlockBars)
        printl_and_stop(job, "More than " + fmt_int(kMaxBlockBars) + " bars in one input block.");
    for (int bb = 1; bb <= g.block_bar_count; ++bb) {
        if (g.ibarcnt == kMaxBars)
            printl_and_stop(job, "The score has more than " + fmt_int(kMaxBars) + " bars; please split it.");
        ++g.ibarcnt;
        c.bar_space_start[g.ibarcnt + 1] = c.bar_space_start[g.ibarcnt];
        p.meter_start_bar[g.ibarcnt] = (bb == 1 && g.block_starts_with_meter) ? 1 : 0;
        // Bar numbers are shown in four digits, and the MusicXML export writes
        // every bar of a multibar rest: a rest of a million bars would make a
        // file of hundreds of megabytes from one line.
        const int last_shown = g.ibarcnt - g.bar_number_offset + (bb == g.mbrest_bar ? g.mbrest_len - 1 : 0);
        if (last_shown > kMaxShownBars)
            printl_and_stop(job, "The score has more than " + fmt_int(kMaxShownBars) +
                                     " bars, counting every bar of its multibar rests; please split it.");
        if (bb == g.mbrest_bar) {
            if (!quiet) report_multibar_rest(job);
            g.bar_number_offset -= g.mbrest_len - 1;
        } else if (!quiet) {
            outbar(job, g.ibarcnt - g.bar_number_offset, p.bar_count_column);
        }
        if (g.first_block && g.pickup_len != 0) g.lenbar = bb == 1 ? g.pickup_len : g.full_bar_length;
        if (bb > 1) move_bar_to_front(job, bb);
        job.a1ll.block_bar = bb;
        makeabar(job);
        p.bar_width[g.ibarcnt] = job.linecom.bar_elemskips + p.bar_extra_skips;
    }
    // A first block that holds only the pickup bar must not leave its length behind.
    if (g.first_block && g.pickup_len != 0) g.lenbar = g.full_bar_length;
    g.first_block = false;
    g.block_starts_with_meter = false;
}

void pass1_finish(Job& job, int& first_call, BarsPerSystem& bars_per_system, bool quiet) {
    settle_systems_and_pages(job);
    // The body may have changed the music size ("S" with "m"); pass 2 takes the settled one.
    job.p1.notehead_width = static_cast<float>(job.c1omget.musicsize) * 0.3f;
    write_header_records(job);
    write_page_records(job);
    write_system_records(job, first_call, bars_per_system);
    job.unit12.rewind();
    job.unit13.clear();
    job.unit13.write(fmt_i(job.p1.figure_flag ? 1 : 0, 5));
    job.unit13.rewind();
    job.inbuff.store_pos = 0;
    job.inbuff.store_line_next = 1;
    if (!quiet) {
        console_empty(job);
        console_raw(job, " Done with first pass");
        console_empty(job);
        log_line(job, "");
        log_line(job, " Done with first pass");
        log_line(job, "");
    }
    if (first_call == 1) first_call = 0;
}

}  // namespace zuv
