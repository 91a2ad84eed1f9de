#include "bar/beams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bar/beamgroup.h"
#include "bar/notex.h"
#include "common/bits.h"
#include "common/format.h"
#include "common/limits.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "language/ornament_bits.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

constexpr float kTol = 0.001f;
constexpr int kMaxBracketSlope = 20;  // steepest slope of the xtuplet bracket macros
constexpr int kBracketReach = 21;     // levels an xtuplet bracket may stand beyond the notes

int nint(float x) { return static_cast<int>(std::lround(x)); }
int clamp9(int s) { return std::clamp(s, -9, 9); }

VoiceBeam& state(Job& job) { return job.combeam.voice[job.all.ivx]; }

int cur_note(const Job& job) { return job.all.event_note[job.p2bar.cur_event]; }
int beam_first(const Job& job) {
    const All& a = job.all;
    return a.beam_first[a.ivx][job.combeam.voice[a.ivx].beam_index];
}
int beam_last(const Job& job) {
    const All& a = job.all;
    return a.beam_last[a.ivx][job.combeam.voice[a.ivx].beam_index];
}
char& beam_dir(Job& job) {
    All& a = job.all;
    return a.beam_dir[a.ivx][job.combeam.voice[a.ivx].beam_index];
}

int mult(const All& a, int v, int j) { return igetbits(a.note_flags_1[v][j], nf1::kBeamMult) - 8; }
bool is_rest(const All& a, int v, int j) { return btest(a.note_flags_5[v][j], nf5::kRest); }

// The slope as a beam-macro argument: one digit, else braced.
void append_slope_arg(std::string& text, int s) {
    if (s >= 0 && s <= 9) {
        text += static_cast<char>('0' + s);
        return;
    }
    text += '{';
    append_int(text, s);
    text += '}';
}

// A real with two decimals: "0.50", "1.25", "12.50" (signed when negative).
std::string two_decimals(float x) {
    if (x < 0) return fmt_f(x, x > -9.995f ? 5 : 6, 2);
    if (x < 9.995f) return fmt_f(x, 4, 2);
    return fmt_f(x, 5, 2);
}

int pow2_duration(int m) {
    // 2^(4-m) 64ths: a quarter for m = 0, an eighth for 1, a half for -1.
    int e = 4 - m;
    return e >= 0 ? (1 << std::min(e, 8)) : 1;
}

// The level r(x) of the beam's reference line at x relative to its first note.
float reference(const Job& job, const VoiceBeam& s, float x) {
    return static_cast<float>(s.beam_height) + static_cast<float>(s.beam_slope) * x / job.p2bar.slope_scale;
}

// Writes a rest of the beam by notex, its duration taken from the multiplicity.
void rest_by_mult(Job& job, int j, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    int saved = a.note_dur[v][j];
    a.note_dur[v][j] = pow2_duration(mult(a, v, j));
    notex_note(job, j, text);
    a.note_dur[v][j] = saved;
}

// Writes a rest inside a drawn beam.
void beam_rest(Job& job, int j, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    if (a.note_dur[v][j] == 0 || state(job).in_xtuplet != 0) {
        rest_by_mult(job, j, text);
    } else {
        notex_note(job, j, text);
    }
}

// The note text of a drawn beam: "\qb", dots, beam number, pitch.
void beam_note_text(Job& job, int j, int number, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    if (is_rest(a, v, j)) {
        beam_rest(job, j, text);
        return;
    }
    std::uint32_t f3 = a.note_flags_3[v][j];
    int level = a.note_level[v][j];
    if (btest(f3, nf3::kHeadRight)) level -= 1;
    else if (btest(f3, nf3::kHeadLeft)) level += 1;
    const char* suffix = "";
    bool variant_m = false;
    if (isdotted(job, v, j)) {
        variant_m = btest(a.note_orn[v][j], norn::kDotVariantM);
        suffix = variant_m ? "m" : btest(a.note_flags_4[v][j], nf4::kDoubleDot) ? "pp" : "p";
    } else if (btest(f3, nf3::kXtupF) || btest(f3, nf3::kXtupDotted)) {
        suffix = "p";
    }
    text += "\\qb";
    text += suffix;
    append_istring(text, number);
    const std::size_t pitch_at = text.size();
    append_notefq(job, text, level, ncmid(job, a.iv, j));
    if (variant_m) {
        // The letter once more: braced after a bare letter, bare after a braced one.
        const std::size_t pitch_size = text.size() - pitch_at;
        const char letter = pitch_size == 1 ? text[pitch_at] : text[text.size() - 2];
        if (pitch_size == 1) {
            text += '{';
            text += letter;
            text += '}';
        } else {
            text += letter;
        }
    }
}

