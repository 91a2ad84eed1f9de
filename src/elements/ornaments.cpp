#include "elements/ornaments.h"

#include <algorithm>
#include <cmath>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "elements/chords.h"
#include "language/ornament_bits.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

constexpr float kTolerance = 0.001f;

// Levels a stem reaches beyond its head, and the room kept between a head,
// stem end or staff line and an ornament.
constexpr int kStemReach = 7;
constexpr int kGap = 2;
// Successive ornaments on one side are stacked this many levels apart.
constexpr int kStack = 3;

// A signed integer as a one-digit argument, or braced in 2 (3 below -9) characters.
std::string small_arg(int v) {
    if (v >= 0 && v <= 9) return std::to_string(v);
    return "{" + fmt_i_fit(v, v < -9 ? 3 : 2) + "}";
}

// The recorded shift of ornament `bit` of the note, if any.
bool find_orn_shift(const Job& job, const OrnamentNote& n, int bit, int& vshift, float& hshift, bool& hgiven) {
    const Comtrill& t = job.comtrill;
    for (int k = 1; k <= t.orn_shift_count; ++k) {
        std::uint32_t w = t.orn_shift_word[k];
        if (igetbits(w, ornshift::kNote) != n.note || igetbits(w, ornshift::kVoice) != (n.voice & 15) ||
            btest(w, ornshift::kChordNote) != n.chord_note || igetbits(w, ornshift::kOrnBit) != bit)
            continue;
        vshift = igetbits(w, ornshift::kVShift) - 32;
        hgiven = btest(w, ornshift::kHGiven);
        hshift = t.orn_shift_h[k];
        return true;
    }
    return false;
}

// The macro of ornament `bit`, or its other form when that applies: a long
// note's fermata, a mark below the head, an editorial accidental in
// brackets, an accent shifted down.
std::string macro_of(int bit, std::uint32_t orn, int dur, char side, int vshift) {
    const Ornament& o = ornament(bit);
    bool other = false;
    switch (o.variant) {
        case OrnamentVariant::None: break;
        case OrnamentVariant::LongNote: other = dur > 47; break;
        case OrnamentVariant::BelowSide: other = side != 'u'; break;
        case OrnamentVariant::Bracketed: other = btest(orn, ornbit::kEditBracket); break;
        case OrnamentVariant::Lowered: other = vshift < -7; break;
    }
    return std::string(other ? o.other_macro : o.macro);
}

// The voice's user-shift list holds, in reading order, one entry per note
// with bit 15 or 16 of note_flags_5 (shift of one note, group shift start)
// and one per note with bit 18 (bar-space shift, entered at the bar line after
// the note). Entry of the shift in force at note j: the entries of the earlier
// notes, plus those of note j itself up to `own` of its bits 15 and 16.
int user_shift_entry(const Job& job, int v, int j, bool own_single, bool own_group) {
    const All& a = job.all;
    int k = 0;
    for (int i = 1; i < j; ++i) {
        std::uint32_t f5 = a.note_flags_5[v][i];
        k += btest(f5, nf5::kUserShiftNote) + btest(f5, nf5::kUserShiftStart) + btest(f5, nf5::kBarSpaceShift);
    }
    return k + own_single + own_group;
}

// The trill record of note `note` of `voice`; 0 when there is none.
int find_trill(const Job& job, int voice, int note) {
    const Comtrill& t = job.comtrill;
    for (int k = 1; k <= t.trill_count; ++k)
        if (t.trill_voice[k] == voice && t.trill_note[k] == note)
            return k;
    return 0;
}

// The highest level of the extension lines of earlier trills of `voice`
// that run over note `note` or end at it; 0 when none does. The earlier
// notes are written first, so the levels of their lines are known.
int trill_line_over(const Job& job, int voice, int note) {
    const Comtrill& t = job.comtrill;
    int highest = 0;
    for (int k = 1; k <= t.trill_count; ++k) {
        int from = t.trill_note[k];
        if (t.trill_voice[k] != voice || from >= note || t.trill_len[k] < 0.01f) continue;
        if (static_cast<float>(note - from) > t.trill_len[k] + kTolerance) continue;
        highest = std::max(highest, t.trill_drawn_level[k]);
    }
    return highest;
}

}  // namespace

