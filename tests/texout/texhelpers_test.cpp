// The TeX text helpers: note letters, arguments, directions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {
namespace {

// Checks the helpers that turn numbers, pitches and durations into TeX text or into decisions
// about stems, dots and clefs. Several of them work on state kept in the job: notefq carries the
// octave state from one note to the next, udqq reads mid_line_stem_up, and isdotted and ncmid read
// arrays indexed by voice and note from 1. The tests therefore set these fields before the calls,
// and for notefq the order of the calls matters. Improper input ends in a Stop after a message on
// the console.
TEST(Istring, BareDigitsAndBracedNumbers) {
    struct Case {
        int i;
        const char* text;
    } cases[] = {{0, "0"}, {9, "9"}, {10, "{10}"}, {-1, "{-1}"}, {123, "{123}"}, {-12, "{-12}"}};
    for (const Case& c : cases) EXPECT_EQ(istring(c.i), c.text) << c.i;
}

TEST(Addblank, OneLetterGetsABlank) {
    std::string note = "c";
    addblank(note);
    EXPECT_EQ(note, " c");
}

TEST(Notefq, OctaveMarksFollowTheOctaveState) {
    MemoryIo io;
    Job job(io);
    struct Step {
        int level, mid;
        const char* text;
        int state_after;
    };
    auto run = [&](int start, std::initializer_list<Step> steps) {
        job.comoct.octave_state = start;
        for (const Step& s : steps) {
            EXPECT_EQ(notefq(job, s.level, s.mid), s.text) << s.level;
            EXPECT_EQ(job.comoct.octave_state, s.state_after);
        }
    };
    // Each step starts from the state the last one left. Level 36 is an octave above 29 and takes
    // one mark up, to state 1; level 22 is two octaves below 36 and takes two marks down, to -1;
    // level 20 is in that same octave and needs none.
    run(0, {{29, 35, "c", 0}, {36, 35, "{'c}", 1}, {22, 35, "{``c}", -1}, {20, 35, "a", -1}});
    run(-2, {{15, 23, "C", -2}, {22, 23, "{'C}", -1}});
}

TEST(Notefq, LocalLettersLeaveTheOctaveStateAlone) {
    MemoryIo io;
    Job job(io);
    job.comoct.octave_state = 1;
    // Marks count from the stored state: from 1, level 29 needs one mark down. As the state stays
    // 1, level 36 in the next call needs no mark.
    EXPECT_EQ(notefq_local(job, 29, 35), "{`c}");
    EXPECT_EQ(job.comoct.octave_state, 1);
    EXPECT_EQ(notefq_local(job, 36, 35), "c");
    job.comoct.octave_state = -2;
    EXPECT_EQ(notefq_local(job, 29, 23), "{''C}");
    EXPECT_EQ(job.comoct.octave_state, -2);
}

TEST(Upcaseq, RefusesWhatIsNoNoteLetter) {
    MemoryIo io;
    Job job(io);
    EXPECT_EQ(upcaseq(job, 'g'), 'G');
    EXPECT_THROW(upcaseq(job, '#'), Stop);
    EXPECT_EQ(io.console_text, " Warning, upcaseq was called with improper argument: #\n");
}

TEST(Directions, UlfqAndUdqq) {
    MemoryIo io;
    Job job(io);
    job.combc.mid_line_stem_up = 0;
    EXPECT_EQ(udqq(job, 34, 35, 0, 1, 1, 1), 'u');
    EXPECT_EQ(udqq(job, 35, 35, 0, 1, 1, 1), 'l');
    EXPECT_EQ(udqq(job, 23, 23, 0, 1, 1, 1), 'l');
    // The setting decides for level 23 with middle 23, but not for level 35 with middle 35, which
    // stays 'l' either way.
    job.combc.mid_line_stem_up = 1;
    EXPECT_EQ(udqq(job, 23, 23, 0, 1, 1, 1), 'u');
    EXPECT_EQ(udqq(job, 35, 35, 0, 1, 1, 1), 'l');
    // Two voices: the second voice up, the first down, unless the input says.
    EXPECT_EQ(udqq(job, 20, 35, 0, 2, 1, 1), 'l');
    EXPECT_EQ(udqq(job, 40, 35, 0, 2, 2, 1), 'u');
    std::uint32_t up = 0;
    // Both bits are needed for a stem up. Level 40 lies above the middle and would give 'l' by
    // itself, so the 'u' shows that the input wins.
    ibset(up, nf4::kStemGiven);
    ibset(up, nf4::kStemUp);
    EXPECT_EQ(udqq(job, 40, 35, up, 1, 1, 1), 'u');
    std::uint32_t down = 0;
    // A given stem without kStemUp means down, even for level 20, which lies below the middle.
    ibset(down, nf4::kStemGiven);
    EXPECT_EQ(udqq(job, 20, 35, down, 1, 1, 1), 'l');
}

TEST(Durations, Log2AndIsdotted) {
    struct Case {
        int n, log;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {16, 4}, {24, 4}, {64, 6}, {128, 7}};
    for (const Case& c : cases) EXPECT_EQ(log2(c.n), c.log) << c.n;

    MemoryIo io;
    Job job(io);
    // A dotted length is not a power of two: 24 is 16 + 8, and 28 is 16 + 8 + 4 with two dots.
    int notes[] = {24, 28, 12, 16, 0, 8, 64};
    for (int j = 0; j < 7; ++j) job.all.note_dur[1][j + 1] = notes[j];
    EXPECT_TRUE(isdotted(job, 1, 1));
    EXPECT_TRUE(isdotted(job, 1, 2));
    EXPECT_TRUE(isdotted(job, 1, 3));
    EXPECT_FALSE(isdotted(job, 1, 4));
    EXPECT_FALSE(isdotted(job, 1, 5));  // an inner xtuplet note
    EXPECT_FALSE(isdotted(job, 1, 6));  // after one
    EXPECT_FALSE(isdotted(job, 1, 7));
}

// Durations are read from their bits where that gives what the logarithm
// formulas give; past that range the formulas' rounding stays.
TEST(Durations, Log2AndIsdottedAgreeWithTheLogarithmFormulas) {
    auto log2_formula = [](int n) { return static_cast<int>(std::log(static_cast<double>(n)) / 0.693147181 + 1e-8); };
    auto dotted_formula = [](int d) {
        // The 0.0005 keeps a power of two from falling just below its whole number, so its
        // fraction comes out near 0.0005, under the limit of 0.001.
        double l = std::log(static_cast<double>(d)) / 0.693147181;
        return l + 0.0005 - std::floor(l + 0.0005) > 0.001;
    };
    MemoryIo io;
    Job job(io);
    // Goes past 65536, where the formula's result is no longer the exact logarithm.
    for (int n = 1; n <= 70000; ++n) {
        ASSERT_EQ(log2(n), log2_formula(n)) << n;
        job.all.note_dur[1][1] = n;
        ASSERT_EQ(isdotted(job, 1, 1), dotted_formula(n)) << n;
    }
    // The divisor is slightly larger than ln 2, so the quotient is about 1.02e-8 below 16, more
    // than the 1e-8 added back.
    EXPECT_EQ(log2(65536), 15);  // the formula falls just short of 16
    // The logarithm of 4095 is about 11.99965; with 0.0005 added it passes 12 and leaves a
    // fraction of about 0.00015, below the limit.
    job.all.note_dur[1][1] = 4095;
    EXPECT_FALSE(isdotted(job, 1, 1));  // and rounds 4095 to a power of two
}

TEST(Ncmid, TheClefInForceAtTheNotesStart) {
    MemoryIo io;
    Job job(io);
    All& a = job.all;
    a.ivx = 1;
    a.clef_change_count[1] = 1;
    a.clef_change_mid[1][1] = 35;
    EXPECT_EQ(ncmid(job, 1, 1), 35);
    a.clef_change_count[1] = 2;
    a.clef_change_time[1][2] = 32;
    a.clef_change_mid[1][2] = 23;
    a.event_time[1] = 16;
    a.event_time[2] = 32;
    // The note finds its start time through this event index: note 1 starts at 16, before the clef
    // change at 32, and note 2 starts right on it.
    setbits(job, a.note_flags_2[1][1], nf2::kEventIndex, 1);
    setbits(job, a.note_flags_2[1][2], nf2::kEventIndex, 2);
    EXPECT_EQ(ncmid(job, 1, 1), 35);
    EXPECT_EQ(ncmid(job, 1, 2), 23);  // starting with the clef change: the new clef
    // Both clefs now begin at 40, after the note's start at 16, so no clef is in force for it.
    a.clef_change_time[1][1] = 40;
    a.clef_change_time[1][2] = 40;
    EXPECT_THROW(ncmid(job, 1, 1), Stop);
    EXPECT_EQ(io.console_text, " Problem in ncmid()\n");
}

}  // namespace
}  // namespace zuv
