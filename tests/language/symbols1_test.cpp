// The pass-1 symbol checks called directly on one input line: where the legal
// forms leave the column, and what the symbols record for the later passes.
// Every refusal message is covered end to end in tests/e2e/parse1sym_messages_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "language/pass1_util.h"
#include "language/symbols1.h"
#include "midi/getmidi.h"
#include "midi/midi_defaults.h"

namespace zuv {
namespace {

using StateSetup = std::function<void(Job&)>;

// A job reading a one-staff 4/4 score, at the first line of `text`, in bar 1
// of the first block, voice 1 after one quarter note.
struct SymbolRun {
    // io must stay declared before job: members are built in declaration order, and job is
    // constructed from io.
    MemoryIo io;
    Job job{io};

    explicit SymbolRun(const std::string& text) {
        load_store(job, text);
        // With the column at the end of a line, next1 fetches the next one, so the first line of
        // the text is in scan1.line before a check runs.
        job.scan1.column = kLineLen;
        next1(job);
        C1omget& g = job.c1omget;
        g.staff_count = 1;
        g.noinst = 1;
        job.header1.inst_staff_count[1] = 1;
        g.npages = 1;
        g.nsyst = 3;
        g.musicsize = 20;
        // Lengths count 64 units to a whole note, so a 4/4 bar is 64 and the single quarter note
        // entered for voice 1 below is 16.
        g.lenbar = 64;
        g.full_bar_length = 64;
        job.a1ll.nn[1] = 1;
        job.a1ll.voice_time[1] = 16;
        job.p1.key_change_count = 1;
        job.p1.key_change_bar[1] = 1;
        job.p1.bar_min_space.fill(-1);
        job.p1.section_staff_gaps[0] = 0;
    }

    // Calls the check for the symbol whose first character is at column col;
    // true when the check stopped the run.
    bool call(int col) {
        // Columns count from 1 but the string from 0, hence col - 1 for the first character. The
        // check reads the rest of the symbol itself, starting from scan1.column.
        job.scan1.column = col;
        char c = job.scan1.line[static_cast<std::size_t>(col - 1)];
        try {
            // A refusal arrives as a Stop exception. Catching it here keeps the run alive, so a
            // test can still read the message in io.console_text and the state left in job.
            dispatch(c);
        } catch (const Stop&) {
            return true;
        }
        return false;
    }

