// The spacing model of one bar and of one system, on note data filled by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "pass1/spacing.h"

namespace zuv {
namespace {

// Turns hand-written note durations into spacing entries and checks the entries, the bar widths
// and the system spacing computed from them. Bar copies its staves into the job's 1-based arrays,
// runs makeabar and reads back the merged list; SystemTest goes on to system_exponent, which works
// on bars already spaced in the same job. Bars must be spaced in rising order from 1, because the
// entries of one bar begin where those of the bar before end. Limits and failures show up as a
// thrown Stop, a console message or both.
std::size_t at(int k) { return static_cast<std::size_t>(k); }

struct Entry {
    int count;
    // squeeze multiplies the duration before the width is taken: an entry of 16 with squeeze 2/3
    // is as wide as f1eon(16 * 2/3).
    float dur, squeeze;
};

// One bar of note data: staves with one or two voices, each a list of durations.
class Bar {
public:
    Bar() : job(io) {
        job.c1omget.musicsize = 20;
        // Bar 1's entries begin at index 1; later bars get their start from the end of the bar
        // before.
        job.c1omnotes.bar_space_start[1] = 1;
    }

    // Adds a staff holding the voices given (second voices numbered after the staves).
    void staff(std::vector<std::vector<int>> voices) { staves_.push_back(std::move(voices)); }

    // Spaces the staves as bar `bar` of length lenbar.
    void space(int lenbar, int bar = 1) {
        A1ll& a = job.a1ll;
        C1omget& g = job.c1omget;
        g.staff_count = static_cast<int>(staves_.size());
        // First voices take their staff's number and second voices count on from there. With
        // staves of one and two voices, the voices of staff 2 are 2 and 3.
        int second = g.staff_count;
        for (int iv = 1; iv <= g.staff_count; ++iv) {
            const auto& voices = staves_[at(iv - 1)];
            a.nvmx[at(iv)] = static_cast<int>(voices.size());
            for (int j = 1; j <= a.nvmx[at(iv)]; ++j) {
                int v = j == 1 ? iv : ++second;
                a.ivmx[at(iv)][at(j)] = v;
                const auto& d = voices[at(j - 1)];
                for (std::size_t i = 0; i < d.size(); ++i) a.note_dur[at(v)][i + 1] = d[i];
                // Slot 1 is used whatever the bar number, since a call to space() is a block of
                // one bar that overwrites the notes of the call before.
                a.block_note_count[at(v)][1] = static_cast<int>(d.size());
            }
        }
        a.block_bar = 1;
        g.lenbar = lenbar;
        g.ibarcnt = bar;
        // Makes the bar's list empty by setting its end to its start. This must come before
        // makeabar, whose entries move the end on, and it relies on the bar before having been
        // spaced, or on the constructor for bar 1.
        job.c1omnotes.bar_space_start[at(bar + 1)] = job.c1omnotes.bar_space_start[at(bar)];
        makeabar(job);
        // The width is stored by hand because the system tests need it per bar, while linecom
        // holds only the bar spaced last.
        job.p1.bar_width[at(bar)] = job.linecom.bar_elemskips + job.p1.bar_extra_skips;
        // Without this, the staves of this bar would be counted again as extra staves of the next
        // one.
        staves_.clear();
    }

    std::vector<Entry> entries(int bar = 1) const {
        const C1omnotes& c = job.c1omnotes;
        std::vector<Entry> out;
        // The next bar's start is one past this bar's last entry, so an empty bar gives an empty
        // vector.
        for (int k = c.bar_space_start[at(bar)]; k < c.bar_space_start[at(bar + 1)]; ++k)
            out.push_back({c.space_count[at(k)], c.space_dur[at(k)], c.space_squeeze[at(k)]});
        return out;
    }