// Multiplicities of the neighbours within the beam first..last (a rest next
// to the note is passed over, but never out of the beam: a note beyond it
// has no beam lines to compare with).
int prev_mult(const All& a, int v, int j, int first) {
    int p = j - 1;
    if (p >= first && is_rest(a, v, p) && p - 1 >= first) --p;
    if (p < first || p < 1) return 1;
    if (btest(a.note_flags_4[v][p], nf4::kBeamEndRestart)) return 1;
    return mult(a, v, p);
}
int next_mult(const All& a, int v, int j, int last) {
    if (btest(a.note_flags_4[v][j], nf4::kBeamEndRestart)) return 1;
    int n = j + 1;
    if (n <= last && is_rest(a, v, n) && n + 1 <= last) ++n;
    if (n > last || n > kMaxNotes) return 1;
    return mult(a, v, n);
}

char opposite(char d) { return d == 'u' ? 'l' : 'u'; }

// A beam that is left with "]j" to go on in another voice takes a number of
// its own, which no voice uses: the voice it leaves may start its next beam
// before TeX reads the continuation's end.
constexpr int kJumpBeamNumber = 0;

// The number of the current voice's current beam.
int own_beam_number(const Job& job) {
    const All& a = job.all;
    if (btest(a.note_flags_5[a.ivx][beam_last(job)], nf5::kBeamEndJ) && job.combeam.jump_beam_active == 0)
        return kJumpBeamNumber;
    return a.ivx;
}

[[noreturn]] void internal_error(Job& job, const char* routine) {
    console_empty(job);
    console_line_and_stop(job, std::string("(Error in ") + routine + ", send source to Dr. Zam)");
}

// A note of an xtuplet whose beam is not drawn, written as a single note.
void single_xtuplet_note(Job& job, int j, std::string& text, const char* routine) {
    All& a = job.all;
    int v = a.ivx;
    int m = mult(a, v, j);
    std::uint32_t f3 = a.note_flags_3[v][j];
    bool dotted = btest(f3, nf3::kXtupF) || btest(f3, nf3::kXtupDotted);
    bool after_dotted = j > 1 && btest(a.note_flags_3[v][j - 1], nf3::kXtupDotted);
    if (btest(a.note_flags_4[v][j], nf4::kStemGiven) || is_rest(a, v, j)) {
        int saved = a.note_dur[v][j];
        int d = pow2_duration(m);
        if (dotted) d = d * 3 / 2;
        else if (after_dotted) d /= 2;
        a.note_dur[v][j] = d;
        notex_note(job, j, text);
        a.note_dur[v][j] = saved;
        return;
    }
    if (m < -3 || m > 3) internal_error(job, routine);
    int shape = after_dotted && m <= 2 ? m + 1 : m;
    static const char* const kMacro[] = {"\\breve", "\\wh", "\\h", "\\q", "\\c", "\\cc", "\\ccc"};
    std::string macro = kMacro[shape + 3];
    if (shape >= -1) macro += beam_dir(job);
    if (dotted) macro += "p";
    std::string pitch = notefq(job, a.note_level[v][j], ncmid(job, a.iv, j));
    addblank(pitch);
    text += macro + pitch;
}

// The number of the next xtuplet of the beam, which begins at note f.
void place_xtuplet_number(Job& job, int f, bool always_xnum, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    if (s.xtup_count >= kMaxXtupletsPerBeam) return;
    int k = ++s.xtup_count;
    char dir = beam_dir(job);
    int q = dir == 'u' ? -1 : 1;
    int middle = ncmid(job, a.iv, f);
    int c = f + s.xtup_notes[k] / 2;
    int mid_level = levrn(a.note_level[v][c], a.note_flags_5[v][c], q, middle, mult(a, v, c));
    if (s.xtup_notes[k] % 2 == 0 && c - 1 >= 1) {
        int other = levrn(a.note_level[v][c - 1], a.note_flags_5[v][c - 1], q, middle, mult(a, v, c - 1));
        mid_level = (mid_level + other) / 2;
    }
    int flop = std::abs(mid_level - middle) < 3 ? -q : 0;
    int g = 2 * flop + q;
    if (btest(a.note_flags_5[v][f], nf5::kXtupOptF)) {
        g = -g;
        flop = 0;
        if (g * q < 0) flop = g;
    }
    XtupNumber x;
    x.number = igetbits(a.note_flags_3[v][f], nf3::kXtupNumber);
    if (x.number == 0) x.number = s.xtup_units[k];
    x.flop = flop;
    x.mult = mult(a, v, f);
    x.q = q;
    x.height = s.beam_height;
    x.slope = s.beam_slope;
    x.mid_level = mid_level;
    x.flags4 = a.note_flags_4[v][f];
    x.flags5 = a.note_flags_5[v][f];
    x.middle = middle;
    x.x = s.xtup_number_x[k];
    x.g = g;
    x.xnumt = !always_xnum && job.p2bar.xtuplet_defs && s.beam_drawn == 0;
    s.number_level = putxtn(job, x, text);
    s.xtup_g = g;
}

