// The pass-1 symbol checks called directly on one input line: every refusal
// with its message and marker column, and what the accepted symbols record.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "language/pass1_util.h"
#include "language/symbols1.h"
#include "midi/getmidi.h"

namespace zuv {
namespace {

using StateSetup = std::function<void(Job&)>;

// A job reading a one-staff 4/4 score, at the first line of `text`, in bar 1
// of the first block, voice 1 after one quarter note.
struct SymbolRun {
    MemoryIo io;
    Job job{io};

    explicit SymbolRun(const std::string& text) {
        load_store(job, text);
        job.scan1.column = kLineLen;
        next1(job);
        C1omget& g = job.c1omget;
        g.staff_count = 1;
        g.noinst = 1;
        job.header1.inst_staff_count[1] = 1;
        g.npages = 1;
        g.nsyst = 3;
        g.musicsize = 20;
        g.lenbar = 64;
        g.full_bar_length = 64;
        job.a1ll.nn[1] = 1;
        job.a1ll.voice_time[1] = 16;
        job.p1.key_change_count = 1;
        job.p1.key_change_bar[1] = 1;
        for (auto& v : job.p1.bar_min_space) v = -1;
        job.p1.section_staff_gaps[0] = 0;
    }

    // Calls the check for the symbol whose first character is at column col;
    // true when the check stopped the run.
    bool call(int col) {
        job.scan1.column = col;
        char c = job.scan1.line[static_cast<std::size_t>(col - 1)];
        try {
            dispatch(c);
        } catch (const Stop&) {
            return true;
        }
        return false;
    }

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
            default: g1et_figure(job); break;
        }
    }
};

void at_block_start(Job& j) {
    j.a1ll.nn[1] = 0;
    j.a1ll.voice_time[1] = 0;
}
void in_voice2(Job& j) {
    j.c1omget.ivx = 2;
    j.a1ll.nn[2] = 1;
}
void after_a_bar(Job& j) { j.c1omget.block_bar_count = 1; }
void ps_slurs(Job& j) { j.c1omget.ps_slurs = true; }
void beam_open(Job& j) { j.c1omget.forced_beam_open = true; }

struct RefusalCase {
    const char* line;
    int col;  // the symbol's first character
    const char* message;
    int marker;
    StateSetup setup = nullptr;
    int bar = 1;
};

