// The pass-2 reader on small blocks: levels, durations, chords, voices and
// the records of the other symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "language/getnote.h"
#include "language/header.h"
#include "language/ornament_bits.h"

namespace zuv {
namespace {

// One staff of treble, or a treble staff over a bass staff, in 4/4.
std::string header(int staves) {
    if (staves == 1) return "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";
    // Every value of staves other than 1 gets this two-staff header.
    return "2 1 4 4 4 4 0 0 1 1 20 0\nPiano\nbt\n./\n";
}

// Holds one job set up for the pass-2 reader. The constructor goes no further than the header, so
// a test can still change the job before reading; each call of block() then reads the next block
// of the text. The tables show the block read last, so check them before calling block() again.
struct Reader {
    MemoryIo io;
    Job job{io};

    explicit Reader(const std::string& text, int staves = 1) {
        load_store(job, header(staves) + text);
        // The text has to be in the store before getset reads the header from it, and staff_count
        // below comes from what getset found.
        getset(job, job.header2);
        All& a = job.all;
        a.staff_count = job.header2.staff_count;
        // Time runs in units of which a quarter has 16, so a 4/4 bar has 64. Both the regular
        // length and that of the current bar are set, and they agree because there is no pickup.
        a.lenbar = 64;
        a.bar_len_cur = 64;
        a.pickup_len = 0;
        a.first_block = true;
        job.comlast.is_last_pass = true;
    }

    // Reads one block the way the pass-2 driver does.
    void block() {
        All& a = job.all;
        // Every staff gets its voice started anew for each block, before the first getnote.
        for (int s = 1; s <= a.staff_count; ++s) newvoice(job, s, job.header2.clef_chars[s], false);
        // getnote clears going at the end of the block; the test of end_of_input ends the loop
        // when the text runs out first.
        int going = 1;
        while (going && !job.scan2.end_of_input) getnote(job, going);
        // Cleared after the reading, so the whole first block is read with first_block set.
        a.first_block = false;
    }