// The bracket over an xtuplet whose beam is not drawn.
void xtuplet_bracket(Job& job, int f, const BarLayout& bar, int segment, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    int k = std::max(s.xtup_count, 1);
    int last = f + s.xtup_notes[k] - 1;
    const auto& bx = job.comeskz2.beam_xpos[v];
    float squeeze = bar.seg_squeeze[segment];
    float gap = job.comnsp.seg_gap[segment];
    if (squeeze <= 0) squeeze = 1;
    float unit = feon2(job, static_cast<float>(static_cast<int>(gap / squeeze)));
    float length = unit > 0 ? (bx[last] - bx[f]) / squeeze / unit : 0;
    int g = s.xtup_g;
    float raw = s.raw_slope;
    if (job.p2bar.system_counter == 1 && job.p2bar.indent_fraction < 1) raw /= (1 - job.p2bar.indent_fraction);
    int bslope = nint(raw * 1.8f * job.p2bar.slope_scale);
    int level = s.number_level - nint(s.xtup_number_x[k] * raw);
    if (bslope == 0) level -= 1;
    if (g == 1) level += 4;
    int written = level - (g == 1 && job.p2bar.xtuplet_defs ? 1 : 0);
    // A steep slope on a crowded line can put the bracket many octaves from
    // its notes, where TeX cannot place it; it stays within three octaves
    // of the notes a score may hold.
    written = std::clamp(written, kLowestLevel - kBracketReach, kHighestLevel + kBracketReach);
    std::string letters = notefq(job, written, ncmid(job, a.iv, f));
    addblank(letters);
    if (btest(a.note_flags_1[v][f], nf1::kXtupSlopeGiven))
        bslope += igetbits(a.note_flags_1[v][f], nf1::kXtupSlope) - 16;
    // A steep xtuplet on a widely spaced system can ask for any slope; the
    // bracket macros draw at most 20 either way, and a slope of three
    // digits would not even fit the number written.
    bslope = std::clamp(bslope, -kMaxBracketSlope, kMaxBracketSlope);
    std::string slope = bslope >= 0 && bslope <= 9 ? std::to_string(bslope)
                                                    : "{" + fmt_i(bslope, bslope < -9 ? 3 : 2) + "}";
    text += (g == 1 ? "\\ovbkt" : "\\unbkt") + letters + "{" + two_decimals(length) + "}" + slope;
}

// Ornament heights along the beam, for the ornament writer.
void ornament_heights(Job& job, int f, int m) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    Combeam& cb = job.combeam;
    char dir = beam_dir(job);
    float stem = job.p2bar.stem_length;
    int middle = ncmid(job, a.iv, f);
    auto below_entry = [&](float r) {
        return std::min(middle - 5, nint(-1.2f * static_cast<float>(m - 1) + r - stem + 1 - 3));
    };
    auto above_entry = [&](float r) {
        return std::max(middle + 5, nint(1.2f * static_cast<float>(m - 1) + r + stem - 1 + 3));
    };
    auto push = [&](int h) {
        if (s.orn_height_count < kMaxOrnamentHeights) s.orn_height[++s.orn_height_count] = h;
        s.orn_flag = 1;
    };
    for (int i = 1; i <= cb.beam_note_count; ++i) {
        int j = cb.beam_notes[i];
        std::uint32_t& orn = a.note_orn[v][j];
        if (!btest(orn, norn::kHasOrnament)) continue;
        float r = reference(job, s, cb.beam_xrel[i]);
        bool chord = btest(a.note_flags_2[v][j], nf2::kHasChord);
        if (dir == 'l' && btest(a.note_flags_5[v][j], nf5::kDynamics)) {
            push(below_entry(r));
        } else if (!chord) {
            if (dir == 'u' && (orn & ornaments_over_note()) != 0) {
                ibset(orn, norn::kOrnFromBeam);
                push(above_entry(r));
            }
        } else {
            // The chord note farthest out on the beam's side carries the ornament.
            std::uint32_t* word = &orn;
            int best = a.note_level[v][j];
            for (int c = 1; c <= a.chord_count; ++c) {
                std::uint32_t w1 = a.chord_w1[c];
                if (igetbits(w1, chord1::kMainNote) != j || chord_voice(w1) != v) continue;
                int level = igetbits(w1, chord1::kLevel);
                if ((dir == 'u' && level > best) || (dir == 'l' && level < best)) {
                    best = level;
                    word = &a.chord_w3[c];
                }
            }
            // Every ornament of that chord note but parentheses and the segno.
            constexpr std::uint32_t kBeamSide = kOrnamentBits & ~((1u << ornbit::kLeftParen) |
                                                                   (1u << ornbit::kRightParen) | (1u << ornbit::kSegno));
            if ((*word & kBeamSide) != 0) {
                push(dir == 'u' ? above_entry(r) : below_entry(r));
                ibset(*word, norn::kOrnFromBeam);
            }
        }
    }
}

