// Settling a system's added room with its spacing measure.
#include <gtest/gtest.h>

#include "pass2/added_room.h"

namespace zuv {
namespace {

AddedRoomEntry entry(int bar, float time, std::vector<RoomNeed> needs) { return AddedRoomEntry{bar, time, 0, std::move(needs)}; }

TEST(SettleAddedRoom, WithoutEntriesTheMeasureIsTheLinesShare) {
    SettledRoom r = settle_added_room({}, 500, 100);
    EXPECT_FLOAT_EQ(r.measure, 5);
    EXPECT_FALSE(r.overfull);
}

TEST(SettleAddedRoom, TheRoomComesOutOfTheLineAtTheFinalMeasure) {
    // 500 points for 100 units; one note needs 20 points where 2 units lie.
    // At measure m it lacks 20 - 2m, and m = (500 - (20 - 2m)) / 100, so m = 480/98.
    SettledRoom r = settle_added_room({entry(1, 4, {{20, 2, 0}})}, 500, 100);
    float m = 480.0f / 98.0f;
    EXPECT_NEAR(r.measure, m, 1e-4f);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_NEAR(r.points[0], 20 - 2 * m, 1e-3f);
    EXPECT_NEAR(r.measure * 100 + r.points[0], 500, 1e-2f);  // the line is filled exactly
    EXPECT_FALSE(r.overfull);
}

TEST(SettleAddedRoom, NeedsMetByTheSpacingAddNothing) {
    SettledRoom r = settle_added_room({entry(1, 4, {{8, 2, 0}})}, 500, 100);
    EXPECT_FLOAT_EQ(r.measure, 5);
    EXPECT_FLOAT_EQ(r.points[0], 0);
}

TEST(SystemRoom, AClearedRoomStartsAsAFreshOne) {
    // Clearing keeps the entries' tables for the next system's entries.
    SystemRoom room;
    room.add(1, 4, {{10, 1, 0}, {12, 2, -1}});
    room.add(2, 8, {{14, 3, 4}});
    room.placeholders = {0, 1, 1};
    room.least_measure = 3;
    room.crowded = true;
    room.clear();
    EXPECT_TRUE(room.entries.empty());
    EXPECT_TRUE(room.placeholders.empty());
    EXPECT_FLOAT_EQ(room.least_measure, 0);
    EXPECT_FALSE(room.crowded);
    room.add(3, 2, {{5, 6, 1}});
    ASSERT_EQ(room.entries.size(), 1u);
    const AddedRoomEntry& e = room.entries[0];
    EXPECT_EQ(e.bar, 3);
    EXPECT_FLOAT_EQ(e.time, 2);
    EXPECT_FLOAT_EQ(e.extra, 0);
    ASSERT_EQ(e.needs.size(), 1u);
    EXPECT_FLOAT_EQ(e.needs[0].needed_pt, 5);
    EXPECT_FLOAT_EQ(e.needs[0].avail_units, 6);
    EXPECT_FLOAT_EQ(e.needs[0].from_time, 1);
}

TEST(SettleAddedRoom, RoomAddedBetweenANoteAndTheOneBeforeCountsForIt) {
    // Entry 1 at time 4 adds 10 points; the note at 8 whose note before
    // started at 0 has them already; one whose note before started at 4 not.
    std::vector<AddedRoomEntry> e = {entry(1, 4, {{10, 0, 0}}), entry(1, 8, {{12, 0, 0}})};
    SettledRoom r = settle_added_room(e, 500, 100);
    EXPECT_NEAR(r.points[1], 2, 1e-3f);
    e[1].needs[0].from_time = 4;
    r = settle_added_room(e, 500, 100);
    EXPECT_NEAR(r.points[1], 12, 1e-3f);
    // An entry of another bar never counts.
    e[0].bar = 0;
    e[1].needs[0].from_time = 0;
    r = settle_added_room(e, 500, 100);
    EXPECT_NEAR(r.points[1], 12, 1e-3f);
}

TEST(SettleAddedRoom, AnOverfullSystemIsScaledToFitAtTheCrowdedShare) {
    std::vector<AddedRoomEntry> e;
    for (int i = 0; i < 40; ++i) e.push_back(entry(1, static_cast<float>(i), {{20, 1, static_cast<float>(i) - 0.5f}}));
    SettledRoom r = settle_added_room(e, 500, 100);
    EXPECT_TRUE(r.overfull);
    EXPECT_GE(r.measure, kCrowdedShare * 5 - 1e-3f);
    float total = 0;
    for (float p : r.points) total += p;
    EXPECT_NEAR(r.measure * 100 + total, 500, 0.5f);
}

// An entry whose one need is its own note's (the common case) is settled by
// a shorter way, and an over-full system's halving tries three shares at a
// time there. A need that asks nothing (0 points where 0 units lie) changes
// no entry's room but takes the system the general way: both must give the
// same measure and points bit for bit.
TEST(SettleAddedRoom, EntriesWithOneNeedOfTheirOwnSettleBitForBitAsTheGeneralWay) {
    struct Case {
        int count;
        float needed, avail, free_pt, units;
        bool overfull;
    };
    const Case cases[] = {
        {1, 20, 2, 500, 100, false},
        {12, 9, 1, 500, 100, false},   // each note a little short
        {40, 20, 1, 500, 100, true},
        {60, 11, 1.5f, 600, 90, true},
        {63, 7.3f, 1, 310, 64, true},
    };
    for (const Case& c : cases) {
        std::vector<AddedRoomEntry> own, general;
        for (int i = 0; i < c.count; ++i) {
            float t = static_cast<float>(i), need = c.needed + static_cast<float>(i % 5);
            own.push_back(entry(1, t, {{need, c.avail, t - 0.5f}}));
            general.push_back(entry(1, t, {{need, c.avail, t - 0.5f}, {0, 0, t - 0.5f}}));
        }
        SettledRoom a = settle_added_room(own, c.free_pt, c.units);
        SettledRoom b = settle_added_room(general, c.free_pt, c.units);
        SCOPED_TRACE(c.count);
        EXPECT_EQ(a.overfull, c.overfull);
        EXPECT_EQ(b.overfull, c.overfull);
        EXPECT_EQ(a.measure, b.measure);
        EXPECT_EQ(a.points, b.points);
    }
}

// A table of generated systems, from a few entries to seventy, from lines
// with room to spare to lines far too full, with and without a least
// measure: the short way (one need of its own per entry, and for an
// over-full system the halvings settled side by side in vector lanes, the
// shares picked by a guess of where they settle, right or wrong) and the
// general way give the same outcome, measure and points bit for bit.
TEST(SettleAddedRoom, GeneratedSystemsSettleBitForBitTheSameBothWays) {
    unsigned seed = 15;
    auto next_value = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int i = 0; i < 120; ++i) {
        int count = 1 + (i * 7) % 70;
        float units = next_value(40, 160), plain = next_value(1.5f, 4);
        float free_pt = units * plain;
        // crowding 0: every need met at the plain measure; 3: the rooms at the plain measure alone
        // are more than the whole line, so the line cannot settle with full shares
        int crowding = i % 4;
        std::vector<AddedRoomEntry> own, general;
        for (int k = 0; k < count; ++k) {
            float t = static_cast<float>(k), avail = next_value(0.3f, 2.5f);
            float need = crowding == 0   ? avail * plain * next_value(0.2f, 1)
                         : crowding == 3 ? 2 * avail * plain + free_pt / static_cast<float>(count)
                                         : avail * plain * next_value(0.5f, crowding == 1 ? 1.3f : 2.2f);
            own.push_back(entry(1, t, {{need, avail, t - 0.5f}}));
            general.push_back(entry(1, t, {{need, avail, t - 0.5f}, {0, 0, t - 0.5f}}));
        }
        float least = i % 3 == 0 ? next_value(0.6f, 0.9f) * plain : 0;
        SettledRoom a = settle_added_room(own, free_pt, units, least);
        SettledRoom b = settle_added_room(general, free_pt, units, least);
        SCOPED_TRACE(i);
        if (crowding == 0) {
            EXPECT_FALSE(a.overfull);
        }
        if (crowding == 3) {
            EXPECT_TRUE(a.overfull);
        }
        EXPECT_EQ(a.overfull, b.overfull);
        EXPECT_EQ(a.measure, b.measure);
        EXPECT_EQ(a.points, b.points);
    }
}

}  // namespace
}  // namespace zuv
