// Ornament macros of notes read by the pass-2 reader, trill extensions,
// arpeggios, breath and caesura marks, user shifts and dot shifts.
#include <gtest/gtest.h>

#include <string>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "elements/ornaments.h"
#include "elements/read_block.h"
#include "language/getnote.h"
#include "language/header.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {
namespace {

// One treble staff in 4/4; the block is read as the pass-2 driver reads it.
struct Block {
    MemoryIo io;
    Job job{io};

    explicit Block(const std::string& body) {
        testing::read_treble_block(job, body);
        All& a = job.all;
        a.clef_change_count[1] = 1;
        a.clef_change_mid[1][1] = 35;
    }

    // The ornaments of note j as bar assembly writes them (octave state 0).
    std::string ornaments(int j) {
        job.comoct.octave_state = 0;
        OutLine line;
        main_note_ornaments(job, j, 35, false, line);
        return line.text;
    }
};

TEST(Putorn, FermataOnAWholeNoteIsCentredOnIt) {
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"b04 of /", "\\Fermataup{''a}"},    // whole note: no stem, one space above the top line
        {"b24 of b /", "\\fermataup{''a}"},  // half note, stem down
        {"g24 of g /", "\\fermataup{''b}"},  // half note, stem up: above the stem's end
        {"b04 ofd /", "\\Fermatadown c"},    // one space below the bottom line
    };
    for (const Case& c : cases) {
        Block b(c.body);
        EXPECT_EQ(b.ornaments(1), c.text) << c.body;
    }
}

TEST(Putorn, OrnamentsAreWrittenHighestBitFirstAndStacked) {
    // Fermata (bit 10) before the short trill (bit 1), the trill above it.
    Block b("b44 os of b b b /");
    EXPECT_EQ(b.ornaments(1), "\\fermataup{''a}\\mtr d");
    // Staccato and tenuto sit on the head's side away from the stem; their
    // macros take the head's level and keep clear of the head themselves.
    Block up("g44 o. g o_ g g /");
    EXPECT_EQ(up.ornaments(1), "\\lpz g");
    EXPECT_EQ(up.ornaments(2), "\\lst g");
    Block down("a45 o. a a a /");
    EXPECT_EQ(down.ornaments(1), "\\upz{''a}");
}

TEST(Putorn, TrillExtensionCarriesItsLength) {
    Block b("b44 oT2.5 b b b | b oTt b b oT0 b /");
    EXPECT_EQ(b.ornaments(1), "\\Trille{''a}{2.5}");
    EXPECT_EQ(b.ornaments(5), "\\trille{''a}{1.0}");
    EXPECT_EQ(b.ornaments(7), "\\zcharnote{''a}{\\ppff tr}");
}

TEST(Putorn, OrnamentsUnderAnEarlierTrillLineGoAboveIt) {
    // The one-note line of "oT" ends at the next note: its short trill goes
    // above the line (level 46) instead of beside it (44).
    Block b("a45 oT b45 ot c45 d45 /");
    EXPECT_EQ(b.ornaments(1), "\\Trille{''c}{1.0}");
    EXPECT_EQ(b.ornaments(2), "\\shake{''f}");
    // A two-note line runs over the next note and ends at the one after.
    Block two("a45 oT2 b45 c45 os d45 /");
    EXPECT_EQ(two.ornaments(1), "\\Trille{''c}{2.0}");
    EXPECT_EQ(two.ornaments(3), "\\mtr{''f}");
    // Beyond the line's end the ornament keeps its own place.
    Block past("a45 oT b45 c45 os d45 /");
    EXPECT_EQ(past.ornaments(1), "\\Trille{''c}{1.0}");
    EXPECT_EQ(past.ornaments(3), "\\mtr{''a}");
}

TEST(Putorn, TrillWithoutItsRecordStops) {
    Block b("b44 oT b b b /");
    b.job.comtrill.trill_count = 0;
    EXPECT_THROW(b.ornaments(1), Stop);
    EXPECT_NE(b.io.console_text.find("Problem in dotrill.  Call Dr. Zam"), std::string::npos);
}

TEST(Putorn, RecordedShiftsMoveTheOrnament) {
    // Fermata 2 levels up and one notehead right; accent 8 levels down becomes "\lsf".
    Block b("b44 of+2+1 b o>-8 b b /");
    EXPECT_EQ(b.ornaments(1), "\\roffset{1.0}{\\fermataup{''c}}");
    EXPECT_EQ(b.ornaments(2), "\\lsf c");
}

