#include "elements/accidentals.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "bar/texhelpers.h"
#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"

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
    if (btest(accid_word, 3)) text += "big";
    if (cautionary) text += "c";
    text += accsym(job, igetbits(accid_word, 3, 0));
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
    int code = igetbits(f3, 3, nf3::kAccid);
    if (code == 0 || btest(f3, nf3::kOptI) || btest(a.note_flags_5[v][j], nf5::kRest)) return;
    int hfield = igetbits(f3, 7, nf3::kAccHShift);
    int hshift = hfield == 0 ? -107 : hfield - 107;
    int vfield = igetbits(f3, 6, nf3::kAccVShift);
    doacc(job, hshift, vfield, text, f3 & 15u, a.note_level[v][j], middle, btest(a.note_flags_5[v][j], nf5::kOptC));
}

}  // namespace zuv
