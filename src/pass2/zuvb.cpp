#include "pass2/zuvb.h"

#include <cmath>
#include <cstdlib>

#include "bar/bar.h"
#include "bar/beams.h"
#include "bar/beamgroup.h"
#include "bar/room.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"
#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "common/paths.h"
#include "common/reset.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "elements/chords.h"
#include "elements/slurs.h"
#include "language/getnote.h"
#include "language/header.h"
#include "midi/events.h"
#include "musicxml/musicxml.h"
#include "pass2/added_room.h"
#include "pass2/finalcopy.h"
#include "pass2/handover.h"
#include "pass2/preamble.h"
#include "pass2/titles.h"
#include "texout/usertext.h"

namespace zuv {

namespace {

// A key as "\generalsignature" writes it inside the system texts: sign and one digit.
std::string signed_key_digit(int key) { return (key < 0 ? "-" : "") + std::to_string(std::abs(key) % 10); }

// One decimal in 3 characters below 9.95, else 4 (5 below 99.95 when allowed).
std::string short_fixed(float v, bool allow5) {
    int w = v < 9.95f ? 3 : ((v < 99.95f || !allow5) ? 4 : 5);
    return fmt_f_fit(v, w, 1);
}

// The spacing measure of the system just ended, and the final widths of its
// placeholders. The added room in front of notes is settled with the
// measure: it comes out of the line's elastic spacing, so the line is still
// filled exactly.
void end_system(Job& job, Pass2Driver& d, float width, SystemMeasures& measures, int entry, int system,
                int last_bar) {
    const SystemRecord& s = d.sys;
    float units = static_cast<float>(s.bars) * d.after_rule_skip_pt + s.units - d.fixed_space_units;
    float free_pt = width - static_cast<float>(d.musicsize) * s.fixed - 0.4f * static_cast<float>(s.bars) - d.fixed_space_pt;
    SettledRoom room = settle_added_room(d.room.entries, free_pt, units, d.room.least_measure);
    float measure = units != 0 ? room.measure : 0;
    float written = job.p2bar.elastic_scale;
    if ((room.overfull || written < 1) && job.comlast.is_last_pass && system >= 1) {
        console_empty(job);
        log_line(job, "");
        printl(job, "WARNING: system " + fmt_int(system) + " (bars " + fmt_int(d.system_first_number) + "-" +
                        fmt_int(last_bar) + ") is over-full: its notes are set closer than they need");
    }
    if (entry >= 1 && entry <= kMaxSystems) measures[entry] = measure;
    for (int e : d.room.placeholders) {
        float v = e >= 0 && static_cast<std::size_t>(e) < room.points.size() ? room.points[static_cast<std::size_t>(e)] : 0;
        float o = e >= 0 && static_cast<std::size_t>(e) < d.room.entries.size()
                      ? d.room.entries[static_cast<std::size_t>(e)].extra
                      : 0;
        if (v <= 0) o = -o;
        float value = measure != 0 ? written * v / measure - std::fabs(o) : 0;
        if (o > 0 && value <= 0) value = 0;
        job.final_spaces.ask_values.push_back(value);
    }
    for (const auto& [units_replaced, points] : d.start_spaces)
        job.final_spaces.hard_spaces.push_back(std::max(0.0f, points - measure * units_replaced));
    d.fixed_space_pt = 0;
    d.fixed_space_units = 0;
    d.room.clear();
    d.start_spaces.clear();
}

// musixflx measures a system's elastic spacing at the preamble's elemskip of
// 1pt and sets it as one line only while that length and the fixed widths
// stay well below one and a half lines. A system too full for that has its
// written spacing values scaled down (musixflx scales them back up), with
// room for the added room it may still get.
float elastic_scale(const Job& job, const Pass2Driver& d) {
    const SystemRecord& s = d.sys;
    float width = (1 - job.p2bar.indent_fraction) * d.hand.page_width_pt;
    float fixed = static_cast<float>(d.musicsize) * s.fixed + 0.4f * static_cast<float>(s.bars);
    float afterrules = static_cast<float>(s.bars) * d.after_rule_skip_pt;
    float room = s.units / kCrowdedShare;  // the spacing with every added room the system can get
    float fits = 0.9f * width - fixed - afterrules;
    if (room <= 0 || room <= fits) return 1;
    return std::max(0.01f, fits / room);
}

// Run-level and block-level resets of the reader's side records.
// The records are as the Job built them until its first run of pass 2
// (nothing before pass 2 writes them): only a later run resets them, which
// spares a short score the clearing of every page of the note store.
void reset_pass2_run(Job& job) {
    if (!job.pass2_records_fresh) {
        reset_record(job.comslur);
        reset_record(job.comsln);
        reset_record(job.comtitl);
        reset_record(job.p2opt);
        reset_record(job.p2tex);
        reset_record(job.final_spaces);
        reset_record(job.barasm);
        reset_record(job.combeam);
        reset_record(job.comoct);
        reset_record(job.combc);
        reset_record(job.all);
    }
    job.p2bar.uses_musixpoi = false;
    job.p2bar.uses_musixbbm = false;
    job.p2bar.xtuplet_defs = false;
    job.unit16.clear();
    job.scan2 = Scanner{std::string(kLineLen, ' '), 0, false, false};
}

// The records that a run otherwise resets only in part (block lists by
// their counts, bar values as each bar sets them).
void reset_pass2_leftovers(Job& job) {
    reset_record(job.p2bar);
    reset_record(job.comnsp);
    reset_record(job.comeskz2);
    reset_record(job.chord);
    reset_record(job.comgrace);
    reset_record(job.comdyn);
    reset_record(job.comtrill);
    reset_record(job.comcb);
    reset_record(job.comfig);
    reset_record(job.comarp);
    reset_record(job.comudsp);
}

void reset_pass2_block(Job& job) {
    job.comgrace.grace_count = 0;
    job.comgrace.grace_note_count = 0;
    job.comgrace.lit_count = 0;
    job.comtrill.trill_count = 0;
    job.comtrill.orn_shift_count = 0;
    job.all.chord_count = 0;
    job.all.key_change_time = -1;
    job.chord = ChordState{};
    job.comdyn.dyn_count = 0;
    job.comdyn.dyn_text_count = 0;
    job.comfig.fig_count = 0;
    job.comarp.arp_shift_count = 0;
    job.comcb.cb_count = 0;
    job.comudsp.bar_space_count = 0;
}

// The first note of voice v in the bar being written (notes keep their block indices).
int bar_first(const Job& job, int v) { return job.all.bar_end_note[v][job.all.bar_in_block - 1] + 1; }

// The largest bar-space shift attached to the bar's last notes. Every note that
// starts a user shift or carries a bar-space shift owns the voice's next entry
// of its user-shift list, so each voice's counter walks the list bar by bar.
float trailing_bar_space(Job& job, Pass2Driver& d) {
    const All& a = job.all;
    const Comudsp& u = job.comudsp;
    float largest = 0;
    for (int iv = 1; iv <= a.staff_count; ++iv)
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
            int v = a.ivmx[iv][jv];
            int& next = d.user_shift_next[v];
            for (int j = bar_first(job, v); j <= a.bar_end_note[v][a.bar_in_block]; ++j) {
                std::uint32_t f5 = a.note_flags_5[v][j];
                if (btest(f5, nf5::kUserShiftNote) || btest(f5, nf5::kUserShiftStart)) ++next;
                if (!btest(f5, nf5::kBarSpaceShift)) continue;
                ++next;
                if (next <= u.udsp_count[v])
                    largest = std::max(largest, u.udsp_value[v][next]);
            }
        }
    return largest;
}

struct Run {
    Job& job;
    Pass2Driver& d;
    SystemMeasures& measures;
    bool optimizing;
    SystemRecord next_sys;  // read at a system's first bar, taken over at the system start
};

std::string seps_below(const Job& job, int staff) {
    std::string s;
    for (int k = 1; k < staff; ++k) s += job.header2.staff_sep[k];
    return s;
}

void meter_line(Job& job) { wgmeter(job, job.all.print_meter_num, job.all.print_meter_den); }

bool meter_pending(const Job& job) { return job.all.meter_num != 0; }

void do_setmeter(Job& job) {
    setmeter(job.all.meter_num, job.all.meter_den, job.p2bar.beam_meter_kind, job.p2bar.beam_groups);
}

// Key of the first note of voice 1 in this bar, when it changes the key.
bool bar_has_key_change(const Job& job) { return btest(job.all.note_flags_2[1][bar_first(job, 1)], nf2::kKeyChange); }

void set_mbrest_space(Job& job, int b, float space) {
    if (job.all.mbrest_bar == b) job.all.mbrest_start_space = space;
}

// An upward slur open in the last voice of the top staff at a system break
// lifts the bar number written above the new system's first bar.
void raise_bar_number(Job& job, Pass2Driver& d) {
    const Comsln& top = job.comsln;
    if (top.top_slur_level <= 0) return;
    int number = d.bar_counter + d.bar_number_adjust;
    int digits = static_cast<int>(std::log10(number + 0.01)) + 1;
    if (std::abs(job.all.key) > digits) return;
    const All& a = job.all;
    int staff = a.staff_count;
    int voice_bit = a.nvmx[staff] == 2 ? 1 : 0;
    int level = top.top_slur_level;
    const Comslur& sl = job.comslur;
    for (int k = 1; k <= sl.slur_count; ++k) {
        std::uint32_t key = sl.slur_key[k];
        if (btest(key, slurkey::kStart) || igetbits(key, slurkey::kStaff) != staff ||
            (btest(key, slurkey::kVoiceBit) ? 1 : 0) != voice_bit || igetbits(key, slurkey::kId) != top.top_slur_id)
            continue;
        level = std::max(level, igetbits(sl.slur_shape[k], slurshape::kLevel));
        break;
    }
    int middle = a.clef_change_mid[staff][std::max(1, std::min(a.clef_change_count[staff], 10))];
    int r = std::max(0, level - d.raise_base - 1 - middle);
    if (r <= 0) return;
    texline(job, "\\def\\raisebarno{" + std::to_string(r + d.raise_base) + ".5\\internote}%");
    d.raise_restore = true;
}

// The first bar of a new system: ending the old one and starting the new one.
void system_start(Run& r, int b) {
    Job& job = r.job;
    Pass2Driver& d = r.d;
    All& a = job.all;
    Pass2Options& opt = job.p2opt;
    Pass2Tex& pt = job.p2tex;
    bool movement = d.movement_here;

    // Slurs and ties still open are ended at the margin of the old system.
    d.slurs_continued = 0;
    if (d.system_counter >= 1 && opt.ps_linebreak && job.comslur.tex_slurs == 0 && job.comslur.slur_busy != 0 &&
        job.comlast.is_last_pass)
        linebreakties(job, d.slurs_continued);

    d.system_counter += 1;
    if (d.system_counter != 1) {
        float width = (1 - job.p2bar.indent_fraction) * d.hand.page_width_pt;
        end_system(job, d, width, r.measures, ++d.measure_index, d.system_counter - 1, d.previous_bar_number);
    }
    if (job.system_start_hook && job.system_start_hook(job)) {
        d.ended_early = true;
        return;
    }
    if (d.has_figures) texline(job, "\\fixdrop%");
    d.sys = r.next_sys;
    if (d.system_counter > 1) job.p2bar.indent_fraction = d.sys.indent;
    job.comeon.space_exponent = d.sys.space_exponent;
    job.comeon.space_scale = d.sys.space_scale;
    job.p2bar.system_counter = d.system_counter;
    // The figure drop that the notes of the old system reached is kept for its definition.
    if (d.system_counter >= 2 && d.system_counter - 1 <= kMaxSystems)
        d.figure_drop[d.system_counter - 1] = job.p2bar.figure_drop;
    if (d.system_counter <= kMaxSystems) d.figure_drop[d.system_counter] = 4;
    job.p2bar.figure_drop = 4;
    job.p2bar.slope_scale = static_cast<float>(d.musicsize) * 2.98156f / d.hand.page_width_pt * d.sys.units;
    job.p2bar.points_per_unit = d.sys.points_per_unit;
    job.p2bar.elastic_scale = elastic_scale(job, d);
    d.system_first_number = d.bar_counter + d.bar_number_adjust;

    if (d.system_counter > 1) {
        if (d.has_figures && job.comlast.is_last_pass) {
            int prev = d.figure_drop[d.system_counter - 1];
            job.unit14.write("\\figdrop=" + fmt_i(prev, 2) + "      \\or%");
        }
        raise_bar_number(job, d);
        if (movement) {
            char state = d.bar_end_state == 'E' ? 'D' : d.bar_end_state;
            std::size_t pos = std::string_view("Ddrbz").find(state);
            std::uint32_t f4 = a.note_flags_4[1][bar_first(job, 1)];
            int ending = pos == std::string_view::npos ? -1 : static_cast<int>(pos);
            if (btest(f4, nf4::kDoubleBar)) ending = 1;
            if (btest(f4, nf4::kRightRepeat)) ending = 2;
            if (ending < 0) {
                console_empty(job);
                console_line_and_stop(job, "Illegal end symbol before \"/\"");
            }
            d.bar_end_state = 'E';
            // A volta still open ends with the old movement (closed, as at the
            // end of the piece): the new movement starts without it, and TeX
            // cannot carry it across the new start.  A volta that this bar
            // starts belongs to the new movement and stays open.
            if (d.volta_open && !btest(f4, nf4::kVoltaStart)) {
                texline(job, "\\endvoltabox");
                d.volta_open = false;
            }
            if (opt.movement.continue_bars) texline(job, "\\advance\\barno1\\startbarno\\barno%");
            int param = opt.movement.param;
            if (param >= 10)
                texline(job, "\\newmovement{" + fmt_i(param, 2) + "}" + std::to_string(ending) + "%");
            else
                texline(job, "\\newmovement" + std::to_string(param) + std::to_string(ending) + "%");
            meter_line(job);
            if (bar_has_key_change(job)) {
                ibclr(a.note_flags_2[1][bar_first(job, 1)], nf2::kKeyChange);
                int key = job.all.key;
                texline(job, "\\generalsignature{" + (key > 0 ? fmt_i(key, 1) : fmt_i(key, 2)) + "}%");
                d.key_in_force = key;
            }
            if (opt.movement.indent >= -0.1f) {
                int p = static_cast<int>(opt.movement.indent * d.hand.page_width_pt + 0.1f);
                texline(job, "\\parindent " + fmt_int(p) + "pt");
            }
        }

        bool key_change = bar_has_key_change(job);
        int new_key = job.all.key;
        if (d.system_in_page + 1 == 1) {
            // First system of a new page.
            bool meter = meter_pending(job);
            if (meter) {
                int num = a.meter_num;
                do_setmeter(job);
                a.meter_num = num;
                if (!movement) meter_line(job);
            }
            if (!key_change || movement) {
                if (!meter || movement) {
                    texline(job, "\\stoppiece%");
                } else {
                    texline(job, "\\xchangecontext\\addspace{-\\afterruleskip}\\let\\bnat\\barnoadd%");
                    texline(job, "\\def\\barnoadd{\\let\\barnoadd\\bnat}\\zstoppiece%");
                }
            } else {
                texline(job, "\\xbar\\addspace{-\\afterruleskip}\\generalsignature{" + signed_key_digit(new_key) + "}%");
                texline(job, "\\zchangecontext\\addspace{-\\afterruleskip}\\zstoppiece\\ZUVbarnotrue%");
                ibclr(a.note_flags_2[1][bar_first(job, 1)], nf2::kKeyChange);
                d.key_in_force = new_key;
            }
            int page = d.page_counter;
            if (!pt.large_interstaff) {
                float fill = d.hand.fill_unit != 0
                                 ? d.hand.page_fill[page] * d.hand.fill_scale / d.hand.fill_unit
                                 : 0;
                texline(job, "\\vskip" + short_fixed(fill, false) + "\\Interligne\\eject%");
            } else {
                texline(job, "\\vfill\\eject%");
            }
            d.page_counter += 1;
            float v = d.hand.page_interstaff[std::min(d.page_counter, kMaxPages)];
            if (v <= 20 || !opt.large_spacing) {
                pt.large_interstaff = 0;
                job.p2bar.effective_interstaff = v;
            } else {
                pt.large_interstaff = 1;
                job.p2bar.effective_interstaff = 10;
            }
            float& scale_num = job.p2opt.interstaff_scale_num;
            if (scale_num > 0 && d.page_counter >= 2) {
                job.p2bar.effective_interstaff = job.p2bar.effective_interstaff * scale_num / job.p2opt.interstaff_scale_den;
                scale_num = -1;
            }
            texline(job, "\\interstaff{" + short_fixed(job.p2bar.effective_interstaff, true) + "}\\contpiece");
            if (meter_pending(job)) {
                do_setmeter(job);
                if (!movement) {
                    meter_line(job);
                    if (a.print_meter_den > 0) {
                        texline(job, "\\newtimes2%");
                        set_mbrest_space(job, b, static_cast<float>(d.musicsize) * 0.55f);
                    }
                }
            }
            puttitle(job, d.hand.default_title_level,
                     d.hand.page_fill[std::min(d.page_counter, kMaxPages)], d.hand.fill_unit,
                     d.hand.title_inst_space, d.hand.title_space, d.hand.title_composer_space, a.staff_count,
                     pt.large_interstaff, std::string(job.header2.staff_sep.slots.begin(), job.header2.staff_sep.slots.end()));
            if (opt.ps_header) texline(job, "\\special{header=psslurs.pro}%");
        } else if (!key_change) {
            if (!meter_pending(job)) {
                texline(job, "\\alaligne");
            } else {
                do_setmeter(job);
                if (movement) {
                    texline(job, "\\alaligne");
                } else {
                    meter_line(job);
                    if (a.print_meter_den < 1) {
                        texline(job, "\\alaligne");
                    } else {
                        texline(job, "\\let\\bnat\\barnoadd\\def\\barnoadd{\\empty}%");
                        texline(job, "\\xchangecontext\\addspace{-\\afterruleskip}\\zalaligne\\let\\barnoadd\\bnat");
                        meter_line(job);
                        texline(job, "\\addspace{-\\afterruleskip}\\zchangecontext");
                        set_mbrest_space(job, b, static_cast<float>(d.musicsize) * 0.55f);
                    }
                }
            }
        } else {
            ibclr(a.note_flags_2[1][bar_first(job, 1)], nf2::kKeyChange);
            texline(job, "\\xbar\\addspace{-\\afterruleskip}\\generalsignature{" + signed_key_digit(new_key) + "}%");
            texline(job, "\\advance\\barno-1%");
            std::string change = "\\xchangecontext\\addspace{-\\afterruleskip}\\zstoppiece\\ZUVbarnotrue\\contpiece%";
            if (!meter_pending(job)) {
                texline(job, change);
            } else {
                do_setmeter(job);
                meter_line(job);
                texline(job, change);
                texline(job, "\\addspace{-\\afterruleskip}%");
                meter_line(job);
                texline(job, "\\zchangecontext");
            }
            d.key_in_force = new_key;
        }
        if (d.raise_restore) {
            texline(job, "\\def\\raisebarno{" + std::to_string(d.raise_base) + ".5\\internote}%");
            d.raise_restore = false;
        }
        if (movement) opt.movement_pending = 0;
    }

    // The bar count that this system's movement break continues is set back
    // to start at 1 for a later movement (a system before the break's own
    // must leave the request as it is).
    if (opt.movement.continue_bars && movement) {
        texline(job, "\\startbarno1");
        opt.movement.continue_bars = 0;
    }
    // The block's next movement break waits for its own system.
    if (opt.movement_pending == 0 && !opt.movement_later.empty()) next_movement_request(opt);
    d.next_system_bar = read_next_system_bar(job);
    job.comsln.top_slur_level = 0;
    int page_systems = d.hand.page_systems[std::min(d.page_counter, kMaxPages)];
    d.system_in_page += 1;
    if (d.system_in_page >= page_systems) d.system_in_page = 0;
    // ... and started again on the new one.
    if (d.slurs_continued == 1) linebreakties(job, d.slurs_continued);
}

// Meter and key changes at a bar inside a system.
void inside_system_changes(Run& r, int b) {
    Job& job = r.job;
    All& a = job.all;
    Pass2Driver& d = r.d;
    bool movement = d.movement_here;
    bool key_change = bar_has_key_change(job);
    int old_key = d.key_in_force, new_key = job.all.key;
    int k = (old_key < 0) != (new_key < 0) && old_key != 0 && new_key != 0 ? std::abs(new_key - old_key)
                                                                           : std::max(std::abs(old_key), std::abs(new_key));
    float size = static_cast<float>(d.musicsize);
    if (key_change && meter_pending(job)) {
        ibclr(a.note_flags_2[1][bar_first(job, 1)], nf2::kKeyChange);
        do_setmeter(job);
        meter_line(job);
        texline(job, "\\generalsignature{" + signed_key_digit(new_key) + "}\\xchangecontext%");
        set_mbrest_space(job, b, size * (0.24f * static_cast<float>(k) + 0.55f));
        d.key_in_force = new_key;
    } else if (key_change) {
        ibclr(a.note_flags_2[1][bar_first(job, 1)], nf2::kKeyChange);
        texline(job, "\\xbar\\addspace{-\\afterruleskip}\\generalsignature{" + signed_key_digit(new_key) + "}%");
        texline(job, "\\zchangecontext\\addspace{-.5\\afterruleskip}%");
        set_mbrest_space(job, b, size * 0.24f * static_cast<float>(k));
        d.key_in_force = new_key;
    } else if (meter_pending(job)) {
        do_setmeter(job);
        if (!movement) {
            meter_line(job);
            if (a.print_meter_den > 0) {
                texline(job, "\\newtimes0%");
                set_mbrest_space(job, b, size * 0.55f);
            } else {
                texline(job, "\\xbar");
            }
        }
    } else {
        texline(job, "\\xbar");
    }
}

// The grace groups that bar assembly left for the bar line just reached;
// on a staff whose clef changes at it they stand left of the new clef.
void write_bar_end_graces(Job& job, const OneBased<bool, kMaxStaves>* clef_staff = nullptr) {
    for (const BarEndGrace& g : job.barasm.bar_end_graces) {
        bool clef = clef_staff != nullptr && (*clef_staff)[g.staff];
        for (const std::string& line : bar_end_grace_lines(g, clef ? kBarClefRoom : 0.0f)) texline(job, line);
    }
    job.barasm.bar_end_graces.clear();
}

// The start space the last bar asked for, before the final bar line.
void final_start_space(Job& job, Pass2Driver& d) {
    BarAssembly& b = job.barasm;
    if (b.start_space_requested && job.p2opt.movement_pending == 0) {
        texline(job, kHardSpacePlaceholder);
        std::pair<float, float> entry{b.start_space_units, b.start_space_points + d.space_unit_pt};
        d.start_spaces.push_back(entry);
        d.fixed_space_pt += entry.second;
        d.fixed_space_units += entry.first;
    }
    b.start_space_requested = false;
    write_bar_end_graces(job);
}

// Start-of-bar space and clef changes at the start of a bar (before its music).
void bar_start_space(Run& r, bool skip_placeholder) {
    Job& job = r.job;
    Pass2Driver& d = r.d;
    All& a = job.all;
    bool clefs = btest(a.note_flags_4[1][bar_first(job, 1)], nf4::kBarClefChange);
    // A grace group drawn before this bar line on a staff whose clef changes
    // here stands left of the new clef: the room it asks for grows by the clef's.
    for (const BarEndGrace& g : job.barasm.bar_end_graces) {
        int v = a.ivmx[g.staff][1];
        if (clefs && btest(a.note_flags_4[v][bar_first(job, v)], nf4::kClefChange))
            ask_start_space(job, g.room.avail_units, g.room.needed_pt + d.space_unit_pt * kBarClefRoom);
    }
    bool requested = job.barasm.start_space_requested;
    if (!clefs && !requested) {
        write_bar_end_graces(job);
        return;
    }
    ibclr(a.note_flags_4[1][bar_first(job, 1)], nf4::kBarClefChange);
    bool movement = d.movement_here;

    // The first gap of the bar: the shortest first note of the voices.
    float first_gap = 1000;
    for (int iv = 1; iv <= a.staff_count; ++iv)
        for (int j = 1; j <= a.nvmx[iv]; ++j) {
            int v = a.ivmx[iv][j];
            if (a.bar_end_note[v][a.bar_in_block] - a.bar_end_note[v][a.bar_in_block - 1] > 0)
                first_gap = std::min(first_gap, fnote2(job, v, bar_first(job, v)));
        }
    if (first_gap >= 1000) first_gap = static_cast<float>(a.bar_len_cur);

    float needed = 0;
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        bool staff_clef = btest(a.note_flags_4[a.ivmx[iv][1]][bar_first(job, a.ivmx[iv][1])], nf4::kClefChange);
        d.clef_change_staff[iv] = staff_clef;
        for (int j = 1; j <= a.nvmx[iv]; ++j) {
            int v = a.ivmx[iv][j];
            float edge = job.barasm.left_edge[v];
            float n = d.space_unit_pt * edge + d.space_unit_pt * 0.3f;
            // A grace group before the bar line stands left of the new clef.
            if (staff_clef && (edge > 0 || std::fabs(fnote2(job, v, bar_first(job, v)) - first_gap) < 0.001f))
                n += d.space_unit_pt * kBarClefRoom;
            needed = std::max(needed, n);
        }
        if (staff_clef) ibclr(a.note_flags_4[a.ivmx[iv][1]][bar_first(job, a.ivmx[iv][1])], nf4::kClefChange);
    }
    float gap_units = feon2(job, first_gap);
    float natural = gap_units * d.bar_space_factor - d.space_unit_pt;
    if ((natural < needed || requested) && !movement && !skip_placeholder) {
        texline(job, kHardSpacePlaceholder);
        float req_units = job.barasm.start_space_units, req_points = job.barasm.start_space_points;
        std::pair<float, float> entry;
        // The larger of the two widths is kept; each entry adds one notehead.
        if (needed - natural <= req_points + d.space_unit_pt - req_units * d.bar_space_factor)
            entry = {req_units, req_points + d.space_unit_pt};
        else
            entry = {gap_units, needed + d.space_unit_pt};
        d.start_spaces.push_back(entry);
        d.fixed_space_pt += entry.second;
        d.fixed_space_units += entry.first;
    }
    job.barasm.start_space_requested = false;
    write_bar_end_graces(job, &d.clef_change_staff);
    bool any = false;
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        if (!d.clef_change_staff[iv]) continue;
        any = true;
        std::string macro;
        int len = 0, clef = 0;
        clefsym(a.note_flags_4[a.ivmx[iv][1]][bar_first(job, a.ivmx[iv][1])], macro, len, clef);
        if (!movement) texline(job, "\\znotes" + seps_below(job, iv) + macro + "\\en%");
        wsclef(job, iv, job.header2.noinst, job.header2.clef_chars, clef);
    }
    if (any) texline(job, "\\zuvnewclefs");
}