TEST(Putorn, EditorialAccidentalsInBracketsOrAlone) {
    Block b("b44 oes b oes? b oe? b b /");
    EXPECT_EQ(b.ornaments(1), "\\esharp{''a}");
    EXPECT_EQ(b.ornaments(2), "\\qsharp{''a}");
    EXPECT_EQ(b.ornaments(3), "\\qedit{''a}");
}

TEST(Putorn, UnderABeamOrnamentsTakeTheListedHeights) {
    Block b("b44 ou b b b /");
    VoiceBeam& vb = b.job.combeam.voice[1];
    vb.orn_height_count = 2;
    vb.orn_height[1] = 45;
    vb.orn_height[2] = 44;
    vb.orn_flag = 1;
    ibset(b.job.all.note_orn[1][1], norn::kOrnFromBeam);
    EXPECT_EQ(b.ornaments(1), "\\upz{''e}");  // the first entry, level 45
    int h = 0;
    ASSERT_TRUE(next_ornament_height(b.job, 1, h));
    EXPECT_EQ(h, 44);
    // Every entry taken: the list is empty for the next beam.
    EXPECT_EQ(vb.orn_height_count, 0);
    EXPECT_EQ(vb.orn_flag, 0);
    EXPECT_FALSE(next_ornament_height(b.job, 1, h));
}

struct Hand {
    MemoryIo io;
    Job job{io};
    OutLine line;
};

TEST(Putarp, SecondNoteAtTheSameTimeClosesTheArpeggio) {
    Hand h;
    EXPECT_EQ(putarp_text(h.job, {16, 1, 3, 29, 35}), "");
    EXPECT_EQ(putarp_text(h.job, {32, 1, 4, 30, 35}), "");       // another time: a second entry
    EXPECT_EQ(putarp_text(h.job, {16, 1, 3, 33, 35}), "\\arpeggio{-3}3");  // d = 5, h = 3
    EXPECT_EQ(putarp_text(h.job, {16, 1, 3, 31, 35}), "");       // the closed entry is gone
    EXPECT_EQ(putarp_text(h.job, {32, 1, 4, 33, 35}), "\\raisearp{-2}2");  // d = 4: even
}

TEST(Putarp, WithoutAShiftOfItsOwnTheSignStandsClearOfTheAccidentals) {
    Hand h;
    // A sharp at the first end reaches a notehead left: the sign, 0.6 to
    // 1.01 noteheads left of the note, moves 0.55 further.
    EXPECT_EQ(putarp_text(h.job, {16, 1, 3, 29, 35, 1.0f}), "");
    EXPECT_EQ(putarp_text(h.job, {16, 1, 3, 33, 35}), "\\loffset{0.5}{\\arpeggio{-3}3}");
    // Accidentals that reach no further than the sign's own place leave it there.
    EXPECT_EQ(putarp_text(h.job, {32, 1, 4, 29, 35, 0.4f}), "");
    EXPECT_EQ(putarp_text(h.job, {32, 1, 4, 33, 35}), "\\arpeggio{-3}3");
}

TEST(Putarp, AcrossStavesAndShifted) {
    Hand h;
    h.job.p2bar.effective_interstaff = 2.0f;
    h.job.comarp.arp_shift_count = 1;
    h.job.comarp.arp_shift_voice[1] = 1;
    h.job.comarp.arp_shift_note[1] = 2;
    h.job.comarp.arp_shift[1] = -1.5f;
    putarp(h.job, {0, 1, 2, 20, 23}, h.line);  // bass staff first
    EXPECT_EQ(h.line.text, "");
    putarp(h.job, {0, 2, 1, 30, 35}, h.line);
    // s = -4 + 20 - 23 + 3 = -4, d = 30 - 35 + 4 + 4 = 3, h = 2.
    EXPECT_EQ(h.line.text, "\\loffset{1.5}{\\arpeggio{-4}2}");
}

