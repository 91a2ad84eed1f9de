// Chord notes beside their main note.
#include <gtest/gtest.h>

#include <cmath>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "elements/chords.h"

namespace zuv {
namespace {

struct ChordJob {
    MemoryIo io;
    Job job{io};
    ChordJob() {
        All& a = job.all;
        a.staff_count = 1;
        a.nvmx[1] = 1;
        a.ivmx[1][1] = 1;
        a.ivx = 1;
        a.nn[1] = 1;
        a.note_level[1][1] = 29;
        a.note_dur[1][1] = 16;
        ibset(a.note_flags_2[1][1], nf2::kHasChord);
    }
    void add(int level, int accid = 0) {
        All& a = job.all;
        std::uint32_t& w1 = a.chord_w1[static_cast<std::size_t>(++a.chord_count)];
        setbits(job, w1, chord1::kMainNote, 1);
        set_chord_voice(w1, 1);
        setbits(job, w1, chord1::kLevel, level);
        if (accid) {
            ibset(w1, chord1::kHasAccid);
            setbits(job, w1, chord1::kAccid, accid);
        }
    }
    std::string draw(char stem) {
        precrd(job, 1, stem);
        job.comoct.octave_state = 0;
        std::string text;
        docrd(job, 1, 35, stem, text);
        return text;
    }
};

TEST(Chords, NotesOfATriadAreZeroWidthHeads) {
    ChordJob c;
    c.add(31);
    c.add(33, 2);
    EXPECT_EQ(c.draw('u'), "\\zq e\\bigsh g\\zq g");
    EXPECT_EQ(c.job.chord.chord_low_level, 29);
    EXPECT_EQ(c.job.chord.chord_high_level, 33);
    // With option As the accidentals of chords take MusiXTeX's own size, as elsewhere.
    ChordJob small;
    small.job.p2opt.option_s = 1;
    small.add(31);
    small.add(33, 2);
    EXPECT_EQ(small.draw('u'), "\\zq e\\sh g\\zq g");
}

TEST(Chords, SecondsPutTheUpperHeadRightWithStemUpAndTheLowerLeftWithStemDown) {
    ChordJob up;
    up.add(30);
    EXPECT_EQ(up.draw('u'), "\\rq d");
    ChordJob down;
    down.job.all.note_level[1][1] = 31;
    down.add(30);
    EXPECT_EQ(down.draw('l'), "\\lq d");
}

TEST(Chords, HalfAndDottedNotes) {
    ChordJob c;
    c.job.all.note_dur[1][1] = 48;
    c.add(33);
    EXPECT_EQ(c.draw('u'), "\\zhp g");
}

TEST(Chords, MissingRecordIsAnInternalError) {
    ChordJob c;
    EXPECT_ANY_THROW(c.draw('u'));
    EXPECT_EQ(c.io.console_text, " Failed to find first chord note. Send source to Dr. Zam!\n");
}

TEST(Chords, AccidentalsOfAChordArePlacedTopBottomMiddle) {
    ChordJob c;
    setbits(c.job, c.job.all.note_flags_3[1][1], nf3::kAccid, 2);  // c sharp (main note, level 29)
    c.add(31, 2);                                                     // e sharp
    c.add(36, 1);                                                     // c' flat, a sixth and more above
    // The flat on top and the sharp at the bottom stay at their notes; the
    // middle sharp goes left of the lower one, which it would touch.
    EXPECT_EQ(c.draw('u'), "\\loffset{.90}{\\bigsh e}\\zq e\\bigfl{'c}\\zq c");
    EXPECT_EQ(igetbits(c.job.all.note_flags_3[1][1], nf3::kAccHShift), 0);
    EXPECT_TRUE(btest(c.job.all.note_flags_3[1][1], nf3::kBigAccid));
    EXPECT_EQ(igetbits(c.job.all.chord_w2[1], chord2::kAccHShift), static_cast<int>(std::lround((-0.9f + 5.35f) * 20)));
    EXPECT_EQ(igetbits(c.job.all.chord_w2[1], chord2::kAccRank), 2);
    EXPECT_EQ(igetbits(c.job.all.chord_w2[2], chord2::kAccRank), 1);
}

TEST(Chords, AHandShiftedAccidentalStaysAndTheOthersGoAroundIt) {
    ChordJob c;
    c.add(31, 2);
    c.add(33, 1);
    setbits(c.job, c.job.all.chord_w2[2], chord2::kAccHShift, static_cast<int>(std::lround((-2.0f + 5.35f) * 20)));
    c.draw('u');
    EXPECT_EQ(igetbits(c.job.all.chord_w2[2], chord2::kAccHShift), static_cast<int>(std::lround((-2.0f + 5.35f) * 20)));
    EXPECT_EQ(igetbits(c.job.all.chord_w2[1], chord2::kAccHShift), 0);  // the sharp keeps its place at its note
}

TEST(Chords, SecondsWhereTheMainNoteIsTheHeadThatMoves) {
    // d45 zc with the stem up: the main note d changes places with c: its
    // macro draws c with the stem, the c record draws d right of it.
    ChordJob up;
    up.job.all.note_level[1][1] = 30;
    up.add(29, 2);
    EXPECT_EQ(up.draw('u'), "\\bigsh c\\rq d");
    EXPECT_TRUE(btest(up.job.all.note_flags_3[1][1], nf3::kHeadRight));
    EXPECT_TRUE(btest(up.job.all.note_flags_5[1][1], nf5::kHeadRightR));
    // c zd with the stem down: c must go left; the d record draws it there.
    ChordJob down;
    down.job.all.note_level[1][1] = 36;
    down.add(37);
    EXPECT_EQ(down.draw('l'), "\\lq{'c}");
    EXPECT_TRUE(btest(down.job.all.note_flags_3[1][1], nf3::kHeadLeft));
    // d44 zc ze: c left, d right, e left again.
    ChordJob cluster;
    cluster.job.all.note_level[1][1] = 30;
    cluster.add(29);
    cluster.add(31);
    EXPECT_EQ(cluster.draw('u'), "\\rq d\\zq e");
    // Seconds set by hand stay as written.
    ChordJob hand;
    hand.job.all.note_level[1][1] = 30;
    hand.add(29);
    ibset(hand.job.all.note_flags_5[1][1], nf5::kHeadLeftE);
    EXPECT_EQ(hand.draw('u'), "\\zq c");
    EXPECT_FALSE(btest(hand.job.all.note_flags_3[1][1], nf3::kHeadRight));
}

TEST(Chords, AChordNotesDotShiftIsWrittenLikeAMainNotes) {
    ChordJob c;
    c.job.all.note_dur[1][1] = 24;
    c.add(33);
    std::uint32_t& w1 = c.job.all.chord_w1[1];
    ibset(w1, chord1::kDotShift);
    setbits(c.job, c.job.all.chord_w2[1], chord2::kDotShiftX, 10 + 64);
    setbits(c.job, c.job.all.chord_w2[1], chord2::kDotShiftY, 5 + 64);
    EXPECT_EQ(c.draw('u'), "\\makeatletter\\def\\C@Point#1#2{\\ZUVpt{1.0}{.5}0}\\makeatother\\zqp g");
}

}  // namespace
}  // namespace zuv
