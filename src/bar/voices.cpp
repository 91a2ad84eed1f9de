#include "bar/voices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bar/beamgroup.h"
#include "bar/room.h"
#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "elements/accidentals.h"
#include "elements/chords.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

constexpr float kTol = 0.001f;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Head kinds, and the width each takes beside another head, in noteheads
// (MusiXTeX sets a whole head's second 1.25 noteheads over; the breve's
// ink reaches 1.37).
enum HeadKind { kBlack, kHalf, kWhole, kBreve };
constexpr float kHeadBeside[] = {1.0f, 1.0f, 1.3f, 1.4f};

// Between the left head and the accidental of an altered unison's right note.
constexpr float kUnisonAccidentalClear = 0.25f;

// A shift that the stored fields cannot hold (5 bits of tenths).
constexpr int kMostTenths = 31;

// An accidental shift as the note store holds it; 0 for none.
int shift_field(float x) { return static_cast<int>(std::lround((x + 5.35f) * 20)); }
float field_shift(int field) { return field == 0 ? 0.0f : static_cast<float>(field) / 20 - 5.35f; }

// Inside an xtuplet a note's duration field holds 0 (or the whole
// xtuplet's length on its last note).
bool in_xtuplet(const All& a, int v, int j) { return a.note_dur[v][j] == 0 || (j > 1 && a.note_dur[v][j - 1] == 0); }

int beam_multiplicity(const All& a, int v, int j) { return igetbits(a.note_flags_1[v][j], nf1::kBeamMult) - 8; }

// Within a user shift ("X"): of this note alone, or of a group that began
// at or before it and has not ended before it.
bool in_user_shift(const All& a, int v, int j) {
    if (btest(a.note_flags_5[v][j], nf5::kUserShiftNote)) return true;
    for (int k = j; k >= 1; --k) {
        if (k < j && btest(a.note_flags_5[v][k], nf5::kUserShiftEnd)) return false;
        if (btest(a.note_flags_5[v][k], nf5::kUserShiftStart)) return true;
    }
    return false;
}

struct Accidental {
    int level = 0;
    int code = 0;
    bool cautionary = false;
    int record = 0;       // 0 the main note's, else its chord-note record
    bool manual = false;  // shifted by hand (or the chord keeps its accidentals as written)
    float x = 0;          // its shift relative to the note, noteheads
};

// One voice's note at the time being arranged.
struct VoiceNote {
    int v = 0, j = 0;
    int middle = 35;
    char stem = 'u';
    int kind = kBlack;
    int dots = 0;
    bool hand_shifted = false;  // options e or r
    bool user_shift = false;    // inside an "X" shift
    std::vector<DrawnHead> heads;
    std::vector<Accidental> accidentals;

    int top() const {
        int t = -1000;
        for (const DrawnHead& h : heads) t = std::max(t, h.level);
        return t;
    }
    int accidental_at(int level) const {
        for (const Accidental& acc : accidentals)
            if (acc.level == level) return acc.code;
        return 0;
    }
};

// The note's accidentals as they stand before any chord placement: those
// with a stored shift were shifted by hand.
std::vector<Accidental> accidentals_of(const Job& job, int v, int j) {
    const All& a = job.all;
    std::vector<Accidental> out;
    std::uint32_t f3 = a.note_flags_3[v][j];
    bool as_written = btest(f3, nf3::kAccA_o);
    int code = igetbits(f3, nf3::kAccid);
    if (code != 0 && !btest(f3, nf3::kOptI)) {
        int field = igetbits(f3, nf3::kAccHShift);
        out.push_back({a.note_level[v][j], code, btest(a.note_flags_5[v][j], nf5::kOptC), 0, field != 0 || as_written,
                       field_shift(field)});
    }
    if (!btest(a.note_flags_2[v][j], nf2::kHasChord)) return out;
    for (int k = 1; k <= a.chord_count; ++k) {
        std::uint32_t w1 = a.chord_w1[at(k)];
        if (igetbits(w1, chord1::kMainNote) != j || chord_voice(w1) != v) continue;
        if (!btest(w1, chord1::kHasAccid) || btest(w1, chord1::kAccidHidden)) continue;
        int field = igetbits(a.chord_w2[at(k)], chord2::kAccHShift);
        out.push_back({igetbits(w1, chord1::kLevel), chord_record_accidental(w1), btest(w1, chord1::kOptC), k,
                       field != 0 || as_written, field_shift(field)});
    }
    return out;
}

