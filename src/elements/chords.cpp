#include "elements/chords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/bits.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "elements/accidentals.h"
#include "elements/ornaments.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

int record_level(std::uint32_t w1) { return igetbits(w1, chord1::kLevel); }
int record_note(std::uint32_t w1) { return igetbits(w1, chord1::kMainNote); }

// The accidental code of a record: 1 flat, 2 sharp, 3 natural; doubled + 4.
int record_accid(std::uint32_t w1) {
    if (!btest(w1, chord1::kHasAccid)) return 0;
    return igetbits(w1, chord1::kAccid) + (btest(w1, chord1::kAccidDoubled) ? 4 : 0);
}

using Occupied = std::array<int, 130>;  // per level: 0 free, -1 the main note, k a chord record

// Seconds: adjacent levels cannot share the stem's column. With the stem up
// the upper note of each pair goes right of the stem, from the lowest pair
// up; with the stem down the lower note goes left, from the highest pair
// down. When the note that must move is the main note (it carries the stem),
// the two change places: the main note's macro is drawn at its partner's
// level and the partner's record is drawn beside the stem at the main
// note's level. Seconds arranged by hand (options r and e) stay as written.
void arrange_seconds(Job& job, int j, char stem, const Occupied& at) {
    All& a = job.all;
    const ChordState& c = job.chord;
    int v = a.ivx;
    std::uint32_t& f3 = a.note_flags_3[v][j];
    std::uint32_t& f5 = a.note_flags_5[v][j];
    if (btest(f5, nf5::kHeadRightR) || btest(f5, nf5::kHeadLeftE)) return;
    auto record = [&](int level) -> std::uint32_t& { return a.chord_w1[at[static_cast<std::size_t>(level)]]; };
    // Levels outside the occupancy table hold no head that could be marked.
    const int low = std::max(c.chord_low_level, 0);
    const int high = std::min(c.chord_high_level, static_cast<int>(at.size()) - 1);
    bool up = stem == 'u';
    bool any = false;
    for (int level = up ? low : high; up ? level < high : level > low; level += up ? 1 : -1) {
        int other = up ? level + 1 : level - 1;  // the note that moves
        if (at[static_cast<std::size_t>(level)] == 0 || at[static_cast<std::size_t>(other)] == 0) continue;
        any = true;
        int side = up ? chord1::kHeadRight : chord1::kHeadLeft;
        if (at[static_cast<std::size_t>(other)] == -1) {
            ibset(f3, up ? nf3::kHeadRight : nf3::kHeadLeft);
            ibset(record(level), side);
        } else {
            ibset(record(other), side);
        }
        level = other;  // the search goes on two levels further
    }
    if (any) ibset(f5, up ? nf5::kHeadRightR : nf5::kHeadLeftE);
}

// Where record w1's head is drawn: its level, or the main note's when the
// main note changed places with it.
int drawn_record_level(std::uint32_t w1, std::uint32_t f3, int main_level) {
    int level = record_level(w1);
    if (btest(f3, nf3::kHeadRight) && level == main_level - 1) return main_level;
    if (btest(f3, nf3::kHeadLeft) && level == main_level + 1) return main_level;
    return level;
}

// Where the main note's macro draws its head.
int drawn_main_level(std::uint32_t f3, int main_level) {
    if (btest(f3, nf3::kHeadRight)) return main_level - 1;
    if (btest(f3, nf3::kHeadLeft)) return main_level + 1;
    return main_level;
}

// The stored form of an automatic shift; 0 (none) for no shift.
int shift_field(float x) { return static_cast<int>(std::lround((x + 5.35f) * 20)); }