const RefusalCase kRefusals[] = {
    {"c4 |", 4, "Bar line marker out of place", 4},
    {"|", 1, "Bar ended with user-defined shift still on", 1,
     [](Job& j) { j.a1ll.voice_time[1] = 64; j.c1omget.user_shift_on = true; }},
    {"m04", 1, "Digit 0 not allowed here", 2, at_block_start},
    {"m34 ", 1, "Expected timing meter and printed meter after \"m\"", 4, at_block_start},
    {"m-2434", 1, "Timing meter numerator must be positive", 3, at_block_start},
    {"K0+0", 1, "\"K\" (transpose or key change) must be followed by \"+,-\"", 2},
    {"K+0 ", 1, "1st number after \"K\" must be followed by \"+,-\"", 4},
    {"K+x", 1, "Expected a number here", 3},
    {"K+0+1", 1, "Only one key change allowed per input block", 1, [](Job& j) { j.c1omget.key_change_seen = true; }},
    {"K+2+1", 1, "Transposition must be at top of first input block", 1, after_a_bar, 2},
    {"K+0+8", 1, "Key signature cannot have more than 7 sharps or flats", 5},
    {"Cx", 1, "Must have t,s,m,a,n,r,b,f or 1-7 after C", 2},
    {"Rl", 1, "Repeats can only go in voice 1", 1, in_voice2},
    {"Rlx", 1, "Illegal character after \"R\" (repeat/double bar)", 3},
    {"Vx", 1, "Voltas are only allowed in voice #1", 1, in_voice2},
    {"Lx", 1, "Need integer to define forced line break", 2},
    {"L2 ", 1, "You already forced a line break at a later line", 2, [](Job& j) { j.c1omget.last_line_break = 3; }},
    {"L4 ", 1, "Forced line break at line num > nsyst", 3},
    {"L2x", 1, "Must have \" \", \"P\", or \"M\" here", 3},
    {"L2Px", 1, "Need integer to define forced page break", 4},
    {"L2P2 ", 1, "Forced page break at page num > npages", 5},
    {"L2P1 ", 1, "Forced page break numbers must increase", 5},
    {"L3P2 ", 1, "Forced page break numbers must increase", 5,
     [](Job& j) { j.c1omget.npages = 3; j.c1omget.last_page_break = 2; }},
    {"L2P2x", 1, "Illegal character in linebreak symbol", 5, [](Job& j) { j.c1omget.npages = 2; }},
    {"L2M+x", 1, "Integer required here", 5},
    {"L2Mix", 1, "Decimal number required here", 5},
    {"L2Mrx", 1, "Must have \"+\" or \"-\" after \"r\" as movement break option", 5},
    {"L2Mnx", 1, "New noinst must come here", 5},
    {"L2Mn:2", 1, "Only permissible character here is \"1\"", 6},
    {"L2Mn:13", 1, "Only permissible characters here are \"0\", \"1\", or \"2\"", 7},
    {"L2Mn12", 1, "Must enter inst. # from orig. list here", 6},
    {"L2Mn1x", 1, "Must enter inst. # from orig. list here", 6},
    {"L2Mn11x", 1, "Must have t,s,m,a,n,r,b,f or 1-7 as clef symbol here", 7},
    {"L2Mx", 1, "Illegal character after Movement break symbol", 4},
    {"Pl", 1, "Only allowed at beginning of block", 1},
    {"Pc\"abc", 1, "Missing close quote after page number command (P)", 3, at_block_start},
    {"Px", 1, "Only \"l\",\"r\",\"c\" or digit allowed after \"P\"", 2, at_block_start},
    {"Tx", 1, "Must put \"i\", \"t\", or \"c\" after \"T\"", 2},
    {"Tt", 1, "The text line this symbol needs is missing at the end of the input", 1},
    {"hx", 1, "Illegal character after \"l\", \"w\", or \"h\"", 2},
    {"h297m", 1, "Symbol must go at top of first input block", 1, after_a_bar, 2},
    {"h297x", 1, "Illegal unit; must be \"p\",\"i\",or\"m\"", 5},
    {"w ", 1, "Symbol \"w\" (width) must be followed by a digit", 2},
    {"l+", 1, "\"+\" or \"-\" not permitted here", 2},
    {"h+x", 1, "There must be a digit here", 3},
    {" h", 2, "\"h\" or \"l\" must be first character in line", 2},
    {"S3", 1, "\"S\" can only be in first input block", 1, [](Job& j) { j.c1omget.first_block = false; }},
    {"Sx", 1, "A digit must follow \"S\"", 2},
    {"S3Px", 1, "Must have a number here", 4},
    {"S3mx", 1, "Must have a number here", 4},
    {"S3x", 1, "Illegal character in \"S\" symbol", 3},
    {"S2P3 ", 1, "Number of pages cannot exceed number of systems", 5},
    {"Wx", 1, "Expected a number to start here", 2},
    {"AS-x", 1, "The only legal entries after \"AS\" are \"-,0\"", 4, [](Job& j) { j.c1omget.staff_count = 2; }},
    {"Ap+x", 1, "Only letters allowed here are \"s\",\"h\",\"t\",\"c\"", 4},
    {" AN1\"a\"", 2, "\"AN\" must start in column 1", 3},
    {"ANx", 1, "\"AN\" must be followed by inst. #, then quote", 3},
    {"AN1x", 1, "\"AN\" must be followed by inst. #, then quote", 4},
    {"AN1\"abc", 1, "In \"AN\", file name must be in quotes", 4},
    {"Ax", 1, "After \"A\" must follow one of the letters abdeiINprRsST", 2},
    {"It96", 1, "MIDI stuff only allowed at start of block", 1},
    {"Itx", 1, "Expected an integer here for the pause", 3, at_block_start},
    {"Ii129", 1, "Midi instrument number must be in range 1-128", 5, at_block_start},
    {"Ii+", 1, "Expected a midi instrument number here", 3, at_block_start},
    {"Iizz", 1, "Unrecognized 2-letter midi instrument name", 4, at_block_start},
    {"Iv0", 1, "Midi velocity must be in range 1-128", 3, at_block_start},
    {"Ivx", 1, "Expected a midi velocity number here", 3, at_block_start},
    {"Ib200", 1, "Midi balance must be in range 1-128", 5, at_block_start},
    {"Ibx", 1, "Expected a balance number here", 3, at_block_start},
    {"IT12", 1, "Expected \"+\" or \"-\" for midi transposition here", 3, at_block_start},
    {"IT+x", 1, "Expected a number here", 4, at_block_start},
    {"IT+5", 1, "Midi transposition limited to multiples of 12", 4, at_block_start},
    {"Igx", 1, "Expected an integer here for the midi gap", 3, at_block_start},
    {"Ipx", 1, "Expected a number here for the pause", 3, at_block_start},
    {"IMR1MR2", 1, "You tried to record a MidiMacro while already recording", 6, at_block_start},
    {"IMRx", 1, "Expected MidiMacro ID number here", 4, at_block_start},
    {"IMR21", 1, "MidiMacro ID cannot exceed 20", 5, at_block_start},
    {"IMR1MP1", 1, "You tried to play a MidiMacro before ending recording", 6, at_block_start},
    {"IMP1", 1, "Cannot play a MIDI macro before recording it", 4, at_block_start},
    {"IM ", 1, "You tried to end a MidiMacro before starting one", 2, at_block_start},
    {"IM1", 1, "Illegal character in MidiMacro sub-command", 3, at_block_start},
    {"Ix", 1, "Illegal character in MIDI input data", 2, at_block_start},
    {"o.", 1, "\"o\" must be in same input block, after affected note", 1, at_block_start},
    {"oz", 1, "Illegal ornament", 2},
    {"o:x", 1, "Expected blank after \"o:\"", 3},
    {"o: ", 1, "Turned off repeated ornaments before they were on", 3},
    {"oex", 1, "Illegal character after \"e\" in edit. accid. symbol", 3},
    {"ofx", 1, "Illegal character after \"f\" in fermata ornament symbol", 3},
    {"og", 1, "Sorry, only one \"segno\" per input block", 2, [](Job& j) { j.c1omget.segno_seen = true; }},
    {"og", 1, "segno can only be in voice 1", 2, in_voice2},
    {"og-x", 1, "Illegal character in segno ornament symbol", 4},
    {"o.x", 1, "Illegal character in ornament symbol", 3},
    {"o.+x", 1, "There should be an integer here", 4},
    {"o.+2:", 1, "Cannot shift AND repeat an ornament", 5},
    {"o.+2+x", 1, "There should be a number here", 6},
    {"o.:x", 1, "\":\" must be followed by blank in \"o: \"", 4},
    {"o.: ", 1, "Turned on repeated ornaments but already on", 4, [](Job& j) { j.c1omget.rep_orn_on = true; }},
    {"tt", 1, "Cannot use \"t\" as an option on a tie", 2},
    {"su3", 1, "Slur ID must be second character in slur symbol", 3},
    {"t3", 1, "Slur ID not allowed on non-postscript tie", 2},
    {"tf", 1, "Cannot reshape postscript ties this way", 2, ps_slurs},
    {"{H", 1, "Cannot reshape postscript ties this way", 2, ps_slurs},
    {"sp", 1, "Must use postscript slurs (\"Ap\") to use this option", 2},
    {"spx", 1, "Expected \"+\" or \"-\" here", 3, ps_slurs},
    {"sp+x", 1, "Expected \"s\" or \"t\" here", 4, ps_slurs},
    {"s+31", 1, "Magnitude of slur height adjustment cannot exceed 30", 4},
    {"s+3-6.4", 1, "Slur horiz shift must be in the range (-6.3,6.3)", 7},
    {"(+3+1+32", 1, "Slur midheight must be in the range (-31,31)", 8},
    {"s+3+1+3:18", 1, "Slur curve parameter must be in range (0,7)", 10},
    {"t+2", 1, "\"+|-\" for slur height only allowed in \"s\"-slurs", 2},
    {"ss", 1, "May not use linebreak slur options with font-based slurs", 2},
    {"ssx", 1, "This character must be \"+\" or \"-\"", 3, ps_slurs},
    {"ss+31", 1, "Magnitude of slur height adjustment cannot exceed 30", 5, ps_slurs},
    {"ss+3+7", 1, "Slur horiz shift must be in range (-6.3,6.3)", 6, ps_slurs},
    {"sx", 1, "Illegal character in slur symbol", 2},
    {"[", 1, "Started forced beam while another was open", 1, beam_open},
    {"[m5", 1, "Forced multiplicity for a beam must be 1, 2, 3, or 4", 3},
    {"[x", 1, "Illegal character after [", 2},
    {"]", 1, "Forced beam stop with no corresponding start", 1},
    {"]-x", 1, "Only sequence allowed here is \"[ \"", 3, beam_open},
    {"][x", 1, "This character must be a blank", 3, beam_open},
    {"]jx", 1, "This character must be a blank", 3, beam_open},
    {"]x", 1, "\"]\" must be followed by blank, \"j\", \"-\", or \"[\"", 2, beam_open},
    {"6", 1, "Cannot put figure before first note in block", 1, at_block_start},
    {"x6 ", 1, "Cannot have a blank here in floating figure", 3},
    {"6y", 1, "Illegal character in figure", 2},
    {"6+x", 1, "Integer for vertical offset expected here", 3},
    {"6+2#", 1, "Vertical offset must terminate figure", 4},
    {"Gm5", 1, "A digit less than 5 must follow \"m\" in a grace note", 3},
    {"GXx", 1, "A number must follow \"X\" in a grace note", 3},
    {"G2 a h", 1, "In grace, expected \"a\"-\"g\"", 6},
    {"Gy", 1, "In grace, expected \"a\"-\"g\"", 2},
    {"Ga45", 1, "Only one of \"+-1234567\" allowed here in grace", 4},
    {"Gax", 1, "Illegal character after note name in grace", 3},
    {"Dppppp", 1, "Wrong length for dynamic mark", 6},
    {"Dxy", 1, "Illegal dynamic mark", 3},
    {"D\"abc", 1, "Dynamic text must be terminated with double quote", 2},
    {"D\"ab\"x", 1, "Expected \"-\", \"+\", or blank here", 6},
    {"Dp+x", 1, "Expected integer here for vertical offset", 4},
    {"Dp+64", 1, "Vertical offset for dynamic mark must be (-63,63)", 5},
    {"Dp+3x", 1, "Expected \"+\", \"-\", or blank here", 5},
    {"Dp+3+x", 1, "Expected number here for horizontal offset", 6},
    {"Dp+3+25.6", 1, "Horizontal offset for dynamic mark must be (-25.5,25.5)", 9},
    {"Dp+3+2x", 1, "There should be a blank here", 7},
    {"XPP", 1, "Only one allowed per symbol", 3},
    {"X2+3", 1, "Only one allowed per symbol", 3},
    {"X+x", 1, "Expected a number here", 3},
    {"XPB2 ", 1, "Cannot have both \"P\" and \"B\" or \"S\" and \":\"", 5},
    {"XS:2 ", 1, "Cannot have both \"P\" and \"B\" or \"S\" and \":\"", 5},
    {"X:2 ", 1, "Started a group shift without stopping prior one", 4, [](Job& j) { j.c1omget.user_shift_on = true; }},
    {"X: ", 1, "Ended a group shift without starting one", 3},
    {"XS ", 1, "Must have either a number or a colon in \"X\" symbol", 3},
    {"Xy", 1, "Not allowed in \"X\" symbol", 2},
    {"?x", 1, "Expecting \"-\"", 2},
    {"?-x", 1, "Expecting number", 3},
    {"\\\\\\\\a\\ ", 1, "Literal TeX string cannot start with 4 backslashes", 4},
    {"\\abc", 1, "TeX string must have <129 char, end with backslash", 1},
};