bool next_ornament_height(Job& job, int v, int& height) {
    VoiceBeam& b = job.combeam.voice[v];
    int& taken = job.comtrill.orn_height_taken[v];
    if (taken >= b.orn_height_count) {
        taken = 0;
        return false;
    }
    height = b.orn_height[++taken];
    if (taken >= b.orn_height_count) {
        // Every entry is used: the list starts afresh with the next beam.
        taken = 0;
        b.orn_height_count = 0;
        b.orn_flag = 0;
    }
    return true;
}

void dotrill(Job& job, int voice, int note, std::uint32_t orn, const std::string& note_text, std::string& text) {
    const Comtrill& t = job.comtrill;
    int found = find_trill(job, voice, note);
    if (found == 0) {
        console_line_and_stop(job, "Problem in dotrill.  Call Dr. Zam");
    }
    float len = t.trill_len[found];
    if (len < 0.01f) {
        // No extension line: the trill sign alone.
        text += "\\zcharnote" + note_text + "{\\ppff tr}";
        return;
    }
    text += btest(orn, ornbit::kTrill) ? "\\Trille" : "\\trille";
    text += note_text + "{" + fmt_f_fit(len, len < 0.95f ? 2 : len < 9.95f ? 3 : 4, 1) + "}";
}

void putorn(Job& job, const OrnamentNote& n, std::string& text) {
    std::uint32_t orn = n.orn;
    int top = n.chord_high != 0 ? std::max(n.level, n.chord_high) : n.level;
    int bottom = n.chord_low != 0 ? std::min(n.level, n.chord_low) : n.level;
    bool stem_up = n.has_stem && n.stem == 'u';
    bool stem_down = n.has_stem && n.stem == 'l';
    int reach_up = stem_up ? top + kStemReach : top;
    int reach_down = stem_down ? bottom - kStemReach : bottom;
    int above = std::max(reach_up + kGap, n.middle + 4 + kGap);
    int above_close = reach_up + kGap;
    int below = std::min(reach_down - kGap, n.middle - 4 - kGap);

    // Under a beam, the ornaments over the note sit at the beam's height.
    bool from_beam = btest(orn, norn::kOrnFromBeam);
    int beam_height = 0;
    if (from_beam && !next_ornament_height(job, n.voice, beam_height)) from_beam = false;

    // Over a note that an earlier trill's line reaches, an ornament that
    // would come near the line goes above it.
    int trill_line = n.chord_note ? 0 : trill_line_over(job, n.voice, n.note);
    int stacked_above = 0, stacked_below = 0, line_raise = 0;
    bool trill_done = false;
    for (int bit = kOrnamentBitCount - 1; bit >= 0; --bit) {
        if (!btest(orn, bit)) continue;
        ibclr(orn, bit);
        if (bit == ornbit::kSegno) continue;  // written by bar assembly
        // The brackets are drawn by the editorial accidental they enclose.
        if (bit == ornbit::kEditBracket && (btest(n.orn, ornbit::kEditSharp) || btest(n.orn, ornbit::kEditFlat) ||
                                            btest(n.orn, ornbit::kEditNatural)))
            continue;
        bool trill = bit == ornbit::kTrill || bit == ornbit::kTrillVariant;
        if (trill && trill_done) continue;
        trill_done = trill_done || trill;

        int vshift = 0;
        float hshift = 0;
        bool hgiven = false;
        if (btest(n.orn, norn::kOrnShifted)) find_orn_shift(job, n, bit, vshift, hshift, hgiven);

        OrnamentPlace place = ornament(bit).place;
        char side = 'u';
        int level = 0;
        switch (place) {
            case OrnamentPlace::AtHead: level = n.level; break;
            case OrnamentPlace::HeadSide:
                // \lpz, \lst, \upz and \ust take the head's own level and
                // put the mark next to the head themselves.
                side = stem_up ? 'l' : 'u';
                level = side == 'l' ? bottom : top;
                break;
            case OrnamentPlace::Below:
                side = 'l';
                level = below - stacked_below;
                stacked_below += kStack;
                break;
            case OrnamentPlace::Above:
            case OrnamentPlace::AboveClose:
                level = (from_beam ? beam_height : place == OrnamentPlace::Above ? above : above_close) + stacked_above +
                        line_raise;
                if (trill_line != 0 && level > trill_line - kStack && level < trill_line + kStack) {
                    line_raise += trill_line + kStack - level;
                    level = trill_line + kStack;
                }
                stacked_above += kStack;
                break;
        }
        if (from_beam && place == OrnamentPlace::Below) level = std::min(level, beam_height);
        level += vshift;

        // The trill signs of "x" and "+" read their level inside a box of
        // their own: its octave marks end with the box.
        bool boxed = bit == ornbit::kTrillX || bit == ornbit::kTrillPlus;
        std::string note = boxed ? notefq_local(job, level, n.middle) : notefq(job, level, n.middle);
        addblank(note);
        std::string piece;
        if (trill) {
            dotrill(job, n.voice, n.note, n.orn, note, piece);
            if (!n.chord_note) job.comtrill.trill_drawn_level[find_trill(job, n.voice, n.note)] = level;
        } else
            piece = macro_of(bit, n.orn, n.dur, side, vshift) + note;
        if (hgiven && hshift != 0) piece = "\\roffset{" + fmt_short1(hshift) + "}{" + piece + "}";
        text += piece;
    }
}