// How far the figured bass reaches below staff 1 under the beam.
void figure_depth(Job& job, int f, int m) {
    All& a = job.all;
    if (a.ivx != 1 || !job.p2bar.has_figures) return;
    VoiceBeam& s = state(job);
    Combeam& cb = job.combeam;
    char dir = beam_dir(job);
    bool any = false;
    float lowest = 1000;
    for (int i = 1; i <= cb.beam_note_count; ++i) {
        int j = cb.beam_notes[i];
        if (!job.p2bar.note_has_figure[j]) continue;
        float low = dir == 'u' ? static_cast<float>(a.note_level[1][j])
                               : reference(job, s, cb.beam_xrel[i]) -
                                     job.p2bar.stem_length - 1.2f * static_cast<float>(m - 1);
        lowest = std::min(lowest, low);
        any = true;
    }
    if (!any) return;
    int drop = nint(static_cast<float>(ncmid(job, a.iv, f)) - 4 - lowest + 5.01f);
    job.p2bar.figure_drop = std::max(job.p2bar.figure_drop, drop);
}

// The median-like slope of all pairs of listed notes.
float pair_slope(const Combeam& cb, const All& a, int v) {
    int n = cb.beam_note_count;
    // Each pair gives one entry, a level pair three. The entries of a beam of
    // up to 12 notes fit on the stack; a longer beam takes them from the heap.
    const std::size_t most = n > 1 ? 3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2 : 0;
    std::array<float, 3 * 12 * 11 / 2> on_stack;
    std::vector<float> on_heap;
    float* entries = on_stack.data();
    if (most > on_stack.size()) {
        on_heap.resize(most);
        entries = on_heap.data();
    }
    std::size_t c = 0;
    double total = 0;
    for (int i = 1; i <= n; ++i) {
        for (int k = i + 1; k <= n; ++k) {
            float dx = cb.beam_xrel[k] - cb.beam_xrel[i];
            if (std::fabs(dx) < 1e-6f) continue;
            float dy = static_cast<float>(a.note_level[v][cb.beam_notes[k]] -
                                          a.note_level[v][cb.beam_notes[i]]);
            float slope = dy / dx;
            int times = std::fabs(slope) < 0.0001f ? 3 : 1;
            for (int t = 0; t < times; ++t) {
                entries[c++] = slope;
                total += slope;
            }
        }
    }
    if (c == 0) return 0;
    std::sort(entries, entries + c);
    std::size_t h = c / 2;
    if (c == 1) return entries[0];
    if (c % 2 == 1) return entries[h];
    float big = entries[h], small = entries[h - 1];
    if (std::fabs(big) - kTol > std::fabs(small)) return small;
    if (std::fabs(big + small) < kTol) return total >= 0 ? std::fabs(big) : -std::fabs(big);
    return big;
}

// Direction letter and beam number of the current beam's notes. A beam that
// jumped here from another voice keeps that voice's number; its notes lie on
// the other side of the beam, so they take the opposite letter.
void beam_identity(Job& job, char& dir, int& number) {
    const Combeam& cb = job.combeam;
    dir = beam_dir(job);
    number = own_beam_number(job);
    if (cb.jump_beam_active != 0 && cb.jump_beam_voice == job.all.ivx) {
        number = cb.jump_beam_number;
        dir = opposite(cb.jump_beam_dir);
    }
}

}  // namespace

void start_bar_beams(Job& job, int voice) {
    VoiceBeam& s = job.combeam.voice[voice];
    s.beam_index = 1;
    s.in_xtuplet = 0;
    s.xtup_state = 0;
    s.note_written = false;
}

void ntrbbb(Job& job, int n, char letter, char dir, int number, std::string& text) {
    if (n > 4) job.p2bar.uses_musixbbm = true;
    text += '\\';
    text += letter;
    text.append(static_cast<std::size_t>(std::max(n, 0)), 'b');
    text += dir;
    append_istring(text, number);
}

int levrn(int level, unsigned flags5, int q, int middle, int m) {
    if (!btest(flags5, nf5::kRest)) return level;
    int a = m <= 0 ? 2 * q : m == 2 ? 2 * q - 1 : m == 4 ? 4 * q + 1 : m * q;
    return (level + 20) % 100 - 20 + middle + a;
}