TEST(Symbols1, EveryRefusalShowsItsMessageAtItsColumnAndStops) {
    for (const RefusalCase& c : kRefusals) {
        SymbolRun run(c.line);
        if (c.setup) c.setup(run.job);
        ASSERT_TRUE(run.call(c.col)) << c.line;
        std::string expected = "\n ERROR in line 1, bar " + std::to_string(c.bar) + " " + std::string(c.message) + "\n" +
                               std::string(static_cast<std::size_t>(c.marker), ' ') + "v\n";
        EXPECT_NE(run.io.console_text.find(expected), std::string::npos)
            << c.line << "\n" << run.io.console_text;
    }
}

struct AcceptCase {
    const char* line;
    int end_col;  // where the column is left: the ending blank, 128, or the last character
    StateSetup setup = nullptr;
};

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
    {"s c", 2},
    {"s3ud+5-2.5+10:34 c", 17},
    {"(AHH c", 5},
    {"t c", 2},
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
    {"x6#4 c", 5, at_block_start},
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
        run.io.stdin_text = "y";
        if (c.setup) c.setup(run.job);
        run.io.stdin_pos = 0;
        EXPECT_FALSE(run.call(1)) << c.line << "\n" << run.io.console_text;
        EXPECT_EQ(run.job.scan1.column, c.end_col) << c.line;
        EXPECT_EQ(run.io.console_text.find("ERROR"), std::string::npos) << c.line;
    }
}

