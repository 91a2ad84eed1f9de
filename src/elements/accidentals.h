// Accidental macros of notes: the TeX name of an accidental code and the
// macro with its shifts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuv {

struct Job;

// TeX name of an accidental code: 1 fl, 2 sh, 3 na, 5 dfl, 6 dsh; any other
// code writes "bad accidental: " and the code to the console and gives "".
std::string accsym(Job& job, int code);

// Appends the accidental macro of a note at level: hshift is the stored
// horizontal shift minus 107 (-107: none), vshift_field the stored vertical
// shift (0: none, else shift + 32), accid_word holds the code and the big-glyph
// request as note_flags_3 does (nf3::kAccid, nf3::kBigAccid).
void doacc(Job& job, int hshift, int vshift_field, std::string& text, std::uint32_t accid_word, int level, int middle,
           bool cautionary);

// Accidental outlines, in noteheads across and staff levels up. x = 0 is an
// accidental's anchor: the right end of its glyph box, where an unshifted
// accidental stands (at its note's origin, the head's left edge); levels
// count from the accidental's own level. A segment is one edge of the ink
// over a range of levels. The shapes follow the musix fonts' outlines.
struct AccSegment {
    float lo = 0, hi = 0;  // levels
    float x = 0;           // noteheads
};

// The outline kind of an accidental code (`iacctbl`): 1 flat, 2 sharp,
// 3 natural, 4 double flat, 5 double sharp for the codes 1, 2, 3, 5, 6; 0 for
// any other code.
int iacctbl(int code);

// How an accidental is drawn: its code, the full-size glyph ("\bigsh" and
// the others, or MusiXTeX's choice where the note spacing is wide) or the
// small one, and the cautionary form in parentheses.
struct AccGlyph {
    int code = 0;
    bool big = true;
    bool cautionary = false;
};

// Right edge (`segar`) and left edge (`segal`) of the drawn glyph, anchor at 0.
std::vector<AccSegment> segar(const AccGlyph& g);
std::vector<AccSegment> segal(const AccGlyph& g);

// How far left of its anchor the glyph's ink reaches, in noteheads.
float accidental_reach(const AccGlyph& g);

// Automatic placement of a chord's accidentals (`crdaccs`). The heads that
// stand in the stem's column and left of it are obstacles; each accidental
// is placed as far right as its right edge allows against the obstacles and
// the accidentals already placed (`crdacc`), at most at its own anchor.
// Accidentals shifted by hand keep their place and are obstacles from the
// start. With exactly three automatic accidentals and nothing else in the
// way they go top, bottom, middle; otherwise every order is tried (up to six
// accidentals; beyond, top and bottom alternately inward) and the narrowest
// is kept, the first of equal ones, starting from the top-down order.
struct ChordHead {
    float level = 0;
    float left = 0;  // noteheads from the stem column's left edge
};
struct ChordAccidental {
    int level = 0;
    AccGlyph glyph;
    bool manual = false;  // shifted by hand: x is its shift and stays
    float x = 0;          // out: the shift, noteheads (negative: left)
    float anchor = 0;     // the rightmost place it may take (0; a head set beside the others begins further right)
    int rank = 0;         // out: its rank from the top among the chord's accidentals (1 = highest)
};
void crdaccs(Job& job, const std::vector<ChordHead>& heads, std::vector<ChordAccidental>& accidentals);

// Whether accidentals standing where their x puts them keep clear of the
// heads and of each other, by the clearances of the outline search.
bool accidentals_clear(const std::vector<ChordHead>& heads, const std::vector<ChordAccidental>& accidentals);

// The accidental of the current note (job.all.ivx, note j) as bar assembly writes
// it before the note: nothing when it has none or it is not to be printed.
void main_note_accidental(Job& job, int j, int middle, std::string& text);

}  // namespace zuv
