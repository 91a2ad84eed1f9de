#include "elements/accidentals.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

// The full-size outlines of the five kinds (flat, sharp, natural, double
// flat, double sharp), read off the glyphs of musix20 (a notehead is 6pt,
// a level 2.5pt): 3, 4, 3, 3, 2 right-edge and 2, 4, 3, 3, 2 left-edge
// segments. The flats' stems reach high above their level; the sharp's and
// the natural's middle stands further out than their ends.
const std::array<std::vector<AccSegment>, 6> kRight = {{
    {},
    {{-1.3f, -0.7f, -0.45f}, {-0.7f, 1.3f, -0.07f}, {1.3f, 3.1f, -0.75f}},
    {{-2.9f, -1.2f, -0.38f}, {-1.2f, 0.3f, -0.2f}, {0.3f, 1.8f, -0.2f}, {1.8f, 2.9f, -0.38f}},
    {{-3.0f, -1.7f, -0.33f}, {-1.7f, 1.8f, -0.33f}, {1.8f, 3.0f, -0.81f}},
    {{-1.3f, -0.7f, -0.45f}, {-0.7f, 1.3f, -0.07f}, {1.3f, 3.1f, -0.75f}},
    {{-1.2f, 0.0f, -0.11f}, {0.0f, 1.2f, -0.11f}},
}};
const std::array<std::vector<AccSegment>, 6> kLeft = {{
    {},
    {{-1.3f, 1.3f, -0.82f}, {1.3f, 3.1f, -0.82f}},
    {{-2.9f, -1.7f, -0.82f}, {-1.7f, 0.0f, -1.0f}, {0.0f, 1.3f, -1.0f}, {1.3f, 2.9f, -0.82f}},
    {{-3.0f, -1.7f, -0.39f}, {-1.7f, 1.8f, -0.87f}, {1.8f, 3.0f, -0.87f}},
    {{-1.3f, 0.0f, -1.52f}, {0.0f, 1.3f, -1.52f}, {1.3f, 3.1f, -1.52f}},
    {{-1.2f, 0.0f, -1.09f}, {0.0f, 1.2f, -1.09f}},
}};

// The small glyphs are the full-size ones at three quarters.
constexpr float kSmallScale = 0.75f;
// The cautionary form: the small glyph in parentheses, 0.3 notehead clear of
// its anchor; the parentheses reach 1.6 levels up and down.
constexpr float kCautionaryLeft = -1.4f, kCautionaryRight = -0.1f, kParenthesisHalf = 1.6f;

std::vector<AccSegment> outline(const AccGlyph& g, bool right) {
    int kind = iacctbl(g.code);
    if (kind == 0) return {};
    std::vector<AccSegment> out = right ? kRight[static_cast<std::size_t>(kind)] : kLeft[static_cast<std::size_t>(kind)];
    if (!g.big || g.cautionary)
        for (AccSegment& s : out) {
            s.lo *= kSmallScale;
            s.hi *= kSmallScale;
            s.x *= kSmallScale;
        }
    if (g.cautionary) {
        float lo = std::min(out.front().lo, -kParenthesisHalf), hi = std::max(out.back().hi, kParenthesisHalf);
        out.assign(1, AccSegment{lo, hi, right ? kCautionaryRight : kCautionaryLeft});
    }
    return out;
}

// A band of ink of the outline search: its levels, its extent across and
// the clearance an accidental keeps from it.
struct Band {
    float lo = 0, hi = 0, left = 0, right = 0, clearance = 0;
};

constexpr float kHeadHalfHeight = 0.95f;  // a head covers just under a level above and below
constexpr float kHeadWidth = 1.05f;
constexpr float kHeadClear = 0.05f;       // an unshifted accidental keeps its usual gap
constexpr float kAccidentalClear = 0.12f;
constexpr float kSentinel = 1000;

bool overlaps(float lo1, float hi1, float lo2, float hi2) { return lo1 < hi2 && lo2 < hi1; }

// The x of the edge segment covering level y, or `none`.
float edge_at(const std::vector<AccSegment>& edge, float y, float none) {
    for (const AccSegment& s : edge)
        if (y >= s.lo && y <= s.hi) return s.x;
    return none;
}