TEST(Symbols1, MeterSetsTheBarLength) {
    struct { const char* line; int lenbar; } cases[] = {
        {"m3/4/3/4/", 48}, {"m6868", 48}, {"m2222", 64}, {"m12161216", 48}, {"mo4o4", 16}, {"m3/16/3/16", 12},
    };
    for (const auto& c : cases) {
        SymbolRun run(c.line);
        at_block_start(run.job);
        run.call(1);
        EXPECT_EQ(run.job.c1omget.lenbar, c.lenbar) << c.line;
        EXPECT_EQ(run.job.c1omget.full_bar_length, c.lenbar) << c.line;
        EXPECT_TRUE(run.job.c1omget.block_starts_with_meter);
    }
}

TEST(Symbols1, MeterWithAnInvalidDenominatorShowsTheNoteLengthLine) {
    SymbolRun run("m35");
    at_block_start(run.job);
    EXPECT_TRUE(run.call(1));
    EXPECT_EQ(run.io.console_text, "\n You entered an invalid note-length value:           5\n");
}

TEST(Symbols1, MeterOutsideBlockStartShowsTheVoiceNumber) {
    SymbolRun run("m34");
    in_voice2(run.job);
    EXPECT_TRUE(run.call(1));
    EXPECT_NE(run.io.console_text.find("Meter change only OK in voice 1, at start of block\n v\n m34"), std::string::npos);
    EXPECT_NE(run.io.console_text.find("\n ^\n voice number is           2\n"), std::string::npos);
}

