#include "pass2/system_state.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/job.h"

namespace zuv {

namespace {

// A table of numbers, or of such tables, lies in memory as its numbers back
// to back: it is written as one piece.
template <class T>
struct Flat : std::is_arithmetic<T> {};
template <class T, std::size_t N>
struct Flat<std::array<T, N>> : std::bool_constant<Flat<T>::value && sizeof(std::array<T, N>) == N * sizeof(T)> {};
template <class T, int N>
struct Flat<OneBased<T, N>> : Flat<std::array<T, N + 1>> {};
template <class T, int N>
struct Flat<ZeroBased<T, N>> : Flat<std::array<T, N>> {};

// Appends values as their bytes: two states are the same only when every
// value is the same bit for bit (a float of -0 is not one of +0).
class StateWriter {
public:
    template <class T>
        requires std::is_arithmetic_v<T>
    void put(T v) {
        bytes(&v, sizeof(T));
    }
    void put(const std::string& s) {
        put(s.size());
        bytes(s.data(), s.size());
    }
    template <class T, std::size_t N>
    void put(const std::array<T, N>& a) {
        first(a, static_cast<int>(N) - 1);
    }
    // The one- and zero-based tables as the arrays they hold, slot 0 too.
    template <class T, int N>
    void put(const OneBased<T, N>& a) {
        put(a.slots);
    }
    template <class T, int N>
    void put(const ZeroBased<T, N>& a) {
        put(a.slots);
    }
    template <class A, class B>
    void put(const std::pair<A, B>& p) {
        put(p.first);
        put(p.second);
    }
    template <class T>
    void put(const std::vector<T>& v) {
        put(v.size());
        for (const T& x : v) put(x);
    }
    // Elements 0..last of a table (nothing when last < 0).
    template <class T, std::size_t N>
    void first(const std::array<T, N>& a, int last) {
        std::size_t n = static_cast<std::size_t>(std::clamp(last + 1, 0, static_cast<int>(N)));
        put(n);
        if constexpr (Flat<T>::value) {
            bytes(a.data(), n * sizeof(T));
        } else {
            for (std::size_t i = 0; i < n; ++i) put(a[i]);
        }
    }
    template <class T, int N>
    void first(const OneBased<T, N>& a, int last) {
        first(a.slots, last);
    }
    template <class T, int N>
    void first(const ZeroBased<T, N>& a, int last) {
        first(a.slots, last);
    }
    void put(const RoomNeed& n) {
        put(n.needed_pt);
        put(n.avail_units);
        put(n.from_time);
    }
    void put(const AddedRoomEntry& e) {
        put(e.bar);
        put(e.time);
        put(e.extra);
        put(e.needs);
    }
    void put(const MovementRequest& m) {
        put(m.system);
        put(m.param);
        put(m.indent);
        put(m.continue_bars);
        put(m.rename);
        put(m.noinst);
        put(m.inst);
        put(m.clefs);
    }
    void put(const BarEndGrace& g) {
        put(g.staff);
        put(g.opening);
        put(g.pieces);
        put(g.room.avail_units);
        put(g.room.needed_pt);
    }
    std::string take() const { return std::string(buffer_.get(), used_); }

private:
    // Most values are a few bytes: the copy stays in line, and the buffer
    // (large enough for most states) grows only now and then.
    void bytes(const void* p, std::size_t n) {
        if (used_ + n > size_) grow(n);
        std::memcpy(buffer_.get() + used_, p, n);
        used_ += n;
    }
    void grow(std::size_t n) {
        std::size_t size = std::max(2 * size_, used_ + n);
        std::unique_ptr<char[]> bigger(new char[size]);
        std::memcpy(bigger.get(), buffer_.get(), used_);
        buffer_ = std::move(bigger);
        size_ = size;
    }

