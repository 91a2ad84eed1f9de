// Chord notes beside their main note.
#include <gtest/gtest.h>

#include <cmath>

#include "common/bits.h"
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
        setbits(job, w1, 8, chord1::kMainNote, 1);
        set_chord_voice(w1, 1);
        setbits(job, w1, 7, chord1::kLevel, level);
        if (accid) {
            ibset(w1, chord1::kHasAccid);
            setbits(job, w1, 2, chord1::kAccid, accid);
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
    EXPECT_EQ(c.draw('u'), "\\zq e\\sh g\\zq g");
    EXPECT_EQ(c.job.chord.chord_low_level, 29);
    EXPECT_EQ(c.job.chord.chord_high_level, 33);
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

}  // namespace
}  // namespace zuv

namespace zuv {
namespace {

TEST(Chords, AccidentalsOfAChordStandInColumnsFromTheTopDown) {
    ChordJob c;
    setbits(c.job, c.job.all.note_flags_3[1][1], 3, nf3::kAccid, 2);  // c sharp (main note, level 29)
    c.add(31, 2);                                                     // e sharp
    c.add(36, 1);                                                     // c' flat, a sixth and more above
    // The flat on top takes the first column, the e sharp (a fifth below it) the
    // second; the main note's sharp, a seventh below the flat, shares the first.
    EXPECT_EQ(c.draw('u'), "\\loffset{1.10}{\\sh e}\\zq e\\fl{'c}\\zq c");
    EXPECT_EQ(igetbits(c.job.all.note_flags_3[1][1], 7, nf3::kAccHShift), 0);
    EXPECT_EQ(igetbits(c.job.all.chord_w2[1], 7, chord2::kAccHShift), static_cast<int>(std::lround((-1.1f + 5.35f) * 20)));
}

}  // namespace
}  // namespace zuv