TEST(Symbols1, KeyChangeInsideABarCountsForTheNextBar) {
    SymbolRun run("K+0-2");
    run.job.c1omget.block_bar_count = 2;
    run.job.c1omget.key_offset = 1;
    run.call(1);
    EXPECT_EQ(run.job.p1.key_change_count, 2);
    EXPECT_EQ(run.job.p1.key_change_bar[2], 4);
    EXPECT_EQ(run.job.p1.key_change_sig[2], -1);
    EXPECT_EQ(run.job.p1.key_change_midbar[2], 1);
    EXPECT_TRUE(run.job.c1omget.key_change_seen);
}

TEST(Symbols1, TranspositionSetsStepsAndKeyOffset) {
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
    run.job.a1ll.voice_time[1] = 0;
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
        EXPECT_EQ(stopped, *answer != 'y' && *answer != 'Y') << answer;
        EXPECT_EQ(run.io.console_text, question);
        EXPECT_EQ(run.job.p1.line_break_count, stopped ? 0 : 1);
    }
}

TEST(Symbols1, SecondVoltaWarnsAndContinues) {
    SymbolRun run("Va");
    run.job.c1omget.volta_seen = true;
    EXPECT_FALSE(run.call(1));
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
    EXPECT_EQ(run.job.scan1.column, kLineLen);
    next1(run.job);
    EXPECT_FALSE(run.call(1));
    EXPECT_TRUE(run.job.p1.heading_flag);
    EXPECT_EQ(run.job.c1omget.line_no, 4);
    EXPECT_EQ(next1(run.job), 'c');
}