int putxtn(Job& job, const XtupNumber& p, std::string& text) {
    float x = p.x;
    float per_unit = job.p2bar.points_per_unit > 0 ? job.p2bar.notehead_width_pt / job.p2bar.points_per_unit : 0;
    int level;
    if (p.flop != 0 && p.mult > 0) {
        x -= 0.5f * static_cast<float>(p.q) * per_unit;
        level = static_cast<int>(static_cast<float>(p.height) +
                                 x * static_cast<float>(p.slope) / job.p2bar.slope_scale +
                                 static_cast<float>((p.mult + 8) * p.g));
        if (p.mult > 1) level += p.g;
    } else {
        level = nint(static_cast<float>(p.mid_level - 1 + 3 * p.q + 11 * p.flop));
    }
    if (btest(p.flags4, nf4::kXtupNoNumber)) return level;
    if (btest(p.flags5, nf5::kXtupVShiftGiven)) level += igetbits(p.flags5, nf5::kXtupVShift) - 16;
    if (btest(p.flags5, nf5::kXtupHShiftGiven))
        x += (static_cast<float>(igetbits(p.flags5, nf5::kXtupHShift)) * 0.1f - 1.6f) * per_unit;
    text += p.xnumt ? "\\xnumt{" : "\\xnum{";
    text += two_decimals(x * job.p2bar.elastic_scale);
    text += "}";
    text += notefq(job, level, p.middle);
    text += p.number <= 9 ? std::to_string(p.number) : "{" + fmt_i(p.number, 2) + "}";
    return level;
}

void setupb(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    Combeam& cb = job.combeam;
    int f = beam_first(job), l = beam_last(job);
    s.xtup_count = 0;
    s.beam_break_count = 0;
    s.beam_resume_count = 0;
    if (is_rest(a, v, f)) s.xtup_state = 1;

    cb.beam_note_count = 0;
    cb.sum_xrel = 0;
    cb.sum_level = 0;
    bool open = false;
    int open_at = 0, doubled = 0;
    const auto& bx = job.comeskz2.beam_xpos[v];
    for (int j = f; j <= l; ++j) {
        if (!is_rest(a, v, j)) {
            int n = ++cb.beam_note_count;
            cb.beam_notes[n] = j;
            float xr = a.note_xpos[v][j] - a.note_xpos[v][f];
            cb.beam_xrel[n] = xr;
            cb.sum_xrel += xr;
            cb.sum_level += static_cast<float>(a.note_level[v][j]);
            if (btest(a.note_flags_3[v][j], nf3::kBeamContinued) && s.beam_break_count < kMaxBeamBreaks)
                s.beam_break_pos[++s.beam_break_count] = n;
        }
        bool doubled_note = btest(a.note_flags_3[v][j], nf3::kXtupDoubled);
        if (!open && a.note_dur[v][j] == 0) {
            open = true;
            open_at = j;
            doubled = doubled_note ? 1 : 0;
            if (s.xtup_count < kMaxXtupletsPerBeam) ++s.xtup_count;
        } else if (open) {
            if (doubled_note) ++doubled;
            if (a.note_dur[v][j] > 0) {
                open = false;
                int k = s.xtup_count;
                s.xtup_notes[k] = j + 1 - open_at;
                s.xtup_units[k] = s.xtup_notes[k] + doubled;
                int mid = (open_at + j) / 2;
                float xn = bx[mid] - bx[open_at];
                if (s.xtup_notes[k] % 2 == 0) xn += 0.5f * (bx[mid + 1] - bx[mid]);
                s.xtup_number_x[k] = xn;
            }
        }
    }
    s.xtup_count = 0;

    int n = cb.beam_note_count;
    int first_listed = n > 0 ? cb.beam_notes[1] : f;
    s.first_xrel = n > 0 ? cb.beam_xrel[1] : 0;
    bool horizontal = btest(a.note_flags_4[v][first_listed], nf4::kBeamH);
    float scale = job.p2bar.slope_scale;
    float raw = (horizontal || n <= 1) ? 0.0f : pair_slope(cb, a, v);
    s.raw_slope = raw;
    s.beam_slope = clamp9(nint(raw * 0.5f * scale));
    if (n == 0) {
        s.beam_height = a.note_level[v][f];
        return;
    }
    s.beam_height = nint((cb.sum_level - static_cast<float>(s.beam_slope) / scale * cb.sum_xrel) /
                         static_cast<float>(n));

    // Shortest stem.
    float d = beam_dir(job) == 'u' ? 1.0f : -1.0f;
    float stem = job.p2bar.stem_length;
    int m0 = mult(a, v, first_listed) - 1;
    OneBased<float, kMaxNotes> stems;  // 1..n, as beam_notes
    float smin = 100;
    for (int i = 1; i <= n; ++i) {
        int j = cb.beam_notes[i];
        int mi = mult(a, v, j) - 1;
        float y = static_cast<float>(s.beam_slope) * cb.beam_xrel[i] / scale +
                  static_cast<float>(s.beam_height) + (1.1f * static_cast<float>(m0) + stem) * d -
                  1.1f * static_cast<float>(mi) * d;
        stems[i] = y - static_cast<float>(a.note_level[v][j]);
        smin = std::min(smin, d * stems[i]);
    }
    float delta = 0;
    if (smin < job.p2bar.shortest_stem) {
        int h = nint((job.p2bar.shortest_stem - smin) * d + static_cast<float>(s.beam_height));
        delta = static_cast<float>(h - s.beam_height);
        s.beam_height = h;
    }

    // Stems too uneven: least squares.
    if (s.in_xtuplet == 0 && !horizontal) {
        float sum_s = 0, sum_s2 = 0;
        for (int i = 1; i <= n; ++i) {
            sum_s += stems[i];
            sum_s2 += stems[i] * stems[i];
        }
        float spread = std::sqrt(std::max(0.0f, (2 * delta * sum_s + sum_s2 + delta * delta) / static_cast<float>(n)));
        float limit = job.p2bar.beam_spread_limit;
        bool short_end = std::fabs(stems[1] + delta) < limit ||
                         std::fabs(stems[n] + delta) < limit;
        if (spread > limit && short_end) setbm2(job);
    }

    // Stems reach towards the middle line.
    float k = 1.1f * static_cast<float>(m0) + 7;
    int mid1 = ncmid(job, a.iv, first_listed);
    int midn = ncmid(job, a.iv, cb.beam_notes[n]);
    float xn = cb.beam_xrel[n];
    float ye = reference(job, s, xn);
    bool moved = false;
    if ((static_cast<float>(s.beam_height - mid1)) * d + k < 0) {
        s.beam_height = nint(static_cast<float>(mid1) - k * d);
        moved = true;
    }
    if ((ye - static_cast<float>(midn)) * d + k < 0) {
        ye = static_cast<float>(nint(static_cast<float>(midn) - k * d));
        moved = true;
    }
    if (moved && !horizontal && std::fabs(xn) > 1e-6f)
        s.beam_slope = nint((ye - static_cast<float>(s.beam_height)) * scale / xn);

    for (int b = 1; b <= s.beam_break_count; ++b)
        s.beam_break_height[b] =
            nint(reference(job, s, cb.beam_xrel[s.beam_break_pos[b]]));
}