// The shifts the chord placement left in the store (automatic ones included).
void read_back_shifts(const Job& job, VoiceNote& n) {
    const All& a = job.all;
    for (Accidental& acc : n.accidentals) {
        int field = acc.record == 0 ? igetbits(a.note_flags_3[n.v][n.j], nf3::kAccHShift)
                                    : igetbits(a.chord_w2[at(acc.record)], chord2::kAccHShift);
        acc.x = field_shift(field);
    }
}

VoiceNote voice_note(Job& job, const BarLayout& lay, int iv, int v, int j) {
    All& a = job.all;
    VoiceNote n;
    n.v = v;
    n.j = j;
    a.ivx = v;
    a.iv = iv;
    n.middle = ncmid(job, iv, j);
    n.stem = stem_in_bar(job, lay, iv, v, j);
    n.accidentals = accidentals_of(job, v, j);
    // The chord's seconds and its own accidentals are arranged first.
    if (btest(a.note_flags_2[v][j], nf2::kHasChord)) precrd(job, j, n.stem);
    read_back_shifts(job, n);
    n.heads = drawn_heads(job, v, j);
    std::uint32_t f2 = a.note_flags_2[v][j];
    n.hand_shifted = btest(f2, nf2::kOptE) || btest(f2, nf2::kOptR);
    n.user_shift = in_user_shift(a, v, j);
    int dur = a.note_dur[v][j];
    if (in_xtuplet(a, v, j)) {
        int m = beam_multiplicity(a, v, j);
        n.kind = m <= -3 ? kBreve : m == -2 ? kWhole : m == -1 ? kHalf : kBlack;
        std::uint32_t f3 = a.note_flags_3[v][j];
        n.dots = btest(f3, nf3::kXtupF) || btest(f3, nf3::kXtupDotted) ? 1 : 0;
    } else {
        n.kind = dur >= 128 ? kBreve : dur >= 64 ? kWhole : dur >= 32 ? kHalf : kBlack;
        n.dots = isdotted(job, v, j) ? (btest(a.note_flags_4[v][j], nf4::kDoubleDot) ? 2 : 1) : 0;
    }
    return n;
}

// Heads at one level share one head when they are alike: same kind, same
// dots and the same accidental (or none on either): a head that one voice
// alters and the other does not stands apart (an augmented unison).
bool shareable(const VoiceNote& p, const VoiceNote& q, int level) {
    return p.kind == q.kind && p.dots == q.dots && p.accidental_at(level) == q.accidental_at(level);
}

// A level where both notes have a head in one column with different
// accidentals (an augmented unison); 0 when there is none.
int altered_unison(const VoiceNote& p, const VoiceNote& q) {
    for (const DrawnHead& hp : p.heads)
        for (const DrawnHead& hq : q.heads)
            if (hp.column == hq.column && hp.level == hq.level && p.accidental_at(hp.level) != q.accidental_at(hp.level))
                return hp.level;
    return 0;
}

bool heads_collide(const VoiceNote& p, const VoiceNote& q) {
    for (const DrawnHead& hp : p.heads)
        for (const DrawnHead& hq : q.heads) {
            if (hp.column != hq.column) continue;
            int d = std::abs(hp.level - hq.level);
            if (d == 1 || (d == 0 && !shareable(p, q, hp.level))) return true;
        }
    return false;
}

// The level of the dot of a head: a head on a line has its dot in the space above.
int dot_level(int level, int middle) { return (level - middle) % 2 == 0 ? level + 1 : level; }