char note_stem(const Job& job, int j, int middle, bool in_beam) {
    const All& a = job.all;
    int v = a.ivx;
    if (in_beam) {
        int bi = job.combeam.voice[v].beam_index;
        if (bi >= 1 && bi <= kMaxBeamsPerVoice) return a.beam_dir[v][bi];
    }
    return udqq(job, a.note_level[v][j], middle, a.note_flags_4[v][j], a.nvmx[a.iv], v, a.staff_count);
}

int drawn_level(const Job& job, int v, int j, int middle) {
    const All& a = job.all;
    int level = a.note_level[v][j];
    if (!btest(a.note_flags_5[v][j], nf5::kRest)) return level;
    return middle + (level + 20) % 100 - 20;
}

void main_note_ornaments(Job& job, int j, int middle, bool in_beam, OutLine& line) {
    const All& a = job.all;
    int v = a.ivx;
    std::uint32_t orn = a.note_orn[v][j];
    if ((orn & kOrnamentBits) == 0) return;
    OrnamentNote n;
    n.voice = v;
    n.note = j;
    n.orn = orn;
    n.middle = middle;
    n.level = drawn_level(job, v, j, middle);
    n.dur = a.note_dur[v][j];
    bool rest = btest(a.note_flags_5[v][j], nf5::kRest);
    n.has_stem = !rest && (n.dur < 64 || in_beam);
    n.stem = note_stem(job, j, middle, in_beam);
    if (btest(a.note_flags_2[v][j], nf2::kHasChord)) {
        n.chord_low = job.chord.chord_low_level;
        n.chord_high = job.chord.chord_high_level;
    }
    std::string text;
    putorn(job, n, text);
    if (!text.empty()) addstr(job, text, line);
}

// ---- Arpeggios ----

void start_bar_arpeggios(Job& job) { job.comarp.arp_pending_count = 0; }