void setbm2(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    Combeam& cb = job.combeam;
    int n = cb.beam_note_count;
    if (n <= 0) return;
    float scale = job.p2bar.slope_scale;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 1; i <= n; ++i) {
        double x = cb.beam_xrel[i];
        double y = a.note_level[v][cb.beam_notes[i]];
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    double den = n * sxx - sx * sx;
    double fit = std::fabs(den) > 1e-9 ? (n * sxy - sx * sy) / den : 0.0;
    s.beam_slope = clamp9(nint(static_cast<float>(scale * 0.5 * fit)));
    s.beam_height = nint(static_cast<float>((sy - sx * s.beam_slope / scale) / n));
    float d = beam_dir(job) == 'u' ? 1.0f : -1.0f;
    float smin = 100;
    for (int i = 1; i <= n; ++i) {
        float stem = d * (static_cast<float>(s.beam_height) + job.p2bar.stem_length * d +
                          static_cast<float>(s.beam_slope) * cb.beam_xrel[i] / scale -
                          static_cast<float>(a.note_level[v][cb.beam_notes[i]]));
        smin = std::min(smin, stem);
    }
    if (smin < job.p2bar.shortest_stem)
        s.beam_height = nint((job.p2bar.shortest_stem - smin) * d + static_cast<float>(s.beam_height));
}

