// Two voices of one staff that start notes at one time: which head is set
// beside the other and how far, dots moved past the right head, and the
// accidentals of both notes placed together.
#include <gtest/gtest.h>

#include <cmath>

#include "bar/bar_test_util.h"
#include "bar/room.h"
#include "bar/voices.h"

namespace zuv {
namespace {

using testing::BarJob;

// One treble staff (middle line 35, c5 = 36) with two voices, one note each
// at the bar's start, both lasting the bar: voice 1 (stems down) and voice 2
// (stems up).
struct Pair {
    int dur = 16, level = 36;
    int dots = 0;       // 1 dotted
    int accidental = 0; // code
    bool option_r = false;
};

struct Arranged {
    float lower_shift = 0, upper_shift = 0;
    float lower_dots = 0, upper_dots = 0;
    bool lower_dots_lower = false;
    BarJob b;
};

// Fills a voice's bar: the note, then a rest to the bar's end when it is shorter.
void fill(BarJob& b, int v, const Pair& n) {
    int dur = n.dots ? n.dur * 3 / 2 : n.dur;
    int j = b.note(v, dur, n.level);
    setbits(b.job, b.job.all.note_flags_3[v][j], nf3::kAccid, n.accidental);
    if (n.option_r) ibset(b.job.all.note_flags_2[v][j], nf2::kOptR);
    if (dur < 64) b.rest(v, 64 - dur);
    b.end_bar(v);
}

void arrange(Arranged& r, const Pair& lower, const Pair& upper) {
    int v2 = r.b.add_second_voice(1);
    fill(r.b, 1, lower);
    fill(r.b, v2, upper);
    r.b.job.comeon.space_exponent = 0;
    r.b.job.comeon.space_scale = 1;
    make1bar(r.b.job, r.b.bar);
    arrange_voices(r.b.job, r.b.bar);
    r.lower_shift = voice_shift(r.b.job.all, 1, 1);
    r.upper_shift = voice_shift(r.b.job.all, v2, 1);
    r.lower_dots = voice_dots_shift(r.b.job.all, 1, 1);
    r.upper_dots = voice_dots_shift(r.b.job.all, v2, 1);
    r.lower_dots_lower = voice_dots_lower(r.b.job.all, 1, 1);
}

struct Case {
    const char* name;
    Pair lower, upper;
    float lower_shift, upper_shift, lower_dots;
};

TEST(ArrangeVoices, SetsTheHeadsOfASecondOrOfUnlikeUnisonsSideBySide) {
    const Case cases[] = {
        {"second, upper voice above", {16, 36}, {16, 37}, 0, 1, 0},
        {"second, voices crossed", {16, 38}, {16, 37}, 0, 1, 0},
        {"unison of like heads shares its head", {16, 36}, {16, 36}, 0, 0, 0},
        {"unison of a black and a half head", {16, 36}, {32, 36}, 0, 1, 0},
        {"a third stays in one column", {16, 36}, {16, 38}, 0, 0, 0},
        {"whole heads move by a whole head's width", {64, 36}, {64, 37}, 0, 1.3f, 0},
        {"only the left note dotted: it goes right", {16, 36, 1}, {16, 37}, 1, 0, 0},
        {"both dotted: the left note's dot moves past", {16, 36, 1}, {16, 37, 1}, 0, 1, 1},
        {"a head the user set right stays as written", {16, 36, 0, 0, true}, {16, 37}, 0, 0, 0},
        {"a unison only one voice alters: its accidental between the heads", {16, 36}, {16, 36, 0, 2},
         0, 2.3f, 0},
    };
    for (const Case& c : cases) {
        Arranged r;
        arrange(r, c.lower, c.upper);
        EXPECT_FLOAT_EQ(r.lower_shift, c.lower_shift) << c.name;
        EXPECT_FLOAT_EQ(r.upper_shift, c.upper_shift) << c.name;
        EXPECT_FLOAT_EQ(r.lower_dots, c.lower_dots) << c.name;
        EXPECT_FLOAT_EQ(r.upper_dots, 0) << c.name;
    }
}

TEST(ArrangeVoices, ADotThatWouldMeetTheRightNotesDotGoesASpaceLower) {
    // c5 (a space) and d5 (a line): the dots stand in different spaces.
    Arranged apart;
    arrange(apart, {16, 36, 1}, {16, 37, 1});
    EXPECT_FALSE(apart.lower_dots_lower);
    // b4 (the middle line) has its dot in c5's space, where c5's dot stands.
    Arranged meet;
    arrange(meet, {16, 35, 1}, {16, 36, 1});
    EXPECT_FLOAT_EQ(meet.lower_dots, 1);
    EXPECT_TRUE(meet.lower_dots_lower);
}

TEST(ArrangeVoices, AccidentalsOfBothNotesStandClearOfEachOther) {
    // c#5 and db5 a second apart: the moved db's flat stands just left of
    // the heads' column (its shift is stored relative to the moved note) and
    // the sharp further left.
    Arranged r;
    arrange(r, {16, 36, 0, 2}, {16, 37, 0, 1});
    const All& a = r.b.job.all;
    int v2 = a.ivmx[1][2];
    auto shift = [](std::uint32_t f3) {
        int field = igetbits(f3, nf3::kAccHShift);
        return field == 0 ? 0.0f : static_cast<float>(field) / 20 - 5.35f;
    };
    EXPECT_FLOAT_EQ(r.upper_shift, 1);
    EXPECT_NEAR(shift(a.note_flags_3[v2][1]), -1.0f, 0.03f);
    EXPECT_LT(shift(a.note_flags_3[1][1]), -0.5f);
    // A third apart with a sharp and a flat: not moved, but the accidentals
    // would overlap, so one goes left of the other.
    Arranged third;
    arrange(third, {16, 36, 0, 1}, {16, 38, 0, 2});
    const All& t = third.b.job.all;
    EXPECT_FLOAT_EQ(third.upper_shift, 0);
    float lower = shift(t.note_flags_3[1][1]), upper = shift(t.note_flags_3[t.ivmx[1][2]][1]);
    EXPECT_TRUE(lower < -0.5f || upper < -0.5f) << lower << " " << upper;
    // A third apart with nothing in the way keeps MusiXTeX's own places.
    Arranged clear;
    arrange(clear, {16, 36, 0, 2}, {16, 40, 0, 0});
    EXPECT_EQ(igetbits(clear.b.job.all.note_flags_3[1][1], nf3::kAccHShift), 0);
}

TEST(ArrangeVoices, TheLastHeadsSetSideBySideAskForRoomBeforeTheBarLine) {
    // A 2/4 bar of sixteenths a second apart at 5 points a unit: the last
    // gap (sqrt(2) units) cannot hold the moved head and its clearance.
    BarJob b{1, 32};
    int v2 = b.add_second_voice(1);
    for (int i = 0; i < 8; ++i) {
        b.note(1, 4, 36);
        b.note(v2, 4, 37);
    }
    b.end_bar(1);
    b.end_bar(v2);
    b.job.comeon.space_exponent = 0;
    b.job.comeon.space_scale = 1;
    b.job.p2bar.notehead_width_pt = 6;
    b.job.p2bar.points_per_unit = 5;
    b.job.p2drv.after_rule_skip_pt = 1;
    make1bar(b.job, b.bar);
    arrange_voices(b.job, b.bar);
    room_in_front(b.job, b.bar);
    EXPECT_FLOAT_EQ(voice_shift(b.job.all, v2, 8), 1);
    ASSERT_TRUE(b.job.barasm.start_space_requested);
    EXPECT_NEAR(b.job.barasm.start_space_units, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.job.barasm.start_space_points, (1.05f + 1 + 0.3f) * 6, 1e-3f);
}

}  // namespace
}  // namespace zuv