    // Must stay declared before job: members are built in this order, and job's constructor is
    // handed io.
    MemoryIo io;
    Job job;

private:
    std::vector<std::vector<std::vector<int>>> staves_;
};

void expect_entries(const std::vector<Entry>& got, const std::vector<Entry>& want) {
    // A wrong size ends this helper before the loop can index past the shorter list; the calling
    // test still goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].count, want[k].count) << "entry " << k + 1;
        EXPECT_FLOAT_EQ(got[k].dur, want[k].dur) << "entry " << k + 1;
        EXPECT_FLOAT_EQ(got[k].squeeze, want[k].squeeze) << "entry " << k + 1;
    }
}

TEST(Spacing, SpacingFunctionIsTheSquareRootOfHalfTheDuration) {
    EXPECT_NEAR(f1eon(16), 2.828f, 0.001f);
    EXPECT_FLOAT_EQ(f1eon(8), 2);
    EXPECT_FLOAT_EQ(f1eon(32), 4);
    // The scale makes up for the exponent at duration 32, where f1eon gives 4: 4^0.5 = 2 as scale
    // times 4^(1 - 0.5) = 2 gives 4 again.
    Comeon flat{0.5f, std::pow(f1eon(32), 0.5f)};
    EXPECT_FLOAT_EQ(feon(flat, 32), 4);  // the longest gap keeps its width
    EXPECT_FLOAT_EQ(feon(Comeon{}, 16), f1eon(16));
}

TEST(Spacing, WholeBarNotesInEveryVoiceGiveOneEntry) {
    Bar b;
    b.staff({{64}});
    b.staff({{64}, {64}});
    b.space(64);
    expect_entries(b.entries(), {{1, 64, 1}});
    EXPECT_FLOAT_EQ(b.job.linecom.bar_min_dur[1], 64);
    EXPECT_FLOAT_EQ(b.job.linecom.bar_elemskips, f1eon(64));
}

TEST(Spacing, SimultaneousStartsAddNoGap) {
    Bar b;
    b.staff({{8, 8, 8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 8, 8, 8}});
    b.space(64);
    // Sixteen notes give only eight gaps, as both voices start together at 0, 8, 16 and so on; the
    // zero gaps between paired starts leave no entry.
    expect_entries(b.entries(), {{8, 8, 1}});
    EXPECT_FLOAT_EQ(b.job.linecom.bar_elemskips, 8 * f1eon(8));
}

TEST(Spacing, DottedRhythmsInTwoVoicesSqueezeTheMiddleGap) {
    Bar b;
    b.staff({{24, 8}, {8, 24}});
    b.space(32);
    // The starts 0, 8 and 24 and the bar end at 32 give gaps of 8, 16 and 8. The middle one lies
    // inside a note of 24 in both voices, hence 16/24 = 2/3, and the two outer gaps share one
    // entry.
    expect_entries(b.entries(), {{2, 8, 1}, {1, 16, 2.0f / 3}});
    EXPECT_FLOAT_EQ(b.job.linecom.bar_min_dur[1], 8);  // the squeezed gap does not count
    EXPECT_FLOAT_EQ(b.job.linecom.bar_elemskips, 2 * f1eon(8) + f1eon(16 * 2.0f / 3));
    // The squeezed gap is worth 2/3 of a dotted quarter's width.
    EXPECT_NEAR(f1eon(16 * 2.0f / 3), 2.0f / 3 * f1eon(24), 1e-5f);
}

TEST(Spacing, TimeListMergesVoicesByStartTimeWithTiesToTheLowerStaff) {
    Bar b;
    b.staff({{16, 16}});
    b.staff({{8, 24}});
    b.space(32);
    const A1ll& a = b.job.a1ll;
    ASSERT_EQ(a.event_count, 4);
    const int voice[] = {1, 2, 2, 1}, note[] = {1, 1, 2, 2};
    // gap[m] is the time from event m to the next one: 0 between the two starts at 0, and 16 from
    // the last start to the bar end at 32.
    const float time[] = {0, 0, 8, 16}, gap[] = {0, 8, 8, 16};
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(a.event_voice[at(m)], voice[m - 1]) << m;
        EXPECT_EQ(a.event_note[at(m)], note[m - 1]) << m;
        EXPECT_FLOAT_EQ(a.event_time[at(m)], time[m - 1]) << m;
        EXPECT_FLOAT_EQ(a.event_gap[at(m)], gap[m - 1]) << m;
    }
    // 8-16 lies inside both quarters, so it is squeezed against the shorter;
    // the two eighths stay separate entries.
    expect_entries(b.entries(), {{1, 8, 1}, {1, 8, 0.5f}, {1, 16, 1}});
    EXPECT_FLOAT_EQ(b.job.linecom.bar_min_dur[1], 8);
}

TEST(Spacing, EveryFilledBarAddsUpToItsLength) {
    struct Case {
        std::vector<std::vector<std::vector<int>>> staves;
        int lenbar;
    };
    const std::vector<Case> cases = {
        {{{{64}}, {{16, 16, 16, 16}}}, 64},
        {{{{24, 8, 16, 16}, {8, 8, 8, 8, 32}}}, 64},
        {{{{12, 4, 12, 4}, {4, 12, 4, 12}}}, 32},
        {{{{0, 0, 16, 16}}, {{4, 4, 4, 4, 16}}}, 32},  // a triplet against sixteenths
        {{{{48}}, {{8, 8, 8, 8, 8, 8}}}, 48},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        Bar b;
        for (const auto& s : cases[c].staves) b.staff(s);
        b.space(cases[c].lenbar);
        float total = 0;
        // Squeeze is left out because it changes the width of a gap, not its time. For the starts
        // 0, 8 and 24 in a bar of 32, 2 * 8 + 1 * 16 = 32.
        for (const Entry& e : b.entries()) total += static_cast<float>(e.count) * e.dur;
        // The triplet case has gaps ending at 16/3 and 32/3, which floats cannot hold exactly, so
        // the sum is compared with a tolerance.
        EXPECT_NEAR(total, static_cast<float>(cases[c].lenbar), 0.01f) << "case " << c;
        // No two entries of a bar share duration and squeeze.
        auto es = b.entries();
        for (std::size_t i = 0; i < es.size(); ++i)
            for (std::size_t j = i + 1; j < es.size(); ++j)
                EXPECT_FALSE(same(es[i].dur, es[j].dur) && same(es[i].squeeze, es[j].squeeze)) << c;
    }
}