// The glyph as bands (anchor at 0, levels relative to its own): its right
// and left edges cut at every level where either changes.
std::vector<Band> glyph_bands(const AccGlyph& g) {
    std::vector<AccSegment> right = segar(g), left = segal(g);
    std::vector<float> cuts;
    for (const AccSegment& s : right) cuts.insert(cuts.end(), {s.lo, s.hi});
    for (const AccSegment& s : left) cuts.insert(cuts.end(), {s.lo, s.hi});
    std::sort(cuts.begin(), cuts.end());
    std::vector<Band> bands;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i + 1] - cuts[i] < 1e-4f) continue;
        float mid = 0.5f * (cuts[i] + cuts[i + 1]);
        float r = edge_at(right, mid, kSentinel), l = edge_at(left, mid, kSentinel);
        if (r == kSentinel || l == kSentinel) continue;
        bands.push_back({cuts[i], cuts[i + 1], l, r, kAccidentalClear});
    }
    return bands;
}

struct Outline {
    // Between sentinel bands far below and far above every chord.
    std::vector<Band> bands;

    explicit Outline(const std::vector<ChordHead>& heads) {
        bands.push_back({-kSentinel - 1, -kSentinel, 0, 0, 0});
        for (const ChordHead& h : heads)
            bands.push_back({h.level - kHeadHalfHeight, h.level + kHeadHalfHeight, h.left, h.left + kHeadWidth, kHeadClear});
        bands.push_back({kSentinel, kSentinel + 1, 0, 0, 0});
    }

    bool fits(const std::vector<Band>& glyph, float level, float x) const {
        for (const Band& b : glyph)
            for (const Band& o : bands)
                if (overlaps(b.lo + level, b.hi + level, o.lo, o.hi) && x + b.right + o.clearance > o.left + 1e-4f &&
                    x + b.left - o.clearance < o.right - 1e-4f)
                    return false;
        return true;
    }

    // crdacc: the rightmost place, at most its anchor, where accidental a
    // touches nothing: its anchor, or just left or just right of a band in its way.
    float place(const ChordAccidental& a) const {
        std::vector<Band> glyph = glyph_bands(a.glyph);
        float level = static_cast<float>(a.level);
        std::vector<float> candidates = {a.anchor};
        for (const Band& b : glyph)
            for (const Band& o : bands)
                if (overlaps(b.lo + level, b.hi + level, o.lo, o.hi)) {
                    candidates.push_back(o.left - o.clearance - b.right);
                    candidates.push_back(o.right + o.clearance - b.left);
                }
        std::sort(candidates.begin(), candidates.end(), std::greater<float>());
        for (float x : candidates)
            if (x <= a.anchor + 1e-4f && fits(glyph, level, x)) return x;
        return candidates.back();
    }

    void add(const ChordAccidental& a) {
        float level = static_cast<float>(a.level);
        for (Band b : glyph_bands(a.glyph)) {
            b.lo += level;
            b.hi += level;
            b.left += a.x;
            b.right += a.x;
            bands.insert(bands.end() - 1, b);
        }
    }

    // How far left of the stem column the outline reaches.
    float width() const {
        float w = 0;
        for (std::size_t k = 1; k + 1 < bands.size(); ++k) w = std::max(w, -bands[k].left);
        return w;
    }
};

// Places the accidentals in the given order on a copy of the outline; returns its width.
float place_in_order(const Outline& start, std::vector<ChordAccidental>& acc, const std::vector<std::size_t>& order) {
    Outline outline = start;
    for (std::size_t i : order) {
        acc[i].x = outline.place(acc[i]);
        outline.add(acc[i]);
    }
    return outline.width();
}

}  // namespace

int iacctbl(int code) {
    switch (code) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 3;
        case 5: return 4;
        case 6: return 5;
        default: return 0;
    }
}

std::vector<AccSegment> segar(const AccGlyph& g) { return outline(g, true); }
std::vector<AccSegment> segal(const AccGlyph& g) { return outline(g, false); }

float accidental_reach(const AccGlyph& g) {
    float reach = 0;
    for (const AccSegment& s : segal(g)) reach = std::max(reach, -s.x);
    return reach;
}

