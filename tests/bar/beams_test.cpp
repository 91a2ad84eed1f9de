// Beams and xtuplets: beam geometry, beam-line commands, xtuplet numbers and
// brackets, and the notes of xtuplets written singly.
#include <gtest/gtest.h>

#include <vector>

#include "bar/bar_test_util.h"
#include "common/stop.h"

namespace zuv {
namespace {

using testing::BarJob;

// One voice of a 4/4 bar at the given durations and levels; beam grouping done.
void fill_bar(BarJob& b, const std::vector<std::pair<int, int>>& notes) {
    for (auto [dur, level] : notes) b.note(1, dur, level);
    b.end_bar(1);
}

const VoiceBeam& voice1(const BarJob& b) { return b.job.combeam.voice[1]; }

TEST(Beams, TwoEighthsOnOneLevelAreFlatAtThatLevel) {
    BarJob b;
    fill_bar(b, {{8, 33}, {8, 33}, {16, 33}, {32, 33}});
    make1bar(b.job, b.bar);
    EXPECT_EQ(b.write_voice(1), "\\ibu1g0\\qb1g\\tbu1\\qb1g\\qu g\\hu g");
    EXPECT_EQ(voice1(b).beam_slope, 0);
    EXPECT_EQ(voice1(b).beam_height, 33);
}

struct LineCase {
    const char* name;
    std::vector<std::pair<int, int>> notes;
    const char* text;
};
class BeamLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(BeamLines, Text) {
    BarJob b;
    fill_bar(b, GetParam().notes);
    make1bar(b.job, b.bar);
    EXPECT_EQ(b.write_voice(1), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Multiplicities, BeamLines,
    ::testing::Values(
        // The inner sixteenth before an eighth ends its second beam line.
        LineCase{"SixteenthBeforeEighth", {{4, 30}, {4, 30}, {8, 30}, {16, 30}, {32, 30}},
                 "\\ibbu1d0\\qb1d\\tbbu1\\qb1d\\tbu1\\qb1d\\qu d\\hu d"},
        // The inner sixteenth after an eighth and before a sixteenth starts one.
        LineCase{"SixteenthAfterEighth", {{8, 30}, {4, 30}, {4, 30}, {16, 30}, {32, 30}},
                 "\\ibu1d0\\qb1d\\nbbu1\\qb1d\\tbu1\\qb1d\\qu d\\hu d"},
        // A first sixteenth before an eighth: the second line is cut right away.
        LineCase{"DottedEighthAndSixteenth", {{4, 30}, {12, 30}, {16, 30}, {32, 30}},
                 "\\ibbu1d0\\rbbu1\\qb1d\\tbu1\\qbp1d\\qu d\\hu d"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets up beam 1 of voice 1 by hand: notes at positions 0, 1, 2, ... with the given levels.
void hand_beam(BarJob& b, const std::vector<int>& levels, char dir) {
    All& a = b.job.all;
    a.ivx = 1;
    a.iv = 1;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        int j = b.note(1, 8, levels[i]);
        a.note_xpos[1][j] = static_cast<float>(i);
        b.job.comeskz2.beam_xpos[1][j] = static_cast<float>(i);
        setbits(b.job, a.note_flags_1[1][j], nf1::kBeamMult, 9);
    }
    a.beam_first[1][1] = 1;
    a.beam_last[1][1] = static_cast<int>(levels.size());
    a.beam_dir[1][1] = dir;
    b.bar.beam_count[1] = 1;
    start_bar_beams(b.job, 1);
}

struct SlopeCase {
    const char* name;
    std::vector<int> levels;
    float raw;
};
class PairSlopes : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(PairSlopes, RawSlope) {
    BarJob b;
    hand_beam(b, GetParam().levels, 'u');
    setupb(b.job);
    EXPECT_FLOAT_EQ(voice1(b).raw_slope, GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(
    Median, PairSlopes,
    ::testing::Values(
        // Pair slopes -1 -1 -1 1 2 5: middle values -1 and +1, sum positive.
        SlopeCase{"PlusMinusTakesThePositiveSum", {27, 32, 31, 30}, 1},
        // Pair slopes -5 -2 -1 1 1 1: middle values -1 and +1, sum negative.
        SlopeCase{"PlusMinusTakesTheNegativeSum", {30, 31, 32, 27}, -1},
        // Slopes 0 (three times), 2, 4: the flat pair outweighs the others.
        SlopeCase{"EqualLevelsCountThreeTimes", {30, 30, 34}, 0},
        SlopeCase{"TwoNotes", {30, 33}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Beams, AllRestsButOneGiveSlopeZero) {
    BarJob b;
    hand_beam(b, {0, 36, 0}, 'u');
    for (int j : {1, 3}) ibset(b.job.all.note_flags_5[1][j], nf5::kRest);
    setupb(b.job);
    EXPECT_EQ(voice1(b).beam_slope, 0);
    EXPECT_EQ(voice1(b).xtup_state, 1);  // the beam starts with a rest
}

TEST(Beams, NotesFarBelowTheStaffPullTheBeamTowardsTheMiddleLine) {
    BarJob b;
    fill_bar(b, {{8, 13}, {8, 17}, {16, 30}, {32, 30}});
    make1bar(b.job, b.bar);
    b.write_voice(1);
    // (height - 35) + 1.1 * 0 + 7 >= 0, and the other end is kept there too.
    EXPECT_EQ(voice1(b).beam_height, 28);
    EXPECT_EQ(voice1(b).beam_slope, 0);
}

TEST(Beams, OptionHKeepsTheBeamFlatExceptForTheUsersSlope) {
    for (int user_slope : {0, 2}) {
        BarJob b;
        fill_bar(b, {{8, 28}, {8, 34}, {16, 30}, {32, 30}});
        ibset(b.job.all.note_flags_4[1][1], nf4::kBeamH);
        if (user_slope != 0) setbits(b.job, b.job.all.note_flags_2[1][1], nf2::kBeamAdj2, 30 + user_slope);
        make1bar(b.job, b.bar);
        b.write_voice(1);
        EXPECT_EQ(voice1(b).beam_slope, user_slope);
    }
    BarJob plain;
    fill_bar(plain, {{8, 28}, {8, 34}, {16, 30}, {32, 30}});
    make1bar(plain.job, plain.bar);
    plain.write_voice(1);
    EXPECT_EQ(voice1(plain).beam_slope, 2);  // raw slope 6 / 2 units, halved
}

TEST(Beams, UserHeightAdjustmentRaisesTheBeam) {
    BarJob b;
    fill_bar(b, {{8, 33}, {8, 33}, {16, 33}, {32, 33}});
    setbits(b.job, b.job.all.note_flags_2[1][1], nf2::kBeamAdj1, 30 + 3);
    make1bar(b.job, b.bar);
    EXPECT_EQ(b.write_voice(1).substr(0, 9), "\\ibu1{'c}");
    EXPECT_EQ(voice1(b).beam_height, 36);
}

TEST(Beams, ForcedBeamClosedAndContinuedReopensAtTheNextNote) {
    BarJob b;
    All& a = b.job.all;
    fill_bar(b, {{8, 30}, {8, 30}, {8, 30}, {8, 30}, {32, 30}});
    ibset(a.note_flags_3[1][2], nf3::kBeamClosedContinued);
    ibset(a.note_flags_3[1][3], nf3::kBeamContinued);
    a.fbeam_count[1] = 1;
    a.fbeam_start[1][1] = 0;
    a.fbeam_end[1][1] = 32;
    a.fbeam_kind[1][1] = 'u';
    make1bar(b.job, b.bar);
    EXPECT_EQ(b.write_voice(1), "\\ibu1d0\\qb1d\\tbu1\\qb1d\\ibu1d0\\qb1d\\tbu1\\qb1d\\hu d");
}

TEST(Xtuplets, BeamedTripletNumberAtTheMiddleNote) {
    BarJob b;
    fill_bar(b, {{0, 30}, {0, 30}, {16, 30}, {16, 30}, {32, 30}});
    ibset(b.job.all.note_flags_5[1][1], nf5::kXtupStart);
    make1bar(b.job, b.bar);
    std::string text = b.write_voice(1);
    // The number sits below the heads (stems up) at the middle note, one
    // eighth-triplet gap (sqrt(8/3) units) from the first.
    EXPECT_EQ(text.substr(0, 21), "\\xnum{1.63}{`g}3\\ibu1");
    EXPECT_EQ(voice1(b).beam_drawn, 1);
}

struct BracketCase {
    int level;
    const char* bracket;
};
class UnbeamedTriplet : public ::testing::TestWithParam<BracketCase> {};

TEST_P(UnbeamedTriplet, BracketAndSingleNotes) {
    BarJob b;
    int l = GetParam().level;
    fill_bar(b, {{0, l}, {0, l}, {32, l}, {32, l}});
    ibset(b.job.all.note_flags_5[1][1], nf5::kXtupStart);
    make1bar(b.job, b.bar);
    std::string text = b.write_voice(1);
    EXPECT_EQ(voice1(b).beam_drawn, 0);
    std::size_t at = text.find(GetParam().bracket);
    ASSERT_NE(at, std::string::npos) << text;
    // Two quarter-triplet gaps measured in note spaces of 10 64ths: 2 * sqrt(16/3) / sqrt(5).
    EXPECT_NE(text.find("{2.07}0", at), std::string::npos) << text;
    std::size_t quarters = 0;
    for (std::size_t p = text.find("\\qu"); p != std::string::npos; p = text.find("\\qu", p + 1)) ++quarters;
    EXPECT_EQ(quarters, 3u) << text;
    EXPECT_EQ(text.find("\\ib"), std::string::npos);
}

// Near the middle line the number goes above the notes with "\ovbkt"; far below it, below with "\unbkt".
INSTANTIATE_TEST_SUITE_P(Brackets, UnbeamedTriplet,
                         ::testing::Values(BracketCase{34, "\\ovbkt"}, BracketCase{28, "\\unbkt"}));

TEST(Xtuplets, UnprintedNumberWritesNothingButGivesItsLevel) {
    BarJob b;
    XtupNumber x;
    x.mid_level = 30;
    x.q = -1;
    ibset(x.flags4, nf4::kXtupNoNumber);
    std::string text;
    EXPECT_EQ(putxtn(b.job, x, text), 26);
    EXPECT_EQ(text, "");
}

TEST(Xtuplets, LevelOfRestsInTheMiddle) {
    unsigned rest = 1u << nf5::kRest;
    EXPECT_EQ(levrn(30, 0, -1, 35, 1), 30);
    EXPECT_EQ(levrn(0, rest, -1, 35, 0), 33);
    EXPECT_EQ(levrn(0, rest, -1, 35, 2), 32);
    EXPECT_EQ(levrn(0, rest, 1, 35, 4), 40);
    EXPECT_EQ(levrn(103, rest, 1, 35, 3), 41);
}

TEST(Beams, BeamCommands) {
    BarJob b;
    std::string text;
    ntrbbb(b.job, 1, 'i', 'u', 12, text);
    ntrbbb(b.job, 4, 't', 'l', 3, text);
    EXPECT_EQ(text, "\\ibu{12}\\tbbbbl3");
    EXPECT_FALSE(b.job.p2bar.uses_musixbbm);
    ntrbbb(b.job, 5, 'r', 'u', 1, text);
    EXPECT_TRUE(b.job.p2bar.uses_musixbbm);
}

TEST(Beams, SingleXtupletNoteWithImpossibleMultiplicityIsAnInternalError) {
    BarJob b;
    hand_beam(b, {30, 30}, 'u');
    setbits(b.job, b.job.all.note_flags_1[1][1], nf1::kBeamMult, 12);
    b.job.combeam.voice[1].beam_drawn = 0;
    b.job.all.event_note[1] = 1;
    b.job.p2bar.cur_event = 1;
    std::string text;
    EXPECT_THROW(beamn1(b.job, text), Stop);
    EXPECT_EQ(b.io.console_text, "\n (Error in beamn1, send source to Dr. Zam)\n");
}

}  // namespace
}  // namespace zuv