void bar_lines(Run& r, bool first_of_system) {
    Job& job = r.job;
    Pass2Driver& d = r.d;
    All& a = job.all;
    std::uint32_t& f4 = a.note_flags_4[1][bar_first(job, 1)];
    bool movement = d.movement_here;
    // An "R" at the end of the previous block asks for this bar's opening line.
    if (d.bar_end_left_repeat) {
        ibset(f4, nf4::kLeftRepeat);
        d.bar_end_left_repeat = false;
    }
    // So does a "V": its end closes the open volta here, and the volta it
    // starts opens here unless this bar starts one of its own. A "Vx" of
    // this bar was read after that "V" and ends its volta before it spans a
    // bar, so such a volta is not opened at all.
    std::string& carried_label = d.volta_carried_label;
    carried_label.clear();
    if (d.bar_end_volta != 0) {
        const bool ended_here = btest(f4, nf4::kVoltaEnd);
        if (btest(d.bar_end_volta, nf4::kVoltaEnd)) ibset(f4, nf4::kVoltaEnd);
        if (btest(d.bar_end_volta, nf4::kVoltaBoxed)) ibset(f4, nf4::kVoltaBoxed);
        if (btest(d.bar_end_volta, nf4::kVoltaStart) && !btest(f4, nf4::kVoltaStart) && !ended_here) {
            ibset(f4, nf4::kVoltaStart);
            carried_label = d.bar_end_volta_label;
        }
        d.bar_end_volta = 0;
    }
    if (!movement) {
        switch (d.bar_end_state) {
            case 'D': ibset(f4, nf4::kHeavyDoubleBar); break;
            case 'r': ibset(f4, nf4::kRightRepeat); break;
            case 'd': ibset(f4, nf4::kDoubleBar); break;
            case 'z': ibset(a.note_orn[1][bar_first(job, 1)], norn::kZalaligne); break;
            case 'b': case 'E': break;
            default:
                console_empty(job);
                console_line_and_stop(job, std::string("Illegal symbol with \"R\" at end of input block:") + d.bar_end_state);
        }
        d.bar_end_state = 'E';
    }
    bool left = btest(f4, nf4::kLeftRepeat), right = btest(f4, nf4::kRightRepeat), dbl = btest(f4, nf4::kDoubleBar);
    float space = -1;
    if (!left && !right && !dbl) {
        if (btest(f4, nf4::kHeavyDoubleBar)) {
            texline(job, "\\setdoubleBAR");
            space = 0.83f;
        } else if (btest(a.note_orn[1][bar_first(job, 1)], norn::kZalaligne)) {
            if (movement)
                d.bar_end_state = 'z';
            else
                texline(job, "\\setzalaligne");
            space = 0;
        }
    } else if (left && !first_of_system) {
        if (right) {
            texline(job, "\\setleftrightrepeat");
            space = 2;
        } else {
            texline(job, "\\setleftrepeat");
            space = 1.32f;
        }
    } else {
        if (left) d.left_repeat_deferred = true;
        if (right) {
            texline(job, "\\setrightrepeat");
            space = 1.32f;
        } else if (dbl) {
            texline(job, "\\setdoublebar");
            space = 0.47f;
        }
    }
    if (space >= 0) d.fixed_space_pt += space * d.space_unit_pt - 0.4f;

    // Voltas.
    // Only an open volta can end: TeX refuses an end without its start.
    if (btest(f4, nf4::kVoltaEnd) && d.volta_open) {
        texline(job, btest(f4, nf4::kVoltaBoxed) ? "\\endvoltabox" : "\\endvolta");
        d.volta_open = false;
    }
    if (btest(f4, nf4::kVoltaStart)) {
        std::string label = carried_label;
        if (label.empty()) {
            label = d.volta_next <= job.all.volta_count ? job.all.volta_text[d.volta_next] : std::string(" ");
            d.volta_next += 1;
        }
        std::size_t blank = label.find(' ');
        std::string text = user_tex_text(label.substr(0, blank == std::string::npos ? label.size() : blank));
        // A one-character label is the macro's argument as it stands, but a
        // letter would join the macro's name.
        char c = text.empty() ? ' ' : text[0];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (text.size() == 1 && !letter)
            texline(job, "\\Setvolta" + text + "%");
        else
            texline(job, "\\Setvolta{" + text + "}%");
        d.volta_open = true;
    }
    job.p2opt.under_volta = d.volta_open;
}