TEST(Symbols1, PageSizesAreRoundedToWholePoints) {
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
    for (int col : {1, 6, 11, 17, 21, 25, 28}) EXPECT_FALSE(run.call(col)) << col;
    EXPECT_FLOAT_EQ(run.job.p1.bar_min_space[8], 0.3f);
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
    for (int col : {5, 7}) run.call(col);
    EXPECT_TRUE(run.job.c1omget.forced_beam_open);
    run.call(10);
    EXPECT_TRUE(run.job.c1omget.rep_orn_on);
    run.call(14);
    EXPECT_FALSE(run.job.c1omget.rep_orn_on);
    run.call(17);
    EXPECT_TRUE(run.job.c1omget.user_shift_on);
}

TEST(Symbols1, FiguresMarkTheBlankUnlessSwitchedOff) {
    for (bool on : {true, false}) {
        SymbolRun run("6");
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
    EXPECT_EQ(run.job.commidi.staff_velocity[1], 0);  // pass 1 only checks
}

TEST(Symbols1, MidiCommandInPassTwoRecordsStaffSettings) {
    struct { const char* line; int p1; int p2; } cases[] = {{"Ii2:41 ", 1, 40}, {"Iipivl ", 0, 40}, {"Iifl72 ", 73, 71}};
    for (const auto& c : cases) {
        MemoryIo io;
        Job job(io);
        midi_defaults(job.commidi);
        job.header2.staff_count = 2;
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
    job.scan2.line = "Iv100:90b1:128T-12+24g7" + std::string(kLineLen - 23, ' ');
    job.scan2.column = 1;
    getmidi(job, false);
    EXPECT_EQ(job.commidi.staff_velocity[1], 99);
    EXPECT_EQ(job.commidi.staff_velocity[2], 89);
    EXPECT_EQ(job.commidi.staff_balance[1], 0);
    EXPECT_EQ(job.commidi.staff_balance[2], 127);
    EXPECT_EQ(job.commidi.staff_transpose[1], -12);
    EXPECT_EQ(job.commidi.staff_transpose[2], 24);
    EXPECT_EQ(job.commidi.midi_gap, 7);
}

TEST(Symbols1, MidiInstrumentNamesLookUpTheirPrograms) {
    EXPECT_EQ(midi_program_of_name('p', 'i'), 1);
    EXPECT_EQ(midi_program_of_name('v', 'o'), 55);
    EXPECT_EQ(midi_program_of_name('c', 't'), 8);
    EXPECT_EQ(midi_program_of_name('i', 'X'), 0);  // straddles two names
    EXPECT_EQ(midi_program_of_name('z', 'z'), 0);
}

}  // namespace
}  // namespace zuv