void beamstrt(Job& job, std::string& text, const BarLayout& bar, int segment) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    int f = beam_first(job);
    // A forced beam closed and continued (]-[) resumes at the current note,
    // whether the piece is a beam of its own or lies inside the voice's beam.
    int cur = cur_note(job);
    if (cur > f && cur <= beam_last(job) && btest(a.note_flags_3[v][cur], nf3::kBeamContinued)) f = cur;
    int m = mult(a, v, f);
    s.note_written = false;
    bool continuation = btest(a.note_flags_3[v][f], nf3::kBeamContinued);

    // "[j": the beam left with "]j" in another voice goes on here; it is
    // already open, so nothing is written.
    Combeam& jumps = job.combeam;
    if (btest(a.note_flags_5[v][f], nf5::kBeamJ) && jumps.jump_beam_active != 0) {
        jumps.jump_beam_voice = v;
        s.beam_drawn = 1;
        s.xtup_state = 0;
        return;
    }

    // 1. Geometry.
    if (s.xtup_state == 0 && !continuation) {
        setupb(job);
    } else if (continuation) {
        if (s.beam_resume_count < s.beam_break_count) {
            ++s.beam_resume_count;
            s.beam_height = s.beam_break_height[s.beam_resume_count];
        } else {
            // No break recorded for this piece: follow the line of the piece before.
            s.beam_height = nint(static_cast<float>(s.origin_height) +
                                 static_cast<float>(s.beam_slope) * (a.note_xpos[v][f] - s.origin_x) /
                                     job.p2bar.slope_scale);
        }
    }
    s.beam_drawn = 1;

    // 3. An xtuplet begins at the first note.
    bool xtuplet_here = btest(a.note_flags_5[v][f], nf5::kXtupStart) && s.xtup_state != 2;
    if (xtuplet_here) {
        s.in_xtuplet = 1;
        bool short_notes = true;
        for (int j = f; j <= beam_last(job); ++j)
            if (mult(a, v, j) <= 0) short_notes = false;
        s.beam_drawn = short_notes && !btest(a.note_flags_4[v][f], nf4::kNoAutoBeam) ? 1 : 0;
        place_xtuplet_number(job, f, false, text);

        // 4. Not drawn: bracket, then the leading rest by its multiplicity.
        if (s.beam_drawn == 0) {
            if (!btest(a.note_flags_4[v][f], nf4::kXtupNoNumber)) xtuplet_bracket(job, f, bar, segment, text);
            if (s.xtup_state == 1) {
                text += m == 0 ? "\\qp" : m == 1 ? "\\ds" : m == 2 ? "\\qs" : m == 3 ? "\\hs" : "\\hpause";
                s.xtup_state = 0;
                s.note_written = true;
            }
            return;
        }
    }

    // 5. A drawn xtuplet beam starting with a rest: the rest now, the beam at the next note.
    if (s.xtup_state == 1 && xtuplet_here) {
        rest_by_mult(job, f, text);
        a.note_dur[v][f] = 0;
        s.note_written = true;
        int next = f + 1;
        a.beam_first[v][s.beam_index] = next;
        if (!is_rest(a, v, next)) {
            s.xtup_state = 2;
        } else {
            ibset(a.note_flags_4[v][next], nf4::kXtupNoNumber);
            ibset(a.note_flags_5[v][next], nf5::kXtupStart);
        }
        return;
    }
    // A beam that begins with rests: the beam proper opens at the first note
    // after them. Each rest is left to the bar assembly, which writes it (with
    // its ornaments and dynamics) as a rest outside the beam.
    if (s.xtup_state == 1) {
        if (f < beam_last(job)) {
            a.beam_first[v][s.beam_index] = f + 1;
            if (!is_rest(a, v, f + 1)) s.xtup_state = 2;
        } else {
            // Nothing but rests: no beam is drawn at all.
            s.xtup_state = 0;
            s.beam_index += 1;
        }
        return;
    }

    // 6. Only one note of the xtuplet is left, or one note after a beam's
    // leading rests: it is written as a single note.
    if ((s.in_xtuplet != 0 || s.xtup_state == 2) && beam_last(job) == f) {
        s.xtup_state = 4;
        return;
    }

    // 7. User adjustments from "[".
    if (!continuation) {
        int raw_height = igetbits(a.note_flags_2[v][f], nf2::kBeamAdj1);
        int raw_slope = igetbits(a.note_flags_2[v][f], nf2::kBeamAdj2);
        if (raw_height != 0 && raw_height != 30) {
            s.beam_height += raw_height - 30;
            for (int b = 1; b <= s.beam_break_count; ++b) s.beam_break_height[b] += raw_height - 30;
        }
        if (raw_slope != 0 && raw_slope != 30) {
            s.beam_slope = clamp9(s.beam_slope + raw_slope - 30);
            const Combeam& cb = job.combeam;
            for (int b = 1; b <= s.beam_break_count; ++b)
                s.beam_break_height[b] = nint(
                    reference(job, s, cb.beam_xrel[s.beam_break_pos[b]]));
        }
    }

    // 8. A first note far beyond the beam line (crossing staves).
    char dir = beam_dir(job);
    bool wrapped = false;
    int l = beam_last(job);
    s.beam_end_flip = 0;
    if (btest(a.note_flags_2[v][f], nf2::kInForcedBeam)) {
        int level = a.note_level[v][f];
        if ((dir == 'u' && level > s.beam_height + 6) || (dir == 'l' && level < s.beam_height - 6)) {
            text += dir == 'u' ? "\\loff{" : "\\roff{";
            wrapped = true;
        }
        // A rest's level is no head position: a beam ending on one keeps its direction.
        float r = reference(job, s, a.note_xpos[v][l] - a.note_xpos[v][f]);
        float last_level = static_cast<float>(a.note_level[v][l]);
        if (!is_rest(a, v, l) && ((dir == 'u' && last_level > r + 6) || (dir == 'l' && last_level < r - 6)))
            s.beam_end_flip = 1;
    }

    // 9.-11. The opening command, height and slope, extra beam lines.
    int extra = igetbits(a.note_flags_4[v][f], nf4::kRestBeamCopy);
    int number = own_beam_number(job);
    ntrbbb(job, m + extra, 'i', dir, number, text);
    if (s.xtup_state == 2) {
        s.beam_height = nint(static_cast<float>(s.beam_slope) * s.first_xrel / job.p2bar.slope_scale +
                             static_cast<float>(s.beam_height));
        s.xtup_state = 0;
    }
    if (!continuation) {
        s.origin_x = a.note_xpos[v][f];
        s.origin_height = s.beam_height;
    }
    int middle = ncmid(job, a.iv, f);
    append_notefq(job, text, s.beam_height, middle);
    append_slope_arg(text, s.beam_slope);
    for (int k = m + extra; k >= m + 1; --k) ntrbbb(job, k, 't', dir, number, text);
    if (wrapped) text += "}";

    figure_depth(job, f, m);
    ornament_heights(job, f, m);
}