// Places the accidentals of the chord prepared in job.chord by the outline
// search, unless the chord has option "Ao".
void place_accidentals(Job& job, int j) {
    All& a = job.all;
    const ChordState& c = job.chord;
    int v = a.ivx;
    std::uint32_t& f3 = a.note_flags_3[v][j];
    int main_level = a.note_level[v][j];
    bool big = chord_accidental_big(job);
    std::vector<ChordHead> heads;
    float main_left = btest(a.note_flags_2[v][j], nf2::kOptE) ? -1.0f : 0.0f;
    if (!btest(a.note_flags_2[v][j], nf2::kOptR))
        heads.push_back({static_cast<float>(drawn_main_level(f3, main_level)), main_left});
    std::vector<ChordAccidental> acc;
    std::vector<int> owner;  // 0 the main note, else its record
    int code = igetbits(f3, nf3::kAccid);
    if (code != 0 && !btest(f3, nf3::kOptI)) {
        if (big) ibset(f3, nf3::kBigAccid);
        int field = igetbits(f3, nf3::kAccHShift);
        ChordAccidental m;
        m.level = main_level;
        m.glyph = AccGlyph{code, true, btest(a.note_flags_5[v][j], nf5::kOptC)};
        m.manual = field != 0;
        m.x = m.manual ? static_cast<float>(field) / 20 - 5.35f : 0;
        acc.push_back(m);
        owner.push_back(0);
    }
    for (int k = c.chord_first; k <= c.chord_last && k >= 1; ++k) {
        std::uint32_t w1 = a.chord_w1[k];
        if (!btest(w1, chord1::kHeadRight))
            heads.push_back({static_cast<float>(drawn_record_level(w1, f3, main_level)),
                             btest(w1, chord1::kHeadLeft) ? -1.0f : 0.0f});
        if (!btest(w1, chord1::kHasAccid) || btest(w1, chord1::kAccidHidden)) continue;
        int field = igetbits(a.chord_w2[k], chord2::kAccHShift);
        ChordAccidental r;
        r.level = record_level(w1);
        r.glyph = AccGlyph{record_accid(w1), true, btest(w1, chord1::kOptC)};
        r.manual = field != 0;
        r.x = r.manual ? static_cast<float>(field) / 20 - 5.35f : 0;
        acc.push_back(r);
        owner.push_back(k);
    }
    if (acc.empty()) return;
    // The outlines are those of the full-size glyphs: with option "As" the
    // glyphs may come out smaller, never wider.
    if (!btest(f3, nf3::kAccA_o)) crdaccs(job, heads, acc);
    for (std::size_t i = 0; i < acc.size(); ++i) {
        int k = owner[i];
        if (k > 0) setbits(job, a.chord_w2[k], chord2::kAccRank, std::min(acc[i].rank, 7));
        if (acc[i].manual || btest(f3, nf3::kAccA_o) || std::fabs(acc[i].x) < 0.025f) continue;
        if (acc[i].x < -5.35f) {
            console_empty(job);
            console_line(job, "WARNING: auto-generated accidental shift too big for ZUV, ignoring");
            continue;
        }
        if (k == 0)
            setbits(job, f3, nf3::kAccHShift, shift_field(acc[i].x));
        else
            setbits(job, a.chord_w2[k], chord2::kAccHShift, shift_field(acc[i].x));
    }
}

}  // namespace

bool chord_accidental_big(const Job& job) { return job.p2opt.option_s == 0; }

int chord_record_accidental(std::uint32_t w1) { return record_accid(w1); }

std::vector<DrawnHead> drawn_heads(const Job& job, int v, int j) {
    const All& a = job.all;
    std::uint32_t f2 = a.note_flags_2[v][j];
    std::uint32_t f3 = a.note_flags_3[v][j];
    int main_level = a.note_level[v][j];
    int main_column = btest(f2, nf2::kOptE) ? -1 : (btest(f2, nf2::kOptR) ? 1 : 0);
    std::vector<DrawnHead> heads = {{drawn_main_level(f3, main_level), main_column}};
    if (!btest(f2, nf2::kHasChord)) return heads;
    for (int k = 1; k <= a.chord_count; ++k) {
        std::uint32_t w1 = a.chord_w1[k];
        if (record_note(w1) != j || chord_voice(w1) != v) continue;
        int column = btest(w1, chord1::kHeadLeft) ? -1 : (btest(w1, chord1::kHeadRight) ? 1 : 0);
        heads.push_back({drawn_record_level(w1, f3, main_level), column});
    }
    return heads;
}