void end_of_piece(Run& r) {
    Job& job = r.job;
    Pass2Driver& d = r.d;
    Pass2Tex& pt = job.p2tex;
    job.inbuff.store_pos = 0;
    job.inbuff.store_line_next = 1;
    final_start_space(job, d);
    float width = d.hand.page_width_pt;
    if (d.hand.nsyst == 1) width *= (1 - job.p2bar.indent_fraction);
    end_system(job, d, width, r.measures, d.hand.nsyst, d.system_counter, d.last_bar_number);
    if (!job.comlast.is_last_pass) return;

    if (d.volta_open) texline(job, "\\endvoltabox");
    switch (d.bar_end_state) {
        case 'r': texline(job, "\\setrightrepeat\\endpiece"); break;
        case 'd': texline(job, "\\setdoublebar\\endpiece"); break;
        case 'b': texline(job, "\\endpiece"); break;
        case 'z': texline(job, "\\setzalaligne\\Endpiece"); break;
        case 'E': texline(job, "\\Endpiece"); break;
        default:
            console_empty(job);
            printl(job, std::string("R? , ? not \"d\",\"r\",or\"b\",\"z\"; rptfq2:") + d.bar_end_state);
            texline(job, "\\Endpiece");
    }
    if (!pt.large_interstaff) {
        int page = std::min(d.page_counter, kMaxPages);
        float fill = d.hand.fill_unit != 0
                         ? d.hand.page_fill[page] * d.hand.fill_scale / d.hand.fill_unit
                         : 0;
        texline(job, "\\vskip" + short_fixed(fill, false) + "\\Interligne\\eject\\endmuflex");
    } else {
        texline(job, "\\vfill\\eject\\endmuflex");
    }
    texline(job, "\\bye");
    if (d.has_figures) {
        int last = job.p2bar.figure_drop;
        job.unit14.write("\\figdrop=" + fmt_i(last, 2) + "     \\fi}%");
    }
    const HeaderData& h = job.header2;
    std::string path = h.path_line.substr(0, static_cast<std::size_t>(h.path_len));
    askfig(job, path, job.job_name, d.has_figures, h.has_preamble_block);
    if (!r.optimizing) {
        console_empty(job);
        console_line(job, "Writing " + output_file(path, job.job_name + ".tex"));
        console_line(job, "Done with second ZUV pass.");
        log_line(job, "");
        log_line(job, "Writing " + output_file(path, job.job_name + ".tex"));
        log_line(job, " Done with second ZUV pass.  Now run TeX");
    }
}

}  // namespace

