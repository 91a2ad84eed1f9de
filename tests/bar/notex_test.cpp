// Note output: note and rest macros of single notes.
#include <gtest/gtest.h>

#include <functional>

#include "bar/bar_test_util.h"

namespace zuv {
namespace {

using testing::BarJob;

// Checks the TeX text written for one note or rest against literal macros. Each table row is put
// into a fresh bar by write_single, which sets the voice and octave state in the job before
// calling notex_note, and the parameterized test compares the returned text. The later tests build
// their bars directly to follow state that outlives one call: octave marks, the current event, the
// dotted-beam flag and the figure depth.
struct NoteCase {
    const char* name;
    int dur;
    int level;
    bool rest;
    std::function<void(All&)> flags;  // extra flag bits of note 1
    const char* text;
};

std::string write_single(const NoteCase& c, BarJob& b) {
    if (c.rest) b.rest(1, c.dur, c.level);
    else b.note(1, c.dur, c.level);
    // A row with nullptr holds an empty std::function, which tests false; calling it would throw.
    // The bits go in once note 1 has been added and before notex_note reads them.
    if (c.flags) c.flags(b.job.all);
    b.job.all.ivx = 1;
    b.job.all.iv = 1;
    // Octave ticks depend on what was written before, so a row's text is only fixed if the state
    // starts at 0: level 36 then gives one tick, 'c.
    b.job.comoct.octave_state = 0;
    std::string text;
    notex_note(b.job, 1, text);
    return text;
}

class Notes : public ::testing::TestWithParam<NoteCase> {};

TEST_P(Notes, Text) {
    BarJob b;
    EXPECT_EQ(write_single(GetParam(), b), GetParam().text);
}

void set4(All& a, int bit) { ibset(a.note_flags_4[1][1], bit); }

// Durations count 64 to a whole note, so 24 is a dotted quarter (16 + 8) and 56 a double-dotted
// half (32 + 16 + 8). Note levels count scale steps with 29 as c. Rest levels are offsets from
// 100, with 0 for no shift: 97 lowers by 3, while half and whole rests are lifted by half the
// offset, so 104 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Single, Notes,
    ::testing::Values(
        NoteCase{"QuarterMiddleC", 16, 29, false, nullptr, "\\qu c"},
        NoteCase{"WholeHasNoDirection", 64, 29, false, nullptr, "\\wh c"},
        NoteCase{"DottedWhole", 96, 29, false, nullptr, "\\whp c"},
        NoteCase{"DottedQuarter", 24, 27, false, nullptr, "\\qup a"},
        NoteCase{"DoubleDottedHalfOctaveUp", 56, 36, false, [](All& a) { set4(a, nf4::kDoubleDot); }, "\\hlpp{'c}"},
        NoteCase{"DotVariantM", 12, 28, false, [](All& a) { ibset(a.note_orn[1][1], norn::kDotVariantM); },
                 "\\cum b{b}"},
        NoteCase{"StemGivenUp", 8, 40, false,
                 [](All& a) {
                     // Both bits are needed: one says that a direction is given, the other that it
                     // is up. Left to itself a high note gets a stem down, as level 36 does above.
                     set4(a, nf4::kStemGiven);
                     set4(a, nf4::kStemUp);
                 },
                 "\\cu{'g}"},
        // A main note that changed places with the upper note of a second.
        NoteCase{"HeadShiftedLeftIsDrawnOneHigher", 16, 34, false,
                 [](All& a) { ibset(a.note_flags_3[1][1], nf3::kHeadLeft); }, "\\ql{'b}"},
        NoteCase{"ThirtySecond", 2, 33, false, nullptr, "\\cccu g"},
        NoteCase{"Breve", 128, 29, false, nullptr, "\\breve c"},
        NoteCase{"QuarterRest", 16, 0, true, nullptr, "\\qp"},
        NoteCase{"RaisedQuarterRest", 16, 102, true, nullptr, "\\raise2\\internote\\qp"},
        NoteCase{"LoweredDottedEighthRest", 12, 97, true, nullptr, "\\lower3\\internote\\hbox{\\dsp}"},
        NoteCase{"RaisedByTwelve", 4, 112, true, nullptr, "\\raise12\\internote\\qs"},
        NoteCase{"DoubleDottedEighthRest", 14, 0, true, nullptr, "\\dspp"},
        NoteCase{"SixtyFourthRest", 1, 0, true, nullptr, "\\qqs"},
        NoteCase{"HalfRest", 32, 0, true, nullptr, "\\hpause"},
        NoteCase{"WholeBarRestCentred", 48, 0, true, [](All& a) { set4(a, nf4::kWholeBarRest); }, "\\pausc"},
        NoteCase{"WholeBarRestWithO", 48, 0, true,
                 [](All& a) {
                     // The duration alone, 48, would give a dotted half rest, \hpausep. This bit
                     // makes it a bar rest, and the second bit turns \pausc into \pause.
                     set4(a, nf4::kWholeBarRest);
                     ibset(a.note_flags_5[1][1], nf5::kRestO);
                 },
                 "\\pause"},
        NoteCase{"WholeRest", 64, 0, true, nullptr, "\\pause"},
        NoteCase{"BreveRest", 128, 0, true, nullptr, "\\PAuse"},
        NoteCase{"DottedHalfRest", 48, 0, true, nullptr, "\\hpausep"},
        NoteCase{"HalfRestRaisedFour", 32, 104, true, nullptr, "\\lifthpause2"},
        NoteCase{"HalfRestLoweredFour", 32, 96, true, nullptr, "\\lifthpause{-2}"},
        NoteCase{"WholeRestRaisedSix", 64, 106, true, nullptr, "\\liftpause3"},
        NoteCase{"BlankRest", 16, 0, true, [](All& a) { set4(a, nf4::kBlankRest); }, "\\sk"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Notes, OctaveMarksFollowThePreviousNote) {
    BarJob b;
    b.note(1, 16, 29);
    b.note(1, 8, 43);
    b.job.all.ivx = 1;
    b.job.all.iv = 1;
    std::string text;
    notex_note(b.job, 1, text);
    // Appends to the same text and goes on from the octave state the first call left, so the order
    // of the calls matters. Level 43 is 14 steps, two octaves, above 29 and gets two ticks.
    notex_note(b.job, 2, text);
    EXPECT_EQ(text, "\\qu c\\cl{''c}");
}

TEST(Notes, NotexWritesTheNoteOfTheCurrentEvent) {
    BarJob b;
    b.note(1, 16, 29);
    b.note(1, 16, 31);
    // Event 5 stands for note 2; with unlike numbers, an event number used as a note number would
    // not give the e of level 31.
    b.job.all.event_note[5] = 2;
    b.job.p2bar.cur_event = 5;
    std::string text;
    notex(b.job, text);
    EXPECT_EQ(text, "\\qu e");
}

TEST(Notes, DottedSixteenthNeedsTheDottedBeamMacros) {
    for (auto [dur, uses] : {std::pair{6, true}, std::pair{3, true}, std::pair{12, false}}) {
        BarJob b;
        EXPECT_FALSE(b.job.p2bar.uses_musixpoi);
        write_single(NoteCase{"", dur, 30, false, nullptr, ""}, b);
        EXPECT_EQ(b.job.p2bar.uses_musixpoi, uses) << dur;
    }
}

TEST(Notes, FigureDepthOfTheBassVoice) {
    // Stem up: the head is the lowest point (35 - 27); stem down from 36: the
    // stem end 36 - 6 lies 5 below the middle line.
    for (auto [level, drop] : {std::pair{27, 8}, std::pair{36, 5}, std::pair{45, 4}}) {
        BarJob b;
        b.job.p2bar.has_figures = true;
        b.job.p2bar.note_has_figure[1] = true;
        // The depth so far, which a note may only increase. At level 45 the stem ends at 39, above
        // the middle line at 35, so 4 stays.
        b.job.p2bar.figure_drop = 4;
        write_single(NoteCase{"", 16, level, false, nullptr, ""}, b);
        EXPECT_EQ(b.job.p2bar.figure_drop, drop) << level;
    }
}

}  // namespace
}  // namespace zuv