float accidental_reach_of(const Job& job, int v, int j) {
    const All& a = job.all;
    auto shift = [](int field) { return field == 0 ? 0.0f : static_cast<float>(field) / 20 - 5.35f; };
    float reach = 0;
    std::uint32_t f3 = a.note_flags_3[v][j];
    int code = igetbits(f3, nf3::kAccid);
    if (code != 0 && !btest(f3, nf3::kOptI))
        reach = accidental_reach(AccGlyph{code, true, btest(a.note_flags_5[v][j], nf5::kOptC)}) -
                shift(igetbits(f3, nf3::kAccHShift));
    if (!btest(a.note_flags_2[v][j], nf2::kHasChord)) return reach;
    for (int k = 1; k <= a.chord_count; ++k) {
        std::uint32_t w1 = a.chord_w1[k];
        if (record_note(w1) != j || chord_voice(w1) != v) continue;
        if (!btest(w1, chord1::kHasAccid) || btest(w1, chord1::kAccidHidden)) continue;
        reach = std::max(reach, accidental_reach(AccGlyph{record_accid(w1), true, btest(w1, chord1::kOptC)}) -
                                    shift(igetbits(a.chord_w2[k], chord2::kAccHShift)));
    }
    return reach;
}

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
        console_line_and_stop(job, "Failed to find first chord note. Send source to Dr. Zam!");
    }
    int main_level = a.note_level[v][j];
    c.chord_low_level = c.chord_high_level = main_level;
    c.chord_last = c.chord_first;
    Occupied at{};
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
    // A chord is arranged once; bar assembly asks for it before the bar (to
    // measure the room in front of it) and again when it writes the note.
    std::size_t first = static_cast<std::size_t>(c.chord_first);
    if (first < c.prepared.size() && c.prepared[first]) return;
    if (first < c.prepared.size()) c.prepared[first] = true;
    arrange_seconds(job, j, stem, at);
    place_accidentals(job, j);
}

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
        std::uint32_t w1 = a.chord_w1[k];
        std::uint32_t w2 = a.chord_w2[k];
        int pitch = record_level(w1);
        int level = drawn_record_level(w1, f3, main_level);
        // The accidental stands at the note's own pitch, also where its
        // head changed places with the main note's.
        int code = record_accid(w1);
        if (code != 0 && !btest(w1, chord1::kAccidHidden)) {
            int hfield = igetbits(w2, chord2::kAccHShift);
            int vfield = igetbits(w2, chord2::kAccVShift);
            std::uint32_t word = static_cast<std::uint32_t>(code);
            if (chord_accidental_big(job)) word |= 1u << nf3::kBigAccid;
            doacc(job, hfield == 0 ? -107 : hfield - 107, vfield, text, word, pitch, middle, btest(w1, chord1::kOptC));
        }
        // A dot shifted by hand, written as for a main note (just before the head).
        if (btest(w1, chord1::kDotShift)) {
            float x = static_cast<float>(igetbits(w2, chord2::kDotShiftX) - 64) / 10;
            float y = static_cast<float>(igetbits(w2, chord2::kDotShiftY) - 64) / 10;
            text += dotmov_text(x, y, double_dot ? 1 : 0);
        } else if ((dotted || double_dot) && voice_dots_shift(job.all, v, j) > 0) {
            // Past the head of the other voice's note beside this chord.
            text += dotmov_text(0, voice_dots_shift(job.all, v, j), double_dot ? 1 : 0);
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
        std::uint32_t w3 = a.chord_w3[k];
        if (w3 != 0) {
            OrnamentNote orn;
            orn.voice = v;
            orn.note = j;
            orn.chord_note = true;
            orn.orn = w3;
            orn.level = pitch;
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
            arp.time = a.event_time[job.p2bar.cur_event];
            arp.voice = v;
            arp.note = j;
            arp.level = pitch;
            arp.accidental_room = accidental_reach_of(job, v, j);
            arp.middle = middle;
            text += putarp_text(job, arp);
        }
    }
}

}  // namespace zuv