TEST(Spacing, EqualDurationsWithDifferentSqueezeStaySeparate) {
    Bar b;
    b.job.c1omget.ibarcnt = 1;
    // Sets bar 1's end to its start, as space() does, since catspace is called here without it.
    b.job.c1omnotes.bar_space_start[2] = 1;
    catspace(b.job, 16, 1, 1);
    catspace(b.job, 16, 2.0f / 3, 1);
    catspace(b.job, 16.0004f, 1, 2);  // equal within the tolerance
    // The third call finds the first entry and raises its count from 1 to 3; the entry keeps its
    // own 16 rather than taking 16.0004.
    expect_entries(b.entries(), {{3, 16, 1}, {1, 16, 2.0f / 3}});
}

TEST(Spacing, XtupletNotesShareTheDurationOfTheLast) {
    MemoryIo io;
    Job job(io);
    NoteDurRow dur{};
    NoteFlagRow flags{};
    // A zero marks a note whose length stands on the next nonzero note, so notes 1 to 3 share the
    // 16 and note 4 stands alone.
    dur[1] = 0, dur[2] = 0, dur[3] = 16, dur[4] = 8;
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(fnote(job, dur, flags, i), 16.0f / 3) << i;
    EXPECT_FLOAT_EQ(fnote(job, dur, flags, 4), 8);

    // The units become 1 + 2 + 1 = 4, so one unit is 16/4 = 4 and the notes last 4, 8 and 4.
    ibset(flags[2], kXtupletDoubled);  // the middle note counts as two units
    EXPECT_FLOAT_EQ(fnote(job, dur, flags, 1), 4);
    EXPECT_FLOAT_EQ(fnote(job, dur, flags, 2), 8);
    EXPECT_FLOAT_EQ(fnote(job, dur, flags, 3), 4);

    NoteFlagRow dotted{};
    // From an even share of 16/3, the first note gets 1.5 times as much and the second half, so
    // the three still add up to 16.
    ibset(dotted[1], kXtupletDotted);  // dotted first note, halved second
    EXPECT_FLOAT_EQ(fnote(job, dur, dotted, 1), 8);
    EXPECT_FLOAT_EQ(fnote(job, dur, dotted, 2), 8.0f / 3);
    EXPECT_FLOAT_EQ(fnote(job, dur, dotted, 3), 16.0f / 3);

    // An xtuplet after a plain note.
    NoteDurRow later{};
    later[1] = 16, later[2] = 0, later[3] = 16;
    EXPECT_FLOAT_EQ(fnote(job, later, flags, 1), 16);
    // Takes fresh flags because flags still has note 2 doubled, which would give 32/3 here in
    // place of 8. Note 1 above is no xtuplet member, so the mark does not touch it.
    EXPECT_FLOAT_EQ(fnote(job, later, NoteFlagRow{}, 2), 8);
    EXPECT_FLOAT_EQ(fnote(job, later, NoteFlagRow{}, 3), 8);
}

TEST(Spacing, FnoteWithoutAClosingNoteStops) {
    MemoryIo io;
    Job job(io);
    NoteDurRow dur{};
    // With only zeros in the row there is no nonzero note to take a length from.
    EXPECT_THROW(fnote(job, dur, NoteFlagRow{}, 3), Stop);
    EXPECT_EQ(io.console_text, " Program error in fnote, send source to Dr. Zam\n");
}

TEST(Spacing, MoreThan200NoteStartsInABarStop) {
    Bar b;
    // Two voices of 101 notes make 202 starts, just over the limit of 200, and their durations
    // fill the bar of 101 exactly.
    b.staff({std::vector<int>(101, 1), std::vector<int>(101, 1)});
    EXPECT_THROW(b.space(101), Stop);
    EXPECT_NE(b.io.console_text.find("more than 200 note starts"), std::string::npos) << b.io.console_text;
}