// Dots of the left note that the right note's heads (moved `shift` over) cover.
bool dots_covered(const VoiceNote& left, const VoiceNote& right) {
    if (left.dots == 0) return false;
    for (const DrawnHead& l : left.heads)
        for (const DrawnHead& r : right.heads)
            if (std::abs(dot_level(l.level, left.middle) - r.level) <= 1) return true;
    return false;
}

// Whether the left note's main dot meets one of the right note's dots.
bool dots_meet(const Job& job, const VoiceNote& left, const VoiceNote& right) {
    if (right.dots == 0) return false;
    int main = dot_level(job.all.note_level[left.v][left.j], left.middle);
    for (const DrawnHead& r : right.heads)
        if (dot_level(r.level, right.middle) == main) return true;
    return false;
}

void store_shift(Job& job, const Accidental& acc, const VoiceNote& n, float x_in_note) {
    All& a = job.all;
    if (x_in_note < -5.35f) {
        console_empty(job);
        console_line(job, "WARNING: auto-generated accidental shift too big for ZUV, ignoring");
        return;
    }
    int field = std::fabs(x_in_note) < 0.025f ? 0 : shift_field(x_in_note);
    if (acc.record == 0)
        setbits(job, a.note_flags_3[n.v][n.j], nf3::kAccHShift, field);
    else
        setbits(job, a.chord_w2[at(acc.record)], chord2::kAccHShift, field);
}

// Places the accidentals of both notes together, left of the heads that
// stand in the stem column or left of it; the right note's heads are moved
// `shift` noteheads over (at an altered `unison` level its accidental may
// stand between the heads). Without a shift they are placed anew only where
// they run into the other note's heads or accidentals.
void place_together(Job& job, const VoiceNote& left, const VoiceNote& right, float shift, int unison) {
    std::vector<ChordHead> heads;
    for (const DrawnHead& h : left.heads)
        if (h.column <= 0) heads.push_back({static_cast<float>(h.level), static_cast<float>(h.column)});
    for (const DrawnHead& h : right.heads)
        if (static_cast<float>(h.column) + shift < 0.5f)
            heads.push_back({static_cast<float>(h.level), static_cast<float>(h.column) + shift});
    std::vector<ChordAccidental> acc;
    std::vector<std::pair<const VoiceNote*, const Accidental*>> owner;
    for (const VoiceNote* n : {&left, &right}) {
        float moved = n == &right ? shift : 0.0f;
        for (const Accidental& x : n->accidentals) {
            ChordAccidental c;
            c.level = x.level;
            c.glyph = AccGlyph{x.code, true, x.cautionary};
            c.manual = x.manual;
            c.x = x.x + moved;
            // The altered note of a unison keeps its accidental between the heads.
            if (n == &right && unison != 0 && x.level == unison) c.anchor = moved;
            acc.push_back(c);
            owner.push_back({n, &x});
        }
    }
    if (acc.empty()) return;
    if (shift == 0 && accidentals_clear(heads, acc)) return;
    bool automatic = false;
    for (const ChordAccidental& c : acc) automatic = automatic || !c.manual;
    if (!automatic) return;
    crdaccs(job, heads, acc);
    for (std::size_t i = 0; i < acc.size(); ++i) {
        if (acc[i].manual) continue;
        const VoiceNote& n = *owner[i].first;
        store_shift(job, *owner[i].second, n, acc[i].x - (&n == &right ? shift : 0.0f));
    }
}

// Two notes without chord notes and without accidentals that stand a third
// or more apart have nothing to arrange (most pairs of two-voice music).
bool nothing_to_arrange(const All& a, int v1, int j1, int v2, int j2) {
    for (auto [v, j] : {std::pair{v1, j1}, std::pair{v2, j2}})
        if (btest(a.note_flags_2[v][j], nf2::kHasChord) || igetbits(a.note_flags_3[v][j], nf3::kAccid) != 0)
            return false;
    return std::abs(a.note_level[v1][j1] - a.note_level[v2][j2]) >= 2;
}