    // The note tables count from 1 but the returned vector from 0, so levels(1)[2] is the third
    // note of voice 1.
    std::vector<int> levels(int voice) const {
        std::vector<int> out;
        for (int j = 1; j <= job.all.nn[voice]; ++j) out.push_back(job.all.note_level[voice][j]);
        return out;
    }
    std::vector<int> durations(int voice) const {
        std::vector<int> out;
        for (int j = 1; j <= job.all.nn[voice]; ++j) out.push_back(job.all.note_dur[voice][j]);
        return out;
    }
};

using Ints = std::vector<int>;

TEST(Getnote, UnnumberedNotesTakeTheNearestLetterUpOrDown) {
    struct Case {
        const char* block;
        // A level is one letter step and an octave is seven: c44 is 29, c43 is 22 and c45 is 36.
        Ints levels;
    } cases[] = {
        {"b44 f e2 /", {35, 32, 31}},   // f a fourth below b, e the step below f
        {"b44 e f2 /", {35, 38, 39}},   // e a third above b
        {"c44 g c2 /", {29, 26, 29}},   // a fifth up is a fourth down
        {"c44 c+ c-2 /", {29, 36, 29}},  // octave shifts move the reference
        {"c43 c45 c2 /", {22, 36, 36}},  // octave digits are absolute
    };
    for (const Case& c : cases) {
        Reader r(c.block);
        r.block();
        EXPECT_EQ(r.levels(1), c.levels) << c.block;
    }
}

TEST(Getnote, EachStaffContinuesFromItsOwnLevelOfThePreviousBlock) {
    Reader r("c44 d e f /\nc42 b a g /\ng /\nb /\n", 2);
    r.block();
    EXPECT_EQ(r.levels(1), (Ints{29, 30, 31, 32}));
    EXPECT_EQ(r.levels(2), (Ints{15, 14, 13, 12}));
    // newvoice runs again for both staves here, yet the reference levels must survive it: staff 1
    // goes on from 32 and staff 2 from 12.
    r.block();
    EXPECT_EQ(r.levels(1), (Ints{33}));  // the g above the f
    EXPECT_EQ(r.levels(2), (Ints{14}));  // the b above the g
}

TEST(Getnote, DurationsCarryOverAndPairsSplitTheirLength) {
    struct Case {
        const char* block;
        // The digits 0, 2, 4, 8 and 1 stand for 64, 32, 16, 8 and 4 units. In c4.d the dot makes
        // the first note 24 and leaves 8 for the second; with a comma they get 16 and 8. An
        // xtuplet puts its whole length on its last note, so c8x3 d e gives 0, 0, 8.
        Ints durations;
    } cases[] = {
        {"c4 d e f /", {16, 16, 16, 16}},
        {"c4.d e2 g4 /", {24, 8, 32, 16}},
        {"c4,d e2 f8 /", {16, 8, 32, 8}},
        {"c8.d c4 c2 /", {12, 4, 16, 32}},
        {"c4d d8 d2 /", {24, 8, 32}},
        {"c4dd d1 d2 /", {28, 4, 32}},
        {"c8x3 d e c4 c2 /", {0, 0, 8, 16, 32}},
        {"c4x3D e f4 c2 /", {0, 16, 16, 32}},  // a doubled first note counts twice
    };
    for (const Case& c : cases) {
        Reader r(c.block);
        r.block();
        EXPECT_EQ(r.durations(1), c.durations) << c.block;
    }
}

TEST(Getnote, XtupletMarksItsFirstNote) {
    Reader r("c8x3n+2 d e c4 c2 /");
    r.block();
    const All& a = r.job.all;
    EXPECT_TRUE(btest(a.note_flags_5[1][1], nf5::kXtupStart));
    EXPECT_TRUE(btest(a.note_flags_5[1][1], nf5::kXtupVShiftGiven));
    // The shift is stored with 16 added, so n+2 gives 18.
    EXPECT_EQ(igetbits(a.note_flags_5[1][1], nf5::kXtupVShift), 18);
    EXPECT_FALSE(btest(a.note_flags_5[1][2], nf5::kXtupStart));
}

TEST(Getnote, BarsAreCountedWithTheirLastNotes) {
    Reader r("c4 d e f g2 r /");
    r.block();
    const All& a = r.job.all;
    EXPECT_EQ(a.bar_count_blk, 2);
    EXPECT_EQ(a.bar_end_note[1][1], 4);
    // Notes are counted from the start of the block, not of the bar: four quarters end bar 1 at
    // note 4, and two halves end bar 2 at note 6.
    EXPECT_EQ(a.bar_end_note[1][2], 6);
    EXPECT_EQ(r.durations(1), (Ints{16, 16, 16, 16, 32, 32}));
}

TEST(Getnote, WholeBarRestsAndMultibarRests) {
    Reader whole("rp r /");
    whole.block();
    EXPECT_EQ(whole.durations(1), (Ints{64, 64}));
    // The plain r after rp takes over the full bar as well as the flag, not just a length of 64.
    EXPECT_TRUE(btest(whole.job.all.note_flags_4[1][2], nf4::kWholeBarRest));
    EXPECT_EQ(whole.job.all.last_dur_code, 0);

    Reader multi("rm3 /");
    multi.block();
    // The three bars of rest are one entry of a single bar's length; the number of bars is kept
    // apart, in mbrest_len.
    EXPECT_EQ(multi.durations(1), (Ints{64}));
    EXPECT_EQ(multi.job.all.mbrest_bar, 1);
    EXPECT_EQ(multi.job.all.mbrest_len, 3);
}

TEST(Getnote, ChordNotesGetRecordsAndTheChordItsRange) {
    Reader r("c44 ze zgs r4 r2 /");
    r.block();
    const All& a = r.job.all;
    ASSERT_EQ(a.chord_count, 2);
    EXPECT_TRUE(btest(a.note_flags_2[1][1], nf2::kHasChord));
    // Both chord notes belong to note 1, the c44 they follow.
    EXPECT_EQ(igetbits(a.chord_w1[1], chord1::kMainNote), 1);
    EXPECT_EQ(chord_voice(a.chord_w1[1]), 1);
    EXPECT_EQ(igetbits(a.chord_w1[1], chord1::kLevel), 31);
    EXPECT_EQ(igetbits(a.chord_w1[2], chord1::kLevel), 33);
    EXPECT_TRUE(btest(a.chord_w1[2], chord1::kHasAccid));
    EXPECT_EQ(igetbits(a.chord_w1[2], chord1::kAccid), 2);
    // The range includes the main note: 29 is the c, which has no chord record of its own, and 33
    // is the g of the second record.
    EXPECT_EQ(a.chord_low_level, 29);
    EXPECT_EQ(a.chord_high_level, 33);
    EXPECT_EQ(a.chord_count, 2);
    EXPECT_EQ(r.durations(1), (Ints{16, 16, 32}));  // chord notes take no time
}

TEST(Getnote, NoteOptionsSetTheirBits) {
    Reader r("c44sue d4ffl e4nA+2-1 f4S2 /");
    r.block();
    const All& a = r.job.all;
    EXPECT_EQ(igetbits(a.note_flags_3[1][1], nf3::kAccid), 2);
    EXPECT_TRUE(btest(a.note_flags_4[1][1], nf4::kStemGiven));
    EXPECT_TRUE(btest(a.note_flags_4[1][1], nf4::kStemUp));
    EXPECT_TRUE(btest(a.note_flags_2[1][1], nf2::kOptE));
    EXPECT_TRUE(btest(a.note_flags_5[1][1], nf5::kHeadLeftE));
    EXPECT_EQ(igetbits(a.note_flags_3[1][2], nf3::kAccid), 5);  // double flat
    // The l asks for a stem down, which shows as a clear kStemUp.
    EXPECT_FALSE(btest(a.note_flags_4[1][2], nf4::kStemUp));
    // The vertical shift is stored with 32 added, so +2 gives 34.
    EXPECT_EQ(igetbits(a.note_flags_3[1][3], nf3::kAccVShift), 34);
    EXPECT_EQ(igetbits(a.note_flags_3[1][3], nf3::kAccHShift), 87);  // (-1 + 5.35) * 20
    EXPECT_EQ(r.levels(1)[2], 31);  // the shift numbers are not octave moves
    EXPECT_TRUE(btest(a.note_flags_1[1][4], nf1::kStemShort));
    EXPECT_EQ(igetbits(a.note_flags_1[1][4], nf1::kStemShortCode), 3);
}

TEST(Getnote, SecondVoiceMovesTheFirstVoicesRests) {
    Reader r("r4 c d e //\nr4 g a b /\n");
    r.block();
    const All& a = r.job.all;
    EXPECT_EQ(a.nvmx[1], 2);
    // ivmx leads from staff and voice within the staff to the voice number that the note tables
    // use.
    EXPECT_EQ(a.ivmx[1][2], 2);
    // With two voices the lower one's rest drops to -4 and the upper one's rises to 2; a rest
    // alone on its staff stays at 0.
    EXPECT_EQ(a.note_level[1][1], -4);
    EXPECT_EQ(a.note_level[2][1], 2);
    EXPECT_TRUE(btest(a.note_flags_5[2][1], nf5::kRest));
    EXPECT_EQ(r.levels(2)[1], 33);  // starts from the staff's level, not the first voice's
}

TEST(Getnote, RestPositionsAndRestOptions) {
    Reader r("r4+4 r-2 rb r /");
    r.block();
    // A given shift is stored with 100 added, so +4 is 104 and -2 is 98, while 0 remains for rests
    // without one.
    EXPECT_EQ(r.levels(1), (Ints{104, 98, 0, 0}));
    EXPECT_TRUE(btest(r.job.all.note_flags_4[1][3], nf4::kBlankRest));
}

TEST(Getnote, MeterKeyClefRepeatAndVolta) {
    Reader r("m3434 Rl V1.-2. K+0+2 Cb c4 d e /", 1);
    r.job.p2drv.first_block = false;  // a later block: the meter and key are changes
    r.block();
    const All& a = r.job.all;
    // Three quarters of 16 units make the new bar 48 long, so c4 d e fills exactly one bar.
    EXPECT_EQ(a.lenbar, 48);
    EXPECT_EQ(a.print_meter_num, 3);
    EXPECT_EQ(a.print_meter_den, 4);
    EXPECT_EQ(a.bar_count_blk, 1);
    EXPECT_TRUE(btest(a.note_flags_4[1][1], nf4::kLeftRepeat));
    EXPECT_TRUE(btest(a.note_flags_4[1][1], nf4::kVoltaStart));
    EXPECT_EQ(a.volta_count, 1);
    // The label is padded with blanks to 20 characters, here 5 and 15.
    EXPECT_EQ(a.volta_text[1], "1.-2." + std::string(15, ' '));
    EXPECT_TRUE(btest(a.note_flags_2[1][1], nf2::kKeyChange));
    EXPECT_EQ(a.key, 2);
    EXPECT_TRUE(btest(a.note_flags_4[1][1], nf4::kClefChange));
    EXPECT_EQ(igetbits(a.note_flags_4[1][1], nf4::kClefNumber), 6);
    EXPECT_TRUE(btest(a.note_flags_4[1][1], nf4::kBarClefChange));
    // The opening clef is entry 1, so the first change is entry 2. Its middle line is level 23,
    // the d above c43.
    EXPECT_EQ(a.clef_change_count[1], 2);
    EXPECT_EQ(a.clef_change_mid[1][2], 23);
}

TEST(Getnote, KeyAndMeterAtTheTopOfTheFirstBlockAreTheOpeningOnes) {
    Reader r("m3434 K+0+2 c4 | d e f /", 1);
    // The first bar is the pickup, so the current bar length must be 16 too; c4 fills it, and d e
    // f then fill a bar of 48.
    r.job.all.pickup_len = 16;
    r.job.all.bar_len_cur = 16;
    r.block();
    const All& a = r.job.all;
    EXPECT_EQ(a.key, 2);
    EXPECT_FALSE(btest(a.note_flags_2[1][1], nf2::kKeyChange));  // no key change to write
    // A time of -1 means that no key change is waiting to be written.
    EXPECT_EQ(a.key_change_time, -1);
    EXPECT_EQ(a.lenbar, 48);
    EXPECT_EQ(a.pickup_len, 16);  // the pickup bar stays
    EXPECT_EQ(a.bar_count_blk, 2);
}

TEST(Getnote, KeyLaterInTheFirstBarIsAChange) {
    Reader r("c4 K+0+2 d e f /", 1);
    r.block();
    const All& a = r.job.all;
    EXPECT_TRUE(btest(a.note_flags_2[1][2], nf2::kKeyChange));
    // The change falls after one quarter, at time 16, and is marked on note 2.
    EXPECT_EQ(a.key_change_time, 16);
}

TEST(Getnote, RepeatAtTheBlockEndIsTheNextBlocksBarLine) {
    Reader r("c0 Rd /\nc0 /\n");
    r.block();
    EXPECT_EQ(r.job.all.bar_end_letter, 'd');
    // This block ends without a repeat, so the letter left by the first block must be replaced.
    r.block();
    EXPECT_EQ(r.job.all.bar_end_letter, 'E');
}

TEST(Getnote, AVoltaAfterTheBlocksLastNoteIsKeptForTheNextBlock) {
    Reader r("V1 c0 V2 /\nc0 /\n");
    r.block();
    const All& a = r.job.all;
    EXPECT_TRUE(btest(a.bar_end_volta, nf4::kVoltaStart));
    // V2 closes the volta that V1 opened as well as starting its own, so both flags are set
    // together.
    EXPECT_TRUE(btest(a.bar_end_volta, nf4::kVoltaEnd));
    EXPECT_TRUE(btest(a.bar_end_volta, nf4::kVoltaBoxed));
    EXPECT_EQ(a.bar_end_volta_label, "2" + std::string(19, ' '));
    // With no volta at its end, this block must clear what the first one left, or the same volta
    // would show up twice.
    r.block();
    EXPECT_EQ(a.bar_end_volta, 0u);
}

// A movement break read while another of its block waits queues behind it;
// one read in a later block replaces what an earlier block left.
TEST(Getnote, MovementBreaksOfOneBlockWaitInTurn) {
    Reader r("L2M+2 c0 | L3Mci.2 d0 /\nL5M e0 /\n");
    r.block();
    const Pass2Options& p = r.job.p2opt;
    EXPECT_EQ(p.movement_pending, 1);
    EXPECT_EQ(p.movement.system, 2);
    EXPECT_EQ(p.movement.param, 2);
    EXPECT_EQ(p.movement.continue_bars, 0);
    // The first break stays in movement and the second waits behind it. In L3Mci.2 the c sets
    // continue_bars and i.2 gives the indent.
    ASSERT_EQ(p.movement_later.size(), 1u);
    EXPECT_EQ(p.movement_later[0].system, 3);
    EXPECT_EQ(p.movement_later[0].param, 0);
    EXPECT_EQ(p.movement_later[0].continue_bars, 1);
    EXPECT_FLOAT_EQ(p.movement_later[0].indent, 0.2f);
    r.job.p2drv.bar_counter = 2;  // the driver has started the block's bars
    r.block();
    EXPECT_EQ(p.movement.system, 5);
    EXPECT_TRUE(p.movement_later.empty());
}

TEST(Getnote, SlursTakeTheLevelOfTheirNotes) {
    Reader r("( c44 d e f ) /");
    r.block();
    const Comslur& s = r.job.comslur;
    // The table counts ends, not slurs: one slur has a record for its start and one for its stop.
    ASSERT_EQ(s.slur_count, 2);
    EXPECT_TRUE(btest(s.slur_key[1], slurkey::kStart));
    EXPECT_EQ(igetbits(s.slur_key[1], slurkey::kNote), 1);
    // The "(" stands before its note, so this level can be filled in only once c44 has been read.
    EXPECT_EQ(igetbits(s.slur_shape[1], slurshape::kLevel), 29);
    EXPECT_FALSE(btest(s.slur_key[2], slurkey::kStart));
    EXPECT_EQ(igetbits(s.slur_key[2], slurkey::kNote), 4);
    EXPECT_EQ(igetbits(s.slur_shape[2], slurshape::kLevel), 32);
    EXPECT_TRUE(btest(r.job.all.note_flags_4[1][1], nf4::kSlur));
    EXPECT_TRUE(btest(r.job.all.note_flags_4[1][4], nf4::kSlur));
}

TEST(Getnote, SlurIdentifierAndOffsets) {
    Reader r("c44 sAu+3-1.5 d e f sA /");
    r.block();
    const Comslur& s = r.job.comslur;
    ASSERT_EQ(s.slur_count, 2);
    EXPECT_EQ(igetbits(s.slur_key[1], slurkey::kId), 'A');
    EXPECT_TRUE(btest(s.slur_key[1], slurkey::kUp));
    // The offsets are stored as positive numbers: 32 is added to +3, giving 35, and -1.5 becomes
    // -15 tenths with 64 added, giving 49.
    EXPECT_EQ(igetbits(s.slur_shape[1], slurshape::kVOffset), 35);
    EXPECT_EQ(igetbits(s.slur_shape[1], slurshape::kHOffset), 49);
    // The second sA has the ID of a slur that is still open, so it ends that slur and does not
    // start another.
    EXPECT_FALSE(btest(s.slur_key[2], slurkey::kStart));
}

TEST(Getnote, ForcedBeamRecordsItsTimesAndMarksItsNotes) {
    Reader r("[u+2 c8 d ] e4 f2 /");
    r.block();
    const All& a = r.job.all;
    ASSERT_EQ(a.fbeam_count[1], 1);
    EXPECT_EQ(a.fbeam_kind[1][1], 'u');
    EXPECT_EQ(a.fbeam_start[1][1], 0.0f);
    // The end is the time at which the last beamed note stops: two eighths of 8 units each, from 0
    // to 16.
    EXPECT_EQ(a.fbeam_end[1][1], 16.0f);
    // The +2 is stored with 30 added.
    EXPECT_EQ(igetbits(a.note_flags_2[1][1], nf2::kBeamAdj1), 32);
    EXPECT_TRUE(btest(a.note_flags_2[1][2], nf2::kInForcedBeam));
    EXPECT_FALSE(btest(a.note_flags_2[1][3], nf2::kInForcedBeam));
}

TEST(Getnote, EveryOrnamentSpellingSetsItsOwnBitAlone) {
    for (const Ornament& o : kOrnaments) {
        // A new Reader for each spelling keeps the bits of earlier ornaments out of note_orn.
        Reader r("c4 o" + std::string(o.spelling) + " d e f /");
        r.block();
        std::uint32_t orn = r.job.all.note_orn[1][1];
        // The mask is needed because the word also holds kHasOrnament and other bits that are not
        // ornaments.
        EXPECT_EQ(orn & kOrnamentBits, 1u << o.bit) << o.spelling;
        EXPECT_TRUE(btest(orn, norn::kHasOrnament)) << o.spelling;
    }
}

TEST(Getnote, SideSymbolsFeedTheirRecords) {
    Reader r("c44 oT D< d Dp-3 G2a b e ? f2 \\hfil\\ /");
    r.block();
    const Job& j = r.job;
    EXPECT_TRUE(btest(j.all.note_orn[1][1], ornbit::kTrill));
    EXPECT_EQ(j.comtrill.trill_count, 1);
    ASSERT_EQ(j.comdyn.dyn_count, 2);
    EXPECT_EQ(igetbits(j.comdyn.dyn_w1[1], dyn1::kCode), 13);  // a crescendo starts
    EXPECT_EQ(igetbits(j.comdyn.dyn_w1[2], dyn1::kCode), 4);   // p
    // The offset is stored with 64 added, so -3 gives 61.
    EXPECT_EQ(igetbits(j.comdyn.dyn_w1[2], dyn1::kVOffset), 61);
    ASSERT_EQ(j.comgrace.grace_count, 1);
    // G2 takes a and b as its two grace notes. They are not counted as notes of the voice, so the
    // main note e is number 3.
    EXPECT_EQ(j.comgrace.grace_main[1], 3);
    EXPECT_EQ(j.comgrace.grace_notes[1], 2);
    EXPECT_TRUE(btest(j.all.note_flags_4[1][3], nf4::kGraceMain));
    EXPECT_TRUE(btest(j.all.note_orn[1][3], norn::kArpeggio));
    ASSERT_EQ(j.comgrace.lit_count, 1);
    EXPECT_EQ(j.comgrace.lit_text[1], "\\hfil");
    // The text stands after f, the fourth and last note, so it is recorded for note 5, one past
    // the end. Its closing backslash is not part of the stored text.
    EXPECT_EQ(j.comgrace.lit_note[1], 5);
}

// Comment lines reach the store only through include files; append them by hand.
void append_line(Job& job, const std::string& line) {
    Inbuff& s = job.inbuff;
    // Lines lie in store_text one after another without a separator, so the text and the recorded
    // length must grow together. The count goes up first because lines are numbered from 1.
    s.store_text += line;
    s.store_line_len[++s.store_line_count] = static_cast<int>(line.size());
}

TEST(Getnote, CommentLinesReachTheTexTextOnlyInTheWritingRun) {
    for (bool writing : {true, false}) {
        Reader r("");
        append_line(r.job, "% 1 page one");
        append_line(r.job, "%  not this one");
        append_line(r.job, "c0 /");
        // The constructor has set this to true, so it must be overridden before the block is read.
        r.job.comlast.is_last_pass = writing;
        r.block();
        EXPECT_EQ(r.job.tex_stream.records(), writing ? std::vector<std::string>{"% 1 page one"}
                                                  : std::vector<std::string>{});
        // In both runs the comment lines are passed over without becoming notes.
        EXPECT_EQ(r.durations(1), (Ints{64}));
    }
}

TEST(Getnote, RefusalsOfPassTwo) {
    struct Case {
        const char* block;
        // The numbers in a message are the voice and the note: the q of "c4 dq" is met at note 2
        // of voice 1.
        const char* console;
    } cases[] = {
        {"c4 d m3434 e f /", " You entered \"m\" not at beginning of block\n"},
        {"c444 /", " >2 digits in note sym., ivx,nn:           1           1\n"},
        {"c4 dq /", " Illegal character in note: q, ivx,nn:           1           2\n"},
        {"c4\nh\nHeader text\nd e f /\n", " You entered \"h\" not at beginning of block\n"},
    };
    for (const Case& c : cases) {
        Reader r(c.block);
        // The constructor stays outside the check, so a Stop raised while loading or reading the
        // header would fail the test.
        EXPECT_THROW(r.block(), Stop) << c.block;
        EXPECT_EQ(r.io.console_text, c.console) << c.block;
    }
}

TEST(Getnote, IfnodurRefusesAnInvalidCode) {
    MemoryIo io;
    Job job(io);
    // The d is a dot: 8 units plus half of that make 12.
    EXPECT_EQ(ifnodur(job, 8, 'd'), 12);
    EXPECT_THROW(ifnodur(job, 5, ' '), Stop);
    EXPECT_EQ(io.console_text, " You entered an invalid note value\n");
}

}  // namespace
}  // namespace zuv