    std::size_t size_ = 32768;
    std::unique_ptr<char[]> buffer_{new char[size_]};  // not cleared: only the bytes written are read
    std::size_t used_ = 0;
};

// The driver's own values. Left out: the hand-over start (the same for every
// trial; the optimiser compares its records), the record of the system just
// measured, the first bar number of the system and the spacing factor (set
// from the new system's record before they are read), and the figure drops of
// the systems (only written into the TeX file).
void driver_state(StateWriter& w, const Pass2Driver& d) {
    w.put(d.bar_counter);
    w.put(d.bar_number_adjust);
    w.put(d.next_system_bar);
    w.put(d.new_system);
    w.put(d.movement_here);
    w.put(d.first_block);
    w.put(d.bar_end_state);
    w.put(d.bar_end_left_repeat);
    w.put(d.bar_end_volta);
    w.put(d.bar_end_volta_label);
    w.put(d.volta_carried_label);
    w.put(d.volta_open);
    w.put(d.mbrest_redefine);
    w.put(d.left_repeat_deferred);
    w.put(d.clef_change_staff);
    w.put(d.fixed_space_pt);
    w.put(d.fixed_space_units);
    w.put(d.start_spaces);
    w.put(d.room.entries);
    w.put(d.room.placeholders);
    w.put(d.room.least_measure);
    w.put(d.room.crowded);
    w.put(d.last_bar_number);
    w.put(d.previous_bar_number);
    w.put(d.space_unit_pt);
    w.put(d.after_rule_skip_pt);
    w.put(d.console_column);
    w.put(d.musicsize);
    w.put(d.has_figures);
    w.put(d.system_counter);
    w.put(d.measure_index);
    w.put(d.system_in_page);
    w.put(d.page_counter);
    w.put(d.raise_base);
    w.put(d.raise_restore);
    w.put(d.key_in_force);
    w.put(d.volta_next);
    w.put(d.slurs_continued);
    w.put(d.user_shift_next);
}

// Left out: the slope scale, system number, indentation, figure drop, spacing
// and elastic scale of the system just measured (the new system's start sets
// them before they are read).
void bar_values(StateWriter& w, const Pass2Bar& b) {
    w.put(b.stem_length);
    w.put(b.beam_spread_limit);
    w.put(b.shortest_stem);
    w.put(b.has_figures);
    w.put(b.xtuplet_defs);
    w.put(b.notehead_width_pt);
    w.put(b.uses_musixpoi);
    w.put(b.uses_musixbbm);
    w.put(b.effective_interstaff);
    w.put(b.beam_meter_kind);
    w.put(b.beam_groups);
    w.put(b.cur_event);
    w.put(b.note_has_figure);
}

void page_values(StateWriter& w, const Pass2Tex& t) {
    w.put(t.start_key);
    w.put(t.page_width_pt);
    w.put(t.page_height_pt);
    w.put(t.after_rule_skip_pt);
    w.put(t.keep_interstaff);
    w.put(t.inst_staff_now);
    w.put(t.large_interstaff);
    w.put(t.inst_name_len);
}

void options(StateWriter& w, const Pass2Options& o) {
    w.put(o.movement_pending);
    w.put(o.movement);
    w.put(o.movement_later);
    w.put(o.movement_read_at);
    w.put(o.forced_system);
    w.put(o.forced_page);
    w.put(o.pagenum_given);
    w.put(o.pagenum_first);
    w.put(o.pagenum_side);
    w.put(o.pagenum_text);
    w.put(o.text_line_count);
    w.put(o.text_line_kind);
    w.put(o.text_line_offset);
    w.put(o.text_line);
    w.put(o.min_space);
    w.put(o.rel_accidentals);
    w.put(o.option_b);
    w.put(o.option_s);
    w.put(o.option_d);
    w.put(o.equal_spacing);
    w.put(o.option_I);
    w.put(o.option_a);
    w.put(o.option_i);
    w.put(o.interstaff_scale_num);
    w.put(o.interstaff_scale_den);
    w.put(o.option_o);
    w.put(o.large_spacing);
    w.put(o.small_staff);
    w.put(o.ps_slurs);
    w.put(o.ps_linebreak);
    w.put(o.ps_header);
    w.put(o.ps_slur_adjust);
    w.put(o.ps_tie_adjust);
    w.put(o.ps_h_option);
    w.put(o.ps_c_option);
    w.put(o.kbdrests);
}

// The block's music as the reader stored it and the bars so far have left it.
// Left out: the horizontal positions of the notes (set from the system's
// spacing, read only for the TeX text of beams) and the dot shifts (the
// reader's, never changed).
void block_music(StateWriter& w, const All& a) {
    for (int v = 1; v <= kMaxVoices; ++v) {
        // A voice without notes in the block keeps only its repeated-ornament pattern.
        if (a.nn[v] <= 0) {
            w.put(a.note_orn[v][0]);
            continue;
        }
        int last = a.nn[v] + 1;
        w.first(a.note_level[v], last);
        w.first(a.note_dur[v], last);
        w.first(a.note_flags_1[v], last);
        w.first(a.note_flags_2[v], last);
        w.first(a.note_flags_3[v], last);
        w.first(a.note_flags_4[v], last);
        w.first(a.note_flags_5[v], last);
        w.first(a.note_orn[v], last);
    }
    w.put(a.nn);
    w.put(a.voice_time);
    w.put(a.bar_end_note);
    w.put(a.staff_count);
    w.put(a.iv);
    w.put(a.ivx);
    w.put(a.nvmx);
    w.put(a.ivmx);
    w.put(a.bar_count_blk);
    w.put(a.bar_len_cur);
    w.put(a.pickup_len);
    w.put(a.lenbar);
    w.put(a.meter_num);
    w.put(a.meter_den);
    w.put(a.print_meter_num);
    w.put(a.print_meter_den);
    w.put(a.mbrest_bar);
    w.put(a.mbrest_len);
    w.put(a.mbrest_start_space);
    w.put(a.chord_count);
    w.first(a.chord_w1, a.chord_count + 1);
    w.first(a.chord_w2, a.chord_count + 1);
    w.first(a.chord_w3, a.chord_count + 1);
    w.put(a.running_level);
    w.put(a.saved_level);
    w.put(a.event_count);
    w.first(a.event_voice, a.event_count);
    w.first(a.event_note, a.event_count);
    w.first(a.event_time, a.event_count);
    w.first(a.event_gap, a.event_count);
    w.first(a.event_dur, a.event_count);
    w.put(a.bar_in_block);
    w.put(a.bar_note_count);
    w.put(a.beam_first);
    w.put(a.beam_last);
    w.put(a.beam_dir);
    w.put(a.fbeam_count);
    for (int v = 1; v <= kMaxVoices; ++v) {
        int last = a.fbeam_count[v];
        w.first(a.fbeam_start[v], last);
        w.first(a.fbeam_end[v], last);
        w.first(a.fbeam_kind[v], last);
        w.first(a.fbeam_flags[v], last);
    }
    w.put(a.fbeam_index);
    w.put(a.clef_change_count);
    w.put(a.clef_change_time);
    w.put(a.clef_change_mid);
    w.put(a.first_block);
    w.put(a.last_dur_code);
    w.put(a.pair_state);
    w.put(a.rep_orn_on);
    w.put(a.sticky_shrink_on);
    w.put(a.fbeam_open);
    w.put(a.user_shift_on);
    w.put(a.last_was_chord);
    w.put(a.last_chord_level);
    w.put(a.chord_low_level);
    w.put(a.chord_high_level);
    w.put(a.transposition);
    w.put(a.key_offset);
    w.put(a.key);
    w.put(a.key_change_time);
    w.put(a.key_before_change);
    w.put(a.two_voice_staves);
    w.put(a.sticky_shrink_code);
    w.put(a.repeat_at_end);
    w.put(a.repeat_letter);
    w.put(a.repeat_left);
    w.put(a.volta_open_reading);
    w.put(a.multibar_note);
    w.put(a.bar_end_letter);
    w.put(a.bar_end_left_repeat);
    w.put(a.bar_end_volta);
    w.put(a.bar_end_volta_label);
    w.put(a.volta_count);
    w.first(a.volta_text, a.volta_count);
    w.put(a.bar_start_time);
    w.put(a.note_start_time);
    w.put(a.note_bar_start);
    w.put(a.dot_shift_count);
}

// The side records of the block: slurs, grace groups and literal TeX,
// dynamics, ornaments, marks, figures, arpeggios and user shifts.
void side_records(StateWriter& w, const Job& job) {
    const Comslur& sl = job.comslur;
    w.put(sl.slur_count);
    w.first(sl.slur_key, sl.slur_count);
    w.first(sl.slur_shape, sl.slur_count);
    w.first(sl.slur_curve, sl.slur_count);
    w.first(sl.slur_break, sl.slur_count);
    w.put(sl.slur_busy);
    w.put(sl.slur_current);
    w.put(sl.tex_slurs);
    w.put(sl.default_curvature);
    w.put(sl.slur_waiting);
    w.put(job.comsln.top_slur_level);
    w.put(job.comsln.top_slur_id);

    const Comgrace& g = job.comgrace;
    w.put(g.grace_count);
    for (const auto* t : {&g.grace_voice, &g.grace_main, &g.grace_first, &g.grace_notes, &g.grace_flags_m, &g.grace_up,
                          &g.grace_slur, &g.grace_slash, &g.grace_after})
        w.first(*t, g.grace_count);
    w.first(g.grace_shift, g.grace_count);
    w.put(g.grace_note_count);
    w.first(g.grace_level, g.grace_note_count);
    w.first(g.grace_accid, g.grace_note_count);
    w.put(g.lit_count);
    w.first(g.lit_voice, g.lit_count);
    w.first(g.lit_note, g.lit_count);
    w.first(g.lit_len, g.lit_count);
    w.first(g.lit_text, g.lit_count);
    w.put(g.has_type2);

    const Comdyn& dy = job.comdyn;
    w.put(dy.dyn_count);
    w.first(dy.dyn_w1, dy.dyn_count);
    w.first(dy.dyn_w2, dy.dyn_count);
    w.put(dy.dyn_text_count);
    w.first(dy.dyn_text_key, dy.dyn_text_count);
    w.first(dy.dyn_text, dy.dyn_text_count);
    w.put(dy.cresc_open);
    w.put(dy.decresc_open);
    w.put(dy.ps_start_level);
    w.put(dy.ps_start_offset);

    const Comtrill& tr = job.comtrill;
    w.put(tr.trill_count);
    w.first(tr.trill_voice, tr.trill_count);
    w.first(tr.trill_note, tr.trill_count);
    w.first(tr.trill_len, tr.trill_count);
    w.first(tr.trill_drawn_level, tr.trill_count);
    w.put(tr.orn_shift_count);
    w.first(tr.orn_shift_word, tr.orn_shift_count);
    w.first(tr.orn_shift_h, tr.orn_shift_count);
    w.put(tr.segno_offset);
    w.put(tr.orn_height_taken);

    const Comcb& cb = job.comcb;
    w.put(cb.cb_count);
    w.first(cb.cb_word, cb.cb_count);
    w.first(cb.cb_key, cb.cb_count);

    const Comfig& f = job.comfig;
    w.put(f.fig_count);
    w.first(f.fig_time, f.fig_count);
    w.first(f.fig_on_note, f.fig_count);
    w.first(f.fig_offset, f.fig_count);
    w.first(f.fig_text, f.fig_count);
    w.put(f.fig_mark);
    w.first(f.fig_note, f.fig_count);
    w.first(f.fig_done, f.fig_count);

    const Comarp& ar = job.comarp;
    w.put(ar.arp_shift_count);
    w.first(ar.arp_shift_voice, ar.arp_shift_count);
    w.first(ar.arp_shift_note, ar.arp_shift_count);
    w.first(ar.arp_shift, ar.arp_shift_count);
    w.put(ar.arp_pending_count);
    w.put(ar.arp_time);
    w.put(ar.arp_voice);
    w.put(ar.arp_note);
    w.put(ar.arp_level);
    w.put(ar.arp_mid);
    w.put(ar.arp_room);

    const Comudsp& u = job.comudsp;
    w.put(u.udsp_count);
    for (int v = 1; v <= kMaxVoices; ++v) w.first(u.udsp_value[v], u.udsp_count[v]);
    w.put(u.group_shift_value);
    w.put(u.bar_space_count);
    w.first(u.bar_space_value, u.bar_space_count);
    w.first(u.bar_space_time, u.bar_space_count);
    w.put(u.bar_space_waiting);

    const ChordState& c = job.chord;
    w.put(c.chord_first);
    w.put(c.chord_last);
    w.put(c.chord_low_level);
    w.put(c.chord_high_level);
    w.put(c.prepared);
}

// Bar assembly's values from bar to bar. Left out: the bar's own
// additional-space lists, built afresh by every bar before they are read.
void assembly(StateWriter& w, const BarAssembly& b) {
    w.put(b.stem_reset);
    w.put(b.last_dur);
    w.put(b.left_edge);
    w.put(b.start_space_requested);
    w.put(b.start_space_units);
    w.put(b.start_space_points);
    w.put(b.bar_end_graces);
}

// The beams. A jump beam open across the start carries its geometry, which
// the system before set with its own spacing, into the new system; else
// every beam starts in its bar and the geometry is not read again.
void beams(StateWriter& w, const Combeam& cb) {
    w.put(cb.jump_beam_active);
    w.put(cb.jump_beam_number);
    w.put(cb.jump_beam_voice);
    w.put(cb.jump_beam_dir);
    if (cb.jump_beam_active == 0) return;
    for (const VoiceBeam& s : cb.voice.slots) {  // slot 0 too, as the state always held it
        w.put(s.beam_index);
        w.put(s.beam_drawn);
        w.put(s.in_xtuplet);
        w.put(s.xtup_state);
        w.put(s.beam_height);
        w.put(s.beam_slope);
        w.put(s.beam_end_flip);
        w.put(s.xtup_count);
        w.put(s.xtup_notes);
        w.put(s.xtup_units);
        w.put(s.xtup_number_x);
        w.put(s.beam_break_count);
        w.put(s.beam_break_pos);
        w.put(s.beam_break_height);
        w.put(s.beam_resume_count);
        w.put(s.raw_slope);
        w.put(s.first_xrel);
        w.put(s.origin_x);
        w.put(s.origin_height);
        w.put(s.number_level);
        w.put(s.xtup_g);
        w.put(s.note_written);
        w.put(s.orn_height_count);
        w.put(s.orn_height);
        w.put(s.orn_flag);
    }
    w.put(cb.beam_note_count);
    w.put(cb.beam_notes);
    w.put(cb.beam_xrel);
    w.put(cb.sum_xrel);
    w.put(cb.sum_level);
}

}  // namespace

// Not written: what a measuring run never reads again or only writes into
// the TeX file (the text streams, the final widths of the placeholders, the
// MIDI events, the MusicXML export), and the music of the input store and
// the header, which every trial reads alike.
std::string system_start_state(const Job& job) {
    StateWriter w;
    driver_state(w, job.p2drv);
    bar_values(w, job.p2bar);
    page_values(w, job.p2tex);
    options(w, job.p2opt);
    w.put(job.comtitl.title_pending);
    w.put(job.comtitl.title_inst_text);
    w.put(job.comtitl.title_text);
    w.put(job.comtitl.title_composer_text);
    w.put(job.comtitl.title_level);
    w.put(job.comtitl.title_offset_default);
    w.put(job.comoct.octave_state);
    w.put(job.combc.mid_line_stem_up);
    w.put(job.comnsp.seg_count);
    w.put(job.comnsp.seg_gap);
    block_music(w, job.all);
    side_records(w, job);
    assembly(w, job.barasm);
    beams(w, job.combeam);
    w.put(job.scan2.line);
    w.put(job.scan2.column);
    w.put(job.scan2.end_of_input);
    w.put(job.inbuff.store_pos);
    w.put(job.inbuff.store_line_next);
    return w.take();
}

}  // namespace zuv
