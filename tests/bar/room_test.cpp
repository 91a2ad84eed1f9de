// Room in front of notes: the room the spacing gives since the note before
// (eskb4), beam positions moved over added room (adjusteskz), and the
// added-space entries of a bar.
#include <gtest/gtest.h>

#include <cmath>

#include "bar/bar.h"
#include "bar/room.h"
#include "common/stop.h"
#include "bar/bar_test_util.h"

namespace zuv {
namespace {

using testing::BarJob;

// Two segments: eighths from 0 (width sqrt(4) = 2 units) and sixteenths from 16 (sqrt(2)).
void two_segments(BarJob& b) {
    b.job.comeon.space_exponent = 0;
    b.job.comeon.space_scale = 1;
    b.job.comnsp.seg_count = 2;
    b.job.comnsp.seg_gap[1] = 8;
    b.job.comnsp.seg_gap[2] = 4;
    b.bar.seg_time[1] = 0;
    b.bar.seg_time[2] = 16;
    b.bar.seg_squeeze[1] = b.bar.seg_squeeze[2] = 1;
}

TEST(Eskb4, SumsTheGapsOfEverySegmentCrossed) {
    BarJob b;
    two_segments(b);
    const float r2 = std::sqrt(2.0f);
    struct Case {
        int segment;
        float from, to, room;
    };
    const Case cases[] = {
        {1, 0, 8, 2},            // one eighth gap
        {2, 16, 24, 2 * r2},     // two sixteenth gaps
        {2, 8, 20, 2 + r2},      // back across the segment start
        {2, 0, 28, 4 + 3 * r2},  // from the bar's first note
        {2, -1, 20, 1.5f},       // no note before it in the bar: the default
    };
    for (const Case& c : cases)
        EXPECT_NEAR(eskb4(b.job, b.bar, c.segment, c.from, c.to, 1.5f), c.room, 1e-4f) << c.from << "-" << c.to;
}

TEST(Eskb4, RunningOutOfSegmentsStops) {
    BarJob b;
    two_segments(b);
    b.bar.seg_time[1] = 4;  // nothing covers the note before at time 0
    EXPECT_THROW(eskb4(b.job, b.bar, 2, 0, 20, 1), Stop);
    EXPECT_EQ(b.io.console_text, " Problem in eskb4.  Send files to Dr. Zam\n");
}

TEST(Adjusteskz, MovesTheNotesFromTheTimeOnInThisAndLaterSegments) {
    BarJob b(1, 32);
    for (int i = 0; i < 4; ++i) b.note(1, 8, 35);
    b.end_bar(1);
    b.bar.seg_first[1] = 1;
    All& a = b.job.all;
    a.event_count = 4;
    for (int e = 1; e <= 4; ++e) {
        a.event_voice[e] = 1;
        a.event_note[e] = e;
        a.event_time[e] = 8.0f * static_cast<float>(e - 1);
        b.job.comeskz2.beam_xpos[1][e] = 2.0f * static_cast<float>(e - 1);
    }
    adjusteskz(b.job, b.bar, 1, 16, 0.75f);
    EXPECT_FLOAT_EQ(b.job.comeskz2.beam_xpos[1][1], 0);
    EXPECT_FLOAT_EQ(b.job.comeskz2.beam_xpos[1][2], 2);
    EXPECT_FLOAT_EQ(b.job.comeskz2.beam_xpos[1][3], 4.75f);
    EXPECT_FLOAT_EQ(b.job.comeskz2.beam_xpos[1][4], 6.75f);
}

// A 2/4 bar of eight sixteenths on level 30 with the given accidentals,
// measured at `points_per_unit`.
struct SixteenthBar {
    BarJob b{1, 32};
    explicit SixteenthBar(const std::vector<int>& accidentals, float points_per_unit) {
        for (int i = 0; i < 8; ++i) {
            int j = b.note(1, 4, 30);
            setbits(b.job, b.job.all.note_flags_3[1][j], nf3::kAccid, accidentals[static_cast<std::size_t>(i)]);
        }
        b.end_bar(1);
        b.job.comeon.space_exponent = 0;
        b.job.comeon.space_scale = 1;
        b.job.p2bar.notehead_width_pt = 6;
        b.job.p2bar.points_per_unit = points_per_unit;
        b.job.p2drv.after_rule_skip_pt = 1;
        make1bar(b.job, b.bar);
        room_in_front(b.job, b.bar);
    }
    const std::vector<BarRoomEntry>& entries() const { return b.job.barasm.room_entries; }
};

TEST(RoomInFront, AnAccidentalThatLacksRoomGetsAnEntryAtItsTime) {
    // A sixteenth gap is sqrt(2) units, 11.3 points at 8 points a unit: room
    // for a head, but a sharp needs the head before it, clearance and its
    // own width.
    SixteenthBar bar({0, 0, 0, 2, 0, 0, 0, 0}, 8);
    // Once a note of the system lacks room, its spacing will shrink, and the
    // bar's bare heads (but the first, after the bar line) are measured too.
    ASSERT_EQ(bar.entries().size(), 7u);
    const BarRoomEntry& e = bar.entries()[2];
    EXPECT_FLOAT_EQ(e.time, 12);
    EXPECT_TRUE(bar.b.job.p2drv.room.crowded);
    for (const BarRoomEntry& other : bar.entries()) {
        if (other.time != 12) {
            EXPECT_FLOAT_EQ(other.predicted_pt, 0) << other.time;
        }
    }
    ASSERT_EQ(e.needs.size(), 1u);
    EXPECT_NEAR(e.needs[0].needed_pt, (1.05f + 0.2f + 1.0f) * 6, 1e-3f);
    EXPECT_NEAR(e.needs[0].avail_units, std::sqrt(2.0f), 1e-4f);
    EXPECT_FLOAT_EQ(e.needs[0].from_time, 8);
    EXPECT_NEAR(e.predicted_pt, 13.5f - 8 * std::sqrt(2.0f), 1e-3f);
    // The notes from the sharp on move right by the room in spacing units.
    EXPECT_NEAR(bar.b.job.comeskz2.beam_xpos[1][4] - bar.b.job.all.note_xpos[1][4], e.predicted_pt / 8, 1e-4f);
    EXPECT_FLOAT_EQ(bar.b.job.comeskz2.beam_xpos[1][3], bar.b.job.all.note_xpos[1][3]);
    // The bar's additional-space list has the entries too.
    ASSERT_EQ(bar.b.job.barasm.asks.count, 7);
    EXPECT_FLOAT_EQ(bar.b.job.barasm.asks.time[2], 12);
}

TEST(RoomInFront, TheNextBarsEntriesHoldOnlyTheirOwnNeeds) {
    // The need tables of a bar's entries are used again by the next bar's.
    SixteenthBar bar({0, 0, 0, 2, 0, 0, 0, 0}, 8);
    std::vector<std::size_t> sizes;
    for (const BarRoomEntry& e : bar.entries()) sizes.push_back(e.needs.size());
    const float first_need = bar.entries()[2].needs[0].needed_pt;
    room_in_front(bar.b.job, bar.b.bar);
    ASSERT_EQ(bar.entries().size(), sizes.size());
    for (std::size_t k = 0; k < sizes.size(); ++k) EXPECT_EQ(bar.entries()[k].needs.size(), sizes[k]) << k;
    EXPECT_FLOAT_EQ(bar.entries()[2].needs[0].needed_pt, first_need);
    // The system has both bars' entries, each with its own needs.
    const SystemRoom& sys = bar.b.job.p2drv.room;
    ASSERT_EQ(sys.entries.size(), 2 * sizes.size());
    for (std::size_t k = 0; k < sys.entries.size(); ++k)
        EXPECT_EQ(sys.entries[k].needs.size(), sizes[k % sizes.size()]) << k;
}

TEST(RoomInFront, NotesWithRoomToSpareGetNoEntry) {
    SixteenthBar bar({0, 0, 0, 2, 0, 0, 0, 0}, 20);
    EXPECT_TRUE(bar.entries().empty());
    EXPECT_FALSE(bar.b.job.p2drv.room.crowded);
    // The bare heads' room bounds how far the system's spacing may shrink.
    EXPECT_NEAR(bar.b.job.p2drv.room.least_measure, (1.05f + 0.2f) * 6 / std::sqrt(2.0f), 1e-3f);
}

TEST(RoomInFront, AnAccidentalOnTheBarsFirstNoteClearsTheBarLine) {
    SixteenthBar bar({1, 0, 0, 0, 0, 0, 0, 0}, 8);
    ASSERT_EQ(bar.entries().size(), 1u);
    const BarRoomEntry& e = bar.entries()[0];
    EXPECT_FLOAT_EQ(e.time, 0);
    EXPECT_LT(e.needs[0].from_time, 0);
    EXPECT_FLOAT_EQ(e.needs[0].avail_units, 1);  // the room after the bar line
    EXPECT_NEAR(e.needs[0].needed_pt, (0.3f + 0.82f) * 6, 1e-3f);
}

}  // namespace
}  // namespace zuv