    // The character only selects the check. Letters further along belong to the symbol that was
    // opened: the P in "S5P2m16" is read by g1et_systems, not by g1et_pagenum.
    void dispatch(char c) {
        switch (c) {
            case '|': g1et_barline(job); break;
            case 'm': g1et_meter(job); break;
            case 'K': g1et_key(job); break;
            case 'C': g1et_clef(job); break;
            case 'R': g1et_repeat(job); break;
            case 'V': g1et_volta(job); break;
            case 'L': g1et_linebreak(job); break;
            case 'P': g1et_pagenum(job); break;
            case 'T': g1et_title(job); break;
            case 'h': case 'l': case 'w': g1et_sizetext(job); break;
            case 'S': g1et_systems(job); break;
            case 'W': g1et_minspace(job); break;
            case 'A': g1et_options(job); break;
            case 'I': g1et_midi(job); break;
            case 'o': g1et_ornament(job); break;
            case 's': case 't': case '(': case ')': case '{': case '}': g1et_slur(job); break;
            case '[': g1et_beam_start(job); break;
            case ']': g1et_beam_end(job); break;
            case 'G': g1et_grace(job); break;
            case 'D': checkdyn(job); break;
            case 'X': g1etx(job); break;
            case '?': g1et_arpeggio(job); break;
            case '\\': chklit(job); break;
            // Digits land here, and so does any character without a case above, such as the x of
            // "x14#4". A new symbol needs its own case or it is checked as a figure.
            default: g1et_figure(job); break;
        }
    }
};

// Takes back the quarter note the constructor gave voice 1, for symbols that must stand before the
// first note of a block.
void at_block_start(Job& j) {
    j.a1ll.nn[1] = 0;
    j.a1ll.voice_time[1] = 0;
}
// Moves to voice 2 after one note there; the note of voice 1 stays in place.
void in_voice2(Job& j) {
    j.c1omget.ivx = 2;
    j.a1ll.nn[2] = 1;
}
void ps_slurs(Job& j) { j.c1omget.ps_slurs = true; }
void beam_open(Job& j) { j.c1omget.forced_beam_open = true; }

// One legal symbol at column 1, followed in many rows by a blank and a note. A row without a setup
// runs in the constructor's state.
struct AcceptCase {
    const char* line;
    int end_col;  // where the column is left: the ending blank, 128, or the last character
    StateSetup setup = nullptr;
};

// Example: "K+0+2" fills columns 1 to 5, so its end is 6. "G3m1lAX.5" takes its three grace notes
// a4, bf and c+ along and ends at 19, before the d. "W2c" ends at 2, on its last digit, since no
// blank follows. The AN and AR rows use up the line and end at 128. The AR row puts its file into
// the in-memory io first, as the check has to find it there.
const AcceptCase kAccepted[] = {
    {"| c", 2, [](Job& j) { j.a1ll.voice_time[1] = 64; }},
    {"m3/4/3/4/ c", 9, at_block_start},
    {"m3434 c", 5, at_block_start},
    {"K+0+2 c", 6},
    {"K-0-3 c", 6},
    {"K+2+3 c", 6},
    {"Cb c", 2},
    {"C6 c", 2},
    {"Rlrd c", 5},
    {"RD c", 3},
    {"Vabc c", 5},
    {"L2 c", 3},
    {"L2M c", 4, [](Job& j) { j.c1omget.npages = 0; }},
    {"L3Mi.2c+5r-n11t c", 16},
    {"L2Mn1:11t c", 10, [](Job& j) { j.c1omget.noinst = 11; j.header1.inst_staff_count[11] = 1; }},
    {"Pl3c\"Page\"r c", 12, at_block_start},
    {"Pcword c", 7, at_block_start},
    {"h297m c", 5},
    {"w6.5i c", 5},
    {"l500 c", 5},
    {"S5P2m16 c", 8},
    {"W.5 c", 4},
    {"W2c", 2},
    {"Arbsde c", 7},
    {"AoKv c", 5},
    {"Ai.8I1.2a2 c", 11},
    {"ATxyz c", 6},
    {"AS-0 c", 5, [](Job& j) { j.c1omget.staff_count = 2; }},
    {"Aplh+s-t c", 9},
    {"AplhT c", 6},
    {"AN1\"part1\" c", 128},
    {"AN12\"part\" c", 128},
    {"ARfile.mod", 128, [](Job& j) { static_cast<MemoryIo&>(j.io).files["file.mod"] = "c4 d e f /\n"; }},
    {"It120ipiv100b64T-12g5p1.5 c", 26, at_block_start},
    {"IMR1t60M IMP1 c", 9, at_block_start},
    {"o. c", 3},
    {"oTx: c", 5},
    {"oes? c", 5},
    {"ofd: c", 5},
    {"og-09: c", 7},
    {"o.+2-.5 c", 8},
    {"o> c", 3},
    {"s c", 2, ps_slurs},
    {"s3ud+5-2.5+10:34 c", 17, ps_slurs},
    {"(AHH c", 5, ps_slurs},
    {"t c", 2, ps_slurs},
    {"tA c", 3, ps_slurs},
    {"sp+s c", 5, ps_slurs},
    {"ss+5-1.5 c", 9, ps_slurs},
    {"[ulm2+3 c", 8},
    {"[ c", 2},
    {"] c", 2, beam_open},
    {"]j c", 3, beam_open},
    {"][ c", 3, beam_open},
    {"]-[ c", 4, beam_open},
    {"6#.n_: c", 7},
    {"x14#4 c", 6, at_block_start},  // "x", a count and a note-length code, then the figure
    {"6+2 c", 4},
    {"G c", 4},
    {"G3m1lAX.5 a4 bf c+ d", 19},
    {"Gsa c", 4},
    {"G0 c", 3},
    {"Dpp c", 4},
    {"D< c", 3},
    {"Dsfz-3 c", 7},
    {"Dmf+10-2.5 c", 11},
    {"D\"dolce\" c", 9},
    {"D\"dolce\"+2 c", 11},
    {"X1.5 c", 5},
    {"X-2p c", 5},
    {"XS1 c", 4},
    {"XP2 c", 4},
    {"X:3 c", 4},
    {"? c", 2},
    {"?-1.5 c", 6},
    {"\\kern3pt\\ c", 10},
    {"\\\\\\input x\\ c", 12},
};

TEST(Symbols1, LegalSymbolsPassAndEndAtTheirBlank) {
    for (const AcceptCase& c : kAccepted) {
        SymbolRun run(c.line);
        // Answers the question that a forced line break raises when npages is 0, as in the "L2M"
        // row; without it that row would stop.
        run.io.stdin_text = "y";
        // Runs after the constructor so that it can override the default state. The test for an
        // empty setup is needed because calling an empty std::function throws.
        if (c.setup) c.setup(run.job);
        run.io.stdin_pos = 0;
        EXPECT_FALSE(run.call(1)) << c.line << "\n" << run.io.console_text;
        EXPECT_EQ(run.job.scan1.column, c.end_col) << c.line;
        // Some warnings are printed with an "ERROR in line" text too and let the run go on, so a
        // row that merely warns that way also fails here.
        EXPECT_EQ(run.io.console_text.find("ERROR"), std::string::npos) << c.line;
    }
}

TEST(Symbols1, MeterSetsTheBarLength) {
    // The first pair of numbers gives the length: 3/4 is 3 * 16 = 48, 6/8 is 6 * 8 = 48, 12/16 is
    // 12 * 4 = 48. The 64 of "m2222" equals the constructor's value, so there the lengths alone
    // don't show that the meter was read.
    struct { const char* line; int lenbar; } cases[] = {
        {"m3/4/3/4/", 48}, {"m6868", 48}, {"m2222", 64}, {"m12161216", 48}, {"mo4o4", 16}, {"m3/16/3/16", 12},
    };
    for (const auto& c : cases) {
        SymbolRun run(c.line);
        at_block_start(run.job);
        // Outside the first block a meter at the top counts as a change, which is what sets
        // block_starts_with_meter; the next test has the opposite case.
        run.job.c1omget.first_block = false;
        run.call(1);
        EXPECT_EQ(run.job.c1omget.lenbar, c.lenbar) << c.line;
        EXPECT_EQ(run.job.c1omget.full_bar_length, c.lenbar) << c.line;
        EXPECT_TRUE(run.job.c1omget.block_starts_with_meter);
    }
}

TEST(Symbols1, MeterAtTheTopOfTheFirstBlockIsTheOpeningMeter) {
    // Two different pairs: 3/4 sets the length, 3 * 16 = 48, while 3/8 is what gets printed.
    SymbolRun run("m3438");
    at_block_start(run.job);
    run.call(1);
    EXPECT_EQ(run.job.c1omget.lenbar, 48);
    EXPECT_FALSE(run.job.c1omget.block_starts_with_meter);  // no meter change to make room for
    EXPECT_TRUE(run.job.p1.opening_meter);
    EXPECT_EQ(run.job.p1.opening_print_meter_num, 3);
    EXPECT_EQ(run.job.p1.opening_print_meter_den, 8);
}

TEST(Symbols1, MeterWithAnInvalidDenominatorShowsTheNoteLengthLine) {
    SymbolRun run("m35");
    at_block_start(run.job);
    EXPECT_TRUE(run.call(1));
    // The whole console is compared, so this message must come without the usual "ERROR in line"
    // text. The run of blanks before the number is part of the format.
    EXPECT_EQ(run.io.console_text, "\n You entered an invalid note-length value:           5\n");
}

TEST(Symbols1, MeterOutsideBlockStartShowsTheVoiceNumber) {
    SymbolRun run("m34");
    in_voice2(run.job);
    EXPECT_TRUE(run.call(1));
    EXPECT_NE(run.io.console_text.find("Meter change only OK in voice 1, at start of block\n v\n m34"), std::string::npos);
    // Searched separately from the text above, because the echoed input line is padded with blanks
    // between "m34" and the marker line.
    EXPECT_NE(run.io.console_text.find("\n ^\n voice number is           2\n"), std::string::npos);
}

TEST(Symbols1, KeyChangeInsideABarCountsForTheNextBar) {
    SymbolRun run("K+0-2");
    // Two full bars make bar 3 the current one. Voice 1 already has a note in it, so the change is
    // filed under bar 4 with the midbar mark set.
    run.job.c1omget.block_bar_count = 2;
    run.job.c1omget.key_offset = 1;
    run.call(1);
    EXPECT_EQ(run.job.p1.key_change_count, 2);
    EXPECT_EQ(run.job.p1.key_change_bar[2], 4);
    // The stored key is the written one plus key_offset: -2 + 1 = -1.
    EXPECT_EQ(run.job.p1.key_change_sig[2], -1);
    EXPECT_EQ(run.job.p1.key_change_midbar[2], 1);
    EXPECT_TRUE(run.job.c1omget.key_change_seen);
}

TEST(Symbols1, KeyAtTheTopOfTheFirstBlockIsTheOpeningKey) {
    SymbolRun run("K+0+3");
    at_block_start(run.job);
    run.job.c1omget.key_offset = -1;
    run.call(1);
    // The opening key overwrites entry 1 instead of adding an entry; its value is 3 - 1 = 2.
    EXPECT_EQ(run.job.p1.key_change_count, 1);
    EXPECT_EQ(run.job.p1.key_change_sig[1], 2);
    EXPECT_TRUE(run.job.c1omget.key_change_seen);
}

TEST(Symbols1, KeyAtTheTopOfALaterBlockIsAChange) {
    SymbolRun run("K+0+3");
    at_block_start(run.job);
    run.job.c1omget.first_block = false;
    run.job.c1omget.ibarcnt = 4;
    run.call(1);
    EXPECT_EQ(run.job.p1.key_change_count, 2);
    // Four bars came before this block, so its first bar is 5. No note precedes the key there, and
    // the midbar mark stays 0.
    EXPECT_EQ(run.job.p1.key_change_bar[2], 5);
    EXPECT_EQ(run.job.p1.key_change_sig[2], 3);
    EXPECT_EQ(run.job.p1.key_change_midbar[2], 0);
}

TEST(Symbols1, TranspositionSetsStepsAndKeyOffset) {
    // A first number other than 0 asks for transposition, not for a key change. The offset is the
    // new key less the initial one, 2 - (-1) = 3, and later key changes have it added.
    SymbolRun run("K-3+2");
    run.job.p1.initial_key = -1;
    run.call(1);
    EXPECT_EQ(run.job.c1omget.transposition, -3);
    EXPECT_EQ(run.job.c1omget.key_offset, 3);
    EXPECT_EQ(run.job.p1.key_change_sig[1], 2);
    EXPECT_FALSE(run.job.c1omget.key_change_seen);
}

TEST(Symbols1, LineBreakPageBreakAndMovementFillTheLayoutLists) {
    SymbolRun run("L3P2Mi.25n11b");
    run.job.c1omget.npages = 2;
    run.job.c1omget.block_bar_count = 4;
    // Puts voice 1 at the start of a bar. With four bars read, the break belongs to bar 5.
    run.job.a1ll.voice_time[1] = 0;
    // Differs from the .25 in the symbol, so the check of movement_indent shows that the written
    // indent wins over the earlier one.
    run.job.p1.first_indent = 0.1f;
    run.job.p1.section_staff_gaps[0] = 1;
    run.job.c1omget.noinst = 1;
    EXPECT_FALSE(run.call(1));
    const Pass1Layout& p1 = run.job.p1;
    EXPECT_EQ(p1.line_break_count, 1);
    EXPECT_EQ(p1.line_break_bar[1], 5);
    EXPECT_EQ(p1.line_break_system[1], 3);
    EXPECT_EQ(p1.section_staff_gaps[1], 0);
    EXPECT_EQ(p1.page_break_count, 1);
    EXPECT_EQ(p1.page_break_page[1], 2);
    EXPECT_EQ(p1.page_break_system[1], 3);
    EXPECT_EQ(p1.movement_count, 1);
    EXPECT_EQ(p1.movement_system[1], 3);
    EXPECT_FLOAT_EQ(p1.movement_indent[1], 0.25f);
    EXPECT_EQ(run.job.c1omget.last_line_break, 3);
    EXPECT_EQ(run.job.c1omget.last_page_break, 2);
}

TEST(Symbols1, MovementWithoutIndentKeepsThePreviousOne) {
    SymbolRun run("L2M");
    run.job.p1.first_indent = 0.15f;
    run.call(1);
    EXPECT_FLOAT_EQ(run.job.p1.movement_indent[1], 0.15f);
}

TEST(Symbols1, TooManyForcedBreaksStopWithAMessage) {
    // Each counter starts at its limit, so one more entry is too many. The other values keep the
    // request legal otherwise: 45 lies after break 44 and within 50 systems, 20 after page 19 and
    // within 20 pages. The messages spell out 40, 18 and 30, so a changed constant needs a changed
    // text here.
    struct { const char* line; StateSetup setup; const char* message; } cases[] = {
        {"L45", [](Job& j) { j.c1omget.nsyst = 50; j.c1omget.last_line_break = 44; j.p1.line_break_count = kMaxLineBreaks; },
         "Cannot have more than 40 forced line breaks"},
        {"L30P20", [](Job& j) { j.c1omget.nsyst = 50; j.c1omget.npages = 20; j.c1omget.last_page_break = 19;
                                j.p1.page_break_count = kMaxPageBreaks; },
         "Cannot have more than 18 forced page breaks"},
        {"L2M", [](Job& j) { j.p1.movement_count = kMaxMovements; }, "Cannot have more than 30 movements"},
    };
    for (const auto& c : cases) {
        SymbolRun run(c.line);
        c.setup(run.job);
        EXPECT_TRUE(run.call(1)) << c.line;
        EXPECT_NE(run.io.console_text.find(c.message), std::string::npos) << run.io.console_text;
    }
}

TEST(Symbols1, LineBreakWithoutPagesAsksAndStopsUnlessYes) {
    const std::string question =
        "\n WARNING! You forced a line break at line           2  but npage = 0.  Continue?\n";
    for (const char* answer : {"y", "Y", "n", ""}) {
        SymbolRun run("L2 ");
        run.job.c1omget.npages = 0;
        run.io.stdin_text = answer;
        bool stopped = run.call(1);
        // For the empty answer *answer is the terminating zero, so no input at all counts as a
        // refusal.
        EXPECT_EQ(stopped, *answer != 'y' && *answer != 'Y') << answer;
        EXPECT_EQ(run.io.console_text, question);
        // A refused break must leave no entry in the list.
        EXPECT_EQ(run.job.p1.line_break_count, stopped ? 0 : 1);
    }
}

TEST(Symbols1, SecondVoltaWarnsAndContinues) {
    SymbolRun run("Va");
    run.job.c1omget.volta_seen = true;
    EXPECT_FALSE(run.call(1));
    // The v and ^ lines point at the symbol's column from above and below; the echoed line is "Va"
    // plus 76 blanks, 78 characters.
    EXPECT_EQ(run.io.console_text,
              "\n *******WARNING********\n\n\n ERROR in line 1, bar 1 There is more than one volta in this input block.\n"
              " v\n Va" + std::string(76, ' ') + "\n ^\n"
              " This may work in a score, but WILL NOT work in parts.\n"
              " Safest to have only 1 volta per block, at the start of the block\n");
}

TEST(Symbols1, TitleAndHeaderTextConsumeTheNextLine) {
    SymbolRun run("Tc\nJ. S. Bach\nh\nHeader text\nc4");
    EXPECT_FALSE(run.call(1));
    EXPECT_EQ(run.job.p1.title_lines, 4);
    EXPECT_EQ(run.job.c1omget.line_no, 2);
    // The column is left at the end of the text line, so the next read starts on a fresh line and
    // the title text is never taken for music.
    EXPECT_EQ(run.job.scan1.column, kLineLen);
    next1(run.job);
    run.job.a1ll.nn[1] = 0;  // a header text line stands before the block's first note
    EXPECT_FALSE(run.call(1));
    EXPECT_TRUE(run.job.p1.heading_flag);
    EXPECT_EQ(run.job.c1omget.line_no, 4);
    EXPECT_EQ(next1(run.job), 'c');
}

TEST(Symbols1, PageSizesAreRoundedToWholePoints) {
    // Worked values: 297 mm / 25.4 * 72 = 841.9, rounded to 842; 6.5 in * 72 = 468; 500.4 points
    // become 500. A number without a unit is in points. h and l set the vertical size, w the
    // horizontal one, and the other size keeps its default.
    struct { const char* line; float h; float v; } cases[] = {
        {"h297m", 524, 842}, {"w6.5i", 468, 740}, {"l500.4p", 500, 740}, {"h700", 524, 700},
    };
    for (const auto& c : cases) {
        SymbolRun run(c.line);
        run.call(1);
        EXPECT_FLOAT_EQ(run.job.p1.hsize_pt, c.h) << c.line;
        EXPECT_FLOAT_EQ(run.job.p1.vsize_pt, c.v) << c.line;
    }
}

TEST(Symbols1, SystemsPagesAndSizeReplaceTheHeaderValues) {
    SymbolRun run("S5P2m16");
    run.call(1);
    EXPECT_EQ(run.job.c1omget.nsyst, 5);
    EXPECT_EQ(run.job.c1omget.npages, 2);
    EXPECT_EQ(run.job.c1omget.musicsize, 16);
}

TEST(Symbols1, SpacingSymbolsFillTheCurrentBar) {
    SymbolRun run("W1.5 X1.5 X1.5p XS2 X:2 X: W.3");
    run.job.c1omget.ibarcnt = 6;
    run.job.c1omget.block_bar_count = 1;
    // The columns are the first characters of the seven symbols, so an edit to the line above must
    // move them too. The bar filled is 6 + 1 + 1 = 8: bars before the block, bars read in it, and
    // the current one.
    for (int col : {1, 6, 11, 17, 21, 25, 28}) EXPECT_FALSE(run.call(col)) << col;
    // The later W replaces the earlier 1.5, while the X spaces below add up.
    EXPECT_FLOAT_EQ(run.job.p1.bar_min_space[8], 0.3f);
    // "X1.5" is in units of 0.3 times the music size, 1.5 * 20 * 0.3 = 9 points, and "X1.5p" adds
    // 1.5 points directly, 10.5 in all. XS2 and the X: pair add nothing.
    EXPECT_FLOAT_EQ(run.job.p1.bar_fixed_space[8], 1.5f * 20 * 0.3f + 1.5f);
    EXPECT_FALSE(run.job.c1omget.user_shift_on);
}

TEST(Symbols1, OptionsSetTheirFlags) {
    SymbolRun run("Aoi.8I1.5p");
    run.call(1);
    EXPECT_TRUE(run.job.c1omget.ao_flag);
    EXPECT_TRUE(run.job.c1omget.ps_slurs);
    EXPECT_FLOAT_EQ(run.job.p1.page_vfactor, 0.8f);
    EXPECT_FLOAT_EQ(run.job.p1.first_page_vfactor, 1.5f);
}

TEST(Symbols1, OpenStatesFollowBeamsShiftsAndRepeatedOrnaments) {
    SymbolRun run("[ ] [ ][ o.: o: X:2 X:");
    for (int col : {1, 3}) run.call(col);
    EXPECT_FALSE(run.job.c1omget.forced_beam_open);
    // Column 7 holds "][", which closes the beam and opens another at once, so the state stays
    // open.
    for (int col : {5, 7}) run.call(col);
    EXPECT_TRUE(run.job.c1omget.forced_beam_open);
    run.call(10);
    EXPECT_TRUE(run.job.c1omget.rep_orn_on);
    // The second "o:" ends the repetition that "o.:" began. The closing "X:" at column 21 isn't
    // called, so the shift is still on at the end.
    run.call(14);
    EXPECT_FALSE(run.job.c1omget.rep_orn_on);
    run.call(17);
    EXPECT_TRUE(run.job.c1omget.user_shift_on);
}

TEST(Symbols1, FiguresMarkTheBlankUnlessSwitchedOff) {
    for (bool on : {true, false}) {
        SymbolRun run("6");
        // With the switch off the figure is still read, but neither flag may be set.
        run.job.c1omget.figure_switch = on;
        run.call(1);
        EXPECT_EQ(run.job.c1omget.figures_in_block, on);
        EXPECT_EQ(run.job.p1.figure_flag, on);
    }
}

TEST(Symbols1, MidiCommandTurnsMidiOnInPassOne) {
    SymbolRun run("Iv100");
    at_block_start(run.job);
    run.call(1);
    EXPECT_EQ(run.job.commidi.midi_on, 1);
    EXPECT_EQ(run.job.commidi.staff_velocity[1], 127);  // pass 1 only checks: the default stays
}

TEST(Symbols1, MidiCommandInPassTwoRecordsStaffSettings) {
    // Programs are stored one below the written number: 2:41 gives 1 and 40. Two-letter names
    // follow the same rule, so pi (1) gives 0, and a name and a number may be mixed, as in "fl72".
    struct { const char* line; int p1; int p2; } cases[] = {{"Ii2:41 ", 1, 40}, {"Iipivl ", 0, 40}, {"Iifl72 ", 73, 71}};
    for (const auto& c : cases) {
        MemoryIo io;
        Job job(io);
        midi_defaults(job.commidi);
        job.header2.staff_count = 2;
        // Pass 2 reads from scan2, which SymbolRun doesn't fill, so the line is set by hand and
        // padded to full length.
        job.scan2.line = std::string(c.line) + std::string(kLineLen - std::string(c.line).size(), ' ');
        job.scan2.column = 1;
        getmidi(job, false);
        EXPECT_EQ(job.commidi.staff_program[1], c.p1) << c.line;
        EXPECT_EQ(job.commidi.staff_program[2], c.p2) << c.line;
        EXPECT_EQ(job.scan2.column, static_cast<int>(std::string(c.line).size()));
    }
    MemoryIo io;
    Job job(io);
    midi_defaults(job.commidi);
    job.header2.staff_count = 2;
    // The symbol is 23 characters long, which the padding must match. Colons separate the values
    // for the staves, except after T, where the signs do.
    job.scan2.line = "Iv100:90b1:128T-12+24g7" + std::string(kLineLen - 23, ' ');
    job.scan2.column = 1;
    getmidi(job, false);
    // Velocity and balance are stored one lower than written, 100 as 99 and 128 as 127;
    // transposition and gap are kept as they stand.
    EXPECT_EQ(job.commidi.staff_velocity[1], 99);
    EXPECT_EQ(job.commidi.staff_velocity[2], 89);
    EXPECT_EQ(job.commidi.staff_balance[1], 0);
    EXPECT_EQ(job.commidi.staff_balance[2], 127);
    EXPECT_EQ(job.commidi.staff_transpose[1], -12);
    EXPECT_EQ(job.commidi.staff_transpose[2], 24);
    EXPECT_EQ(job.commidi.midi_gap, 7);
}

TEST(Symbols1, MidiInstrumentNamesLookUpTheirPrograms) {
    // Results count from 1, and 0 means that no such name exists.
    EXPECT_EQ(midi_program_of_name('p', 'i'), 1);
    EXPECT_EQ(midi_program_of_name('v', 'o'), 55);
    EXPECT_EQ(midi_program_of_name('c', 't'), 8);
    EXPECT_EQ(midi_program_of_name('i', 'X'), 0);  // straddles two names
    EXPECT_EQ(midi_program_of_name('z', 'z'), 0);
}

}  // namespace
}  // namespace zuv