std::string putarp_text(Job& job, const ArpNote& n) {
    Comarp& r = job.comarp;
    int open = 0;
    for (int k = 1; k <= r.arp_pending_count && open == 0; ++k)
        if (std::fabs(n.time - r.arp_time[k]) < kTolerance) open = k;
    if (open == 0) {
        // A new arpeggio: its first note waits for the other end.
        int slot = 0;
        for (int k = 1; k <= r.arp_pending_count && slot == 0; ++k)
            if (r.arp_time[k] < 0) slot = k;
        if (slot == 0) {
            if (r.arp_pending_count >= kMaxPendingArpeggios) {
                console_empty(job);
                console_line(job, "More than 8 arpeggios waiting for their other end in one bar");
                log_line(job, "");
                log_line(job, "More than 8 arpeggios waiting for their other end in one bar");
                stop1(job);
            }
            slot = ++r.arp_pending_count;
        }
        int k = slot;
        r.arp_time[k] = n.time + 0.0005f;
        r.arp_voice[k] = n.voice;
        r.arp_note[k] = n.note;
        r.arp_level[k] = n.level;
        r.arp_mid[k] = n.middle;
        r.arp_room[k] = n.accidental_room;
        return "";
    }
    int k = open;
    int l1 = r.arp_level[k], m1 = r.arp_mid[k];
    int s = 0, d = 0;
    if (n.voice == r.arp_voice[k]) {
        s = std::min(n.level, l1) - n.middle + 3;
        d = std::abs(l1 - n.level) + 1;
    } else {
        s = static_cast<int>(std::lround(-2 * job.p2bar.effective_interstaff)) + l1 - m1 + 3;
        d = n.level - n.middle - s + 4;
    }
    int h = (d + 1) / 2;
    std::string text;
    bool shifted = false;
    for (int i = 1; i <= r.arp_shift_count && !shifted; ++i) {
        if (r.arp_shift_voice[i] == r.arp_voice[k] && r.arp_shift_note[i] == r.arp_note[k]) {
            text += "\\loffset{" + fmt_f_fit(std::fabs(r.arp_shift[i]), 3, 1) + "}{";
            shifted = true;
        }
    }
    // Without a shift of its own the sign stands clear left of the accidentals
    // of its ends (it reaches from 0.6 to 1.01 noteheads left of the note).
    if (!shifted) {
        float off = std::max(n.accidental_room, r.arp_room[k]) + 0.15f - 0.6f;
        if (off >= 0.05f) {
            text += "\\loffset{" + fmt_f(off, 3, 1) + "}{";
            shifted = true;
        }
    }
    text += d % 2 == 0 ? "\\raisearp" : "\\arpeggio";
    text += small_arg(s);
    text += h < 10 ? std::to_string(h) : "{" + fmt_i_fit(h, 2) + "}";
    if (shifted) text += "}";
    r.arp_time[k] = -1;
    return text;
}

void putarp(Job& job, const ArpNote& n, OutLine& line) {
    std::string text = putarp_text(job, n);
    if (!text.empty()) addstr(job, text, line);
}

void main_note_arpeggio(Job& job, int j, OutLine& line) {
    const All& a = job.all;
    int v = a.ivx;
    if (!btest(a.note_orn[v][j], norn::kArpeggio)) return;
    ArpNote n;
    int e = igetbits(a.note_flags_2[v][j], nf2::kEventIndex);
    n.time = a.event_time[e];
    n.voice = v;
    n.note = j;
    n.level = a.note_level[v][j];
    n.middle = ncmid(job, a.iv, j);
    n.accidental_room = accidental_reach_of(job, v, j);
    putarp(job, n, line);
}

ChordMarks chkarp(const Job& job, int j) {
    const All& a = job.all;
    int v = a.ivx;
    ChordMarks m;
    bool inside = false;
    for (int k = 1; k <= a.chord_count; ++k) {
        std::uint32_t w1 = a.chord_w1[k];
        bool ours = igetbits(w1, chord1::kMainNote) == j && chord_voice(w1) == v;
        if (!ours) {
            if (inside) break;  // the chord's records are consecutive
            continue;
        }
        inside = true;
        if (btest(w1, chord1::kHasAccid) && !btest(w1, chord1::kAccidHidden)) m.accidental = true;
        if (btest(w1, chord1::kArpeggio)) m.arpeggio = true;
    }
    return m;
}

// ---- Breath and caesura ----

