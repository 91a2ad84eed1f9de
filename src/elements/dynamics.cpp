#include "elements/dynamics.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "elements/ornaments.h"
#include "language/ornament_bits.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"
#include "texout/usertext.h"

namespace zuv {

namespace {

constexpr std::array<const char*, 13> kMarkName = {"",   "pppp", "ppp", "pp", "p",   "mp",  "mf",
                                                   "f",  "fp",   "sfz", "ff", "fff", "ffff"};
// Extent of each mark right and left of the note's centre (noteheads): a
// hairpin start or end that shares the note with the mark keeps clear of it.
constexpr std::array<float, 13> kRightExtent = {0, 2.2f, 1.7f, 1.2f, 0.7f, 1.3f, 1.3f, 0.4f, 0.8f, 1.2f, 0.8f, 1.2f, 1.6f};
constexpr std::array<float, 13> kLeftExtent = {0,     -2.7f, -2.2f, -1.7f, -1.2f, -2.3f, -2.1f,
                                               -1.0f, -1.7f, -2.1f, -1.6f, -1.9f, -2.3f};

// Levels a stem reaches below its head; room kept below the lowest point.
constexpr int kStemReach = 7;
constexpr int kGap = 2;
// A staccato or tenuto under a head counts as a head this far below it.
constexpr int kMarkReach = 1;
// A hairpin without a mark beside it ends half a notehead before the end note's centre.
constexpr float kHairpinEndX = -0.5f;

bool is_mark(int code) { return code >= 1 && code <= 12; }
bool is_hairpin(int code) { return code >= 13; }
bool is_start(int code, bool ps) { return ps ? (code == 13 || code == 14) : code == 13; }
bool is_end(int code, bool ps) { return is_hairpin(code) && !is_start(code, ps); }

// A level as a macro argument: one digit, else braced.
std::string level_arg(int v) { return v >= 0 && v <= 9 ? std::to_string(v) : "{" + std::to_string(v) + "}"; }

std::string voice_arg(int v) { return v < 10 ? std::to_string(v) : "{1" + std::to_string(v % 10) + "}"; }

std::string text_type(int musicsize) {
    switch (musicsize) {
        case 16: return "\\normtype\\it ";
        case 24: return "\\bigtype\\it ";
        case 29: return "\\Bigtype\\it ";
        default: return "\\medtype\\it ";
    }
}

std::string macro_of(int code, bool ps) {
    if (code == 0) return "\\txtdyn";
    if (is_mark(code)) return "\\zuvdyn";
    if (ps) return code == 13 ? "\\Icresc" : code == 14 ? "\\Idecresc" : "\\Tcresc";
    return code == 13 ? "\\hpstrt" : code == 14 ? "\\hpcend" : "\\hpdend";
}

// The n-th (1-based) quoted text of the note.
const std::string* find_text(const Comdyn& d, int voice, int note, int nth) {
    int key = note * 16 + voice;
    for (int t = 1; t <= d.dyn_text_count; ++t)
        if (d.dyn_text_key[t] == key && --nth == 0) return &d.dyn_text[t];
    return nullptr;
}

}  // namespace

void dodyn(Job& job, const DynNote& n, OutLine& line) {
    Comdyn& d = job.comdyn;
    bool ps = job.comslur.tex_slurs == 0;
    std::vector<int> entries;
    for (int k = 1; k <= d.dyn_count; ++k) {
        std::uint32_t w1 = d.dyn_w1[k];
        if (igetbits(w1, dyn1::kVoice) == (n.voice & 15) && igetbits(w1, dyn1::kNote) == n.note)
            entries.push_back(k);
    }
    if (entries.empty()) return;

    // The lowest point of the note: its head (or the chord's lowest), or the
    // end of a stem pointing down; under such a beam the beam's listed height.
    int lowest = n.chord_low != 0 ? std::min(n.level, n.chord_low) : n.level;
    if (n.has_stem && n.stem == 'l') lowest -= kStemReach;
    if (n.mark_below) {
        // A staccato or tenuto under the head (\lpz, \lst) reaches about two
        // levels below a head in a space, or in the space below a head on a
        // staff line: the dynamic keeps the room under it that it keeps
        // under a head one level above the mark's lowest point.
        int mark = lowest;
        int position = mark - (n.middle - 4);
        if (position > 1 && position % 2 == 0) --mark;
        lowest = std::min(lowest, mark - kMarkReach);
    }
    int reference = std::min(n.middle - 4, lowest - kGap);
    int beam_height = 0;
    if (n.in_beam && n.stem == 'l' && next_ornament_height(job, n.voice, beam_height)) reference = beam_height + 1;

    int texts = 0;
    for (std::size_t p = 0; p < entries.size(); ++p) {
        int k = entries[p];
        std::uint32_t w1 = d.dyn_w1[k], w2 = d.dyn_w2[k];
        int code = igetbits(w1, dyn1::kCode);

        int below = code == 0 || (code >= 1 && code <= 5) ? 4 : is_mark(code) ? 5 : 3;
        int correction = code >= 6 && code <= 12 ? 1 : 0;
        int level = reference - below - n.middle + 4 + correction;
        int offset = btest(w1, dyn1::kVGiven) ? igetbits(w1, dyn1::kVOffset) - 64 : 0;

        float x = 0;
        if (is_end(code, ps)) {
            x = kHairpinEndX;
            if (p + 1 < entries.size()) {
                int next = igetbits(d.dyn_w1[entries[p + 1]], dyn1::kCode);
                if (is_mark(next)) x = kLeftExtent[static_cast<std::size_t>(next)];
                if (is_hairpin(next)) x = -0.3f;
            }
        } else if (is_start(code, ps) && p > 0) {
            int prev = igetbits(d.dyn_w1[entries[p - 1]], dyn1::kCode);
            if (is_mark(prev)) x = kRightExtent[static_cast<std::size_t>(prev)];
            if (is_hairpin(prev)) x = 0.3f;
        }
        if (btest(w2, dyn2::kHGiven)) x += static_cast<float>(igetbits(w2, dyn2::kHOffset) - 256) * 0.1f;
        // Hairpin macros measure from the note's left edge (PostScript ones in internotes).
        if (is_hairpin(code)) x = ps ? (x + 0.5f) * 6 / 2.5f : x + 0.5f;

        std::string text = macro_of(code, ps);
        if (is_hairpin(code)) text += voice_arg(n.voice);
        int lower = 0;
        if (ps && is_start(code, ps)) {
            d.ps_start_level[n.voice] = level;
            d.ps_start_offset[n.voice] = offset;
            text += "{   }";
        } else if (ps && is_end(code, ps)) {
            lower = std::min(level + offset, d.ps_start_level[n.voice]);
            text += level_arg(lower);
        } else {
            text += level_arg(level + offset);
        }
        text += fmt_short1(x);
        if (is_mark(code)) {
            text += "\\";
            text += kMarkName[static_cast<std::size_t>(code)];
        } else if (code == 0) {
            const std::string* words = find_text(d, n.voice, n.note, ++texts);
            if (words == nullptr) {
                console_line_and_stop(job, "Abnormal stop in putdyn");
            }
            text += "{" + text_type(job.header2.musicsize) + user_tex_text(*words) + "}";
        }
        addstr(job, text, line);

        if (ps && is_end(code, ps)) {
            // The start gets the hairpin's level: write the bar so far, then
            // fill the placeholder of the nearest start of this voice.
            int start_level = d.ps_start_offset[n.voice] + lower;
            end_line(job, line);
            std::string key = "cresc" + voice_arg(n.voice);
            if (!backfill(job, key + "{   }", key + level_arg(start_level))) {
                console_line_and_stop(job, "Hairpin end without its start in the TeX file");
            }
        }
    }
}

void main_note_dynamics(Job& job, int j, int middle, bool in_beam, OutLine& line) {
    const All& a = job.all;
    int v = a.ivx;
    if (!btest(a.note_flags_5[v][j], nf5::kDynamics)) return;
    DynNote n;
    n.voice = v;
    n.note = j;
    n.middle = middle;
    n.level = drawn_level(job, v, j, middle);
    bool rest = btest(a.note_flags_5[v][j], nf5::kRest);
    n.has_stem = !rest && (a.note_dur[v][j] < 64 || in_beam);
    n.stem = note_stem(job, j, middle, in_beam);
    n.in_beam = in_beam;
    if (btest(a.note_flags_2[v][j], nf2::kHasChord)) n.chord_low = job.chord.chord_low_level;
    // The ornament writer puts these marks under the head when the stem points up.
    std::uint32_t orn = a.note_orn[v][j];
    n.mark_below = (btest(orn, ornbit::kStaccato) || btest(orn, ornbit::kTenuto)) && n.has_stem && n.stem == 'u';
    dodyn(job, n, line);
}

}  // namespace zuv