TEST(Putarp, ANinthWaitingArpeggioIsRefused) {
    Hand h;
    for (int k = 1; k <= 8; ++k) putarp(h.job, {static_cast<float>(4 * k), 1, k, 30, 35}, h.line);
    EXPECT_THROW(putarp(h.job, {40, 1, 9, 30, 35}, h.line), Stop);
    EXPECT_NE(h.io.console_text.find("More than 8 arpeggios waiting for their other end in one bar"), std::string::npos);
    // The next bar starts with none waiting.
    start_bar_arpeggios(h.job);
    EXPECT_NO_THROW(putarp(h.job, {40, 1, 9, 30, 35}, h.line));
}

TEST(Chkarp, ReportsAccidentalsAndArpeggiosOfTheChord) {
    Block b("c44 zefs ? c zg c c /");
    EXPECT_TRUE(chkarp(b.job, 1).accidental);
    EXPECT_TRUE(chkarp(b.job, 1).arpeggio);
    EXPECT_FALSE(chkarp(b.job, 2).accidental);
    EXPECT_FALSE(chkarp(b.job, 2).arpeggio);
}

TEST(Putcb, BreathAndCaesuraWithTheirOffsets) {
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"b44 ob b b b /", "\\pbreath00"},
        {"b44 oc-3-1.5 b b b /", "\\pcaesura{-3}{-1.5}"},
        {"b44 ob+12+.5 b b b /", "\\pbreath{12}{0.5}"},
        {"b44 oc+2-12 b b b /", "\\pcaesura2{-12.0}"},
    };
    for (const Case& c : cases) {
        Block b(c.body);
        OutLine line;
        main_note_breath(b.job, 1, line);
        EXPECT_EQ(line.text, c.text) << c.body;
    }
}

TEST(Putcb, MarkWithoutItsEntryStops) {
    Block b("b44 ob b b b /");
    b.job.comcb.cb_count = 0;
    b.job.log_path = "a.zul";
    b.job.log_open = true;
    OutLine line;
    EXPECT_THROW(main_note_breath(b.job, 1, line), Stop);
    EXPECT_NE(b.io.console_text.find("Error in putbc, Call Dr. Zam"), std::string::npos);
    EXPECT_NE(b.io.files["a.zul"].find("Error in putbc, Call Dr. Zam"), std::string::npos);
}

TEST(Putshft, OpensAndClosesTheShiftOfEachNote) {
    Hand h;
    All& a = h.job.all;
    a.ivx = 1;
    // Note 1 shifted alone, a group from note 3 to note 4, a bar-space
    // shift entered after note 2 in between.
    ibset(a.note_flags_5[1][1], nf5::kUserShiftNote);
    ibset(a.note_flags_5[1][2], nf5::kBarSpaceShift);
    ibset(a.note_flags_5[1][3], nf5::kUserShiftStart);
    ibset(a.note_flags_5[1][4], nf5::kUserShiftEnd);
    Comudsp& u = h.job.comudsp;
    u.udsp_count[1] = 3;
    u.udsp_value[1][1] = 3.14f;
    u.udsp_value[1][2] = 99;
    u.udsp_value[1][3] = -12.34f;
    putshft(h.job, 1, true, h.line);
    putshft(h.job, 1, false, h.line);
    putshft(h.job, 2, true, h.line);  // no shift of its own: nothing
    putshft(h.job, 3, true, h.line);
    putshft(h.job, 3, false, h.line);  // the group goes on
    putshft(h.job, 4, false, h.line);
    EXPECT_EQ(h.line.text, "\\off{3.1pt}\\off{-3.1pt}\\off{-12.3pt}\\off{12.3pt}");
}

TEST(Dotmov, RedefinesTheDotOfTheNextNote) {
    Hand h;
    dotmov(h.job, 1.5f, -0.5f, 1, h.line);
    EXPECT_EQ(h.line.text, "\\makeatletter\\def\\C@Point#1#2{\\ZUVpt{1.5}{-.5}1}\\makeatother");
}

TEST(Dotmov, EachShiftedNoteTakesItsOwnEntry) {
    Block b("b44d+1+2 b8 b4d-2 b8 b4 b /");
    OutLine line;
    main_note_dot_shift(b.job, 3, line);
    EXPECT_EQ(line.text, "\\makeatletter\\def\\C@Point#1#2{\\ZUVpt{-2.0}{.0}0}\\makeatother");
    line.text.clear();
    main_note_dot_shift(b.job, 2, line);
    EXPECT_EQ(line.text, "");
}

}  // namespace
}  // namespace zuv