void arrange_pair(Job& job, const BarLayout& lay, int iv, int lower_voice, int lower_note, int upper_voice,
                  int upper_note) {
    All& a = job.all;
    if (nothing_to_arrange(a, lower_voice, lower_note, upper_voice, upper_note)) return;
    VoiceNote p = voice_note(job, lay, iv, lower_voice, lower_note);
    VoiceNote q = voice_note(job, lay, iv, upper_voice, upper_note);
    if (p.user_shift || q.user_shift) return;
    float shift = 0;
    int unison = 0;
    const VoiceNote* left = &p;
    const VoiceNote* right = &q;
    if (!p.hand_shifted && !q.hand_shifted && heads_collide(p, q)) {
        // The stem-up note goes right; with both stems one way, the higher.
        bool q_right = p.stem != q.stem ? q.stem == 'u' : q.top() >= p.top();
        if (!q_right) std::swap(left, right);
        // Of a unison that one voice alters, the altered note goes right,
        // with its accidental between the heads.
        unison = altered_unison(p, q);
        if (unison != 0 && right->accidental_at(unison) == 0) std::swap(left, right);
        // A dot of the left note alone would hide behind the right head.
        if (left->dots > 0 && right->dots == 0) std::swap(left, right);
        int reach = -1000, start = 1000;
        for (const DrawnHead& h : left->heads) reach = std::max(reach, h.column);
        for (const DrawnHead& h : right->heads) start = std::min(start, h.column);
        shift = static_cast<float>(reach - start) + kHeadBeside[left->kind];
        for (const Accidental& acc : right->accidentals)
            if (unison != 0 && acc.level == unison)
                shift = std::max(shift, kHeadBeside[left->kind] + accidental_reach(AccGlyph{acc.code, true, acc.cautionary}) +
                                            kUnisonAccidentalClear);
        int tenths = std::min(kMostTenths, static_cast<int>(std::lround(shift * 10)));
        shift = static_cast<float>(tenths) / 10;
        setbits(job, a.note_flags_1[right->v][right->j], nf1::kVoiceShift, tenths);
        // Dots of the left note move past the right head, unless placed by hand.
        if (dots_covered(*left, *right) && !btest(a.note_flags_5[left->v][left->j], nf5::kDotShifted)) {
            setbits(job, a.note_flags_1[left->v][left->j], nf1::kVoiceDots, tenths);
            if (dots_meet(job, *left, *right)) ibset(a.note_flags_1[left->v][left->j], nf1::kVoiceDotsLower);
        }
    }
    place_together(job, *left, *right, shift, unison);
}

}  // namespace

void arrange_voices(Job& job, const BarLayout& lay) {
    All& a = job.all;
    int save_ivx = a.ivx, save_iv = a.iv;
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        if (a.nvmx[iv] != 2) continue;
        int lower = a.ivmx[iv][1], upper = a.ivmx[iv][2];
        for (int e = 1; e <= a.event_count;) {
            float t = a.event_time[at(e)];
            int last = e;
            while (last + 1 <= a.event_count && std::fabs(a.event_time[at(last + 1)] - t) < kTol) ++last;
            int lower_note = 0, upper_note = 0;
            for (int g = e; g <= last; ++g) {
                int v = a.event_voice[at(g)], j = a.event_note[at(g)];
                if (btest(a.note_flags_5[v][j], nf5::kRest)) continue;
                if (v == lower) lower_note = j;
                if (v == upper) upper_note = j;
            }
            if (lower_note != 0 && upper_note != 0) {
                job.p2bar.cur_event = e;
                arrange_pair(job, lay, iv, lower, lower_note, upper, upper_note);
            }
            e = last + 1;
        }
    }
    a.ivx = save_ivx;
    a.iv = save_iv;
}

}  // namespace zuv