void beamn1(Job& job, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    int j = cur_note(job);
    if (s.beam_drawn == 0) {
        if (is_rest(a, v, j)) return;
        single_xtuplet_note(job, j, text, "beamn1");
        return;
    }
    char dir;
    int number;
    beam_identity(job, dir, number);
    int m = mult(a, v, j);
    if (j < beam_last(job)) {
        int n = next_mult(a, v, j, beam_last(job));
        for (int k = m; k >= n + 1; --k) ntrbbb(job, k, 'r', dir, number, text);
    }
    beam_note_text(job, j, number, text);
}

void beamid(Job& job, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    int j = cur_note(job);
    if (s.beam_drawn == 0) {
        single_xtuplet_note(job, j, text, "beamid");
        return;
    }
    // A further xtuplet inside the drawn beam.
    if (a.note_dur[v][j] == 0 && j > 1 && a.note_dur[v][j - 1] > 0) place_xtuplet_number(job, j, true, text);

    char dir;
    int number;
    beam_identity(job, dir, number);
    int m = mult(a, v, j);
    int p = prev_mult(a, v, j, beam_first(job));
    int n = next_mult(a, v, j, beam_last(job));
    if (m <= p && n >= m) {
        if (j > 1 && btest(a.note_flags_3[v][j - 1], nf3::kXtupDotted)) ntrbbb(job, m + 1, 't', dir, number, text);
    } else if (n < m) {
        if (p < n) {
            for (int k = n + 1; k <= m; ++k) ntrbbb(job, k, 'r', dir, number, text);
            ntrbbb(job, n, 'n', dir, number, text);
        } else {
            for (int k = m; k >= n + 1; --k) ntrbbb(job, k, 't', dir, number, text);
        }
    } else {
        ntrbbb(job, m, 'n', dir, number, text);
    }
    // A forced beam closed here and continued at the next note (]-[).
    if (btest(a.note_flags_3[v][j], nf3::kBeamClosedContinued)) ntrbbb(job, 1, 't', dir, number, text);
    beam_note_text(job, j, number, text);
}

void beamend(Job& job, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    VoiceBeam& s = state(job);
    Combeam& cb = job.combeam;
    int j = cur_note(job);
    if (s.xtup_state == 4) {
        // An xtuplet note has no duration of its own; a plain note keeps its own.
        if (a.note_dur[v][j] == 0)
            rest_by_mult(job, j, text);
        else
            notex_note(job, j, text);
        s.xtup_state = 0;
        return;
    }
    if (s.beam_drawn == 0) {
        single_xtuplet_note(job, j, text, "beamend");
        return;
    }
    if (s.beam_end_flip != 0 && btest(a.note_flags_2[v][j], nf2::kInForcedBeam)) beam_dir(job) = opposite(beam_dir(job));
    char dir;
    int number;
    beam_identity(job, dir, number);
    int m = mult(a, v, j);
    int p = prev_mult(a, v, j, beam_first(job));
    if (beam_first(job) != j && p < m) {
        for (int k = m; k >= p + 1; --k) ntrbbb(job, k, 't', dir, number, text);
    } else if (j > 1 && btest(a.note_flags_3[v][j - 1], nf3::kXtupDotted)) {
        ntrbbb(job, m + 1, 't', dir, number, text);
    }
    bool continuation_ends = cb.jump_beam_active != 0 && cb.jump_beam_voice == v;
    if (!btest(a.note_flags_5[v][j], nf5::kBeamEndJ)) {
        ntrbbb(job, 1, 't', dir, number, text);
    } else if (cb.jump_beam_active == 0) {
        cb.jump_beam_active = 1;
        cb.jump_beam_number = number;
        cb.jump_beam_voice = 0;
        cb.jump_beam_dir = dir;
    }
    beam_note_text(job, j, number, text);
    // The jumped beam is closed: later beams of the voice use their own
    // numbers again, and a later "]j" starts a new jump.
    if (continuation_ends && !btest(a.note_flags_5[v][j], nf5::kBeamEndJ)) {
        cb.jump_beam_active = 0;
        cb.jump_beam_voice = 0;
    }
}

}  // namespace zuv
