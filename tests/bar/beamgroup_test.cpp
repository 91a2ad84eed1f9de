// Beam grouping and stems: the time list, segments, positions, forced and
// automatic beams with their multiplicities and directions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bar/bar_test_util.h"
#include "common/stop.h"

namespace zuv {
namespace {

using testing::BarJob;

// Notes are counted from 1 within the voice. The defaulted comparison lets EXPECT_EQ compare whole
// lists of beams, so a surplus or missing beam fails as well as a wrong one.
struct Beam {
    int first, last;
    char dir;
    bool operator==(const Beam&) const = default;
};

// Reads the beam table of voice v after make1bar. The table starts at 1 and counts only up to
// beam_count.
std::vector<Beam> beams_of(const BarJob& b, int v) {
    std::vector<Beam> out;
    for (int k = 1; k <= b.bar.beam_count[v]; ++k)
        out.push_back({b.job.all.beam_first[v][k], b.job.all.beam_last[v][k], b.job.all.beam_dir[v][k]});
    return out;
}

// Durations are in 64ths, so 8 is an eighth, and those of each case add up to the 64 of a 4/4 bar.
// An xtuplet has 0 for its inner notes and its whole length on the last one: 0, 0, 16 is an eighth
// triplet that fills a quarter.
struct GroupCase {
    const char* name;
    std::vector<int> durs;          // 0 marks an inner xtuplet note; negative a rest
    std::vector<Beam> beams;
    std::vector<int> mult_fields;   // of notes 1.., checked where given (0 = not checked)
};

class Grouping : public ::testing::TestWithParam<GroupCase> {};

// Enters the durations as voice 1 at one constant pitch, so that only rhythm decides where beams
// begin and end.
TEST_P(Grouping, BeamsAndMultiplicities) {
    const GroupCase& c = GetParam();
    BarJob b;
    for (int d : c.durs) {
        if (d < 0) b.rest(1, -d);
        else b.note(1, d, 30);  // below the middle line: stems up
    }
    // Stores the current note count as the end of the bar, so it has to follow the last note.
    b.end_bar(1);
    make1bar(b.job, b.bar);
    EXPECT_EQ(beams_of(b, 1), c.beams);
    for (std::size_t i = 0; i < c.mult_fields.size(); ++i)
        if (c.mult_fields[i] != 0) {
            // The list counts from 0 and the notes from 1, hence the shift in both the lookup and
            // the failure message.
            EXPECT_EQ(b.mult_field(1, static_cast<int>(i) + 1), c.mult_fields[i]) << i + 1;
        }
}

// Eighths expect a multiplicity field of 9 and sixteenths 10, and xtuplet notes follow their
// written value: 16 shared by three gives 9, 8 shared by three gives 10. In the last case 8+4+4
// fills the first quarter and 8+8 the second, so the half bar gets two beams.
INSTANTIATE_TEST_SUITE_P(
    FourFour, Grouping,
    ::testing::Values(
        GroupCase{"EightEighths", {8, 8, 8, 8, 8, 8, 8, 8}, {{1, 4, 'u'}, {5, 8, 'u'}}, {9, 9, 9, 9, 9, 9, 9, 9}},
        GroupCase{"FourEighthsAndAHalf", {8, 8, 8, 8, 32}, {{1, 4, 'u'}}, {}},
        GroupCase{"QuarterThenTwoEighths", {16, 8, 8, 32}, {{2, 3, 'u'}}, {0, 9, 9}},
        GroupCase{"DottedEighthAndSixteenth", {12, 4, 16, 32}, {{1, 2, 'u'}}, {9, 10}},
        GroupCase{"EighthTriplet", {0, 0, 16, 16, 32}, {{1, 3, 'u'}}, {9, 9, 9}},
        GroupCase{"SixteenthTriplet", {0, 0, 8, 8, 16, 32}, {{1, 3, 'u'}}, {10, 10, 10}},
        GroupCase{"RestsBreakBeams", {8, -8, 8, -8, 32}, {}, {}},
        GroupCase{"SixteenthsInAQuarter", {4, 4, 4, 4, 16, 32}, {{1, 4, 'u'}}, {10, 10, 10, 10}},
        GroupCase{"HalfBarPatternCutToItsFirstQuarter", {8, 4, 4, 8, 8, 32}, {{1, 3, 'u'}, {4, 5, 'u'}}, {9, 10, 10, 9, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test puts nothing into the forced beam table itself. The zero count at the end shows that
// make1bar leaves no entry behind for the triplet.
TEST(Grouping, TripletBecomesAForcedBeamThatIsPlacedAndRemoved) {
    BarJob b;
    b.note(1, 0, 30);
    b.note(1, 0, 30);
    b.note(1, 16, 30);
    b.note(1, 16, 30);
    b.note(1, 32, 30);
    b.end_bar(1);
    make1bar(b.job, b.bar);
    EXPECT_EQ(beams_of(b, 1), (std::vector<Beam>{{1, 3, 'u'}}));
    EXPECT_EQ(b.job.all.fbeam_count[1], 0);
}

// The return value is the slot the new start time received. Time 8 goes in before 32 and gets slot
// 1, which moves 32 to slot 2; then 16 gets slot 2 and 32 ends in slot 3.
TEST(Grouping, AddfbKeepsTheTableSortedAndMarksXtuplets) {
    BarJob b;
    All& a = b.job.all;
    EXPECT_EQ(addfb(b.job, 1, 32), 1);
    EXPECT_EQ(addfb(b.job, 1, 8), 1);
    EXPECT_EQ(addfb(b.job, 1, 16), 2);
    EXPECT_EQ(a.fbeam_count[1], 3);
    EXPECT_EQ(a.fbeam_start[1][1], 8);
    EXPECT_EQ(a.fbeam_start[1][2], 16);
    EXPECT_EQ(a.fbeam_start[1][3], 32);
    EXPECT_EQ(a.fbeam_kind[1][2], 'x');
}

// Forty entries must still be accepted, so the loop runs outside the EXPECT_THROW and only the
// next call may stop.
TEST(Grouping, FortyOnePendingForcedBeamsAreRefused) {
    BarJob b;
    for (int k = 1; k <= 40; ++k) addfb(b.job, 1, static_cast<float>(k));
    EXPECT_THROW(addfb(b.job, 1, 50), Stop);
    EXPECT_NE(b.io.console_text.find("more than 40"), std::string::npos);
}

// Each group adds 8+8+16 = 32, and ten of them fill the 320 of the bar. Only the two eighths of a
// group can be beamed, so the tenth group needs a tenth beam.
TEST(Grouping, TenBeamsInOneVoiceAreRefused) {
    BarJob b(1, 320);  // 20/4: ten half-note groups
    b.bar.beam_groups = 10;
    for (int g = 0; g < 10; ++g) {
        b.note(1, 8, 30);
        b.note(1, 8, 30);
        b.note(1, 16, 30);
    }
    b.end_bar(1);
    EXPECT_THROW(make1bar(b.job, b.bar), Stop);
    EXPECT_NE(b.io.console_text.find("more than 9"), std::string::npos);
}

// The levels are chosen against the result: 45 lies above the middle line at 35 and 20 below it,
// so pitch alone would turn both beams the other way.
TEST(Grouping, VoicesOfATwoVoiceStaffBeamUpAndDownWhateverThePitch) {
    BarJob b;
    int upper = b.add_second_voice(1);
    for (int k = 0; k < 2; ++k) b.note(1, 8, 45);     // lower voice, high notes
    b.note(1, 16, 45);
    b.note(1, 32, 45);
    for (int k = 0; k < 2; ++k) b.note(upper, 8, 20);  // upper voice, low notes
    b.note(upper, 16, 20);
    b.note(upper, 32, 20);
    b.end_bar(1);
    b.end_bar(upper);
    make1bar(b.job, b.bar);
    EXPECT_EQ(beams_of(b, 1), (std::vector<Beam>{{1, 2, 'l'}}));
    EXPECT_EQ(beams_of(b, upper), (std::vector<Beam>{{1, 2, 'u'}}));
}

TEST(Grouping, AForcedBeamTakesPositionsOfItsOwnVoiceOnly) {
    // Staff 1 has a triplet (a forced beam) where staff 2 has plain eighths:
    // staff 2 beams them as if alone.
    BarJob b(2);
    b.note(1, 0, 30);
    b.note(1, 0, 30);
    b.note(1, 16, 30);
    b.note(1, 16, 30);
    b.note(1, 32, 30);
    b.end_bar(1);
    // The first voice of staff 2 has voice number 2, so these notes and the end of bar below use 2
    // directly.
    for (int i = 0; i < 8; ++i) b.note(2, 8, 30);
    b.end_bar(2);
    make1bar(b.job, b.bar);
    EXPECT_EQ(beams_of(b, 1), (std::vector<Beam>{{1, 3, 'u'}}));
    EXPECT_EQ(beams_of(b, 2), (std::vector<Beam>{{1, 4, 'u'}, {5, 8, 'u'}}));
}

// A forced beam kind and the direction letter expected for two notes below the middle line.
struct KindCase {
    char kind;
    char dir;
};

class ForcedKind : public ::testing::TestWithParam<KindCase> {};

// At level 30, below the middle line at 35, pitch alone gives 'u'. Kinds 'f' and 'l' must
// therefore turn the beam against the pitch, while 'u' and 'x' agree with it.
TEST_P(ForcedKind, KindDecidesTheDirection) {
    BarJob b;
    All& a = b.job.all;
    // Two eighths and a quarter under one forced beam would be refused by the
    // parser; two eighths under a forced beam whose pitch says "u".
    b.note(1, 8, 30);
    b.note(1, 8, 30);
    b.note(1, 16, 30);
    b.note(1, 32, 30);
    b.end_bar(1);
    // Start and end are times from the start of the bar. The end 16 = 8+8 is where the quarter
    // begins, so the beam covers notes 1 and 2 only.
    a.fbeam_count[1] = 1;
    a.fbeam_start[1][1] = 0;
    a.fbeam_end[1][1] = 16;
    a.fbeam_kind[1][1] = GetParam().kind;
    make1bar(b.job, b.bar);
    EXPECT_EQ(beams_of(b, 1), (std::vector<Beam>{{1, 2, GetParam().dir}}));
    EXPECT_EQ(a.fbeam_count[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ForcedKind,
                         ::testing::Values(KindCase{'f', 'l'}, KindCase{'l', 'l'}, KindCase{'u', 'u'},
                                           KindCase{'x', 'u'}));

// The notes start at 0, 16 and 32, so neither 8 nor 24 is a note boundary. make1bar reports this
// and returns without a beam instead of throwing Stop.
TEST(Grouping, ForcedBeamNotOnNoteBoundariesReportsATimingProblem) {
    BarJob b;
    All& a = b.job.all;
    b.job.log_open = true;
    b.job.log_path = "t.zul";
    b.note(1, 16, 30);
    b.note(1, 16, 30);
    b.note(1, 32, 30);
    b.end_bar(1);
    a.fbeam_count[1] = 1;
    a.fbeam_start[1][1] = 8;
    a.fbeam_end[1][1] = 24;
    a.fbeam_kind[1][1] = 'x';
    make1bar(b.job, b.bar);
    // The same message goes to both outputs, but with "\n" on the console and "\r\n" in the log.
    EXPECT_EQ(b.io.console_text, "\n Timing problem w/ forced beams\n");
    EXPECT_EQ(b.io.files["t.zul"], "\r\nTiming problem w/ forced beams\r\n");
    EXPECT_EQ(b.bar.beam_count[1], 0);
}

TEST(Spacing, FourQuartersMakeOneSegmentAndEvenPositions) {
    BarJob b;
    for (int k = 0; k < 4; ++k) b.note(1, 16, 30);
    b.end_bar(1);
    make1bar(b.job, b.bar);
    EXPECT_EQ(b.job.all.event_count, 4);
    ASSERT_EQ(b.job.comnsp.seg_count, 1);
    EXPECT_FLOAT_EQ(b.job.comnsp.seg_gap[1], 16);
    EXPECT_FLOAT_EQ(b.bar.seg_squeeze[1], 1);
    EXPECT_EQ(b.bar.seg_first[1], 1);
    EXPECT_EQ(b.bar.seg_last[1], 4);
    // A gap of 16 takes sqrt(16 / 2), about 2.83 units, so the notes stand at 0, 2.83, 5.66 and
    // 8.49.
    float w = std::sqrt(8.0f);
    for (int j = 1; j <= 4; ++j) {
        EXPECT_NEAR(b.job.all.note_xpos[1][j], static_cast<float>(j - 1) * w, 1e-5) << j;
        // The beam routines measure from beam_xpos, so it has to equal the note position exactly,
        // not just nearly.
        EXPECT_EQ(b.job.comeskz2.beam_xpos[1][j], b.job.all.note_xpos[1][j]);
        EXPECT_EQ(igetbits(b.job.all.note_flags_2[1][j], nf2::kEventIndex), j);
    }
}

// The voices start notes at 0 and 24, and at 0 and 8. Together the gaps are 8, 16 and 8, which
// makes three segments. Both notes sounding through the middle gap last 24, and the expected
// squeeze is 16 / 24 = 2/3.
TEST(Spacing, AGapInsideTwoDottedQuartersIsSqueezed) {
    BarJob b(1, 32);
    int v2 = b.add_second_voice(1);
    b.note(1, 24, 30);
    b.note(1, 8, 30);
    b.note(v2, 8, 40);
    b.note(v2, 24, 40);
    b.end_bar(1);
    b.end_bar(v2);
    make1bar(b.job, b.bar);
    ASSERT_EQ(b.job.comnsp.seg_count, 3);
    EXPECT_FLOAT_EQ(b.job.comnsp.seg_gap[1], 8);
    EXPECT_FLOAT_EQ(b.job.comnsp.seg_gap[2], 16);
    EXPECT_NEAR(b.bar.seg_squeeze[2], 2.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(b.bar.seg_time[3], 24);
}

// Four plain quarters form one segment. Either flag on the third note must end it after event 2
// and open a new one at event 3.
TEST(Spacing, RepeatInVoiceOneAndOwnSegmentNotesCutSegments) {
    for (int cut : {0, 1}) {
        BarJob b;
        for (int k = 0; k < 4; ++k) b.note(1, 16, 30);
        b.end_bar(1);
        if (cut == 0) ibset(b.job.all.note_flags_4[1][3], nf4::kLeftRepeat);
        else ibset(b.job.all.note_flags_5[1][3], nf5::kOwnSegment);
        make1bar(b.job, b.bar);
        ASSERT_EQ(b.job.comnsp.seg_count, 2) << cut;
        EXPECT_EQ(b.bar.seg_last[1], 2);
        EXPECT_EQ(b.bar.seg_first[2], 3);
    }
}

// Notes that start together are separate events: two at time 0, two at time 32. The mark is set on
// staff 2, but staff 1 comes first at time 32, so the mark moves there and the new segment begins
// at event 3.
TEST(Spacing, ClefChangeMarkMovesToTheFirstEventAtItsTime) {
    BarJob b(2);
    b.note(1, 32, 23);
    b.note(1, 32, 23);
    b.note(2, 32, 35);
    b.note(2, 32, 35);
    b.end_bar(1);
    b.end_bar(2);
    ibset(b.job.all.note_flags_4[2][2], nf4::kBarClefChange);
    b.bar.beam_groups = 2;
    make1bar(b.job, b.bar);
    ASSERT_EQ(b.job.comnsp.seg_count, 2);
    EXPECT_EQ(b.bar.seg_last[1], 2);
    EXPECT_TRUE(btest(b.job.all.note_flags_4[1][2], nf4::kBarClefChange));
    EXPECT_FALSE(btest(b.job.all.note_flags_4[2][2], nf4::kBarClefChange));
}

// The doubled note takes two shares, which makes 1+2+1 = 4 shares of 16: 4, 8 and 4. The first two
// notes have duration 0, so their values depend on the last note.
TEST(Spacing, DoubledXtupletNoteCountsTwice) {
    BarJob b;
    b.note(1, 0, 30);
    b.note(1, 0, 30);
    b.note(1, 16, 30);
    ibset(b.job.all.note_flags_3[1][2], nf3::kXtupDoubled);
    EXPECT_FLOAT_EQ(fnote2(b.job, 1, 1), 4);
    EXPECT_FLOAT_EQ(fnote2(b.job, 1, 2), 8);
    EXPECT_FLOAT_EQ(fnote2(b.job, 1, 3), 4);
}

TEST(Spacing, FeonUsesTheSystemExponent) {
    BarJob b;
    EXPECT_FLOAT_EQ(feon2(b.job, 16), std::sqrt(8.0f));
    // The expectation above uses the default spacing values, so the exponent and scale are changed
    // only after it.
    b.job.comeon.space_exponent = 0.5f;
    b.job.comeon.space_scale = 2;
    EXPECT_FLOAT_EQ(feon2(b.job, 32), 4.0f);
}

struct MeterCase {
    int num, den, kind, groups;
};
class Meter : public ::testing::TestWithParam<MeterCase> {};

// setmeter changes its first argument and must leave it at 0, so the test hands over a copy of the
// numerator.
TEST_P(Meter, KindAndGroups) {
    MeterCase c = GetParam();
    int num = c.num, kind = 0, groups = 0;
    setmeter(num, c.den, kind, groups);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(num, 0);
}

// Groups divide the bar evenly: 4/4 gives two of 32, 3/2 three of 32, 6/8 two of 24. The 4/4 row
// matches the kind 1 and two groups that BarJob sets by default.
INSTANTIATE_TEST_SUITE_P(Meters, Meter,
                         ::testing::Values(MeterCase{4, 4, 1, 2}, MeterCase{2, 4, 1, 1}, MeterCase{1, 4, 1, 1},
                                           MeterCase{3, 4, 2, 1}, MeterCase{6, 4, 2, 2}, MeterCase{3, 2, 1, 3},
                                           MeterCase{2, 2, 1, 2}, MeterCase{6, 8, 3, 2}, MeterCase{2, 8, 3, 1}));

}  // namespace
}  // namespace zuv