void putcb(Job& job, int voice, int note, OutLine& line) {
    const Comcb& cb = job.comcb;
    int key = note * 16 + voice;
    int found = 0;
    for (int k = 1; k <= cb.cb_count && found == 0; ++k)
        if (cb.cb_key[k] == key) found = k;
    if (found == 0) {
        console_line(job, "Error in putbc, Call Dr. Zam");
        log_line(job, "Error in putbc, Call Dr. Zam");
        stop1(job);
    }
    std::uint32_t w = cb.cb_word[found];
    std::string text = btest(w, cbword::kBreath) ? "\\pbreath" : "\\pcaesura";
    int vfield = igetbits(w, cbword::kVOffset);
    text += small_arg(vfield == 0 ? 0 : vfield - 32);
    int hfield = igetbits(w, cbword::kHOffset);
    if (hfield != 0) {
        float h = static_cast<float>(hfield - 128) * 0.1f;
        int width = h < -9.95f ? 5 : (h < -0.05f || h > 9.95f) ? 4 : 3;
        text += "{" + fmt_f(h, width, 1) + "}";
    } else {
        text += "0";
    }
    addstr(job, text, line);
}

void main_note_breath(Job& job, int j, OutLine& line) {
    int v = job.all.ivx;
    if (btest(job.all.note_orn[v][j], norn::kBreathCaesura)) putcb(job, v, j, line);
}

// ---- User shifts ----

void putshft(Job& job, int j, bool start, OutLine& line) {
    const All& a = job.all;
    int v = a.ivx;
    std::uint32_t f5 = a.note_flags_5[v][j];
    bool single = btest(f5, nf5::kUserShiftNote);
    bool group_start = btest(f5, nf5::kUserShiftStart);
    bool group_end = btest(f5, nf5::kUserShiftEnd);
    int entry = 0;
    if (start) {
        if (!single && !group_start) return;
        // A note shift of its own comes first; the group's entry follows it.
        entry = user_shift_entry(job, v, j, single, !single && group_start);
    } else {
        if (!single && !group_end) return;
        entry = user_shift_entry(job, v, j, single, group_start);
    }
    const Comudsp& u = job.comudsp;
    if (entry < 1 || entry > u.udsp_count[v]) {
        console_line_and_stop(job, "Problem finding the user shift of a note");
    }
    float x = u.udsp_value[v][entry];
    float value = static_cast<float>(static_cast<int>(std::fabs(x) * 10 + 0.5f)) / 10;
    if (x < 0) value = -value;
    if (!start) value = -value;
    int width = value < -9.95f ? 5 : (value < -0.95f || value > 9.95f) ? 4 : 3;
    addstr(job, "\\off{" + fmt_f_fit(value, width, 1) + "pt}", line);
}

// ---- Dot shifts ----

std::string dotmov_text(float x, float y, int s) {
    return "\\makeatletter\\def\\C@Point#1#2{\\ZUVpt{" + fmt_short1(x) + "}{" + fmt_short1(y) + "}" +
           std::to_string(s) + "}\\makeatother";
}

void dotmov(Job& job, float x, float y, int s, OutLine& line) { addstr(job, dotmov_text(x, y, s), line); }

void main_note_dot_shift(Job& job, int j, OutLine& line) {
    const All& a = job.all;
    int v = a.ivx;
    if (!btest(a.note_flags_5[v][j], nf5::kDotShifted)) {
        // Dots set past the head of the other voice's note beside this one.
        float past = voice_dots_shift(job.all, v, j);
        if (past > 0)
            dotmov(job, voice_dots_lower(job.all, v, j) ? -2.0f : 0.0f, past,
                   btest(a.note_flags_4[v][j], nf4::kDoubleDot) ? 1 : 0, line);
        return;
    }
    // The voice's dot-shift list has one entry per shifted note, in note order.
    int k = 0;
    for (int i = 1; i <= j; ++i) k += btest(a.note_flags_5[v][i], nf5::kDotShifted);
    if (k > a.dot_shift_count[v]) {
        console_line_and_stop(job, "Problem finding the dot shift of a note");
    }
    dotmov(job, a.dot_shift_x[v][k], a.dot_shift_y[v][k], btest(a.note_flags_4[v][j], nf4::kDoubleDot) ? 1 : 0,
           line);
}

}  // namespace zuv
