#include "elements/chords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bar/texhelpers.h"
#include "common/bits.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "elements/accidentals.h"
#include "elements/ornaments.h"

namespace zuv {

namespace {

int record_level(std::uint32_t w1) { return igetbits(w1, 7, chord1::kLevel); }
int record_note(std::uint32_t w1) { return igetbits(w1, 8, chord1::kMainNote); }

// The accidental code of a record: 1 flat, 2 sharp, 3 natural; doubled + 4.
int record_accid(std::uint32_t w1) {
    if (!btest(w1, chord1::kHasAccid)) return 0;
    return igetbits(w1, 2, chord1::kAccid) + (btest(w1, chord1::kAccidDoubled) ? 4 : 0);
}

}  // namespace

namespace {

void arrange_seconds(Job& job, int j, char stem, const std::array<int, 130>& at);

// One accidental of a chord: its level and where its shift field lives.
struct ChordAccidental {
    int level = 0;
    int record = 0;  // 0: the main note
};

// Places the accidentals of the chord prepared in job.chord so that none
// touches another: from the top down, each goes into the first column (1.1
// noteheads apart, right to left) whose accidentals are at least a sixth
// above it. Columns start one notehead further left when heads stand left of
// the stem. Accidentals shifted by hand, and chords with option "Ao", keep
// their places.
void place_accidentals(Job& job, int j) {
    All& a = job.all;
    const ChordState& c = job.chord;
    int v = a.ivx;
    std::uint32_t& f3 = a.note_flags_3[v][j];
    if (btest(f3, nf3::kAccA_o)) return;
    std::vector<ChordAccidental> list;
    bool left_heads = btest(a.note_flags_5[v][j], nf5::kHeadLeftE);
    if (igetbits(f3, 3, nf3::kAccid) != 0 && !btest(f3, nf3::kOptI)) {
        if (igetbits(f3, 7, nf3::kAccHShift) != 0) return;
        list.push_back({a.note_level[v][j], 0});
    }
    for (int k = c.chord_first; k <= c.chord_last && k >= 1; ++k) {
        std::uint32_t w1 = a.chord_w1[static_cast<std::size_t>(k)];
        left_heads = left_heads || btest(w1, chord1::kHeadLeft);
        if (!btest(w1, chord1::kHasAccid) || btest(w1, chord1::kAccidHidden)) continue;
        if (igetbits(a.chord_w2[static_cast<std::size_t>(k)], 7, chord2::kAccHShift) != 0) return;
        list.push_back({record_level(w1), k});
    }
    if (list.size() < 2 && !left_heads) return;
    std::stable_sort(list.begin(), list.end(),
                     [](const ChordAccidental& x, const ChordAccidental& y) { return x.level > y.level; });
    std::vector<int> column_low;  // lowest level placed in each column so far
    for (const ChordAccidental& acc : list) {
        std::size_t col = 0;
        while (col < column_low.size() && column_low[col] - acc.level < 6) ++col;
        if (col == column_low.size())
            column_low.push_back(acc.level);
        else
            column_low[col] = acc.level;
        float x = -1.1f * static_cast<float>(col) - (left_heads ? 1.0f : 0.0f);
        if (x == 0) continue;
        if (x < -5.35f) {
            console_empty(job);
            console_line(job, "WARNING: auto-generated accidental shift too big for ZUV, ignoring");
            continue;
        }
        int field = static_cast<int>(std::lround((x + 5.35f) * 20));
        if (acc.record == 0)
            setbits(job, f3, 7, nf3::kAccHShift, field);
        else
            setbits(job, a.chord_w2[static_cast<std::size_t>(acc.record)], 7, chord2::kAccHShift, field);
    }
}

}  // namespace

bool chord_accidental_big(const Job&) { return false; }

void precrd(Job& job, int j, char stem) {
    All& a = job.all;
    ChordState& c = job.chord;
    int v = a.ivx;
    c.chord_first = 0;
    for (int k = 1; k <= a.chord_count; ++k) {
        if (record_note(a.chord_w1[k]) == j && chord_voice(a.chord_w1[k]) == v) {
            c.chord_first = k;
            break;
        }
    }
    if (c.chord_first == 0) {
        console_line(job, "Failed to find first chord note. Send source to Dr. Zam!");
        stop1(job);
    }
    int main_level = a.note_level[v][j];
    c.chord_low_level = c.chord_high_level = main_level;
    c.chord_last = c.chord_first;
    // Occupied levels: 0 free, -1 the main note, k a chord record.
    std::array<int, 130> at{};
    if (main_level >= 1 && main_level <= 127) at[static_cast<std::size_t>(main_level)] = -1;
    for (int k = c.chord_first; k <= a.chord_count; ++k) {
        std::uint32_t w1 = a.chord_w1[k];
        if (record_note(w1) != j || chord_voice(w1) != v) break;
        c.chord_last = k;
        int level = record_level(w1);
        c.chord_low_level = std::min(c.chord_low_level, level);
        c.chord_high_level = std::max(c.chord_high_level, level);
        if (level >= 1 && level <= 127 && at[static_cast<std::size_t>(level)] == 0) at[static_cast<std::size_t>(level)] = k;
    }

    // Seconds: the heads of adjacent levels go beside the stem, unless arranged by hand.
    arrange_seconds(job, j, stem, at);
    place_accidentals(job, j);
}

namespace {

void arrange_seconds(Job& job, int j, char stem, const std::array<int, 130>& at) {
    All& a = job.all;
    const ChordState& c = job.chord;
    int v = a.ivx;
    std::uint32_t& f5 = a.note_flags_5[v][j];
    if (btest(f5, nf5::kHeadRightR) || btest(f5, nf5::kHeadLeftE)) return;
    // The main note carries the stem and stays in its column; only chord-note
    // heads are moved (a second whose moving head is the main note stays as written).
    auto mark = [&](int level, bool right) {
        int who = at[static_cast<std::size_t>(level)];
        if (who > 0) ibset(a.chord_w1[static_cast<std::size_t>(who)], right ? chord1::kHeadRight : chord1::kHeadLeft);
    };
    // Levels outside the occupancy table hold no head that could be marked.
    const int low = std::max(c.chord_low_level, 0);
    const int high = std::min(c.chord_high_level, static_cast<int>(at.size()) - 1);
    if (stem == 'u') {
        bool any = false;
        for (int level = low; level < high; ++level) {
            if (at[static_cast<std::size_t>(level)] != 0 && at[static_cast<std::size_t>(level + 1)] != 0) {
                mark(level + 1, true);
                any = true;
                ++level;
            }
        }
        if (any) ibset(f5, nf5::kHeadRightR);
    } else {
        bool any = false;
        for (int level = high; level > low; --level) {
            if (at[static_cast<std::size_t>(level)] != 0 && at[static_cast<std::size_t>(level - 1)] != 0) {
                mark(level - 1, false);
                any = true;
                --level;
            }
        }
        if (any) ibset(f5, nf5::kHeadLeftE);
    }
}

}  // namespace

void docrd(Job& job, int j, int middle, char stem_of_chord, std::string& text) {
    All& a = job.all;
    const ChordState& c = job.chord;
    int v = a.ivx;
    int main_level = a.note_level[v][j];
    std::uint32_t f3 = a.note_flags_3[v][j];
    int dur = a.note_dur[v][j];
    bool dotted = isdotted(job, v, j);
    bool double_dot = btest(a.note_flags_4[v][j], nf4::kDoubleDot);
    for (int k = c.chord_first; k <= c.chord_last && k >= 1; ++k) {
        std::uint32_t w1 = a.chord_w1[static_cast<std::size_t>(k)];
        std::uint32_t w2 = a.chord_w2[static_cast<std::size_t>(k)];
        int level = record_level(w1);
        if (btest(f3, nf3::kHeadRight) && level == main_level - 1) level = main_level;
        if (btest(f3, nf3::kHeadLeft) && level == main_level + 1) level = main_level;
        int code = record_accid(w1);
        if (code != 0 && !btest(w1, chord1::kAccidHidden)) {
            int hfield = igetbits(w2, 7, chord2::kAccHShift);
            int vfield = igetbits(w2, 6, chord2::kAccVShift);
            std::uint32_t word = static_cast<std::uint32_t>(code);
            doacc(job, hfield == 0 ? -107 : hfield - 107, vfield, text, word, level, middle, btest(w1, chord1::kOptC));
        }
        std::string macro;
        if (dur == 128) {
            macro = "\\zbreve";
        } else {
            macro = "\\";
            macro += btest(w1, chord1::kHeadLeft) ? 'l' : (btest(w1, chord1::kHeadRight) ? 'r' : 'z');
            macro += dur < 32 ? 'q' : (dur < 64 ? 'h' : 'w');
            if (double_dot)
                macro += "pp";
            else if (dotted)
                macro += "p";
        }
        // Ornaments of the chord note come before its head, the arpeggio after it.
        std::uint32_t w3 = a.chord_w3[static_cast<std::size_t>(k)];
        if (w3 != 0) {
            OrnamentNote orn;
            orn.voice = v;
            orn.note = j;
            orn.chord_note = true;
            orn.orn = w3;
            orn.level = level;
            orn.dur = dur;
            orn.middle = middle;
            orn.stem = stem_of_chord;
            orn.has_stem = dur < 64;
            orn.chord_low = c.chord_low_level;
            orn.chord_high = c.chord_high_level;
            putorn(job, orn, text);
        }
        std::string note = notefq(job, level, middle);
        addblank(note);
        text += macro + note;
        if (btest(w1, chord1::kArpeggio)) {
            ArpNote arp;
            arp.time = a.event_time[static_cast<std::size_t>(job.p2bar.cur_event)];
            arp.voice = v;
            arp.note = j;
            arp.level = level;
            arp.middle = middle;
            text += putarp_text(job, arp);
        }
    }
}

}  // namespace zuv
