// Accidental macros before notes.
#include <gtest/gtest.h>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "elements/accidentals.h"

namespace zuv {
namespace {

TEST(Doacc, PlainShiftedBigAndCautionaryForms) {
    MemoryIo io;
    Job job(io);
    struct Case {
        int hshift, vfield;
        std::uint32_t word;
        bool cautionary;
        std::string text;
    };
    // Level 36 is c'' on a treble staff (octave state 0 before each case).
    const Case cases[] = {
        {-107, 0, 2, false, "\\sh{'c}"},
        {-10, 0, 2, false, "\\loffset{.50}{\\sh{'c}}"},
        {-10, 33, 2, false, "\\loffset{.50}{\\sh{'d}}"},
        {30, 0, 1, false, "\\roffset{1.50}{\\fl{'c}}"},
        {-107, 0, 3 | 8, false, "\\bigna{'c}"},
        {-107, 0, 3, true, "\\cna{'c}"},
        {-107, 0, 6, false, "\\dsh{'c}"},
        {-107, 0, 5, false, "\\dfl{'c}"},
    };
    for (const auto& c : cases) {
        job.comoct.octave_state = 0;
        std::string text;
        doacc(job, c.hshift, c.vfield, text, c.word, 36, 35, c.cautionary);
        EXPECT_EQ(text, c.text);
    }
    job.comoct.octave_state = 0;
    std::string text;
    doacc(job, -107, 0, text, 2, 29, 35, false);
    EXPECT_EQ(text, "\\sh c");
}

TEST(Doacc, UnknownCodeWarns) {
    MemoryIo io;
    Job job(io);
    EXPECT_EQ(accsym(job, 4), "");
    EXPECT_EQ(io.console_text, " bad accidental: 4\n");
}

// The outline search on small chords: heads in the stem's column at x = 0.
std::vector<ChordAccidental> placed(const std::vector<ChordHead>& heads, std::vector<ChordAccidental> acc) {
    MemoryIo io;
    Job job(io);
    crdaccs(job, heads, acc);
    return acc;
}

ChordAccidental sharp(int level) { return ChordAccidental{level, AccGlyph{2, true, false}, false, 0, 0}; }
ChordAccidental flat(int level) { return ChordAccidental{level, AccGlyph{1, true, false}, false, 0, 0}; }

// Whether two placed accidentals keep clear of each other.
bool clear_of(const ChordAccidental& a, const ChordAccidental& b) {
    for (const AccSegment& r : segar(a.glyph))
        for (const AccSegment& l : segal(b.glyph))
            if (r.lo + static_cast<float>(a.level) < l.hi + static_cast<float>(b.level) &&
                l.lo + static_cast<float>(b.level) < r.hi + static_cast<float>(a.level) && a.x + r.x > b.x + l.x)
                return false;
    return true;
}

TEST(Crdaccs, AccidentalsASixthApartShareTheColumnCloserOnesDoNot) {
    auto six = placed({{29, 0}, {35, 0}}, {flat(35), sharp(29)});
    EXPECT_FLOAT_EQ(six[0].x, 0);
    EXPECT_FLOAT_EQ(six[1].x, 0);
    auto third = placed({{29, 0}, {31, 0}}, {sharp(31), sharp(29)});
    EXPECT_FLOAT_EQ(third[0].x, 0);  // the top one stays at its note
    EXPECT_LT(third[1].x, -0.8f);
    EXPECT_TRUE(clear_of(third[1], third[0]));
    EXPECT_EQ(third[0].rank, 1);
    EXPECT_EQ(third[1].rank, 2);
}

TEST(Crdaccs, ThreeAccidentalsGoTopBottomMiddle) {
    auto acc = placed({{29, 0}, {31, 0}, {33, 0}}, {sharp(33), sharp(31), sharp(29)});
    EXPECT_FLOAT_EQ(acc[0].x, 0);
    EXPECT_LT(acc[2].x, 0);           // the bottom one, placed second, makes way for the top
    EXPECT_LT(acc[1].x, acc[2].x);    // the middle one goes furthest left
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (acc[i].x < acc[k].x) {
                EXPECT_TRUE(clear_of(acc[i], acc[k])) << i << " " << k;
            }
}

TEST(Crdaccs, AHeadLeftOfTheStemPushesItsAccidentalsFurther) {
    // A second with the stem down: the lower head stands left of the stem.
    auto acc = placed({{30, 0}, {29, -1}}, {sharp(29)});
    EXPECT_LE(acc[0].x - 0.2f, -1.0f - 0.05f + 1e-4f);  // its right edge clear of the left head
}

TEST(Crdaccs, ManualShiftsStayAndTheNarrowestOrderWins) {
    ChordAccidental hand = sharp(31);
    hand.manual = true;
    hand.x = -2;
    auto acc = placed({{29, 0}, {31, 0}}, {hand, sharp(29)});
    EXPECT_FLOAT_EQ(acc[0].x, -2);
    EXPECT_FLOAT_EQ(acc[1].x, 0);  // room to the right of the shifted one
    // Two flats a fourth apart: either order gives the same width; the top-down one is kept.
    auto flats = placed({{29, 0}, {32, 0}}, {flat(32), flat(29)});
    EXPECT_FLOAT_EQ(flats[0].x, 0);
    EXPECT_LT(flats[1].x, 0);
}

}  // namespace
}  // namespace zuv