void crdaccs(Job& job, const std::vector<ChordHead>& heads, std::vector<ChordAccidental>& acc) {
    // Ranks from the top, and the automatic ones from the top down.
    std::vector<std::size_t> by_level(acc.size());
    for (std::size_t i = 0; i < acc.size(); ++i) by_level[i] = i;
    std::stable_sort(by_level.begin(), by_level.end(),
                     [&](std::size_t p, std::size_t q) { return acc[p].level > acc[q].level; });
    for (std::size_t r = 0; r < by_level.size(); ++r) acc[by_level[r]].rank = static_cast<int>(r) + 1;
    Outline start(heads);
    std::vector<std::size_t> automatic;
    for (std::size_t i : by_level) {
        if (acc[i].manual)
            start.add(acc[i]);
        else
            automatic.push_back(i);
    }
    if (automatic.empty()) return;
    if (start.bands.front().hi != -kSentinel || start.bands.back().lo != kSentinel) {
        console_line_and_stop(job, "Ugh0! in crdaccs");
    }
    bool in_the_way = automatic.size() != acc.size();
    for (const ChordHead& h : heads) in_the_way = in_the_way || h.left < 0;
    std::vector<std::size_t> best;
    if (automatic.size() == 3 && !in_the_way) {
        best = {automatic[0], automatic[2], automatic[1]};
    } else if (automatic.size() > 6) {
        for (std::size_t lo = 0, hi = automatic.size(); lo < hi;) {
            best.push_back(automatic[lo++]);
            if (lo < hi) best.push_back(automatic[--hi]);
        }
    } else {
        // Orders are tried as permutations of the positions in the top-down list.
        std::vector<std::size_t> positions(automatic.size());
        for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = k;
        float narrowest = 0;
        do {
            std::vector<std::size_t> order;
            for (std::size_t k : positions) order.push_back(automatic[k]);
            float w = place_in_order(start, acc, order);
            if (best.empty() || w < narrowest - 1e-4f) {
                narrowest = w;
                best = order;
            }
        } while (std::next_permutation(positions.begin(), positions.end()));
    }
    if (best.size() != automatic.size()) {
        console_line_and_stop(job, "Oops2!");
    }
    place_in_order(start, acc, best);
}

bool accidentals_clear(const std::vector<ChordHead>& heads, const std::vector<ChordAccidental>& acc) {
    Outline outline(heads);
    for (const ChordAccidental& a : acc) {
        if (!outline.fits(glyph_bands(a.glyph), static_cast<float>(a.level), a.x)) return false;
        outline.add(a);
    }
    return true;
}

std::string accsym(Job& job, int code) {
    switch (code) {
        case 1: return "fl";
        case 2: return "sh";
        case 3: return "na";
        case 5: return "dfl";
        case 6: return "dsh";
        default:
            console_line(job, "bad accidental: " + fmt_int(code));
            return "";
    }
}

void doacc(Job& job, int hshift, int vshift_field, std::string& text, std::uint32_t accid_word, int level, int middle,
           bool cautionary) {
    bool shifted = hshift != -107;
    if (shifted) {
        float amount = static_cast<float>(std::abs(hshift)) * 0.05f;
        text += hshift < 0 ? "\\loffset{" : "\\roffset{";
        text += fmt_f(amount, amount >= 1 ? 4 : 3, 2) + "}{";
    }
    text += "\\";
    if (btest(accid_word, nf3::kBigAccid)) text += "big";
    if (cautionary) text += "c";
    text += accsym(job, igetbits(accid_word, nf3::kAccid));
    int drawn = vshift_field != 0 ? level + vshift_field - 32 : level;
    std::string note = notefq(job, drawn, middle);
    addblank(note);
    text += note;
    if (shifted) text += "}";
}

void main_note_accidental(Job& job, int j, int middle, std::string& text) {
    const All& a = job.all;
    int v = a.ivx;
    std::uint32_t f3 = a.note_flags_3[v][j];
    int code = igetbits(f3, nf3::kAccid);
    if (code == 0 || btest(f3, nf3::kOptI) || btest(a.note_flags_5[v][j], nf5::kRest)) return;
    int hfield = igetbits(f3, nf3::kAccHShift);
    int hshift = hfield == 0 ? -107 : hfield - 107;
    int vfield = igetbits(f3, nf3::kAccVShift);
    std::uint32_t accid_word = f3 & (nf3::kAccid.mask() | (1u << nf3::kBigAccid));
    doacc(job, hshift, vfield, text, accid_word, a.note_level[v][j], middle, btest(a.note_flags_5[v][j], nf5::kOptC));
}

}  // namespace zuv