void zuvb(Job& job, int last_run, SystemMeasures& measures, int& ncalls, bool optimizing) {
    Pass2Driver& d = job.p2drv;
    d = Pass2Driver{};
    Run r{job, d, measures, optimizing, {}};
    if (!optimizing) {
        console_empty(job);
        console_line(job, "Starting second ZUV pass");
        console_empty(job);
        log_line(job, "");
        log_line(job, "Starting second ZUV pass");
        log_line(job, "");
    }
    // A later run of the same job starts from the same records as the first,
    // whichever runs came between (the optimiser skips the trials it knows).
    if (!job.pass2_records_fresh) reset_pass2_leftovers(job);
    ncalls += 1;
    job.comlast.is_last_pass = last_run != 0;
    job.p2bar.beam_spread_limit = 8.2f;
    job.p2bar.shortest_stem = 3.9f;
    job.p2bar.stem_length = 6.0f;
    reset_pass2_run(job);
    job.pass2_records_fresh = false;

    read_handover_start(job, d.hand);
    // A title block without a "Tt" level sits at the hand-over's title offset.
    job.comtitl.title_offset_default = d.hand.title_offset;
    job.comtitl.title_level = d.hand.title_offset;
    d.after_rule_skip_pt = d.hand.after_rule_skip_pt;
    d.space_unit_pt = d.hand.space_unit_pt;
    job.p2bar.notehead_width_pt = d.hand.space_unit_pt;

    job.inbuff.store_pos = 0;
    job.inbuff.store_line_next = 1;
    HeaderData& h = job.header2;
    getset(job, h);
    d.musicsize = job.c1omget.musicsize;

    Pass2Tex& pt = job.p2tex;
    pt.start_key = d.hand.start_key;
    job.all.key = d.hand.start_key;
    pt.page_width_pt = d.hand.page_width_pt;
    pt.page_height_pt = d.hand.page_height_pt;
    job.p2bar.indent_fraction = h.first_indent;
    pt.after_rule_skip_pt = d.after_rule_skip_pt;
    d.key_in_force = d.hand.start_key;
    const Pass1Layout& p1 = job.p1;
    if (p1.opening_meter)
        midi_start_of_pass2(job, d.hand.start_key, p1.opening_meter_num, p1.opening_meter_den);
    else
        midi_start_of_pass2(job, d.hand.start_key);

    std::string flag;
    job.unit13.rewind();
    d.has_figures = job.unit13.read(flag) && std::atoi(flag.c_str()) == 1;
    job.p2bar.has_figures = d.has_figures;
    job.unit14.clear();
    if (d.has_figures && job.comlast.is_last_pass)
        job.unit14.write("\\def\\fixdrop{\\advance\\sysno by 1\\ifcase\\sysno%");

    d.bar_number_adjust = h.mtrnum0 > 0 ? -1 : 0;
    job.tex_stream.clear();
    pt.keep_interstaff = job.c1omget.keep_interstaff;  // option "Av" in the first block
    job.p2bar.xtuplet_defs = job.c1omget.xtuplet_defs;  // option "AT", wherever it stands
    int large = 0;
    // A meter at the top of the first block is the one the piece opens with.
    int opening_num = p1.opening_meter ? p1.opening_print_meter_num : h.print_meter_num;
    int opening_den = p1.opening_meter ? p1.opening_print_meter_den : h.print_meter_den;
    topfile(job, job.job_name, job.job_len, h.staff_count, h.clef_chars, h.noinst, d.musicsize,
            d.hand.page_interstaff[1], opening_num, opening_den, large, d.after_rule_skip_pt,
            job.c1omget.ps_slurs ? 0 : 1);
    pt.large_interstaff = large;
    if (d.has_figures && d.musicsize == 16) texline(job, "\\def\\figfont{\\eightrm}%");

    All& a = job.all;
    a.meter_num = h.meter_num;
    a.meter_den = h.meter_den;
    a.print_meter_num = h.print_meter_num;
    a.print_meter_den = h.print_meter_den;
    int beat = h.meter_den == 2 ? 16 : (h.meter_den > 0 ? 64 / h.meter_den : 16);
    a.lenbar = beat * h.meter_num * (h.meter_den == 2 ? 2 : 1);
    do_setmeter(job);
    a.pickup_len = static_cast<int>(std::lround(beat * h.mtrnum0)) * (h.meter_den == 2 ? 2 : 1);
    if (a.pickup_len != 0) texline(job, "\\advance\\barno by -1");
    a.bar_len_cur = a.pickup_len != 0 ? a.pickup_len : a.lenbar;
    a.staff_count = h.staff_count;
    d.raise_base = (job.all.key == 3 && h.clef_chars[h.staff_count] == 't') ? 4 : 3;
    d.console_column = optimizing ? 0 : 81;
    d.next_system_bar = d.hand.first_system_bar;
    d.page_counter = 1;

    while (true) {
        a.bar_count_blk = 0;
        a.mbrest_bar = 0;
        a.mbrest_len = 0;
        reset_pass2_block(job);
        for (int iv = 1; iv <= a.staff_count; ++iv)
            newvoice(job, iv, h.clef_chars[iv], false);
        d.bar_end_state = a.bar_end_letter;
        a.bar_end_letter = 'E';
        d.bar_end_left_repeat = a.bar_end_left_repeat;
        a.bar_end_left_repeat = false;
        d.bar_end_volta = a.bar_end_volta;
        d.bar_end_volta_label = a.bar_end_volta_label;
        a.bar_end_volta = 0;
        d.volta_next = 1;
        d.user_shift_next.fill(0);
        int more = 1;
        while (more) {
            getnote(job, more);
            if (job.scan2.end_of_input) break;
        }
        if (job.scan2.end_of_input && a.bar_count_blk == 0) break;
        // The first block's meter is the opening one, printed by the preamble:
        // it sets the beaming at once and is no change to write.
        if (d.first_block && meter_pending(job)) do_setmeter(job);
        midi_silent_voices(job);
        musicxml_block(job);
        if (d.bar_counter == 0) {
            puttitle(job, d.hand.default_title_level, d.hand.page_fill[1], d.hand.fill_unit, d.hand.title_inst_space,
                     d.hand.title_space, d.hand.title_composer_space, a.staff_count, pt.large_interstaff,
                     std::string(h.staff_sep.slots.begin(), h.staff_sep.slots.end()));
            if (job.p2opt.ps_header) texline(job, "\\special{header=psslurs.pro}%");
        }
        for (int b = 1; b <= a.bar_count_blk; ++b) {
            d.bar_counter += 1;
            d.new_system = d.bar_counter == d.next_system_bar;
            // A movement break belongs to the system its "L" starts, wherever in the block it stands;
            // one whose system has passed gives way to the next of its block.
            if (d.new_system) {
                Pass2Options& opt = job.p2opt;
                while (opt.movement_pending != 0 && opt.movement.system <= d.system_counter &&
                       !opt.movement_later.empty())
                    next_movement_request(opt);
            }
            d.movement_here = d.new_system && job.p2opt.movement_pending != 0 &&
                              job.p2opt.movement.system == d.system_counter + 1;
            a.bar_in_block = b;
            int number = d.bar_counter + d.bar_number_adjust;
            texline(job, "% Bar count " + fmt_int(number));
            d.previous_bar_number = d.last_bar_number;
            d.last_bar_number = number + (b == a.mbrest_bar ? a.mbrest_len - 1 : 0);
            bool skip_placeholder = false;
            if (b == a.mbrest_bar) {
                int last = number + a.mbrest_len - 1;
                if (!optimizing) {
                    multibar_rest_line(job, number, last);
                    d.console_column = 0;
                }
                d.bar_number_adjust += a.mbrest_len - 1;
                if (d.first_block && b == 1 && !btest(a.note_flags_4[1][bar_first(job, 1)], nf4::kLeftRepeat))
                    a.mbrest_start_space = static_cast<float>(d.musicsize) * 0.55f;
            } else if (!optimizing) {
                outbar(job, number, d.console_column);
            }
            if (d.mbrest_redefine) {
                if (btest(a.note_flags_4[1][bar_first(job, 1)], nf4::kBarClefChange)) {
                    texline(job, "\\let\\mbrt\\mbrest\\def\\mbrest#1#2#3{%");
                    texline(job, "\\mbrt{#1}{#2}{" + fmt_f(static_cast<float>(d.musicsize) * 0.55f, 4, 1) +
                                 "}\\global\\let\\mbrest\\mbrt}%");
                }
                d.mbrest_redefine = false;
                skip_placeholder = true;
            }
            if (b == a.mbrest_bar) d.mbrest_redefine = true;
            a.bar_len_cur = (d.first_block && a.pickup_len != 0 && b == 1) ? a.pickup_len : a.lenbar;
            musicxml_bar_start(job);
            bar_start_space(r, skip_placeholder);
            if (d.new_system) {
                read_system_record(job, r.next_sys);
                d.bar_space_factor = r.next_sys.points_per_unit;
            }
            bar_lines(r, d.new_system);
            if (d.new_system)
                system_start(r, b);
            else
                inside_system_changes(r, b);
            if (d.ended_early) return;
            if (d.left_repeat_deferred) {
                texline(job, "\\advance\\barno-1\\leftrepeat");
                d.left_repeat_deferred = false;
            }
            if (job.p2opt.equal_spacing && d.new_system) {
                if (d.system_in_page == 1)
                    texline(job, "\\starteq%");
                else if (d.system_in_page ==
                         d.hand.page_systems[std::min(d.page_counter, kMaxPages)] - 1)
                    texline(job, "\\endeq%");
            }
            BarLayout lay;
            lay.beam_groups = job.p2bar.beam_groups;
            make1bar(job, lay);
            musicxml_bar(job, lay);
            make2bar(job, lay);
            // Extra space after the bar asked for by "X" shifts at its bar line.
            float hs = trailing_bar_space(job, d);
            if (hs > 0) {
                texline(job, "\\hardspace{" + fmt_f_fit(hs, 5, 1) + "pt}%");
                d.fixed_space_pt -= hs;
            }
        }
        d.first_block = false;
        a.pickup_len = 0;
        if (job.scan2.end_of_input) break;
    }
    end_progress_line(job);
    end_of_piece(r);
}

}  // namespace zuv