TEST(Spacing, TheSpacingListRefusesEntry4001) {
    Bar b;
    b.job.c1omget.ibarcnt = 7;
    b.job.c1omnotes.bar_space_start[7] = 3999;
    // Start and end are equal, so bar 7 is empty with two places left, 3999 and 4000.
    b.job.c1omnotes.bar_space_start[8] = 3999;
    catspace(b.job, 8, 1, 1);
    catspace(b.job, 16, 1, 1);
    EXPECT_EQ(b.job.c1omnotes.bar_space_start[8], 4001);
    // The three durations differ on purpose: an equal one would raise a count and need no new
    // place.
    EXPECT_THROW(catspace(b.job, 32, 1, 1), Stop);
    EXPECT_NE(b.io.console_text.find("more than 4000 spacing entries"), std::string::npos);
}

// Spaces bars 1..n of four quarters each, then bar n+1 with the voices given.
class SystemTest : public ::testing::Test {
protected:
    // Must be called for bar 1 first, then 2 and so on, as space() starts a bar at the end of the
    // one before.
    void quarters(int bar) {
        b.staff({{16, 16, 16, 16}});
        b.space(64, bar);
    }
    Bar b;
};

TEST_F(SystemTest, RoomySystemKeepsSquareRootSpacing) {
    quarters(1);
    quarters(2);
    SystemSpacing sp = system_exponent(b.job, 1, 2, 450, 0, 0.3f);
    EXPECT_FLOAT_EQ(b.job.comeon.space_exponent, 0);
    EXPECT_FLOAT_EQ(b.job.comeon.space_scale, 1);
    const float E0 = b.job.p1.bar_width[1] + b.job.p1.bar_width[2];
    // A bar's stored width includes one extra unit that sp.units leaves out: here 4 * 2.83 + 1 =
    // 12.31 a bar. The points are still shared over the full widths.
    EXPECT_FLOAT_EQ(sp.units, E0 - 2);
    EXPECT_FLOAT_EQ(sp.points_per_unit, 450 / E0);
}

TEST_F(SystemTest, CrowdedSystemGetsExponentPointNine) {
    b.staff({std::vector<int>(64, 1)});  // 64 sixty-fourths
    b.space(64, 1);
    SystemSpacing sp = system_exponent(b.job, 1, 1, 100, 0, 0.3f);
    EXPECT_FLOAT_EQ(b.job.comeon.space_exponent, 0.9f);
    EXPECT_FLOAT_EQ(b.job.comeon.space_scale, std::pow(f1eon(1), 0.9f));
    // The longest gap keeps its width at any exponent, and here all gaps are equally long, so even
    // 0.9 wins no room.
    EXPECT_NEAR(sp.units, 64 * feon(b.job.comeon, 1), 1e-3f);
    EXPECT_FLOAT_EQ(sp.points_per_unit, 100 / (1 + sp.units));
}

TEST_F(SystemTest, InBetweenTheShortestGapGetsExactlyItsLeastWidth) {
    b.staff({{32, 16, 4, 4, 4, 4}});
    b.space(64, 1);
    const float W = 60;
    SystemSpacing sp = system_exponent(b.job, 1, 1, W, 0, 0.3f);
    const float e = b.job.comeon.space_exponent;
    EXPECT_GT(e, 0.05f);
    EXPECT_LT(e, 0.9f);
    EXPECT_FLOAT_EQ(b.job.comeon.space_scale, std::pow(f1eon(32), e));
    // The least width is 7.8 points. Plain square-root spacing gives about 13.5 units, so 60/13.5
    // * 1.41 = 6.3 points for a gap of 4, too few, and the exponent has to rise.
    const float wmin = 20 * 0.3f * 1.3f;
    EXPECT_NEAR(sp.points_per_unit * feon(b.job.comeon, 4), wmin, 0.01f);
    // A failing solver prints a message, so silence shows that the exponent came from a solution
    // and not from the fallback.
    EXPECT_TRUE(b.io.console_text.empty());
}

TEST_F(SystemTest, FailingSolverFallsBackToSquareRootSpacing) {
    b.staff({{8, 8, 8, 8, 8, 8, 8, 8}});
    b.space(64, 1);
    // With tmin = tmax the derivative vanishes.
    EXPECT_FLOAT_EQ(findeonk(b.job, 1, 1, 10, 1, 8, 8, 0.5f), 0);
    // Exponent 0 with scale 1 makes feon equal to f1eon; the failure is reported on the console
    // and the run goes on.
    EXPECT_FLOAT_EQ(b.job.comeon.space_exponent, 0);
    EXPECT_FLOAT_EQ(b.job.comeon.space_scale, 1);
    EXPECT_EQ(b.io.console_text, " Error in findeonk.  Please send source to Dr. Zam\n");
}

}  // namespace
}  // namespace zuv
