// The TeX file that pass 2 writes: bar lines, repeats, voltas, clef changes,
// multibar rests, beams, xtuplets, system and page breaks, checked on the
// lines that show each behaviour.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

const std::string kOneStaff = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";

// Blank lines stay in the result as empty strings. They matter to has_run, which asks for lines
// that follow each other directly: a blank line between two expected ones makes the run fail.
std::vector<std::string> tex_lines(const std::string& tex) {
    std::vector<std::string> lines;
    std::istringstream in(tex);
    std::string line;
    while (std::getline(in, line)) {
        // The files end their lines with CR LF and getline removes the LF alone. The test for an
        // empty line comes first because back() on an empty string is undefined.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The TeX lines, from the first "% Bar count" line to the end, of a fixture of tests/fixtures/pass2.
std::vector<std::string> music_of(const std::string& fixture, std::string* console = nullptr) {
    // The lines are copied out before this directory object goes out of scope, so a caller can use
    // the result but cannot look at the other files of the run. Tests that need the log, the error
    // file or the preamble build their own Scratch.
    Scratch s;
    // The name is put into a path as it stands, so "../engrave/clef_grace" reaches a fixture in a
    // neighbouring directory.
    s.copy_fixture("pass2/" + fixture + ".zuv", "a.zuv");
    auto r = s.run({"a"});
    // ASSERT_EQ returns without a value and so cannot be used in a function that returns a vector.
    // After a failed run the function therefore goes on to read a.tex, and the caller's checks may
    // fail as well.
    EXPECT_EQ(r.status, 0) << r.console;
    if (console) *console = r.console;
    auto lines = tex_lines(s.read("a.tex"));
    // Everything before the first bar count, preamble and title line included, is dropped. Without
    // such a line k reaches lines.size() and the result is empty, so a check that expects a run
    // fails, but one that expects its absence passes.
    std::size_t k = 0;
    while (k < lines.size() && lines[k].rfind("% Bar count", 0) != 0) ++k;
    return std::vector<std::string>(lines.begin() + static_cast<long>(k), lines.end());
}

// True when the expected lines appear consecutively in the TeX lines.
::testing::AssertionResult has_run(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    // Adding on the left instead of subtracting on the right keeps the unsigned arithmetic from
    // wrapping when the expected run is longer than the text; the loop is then not entered. An
    // empty run would match any text that is not shorter than it, so each case has to name at
    // least one line.
    for (std::size_t i = 0; i + expected.size() <= lines.size(); ++i) {
        bool all = true;
        // Lines are compared whole, including the closing "%", and the inner loop ends at the
        // first difference. A match says that the run occurs somewhere, not how often or that it
        // is the first.
        for (std::size_t j = 0; j < expected.size() && all; ++j) all = lines[i + j] == expected[j];
        if (all) return ::testing::AssertionSuccess();
    }
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return ::testing::AssertionFailure() << "lines not found in:\n" << text;
}

TEST(Pass2, PickupBarIsCountedFromZero) {
    // The run is made here rather than through music_of, because the lines checked first stand
    // before "% Bar count 0" and would be cut off there.
    Scratch s;
    s.copy_fixture("pass2/pickup.zuv", "a.zuv");
    ASSERT_EQ(s.run({"a"}).status, 0);
    auto lines = tex_lines(s.read("a.tex"));
    // \barno is lowered by one before the title line, so the pickup takes number 0 and the bar
    // after it, opened by \xbar, takes number 1.
    EXPECT_TRUE(has_run(lines, {"\\startmuflex\\startpiece\\addspace\\afterruleskip%",
                                "\\advance\\barno by -1",
                                "\\znotes\\zcharnote{16}{\\titles{2.0}{}{0}{}{0}{}{0}}\\en%", "% Bar count 0"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 1", "\\xbar"}));
}

TEST(Pass2, MultibarRestReportsItsBarsAndTheNextBarNumber) {
    std::string console;
    auto lines = music_of("mbrest", &console);
    EXPECT_NE(console.find("\n Starting second ZUV pass\n\n  Bar 1\n\n Multibar rest, bars   2-   4\n  Bar 5\n"),
              std::string::npos)
        << console;
    // Bars 2 to 4 are three bars: \mbrest is given 3, \barno is advanced by the other 2, and the
    // next count is 5. Advancing by 3 here would put the printed numbers one bar ahead.
    EXPECT_TRUE(has_run(lines, {"\\def\\atnextbar{\\znotes\\mbrest300\\en}%", "\\advance\\barno2%", "% Bar count 5"}));
}

TEST(Pass2, DoubleBarAskedAtTheEndOfABlockOpensTheNextBar) {
    auto lines = music_of("block_end_double");
    // \setdoublebar changes the bar line that comes next, so it has to stand between the bar count
    // and \xbar. The request is made in one block and has to survive until the next block writes
    // that bar line.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\setdoublebar", "\\xbar", "\\pnotes{5.66}\\wh{'d}\\en%"}));
}

TEST(Pass2, LeftRepeatOnTheFirstBarOfASystemIsWrittenAfterTheBreak) {
    auto lines = music_of("deferred_repeat");
    // At a system break the repeat is written as \leftrepeat after \alaligne, with \barno put back
    // by one. The loop below then makes sure that the form used before an ordinary bar line,
    // \setleftrepeat, occurs nowhere in the music.
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\alaligne", "\\advance\\barno-1\\leftrepeat"}));
    for (const auto& l : lines) EXPECT_NE(l, "\\setleftrepeat");
}

TEST(Pass2, VoltaLabelsOfOneAndOfSeveralCharacters) {
    auto lines = music_of("voltas");
    // TeX takes one token as an undelimited argument, so the label 1 can follow \Setvolta bare,
    // while "1.-3." needs braces to be read as one label.
    EXPECT_TRUE(has_run(lines, {"% Bar count 1", "\\Setvolta1%"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\endvolta", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 4", "\\Setvolta{1.-3.}%", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"\\endvoltabox", "\\Endpiece"}));
}

// A volta still open at a movement break ends with the old movement; one that
// the movement's first bar starts stays open for the new movement.
TEST(Pass2, VoltasOpenAtAMovementBreakEndWithTheOldMovement) {
    auto lines = music_of("volta_at_movement");
    // The volta's ending has to come before this line and the start of a volta that belongs to the
    // new movement's first bar before it too, but after the ending. The runs below fix that order
    // by naming adjacent lines.
    const std::string movement = "\\newmovement00%";
    // After the volta's block: the next volta ends it and starts on the new movement.
    EXPECT_TRUE(has_run(lines, {"% Bar count 7", "\\endvoltabox", "\\Setvolta3%", movement}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 9", "\\endvoltabox", "\\Setvolta4%", "\\xbar"}));
    // Inside the volta's block, and with an empty label after its block.
    EXPECT_TRUE(has_run(lines, {"% Bar count 10", "\\endvoltabox", movement}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 12", "\\endvoltabox", movement}));
    // Nothing is left open for the end of the piece.
    EXPECT_TRUE(has_run(lines, {"\\alaligne", "\\pnotes{5.66}\\wh{'c}\\en%", "\\Endpiece"}));

    auto paged = music_of("volta_at_movement_page");
    EXPECT_TRUE(has_run(paged, {"% Bar count 7", "\\endvoltabox", movement, "\\generalmeter{\\meterfrac{4}{4}}%",
                                "\\stoppiece%"}));
    // This makes sure the end of the piece was written at all. Without it the next check, which
    // expects that no ending stands directly before \Endpiece, would also pass on a file that
    // stops early.
    EXPECT_TRUE(has_run(paged, {"\\Endpiece"}));
    EXPECT_FALSE(has_run(paged, {"\\endvoltabox", "\\Endpiece"}));
}

// A volta symbol after a block's last note acts at the next block's first bar.
TEST(Pass2, VoltasAfterABlocksLastNoteActAtTheNextBar) {
    auto lines = music_of("volta_at_block_end");
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\endvolta", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 4", "\\Setvolta3%", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 5", "\\endvoltabox", "\\Setvolta4%", "\\xbar"}));
    // The bar count directly followed by \xbar shows that the volta begun in bar 5 is neither
    // ended nor opened again in bar 6.
    EXPECT_TRUE(has_run(lines, {"% Bar count 6", "\\xbar"}));
    EXPECT_FALSE(has_run(lines, {"\\Setvolta{}%"}));

    // Ended by a "Vx" that opens the next block, the volta spans no bar and
    // is not drawn; the volta after it opens alone, as TeX needs.
    auto ended = music_of("volta_carried_then_ended");
    // A run of one line searches the whole music for it, so this excludes a volta with an empty
    // label in every bar, not just at the block's start.
    EXPECT_FALSE(has_run(ended, {"\\Setvolta{}%"}));
    EXPECT_TRUE(has_run(ended, {"% Bar count 3", "\\Setvolta2%", "\\xbar"}));
    EXPECT_TRUE(has_run(ended, {"\\endvoltabox", "\\Endpiece"}));
}

TEST(Pass2, OneLetterVoltaLabelsAndVoltasWrittenWhereAnotherStarts) {
    auto lines = music_of("volta_labels");
    // Letters get braces even when the label has one character, as in {a}, while the digit in bar
    // 5 stands bare. An empty label is written as {}, because TeX would otherwise take the next
    // token as the label.
    EXPECT_TRUE(has_run(lines, {"% Bar count 1", "\\Setvolta{a}%", "\\pnotes{5.66}\\wh{'c}\\en%"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\endvoltabox", "\\Setvolta{}%", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\endvoltabox", "\\Setvolta{b}%", "\\xbar"}));
    // Bar 4 ends the volta and opens none, so bar 5 opens its own without an ending before it. Two
    // endings in a row would leave the second without a start.
    EXPECT_TRUE(has_run(lines, {"% Bar count 4", "\\endvoltabox", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 5", "\\Setvolta2%", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"\\endvoltabox", "\\Endpiece"}));
}

// A grace group that ran on to the end of its block in pass 2 took the
// block's voltas along, and the next volta's end had no start. Pass 1 now
// reads the group's count as pass 2 does and refuses twelve notes, before
// any TeX is written.
TEST(Pass2, AGraceGroupThatWouldTakeTheVoltasAlongIsRefused) {
    Scratch s;
    s.copy_fixture("pass2/volta_end_without_start.zuv", "a.zuv");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    // The 49 blanks put the "v" over the fiftieth character of the printed line. Counting its
    // leading blank, that is the 2 of "GW12e", the last digit of the count that is refused.
    const std::string marks(49, ' ');
    EXPECT_NE(r.console.find("\n ERROR in line 6, bar 2 A grace-note group can have at most 9 notes\n" + marks +
                             "v\n Ap It100 g44 | Rl Gx a c45 ot d e8 f e4 om | GW12e f g44 of a b c | V1 d2 e4 o"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(s.read("zuvaerr.dat"), crlf("     6\n"));
    EXPECT_FALSE(s.exists("a.tex"));
}

TEST(Pass2, TheMusiciansTextsPrintTheirCharactersAndKeepTheirTex) {
    Scratch s;
    s.copy_fixture("pass2/user_texts.zuv", "a.zuv");
    ASSERT_EQ(s.run({"a"}).status, 0);
    auto lines = tex_lines(s.read("a.tex"));
    // The characters & and % would act as TeX commands in plain text and are written with a
    // backslash. In the second name the group {\bf Horn} is kept as TeX, while the single opening
    // brace is printed as $\{$, so the braces round the argument still balance.
    EXPECT_TRUE(has_run(lines, {"\\setname1{Violin \\& Viola 100\\%}"}));
    EXPECT_TRUE(has_run(lines, {"\\setname2{B$\\flat$ {\\bf Horn} \\#2 $\\vert$ $\\{$x}"}));
    EXPECT_TRUE(has_run(lines, {"\\znotes&\\zcharnote{16}{\\titles{2.0}{Solo \\& Tutti {\\it ad lib.}$\\}$}{2.0}%",
                                "{No. 5 \\# Op. 2 $\\vert$ 3}{2.0}{A. Composer $\\$$ 5}{2.0}}\\en%", "% Bar count 1",
                                "\\Setvolta{\\&}%",
                                "\\pnotes{2.83}\\txtdyn{-4}.0{\\medtype\\it Allegro 100\\% \\& $\\vert$}\\qu{'C}%"}));
    // The heading's bar opens a volta: TeX lifts the heading above it.
    EXPECT_TRUE(has_run(
        lines, {"\\zcharnote{12}{\\bigfont\\kern-30pt \\zuvabovevolta{0}{Heading: x\\^{}2 a\\_b \\it fine$\\backslash$}}%"}));
    // The label is one printed brace, but it is written as several tokens and so needs braces of
    // its own. An unescaped { would open a group that swallows the text after it.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\endvoltabox", "\\Setvolta{$\\{$}%"}));
}

TEST(Pass2, ClefChangeOnTheSecondStaffOfAnInstrument) {
    auto lines = music_of("clef_change");
    // In MusiXTeX "|" moves to the next staff of the same instrument, so the clef is drawn on the
    // second staff. \setclef then sets it for the instrument, and \zuvnewclefs puts it into effect
    // before the bar line is drawn.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\znotes|\\zuvclef66\\en%", "\\setclef1{66}%", "\\zuvnewclefs",
                                "\\xbar"}));
}

TEST(Pass2, FourBeamedEighthsWithTheirSlope) {
    auto lines = music_of("beamed_eighths");
    // The beam is opened before its first note and closed by \tbl just before its last one, under
    // the same number 1. The octave mark in {'c} holds for the later notes of the group, which are
    // written bare; the next \pnotes group needs its own mark.
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.00}\\ibl1{'c}1\\qb1c\\qb1d\\qb1e\\tbl1\\qb1f\\en%",
                                "\\pnotes{4.00}\\hl{'g}\\en%"}));
}

TEST(Pass2, TripletOfEighthsCarriesItsNumber) {
    // The spacing grows with the square root of the length: a quarter has 2.83, an eighth 2.00, a
    // half 4.00. A triplet eighth lasts two thirds of an eighth, and 2.00 times the root of 2/3
    // gives the 1.63 expected here.
    auto lines = music_of("triplet");
    EXPECT_TRUE(has_run(lines, {"\\pnotes{4.00}\\hu g\\en%",
                                "\\pnotes{1.63}\\xnum{1.55}b3\\ibl1{'d}0\\qb1c\\qb1d\\tbl1\\qb1e\\en%",
                                "\\pnotes{2.83}\\ql{'f}\\en%"}));
}

TEST(Pass2, SecondPageStartsWithItsStaffSpacing) {
    auto lines = music_of("page_break");
    // The old page is closed before \eject, and the spacing is set before \contpiece starts the
    // next system with it. The empty title line is written again because the new page has a top of
    // its own.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\stoppiece%", "\\vfill\\eject%", "\\interstaff{10.0}\\contpiece",
                                "\\znotes\\zcharnote{16}{\\titles{2.0}{}{0}{}{0}{}{0}}\\en%"}));
}

TEST(Pass2, TwoVoicesAndTwoInstrumentsAreSeparated) {
    auto lines = music_of("two_voices");
    // \nextvoice goes back to the start of the group for a second voice on the same staff, while
    // "&" moves on to the next instrument. Exchanging them would put the E on another staff.
    EXPECT_TRUE(has_run(lines, {"% Bar count 1", "\\pnotes{5.66}\\wh{'C}\\nextvoice\\wh{'E}&\\wh g\\en%"}));
}

TEST(Pass2, AFailedRunLeavesTheEarlierTexUntouched) {
    Scratch s;
    // The older file is put in place before the run, and the "q" in the music makes the run fail.
    // Reading "old" afterwards shows that a.tex is not opened for writing, or emptied, before the
    // input has been accepted.
    s.write("a.tex", "old\n");
    s.write("a.zuv", kOneStaff + "c0 q /\n");
    EXPECT_EQ(s.run({"a"}).status, 1);
    EXPECT_EQ(s.read("a.tex"), "old\n");
}

// Whole small scores whose TeX was checked by hand and is kept.
TEST(Pass2Golden, ScoresWriteTheirKeptTex) {
    for (std::string job : {"melody", "duet"}) {
        Scratch s;
        s.copy_fixture("golden/" + job + ".zuv", job + ".zuv");
        // A failed assertion leaves the whole test, so when "melody" fails "duet" is not run. The
        // job name is passed on to each message because both jobs share these lines.
        ASSERT_EQ(s.run({job}).status, 0) << job;
        Scratch expected;
        // The kept file is copied into a directory of its own, so it cannot collide with the run's
        // output, and both sides are read by the same function. The comparison covers the whole
        // text, line ends included.
        expected.copy_fixture("golden/" + job + ".golden.tex", "expected.tex");
        EXPECT_EQ(s.read(job + ".tex"), expected.read("expected.tex")) << job;
    }
}

TEST(Pass2, HeaderTextGoesAboveTheTopStaffOnce) {
    auto lines = music_of("heading");
    // The heading stands inside the first group, before its note, and takes no width there. The
    // "%" at each line end keeps TeX from reading the line break as a blank, which would add space
    // between the notes.
    EXPECT_TRUE(has_run(lines, {"% Bar count 1",
                                "\\pnotes{5.66}\\zcharnote{12}{\\bigfont\\kern-30pt Allegro moderato}\\wh{'c}%",
                                "\\en%"}));
}

TEST(Pass2, SlursOrnamentsDynamicsTiesAndGraceNotesAreWrittenWithTheirNotes) {
    auto lines = music_of("elements");
    // A slur is opened and closed under one number, here \isluru0 and \tslur0. Octave marks count
    // from the octave then in force: the ornament at {'a} raises it, so the e after it needs a
    // backquote to come down again.
    EXPECT_TRUE(has_run(lines, {"% Bar count 1", "\\pnotes{2.83}\\isluru0{'c}\\ql c\\tslur0d\\ql d\\shake{'a}\\ql{`e}%",
                                "\\zuvdyn{-5}.0\\p\\ql f\\en%"}));
    EXPECT_TRUE(has_run(lines, {"\\pnotes{4.00}\\tieforisu\\isluru0{''b}\\shlft8{\\advance\\transpose-14 %",
                                "\\grcu{''a}\\off{-\\noteskip}}\\zh b\\hl{`g}\\tieforts\\tslur0g\\hl g\\en%"}));
}

TEST(Pass2, MeterAndKeyChangesInsideASystem) {
    auto lines = music_of("changes_in_system");
    // Inside a system the meter is announced before the bar line. A key change follows \xbar
    // directly, with sharps counted as positive and flats as negative, so {2} is two sharps and
    // {-3} three flats.
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\generalmeter{\\meterfrac{3}{4}}%", "\\newtimes0%"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 4", "\\xbar\\addspace{-\\afterruleskip}\\generalsignature{2}%",
                                "\\zchangecontext\\addspace{-.5\\afterruleskip}%"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 5", "\\alaligne"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 6", "\\xbar\\addspace{-\\afterruleskip}\\generalsignature{-3}%"}));
}

TEST(Pass2, KeyAndMeterChangeAtASystemStart) {
    auto lines = music_of("changes_at_break");
    // The meter is set twice: before \zstoppiece, so that the old system ends with the
    // announcement, and again after \contpiece, where the new system shows it. \barno goes back by
    // one because the same bar line is passed at the end of one system and the start of the next.
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\xbar\\addspace{-\\afterruleskip}\\generalsignature{2}%",
                                "\\advance\\barno-1%", "\\generalmeter{\\meterfrac{3}{4}}%",
                                "\\xchangecontext\\addspace{-\\afterruleskip}\\zstoppiece\\ZUVbarnotrue\\contpiece%",
                                "\\addspace{-\\afterruleskip}%", "\\generalmeter{\\meterfrac{3}{4}}%", "\\zchangecontext"}));
}

TEST(Pass2, ForcedPageBreakAndMovementBreak) {
    auto lines = music_of("movement");
    // A page break closes the piece with \stoppiece and goes on with \contpiece. The movement
    // break of the next bar uses \newmovement instead, followed by the meter and then \alaligne,
    // which starts its system.
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\stoppiece%", "\\vfill\\eject%", "\\interstaff{10.0}\\contpiece"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 4", "\\newmovement00%", "\\generalmeter{\\meterfrac{4}{4}}%", "\\alaligne"}));
}

TEST(Pass2, WholeBarRestsAreCentred) {
    auto lines = music_of("whole_bar_rests");
    // The bar's own group is empty and provides the width. The rest is placed by \atnextbar, when
    // the bar line is reached and both ends of the bar are known, which \centerbar needs to find
    // the middle. The second case raises the rest by 2.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\xbar", "\\pnotes{4.90}\\en%",
                                "\\def\\atnextbar{\\znotes\\centerbar{\\pausc}\\en}%"}));
    EXPECT_TRUE(has_run(lines, {"\\def\\atnextbar{\\znotes\\centerbar{\\liftpausc2}\\en}%"}));
}

TEST(Pass2, TitleBlockWritesItsTwoLines) {
    // The page's fill gives 4.7; instrument, title and composer spacings 3.7, 3.7 and 1.9.
    Scratch s;
    s.copy_fixture("pass2/title_block.zuv", "a.zuv");
    ASSERT_EQ(s.run({"a"}).status, 0);
    auto all = tex_lines(s.read("a.tex"));
    // The level comes first, then instrument, title and composer, each followed by its spacing.
    // The "|" moves the block to the upper staff, so that the level is counted from there.
    EXPECT_TRUE(has_run(all, {"\\znotes|\\zcharnote{19}{\\titles{4.7}{Violin}{3.7}%",
                              "{Sonata}{3.7}{Anonymous}{1.9}}\\en%", "% Bar count 1"}));
}

TEST(Pass2, TitleBlockWithoutTitleWarnsAndKeepsTheDefaultLevel) {
    Scratch s;
    s.copy_fixture("pass2/title_without_title.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0);
    const std::string warning =
        "\n\n WARNING\n   In a title block, you have specified instrument and/or\n"
        "   composer but no title for the piece.\n";
    // The warning has to follow the pass's first line directly on the console. The log carries the
    // same words with one blank less at the start of each line, so its text is written out
    // separately below.
    EXPECT_NE(r.console.find(" Starting second ZUV pass\n" + warning), std::string::npos) << r.console;
    EXPECT_NE(s.read("a.zul").find(crlf("\nWARNING\n  In a title block, you have specified instrument and/or\n"
                                        "  composer but no title for the piece.\n")),
              std::string::npos);
    auto all = tex_lines(s.read("a.tex"));
    // The missing title keeps its place as an empty {}. \titles takes its arguments by position,
    // so leaving it out would make the composer the title.
    EXPECT_TRUE(has_run(all, {"\\znotes|\\zcharnote{16}{\\titles{5.1}{Violin}{4.1}%",
                              "{}{4.1}{Anonymous}{2.0}}\\en%"}));
}

TEST(Pass2, BarSpaceShiftsAddAHardSpaceAfterTheBar) {
    auto lines = music_of("bar_space");
    // The space is written at the end of the bar it follows, before the next "% Bar count" line
    // and so before the bar line. After the last bar there is no next count, and it comes before
    // \Endpiece instead.
    EXPECT_TRUE(has_run(lines, {"% Bar count 1", "\\pnotes{5.66}\\wh{'c}\\en%", "\\hardspace{ 12.0pt}%",
                                "% Bar count 2", "\\xbar", "\\pnotes{5.66}\\wh{'d}\\en%", "% Bar count 3"}));
    EXPECT_TRUE(has_run(lines, {"\\pnotes{5.66}\\wh{'e}\\en%", "\\hardspace{  3.0pt}%", "\\Endpiece"}));
}

// A key or meter written at the top of the first block is the one the piece
// opens in: the TeX, MIDI and MusicXML files are those of the same score with
// that key and meter in its header.
TEST(Pass2, KeyAndMeterAtTheTopOfTheFirstBlockOpenThePiece) {
    const char* cases[] = {"opening_key_meter", "opening_meter_pickup", "opening_key_two_staves",
                           "opening_transposition"};
    for (const char* c : cases) {
        // Both runs use the name "a" in separate directories, since a job name written into the
        // output would otherwise make equal scores differ.
        Scratch top, header;
        top.copy_fixture("pass2/" + std::string(c) + ".zuv", "a.zuv");
        header.copy_fixture("pass2/" + std::string(c) + "_header.zuv", "a.zuv");
        ASSERT_EQ(top.run({"--musicxml", "a"}).status, 0) << c;
        ASSERT_EQ(header.run({"--musicxml", "a"}).status, 0) << c;
        EXPECT_EQ(top.read("a.tex"), header.read("a.tex")) << c;
        EXPECT_EQ(top.read("a.musicxml"), header.read("a.musicxml")) << c;
        // Both runs have to agree on whether there is a MIDI file at all. Where there is none, the
        // comparison of contents is skipped rather than made on files that do not exist.
        EXPECT_EQ(top.exists("a.mid"), header.exists("a.mid")) << c;
        if (top.exists("a.mid")) {
            // Comparing inside EXPECT_TRUE keeps binary MIDI data out of the failure message,
            // which EXPECT_EQ would print in full.
            EXPECT_TRUE(top.read("a.mid") == header.read("a.mid")) << c;
        }
    }
    // Equal files alone would also result if both runs lost the key and meter. This last run
    // therefore asks for the values themselves. The opening signature is padded to two columns, {
    // 2}, unlike the {2} of a later change.
    Scratch s;
    s.copy_fixture("pass2/opening_key_meter.zuv", "a.zuv");
    ASSERT_EQ(s.run({"a"}).status, 0);
    auto lines = tex_lines(s.read("a.tex"));
    EXPECT_TRUE(has_run(lines, {"\\generalsignature{ 2}%", "\\generalmeter{\\meterfrac{3}{4}}%"}));
}

TEST(Pass2, KeyChangeWrittenInAnotherVoiceIsTheScoresAsInVoice1) {
    // Each case against the same score with the key change written in voice 1.
    const char* cases[] = {"key_in_second_staff", "key_in_second_voice", "key_in_lower_staff_bar",
                           "key_in_lower_staff_held"};
    for (const char* c : cases) {
        Scratch other, first;
        other.copy_fixture("pass2/" + std::string(c) + ".zuv", "a.zuv");
        first.copy_fixture("pass2/" + std::string(c) + "_voice1.zuv", "a.zuv");
        ASSERT_EQ(other.run({"--musicxml", "a"}).status, 0) << c;
        ASSERT_EQ(first.run({"--musicxml", "a"}).status, 0) << c;
        EXPECT_EQ(other.read("a.tex"), first.read("a.tex")) << c;
        EXPECT_EQ(other.read("a.musicxml"), first.read("a.musicxml")) << c;
        EXPECT_TRUE(other.read("a.mid") == first.read("a.mid")) << c;
    }
    // The comparisons above would pass if the key change were dropped in both scores, so the
    // signature of two sharps is also looked for directly.
    auto lines = music_of("key_in_second_staff");
    EXPECT_TRUE(has_run(lines, {"\\xbar\\addspace{-\\afterruleskip}\\generalsignature{2}%"}));
}

TEST(Pass2, KeyChangeInsideABarIsWrittenThere) {
    auto lines = music_of("midbar_key");
    // The signature stands between two \pnotes groups, after the first half note, with no \xbar
    // between them. The next bar line comes with bar 3, so the change does not split the bar or
    // move the count.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\xbar", "\\pnotes{4.00}\\hl{'c}\\en%", "\\generalsignature{2}%",
                                "\\zchangecontext\\addspace{-.5\\afterruleskip}%", "\\pnotes{4.00}\\hl{'d}\\en%",
                                "% Bar count 3", "\\xbar"}));
}

TEST(Pass2, KeptStaffSpacingOfTheFirstBlockReachesThePreamble) {
    Scratch s;
    s.copy_fixture("pass2/keep_interstaff.zuv", "a.zuv");
    ASSERT_EQ(s.run({"a"}).status, 0);
    auto all = tex_lines(s.read("a.tex"));
    // This line belongs to the preamble, which is why the whole file is searched here and not the
    // result of music_of. The spacing has to be set before \startpiece to hold for the first page.
    EXPECT_TRUE(has_run(all, {"\\stafftopmarg0pt\\staffbotmarg0pt\\interstaff{26.1}\\relax"}));
    EXPECT_TRUE(has_run(all, {"\\znotes|\\zcharnote{16}{\\titles{9.0}{}{0}{}{0}{}{0}}\\en%"}));
    EXPECT_TRUE(has_run(all, {"\\Endpiece", "\\vskip4.5\\Interligne\\eject\\endmuflex", "\\bye"}));
}

TEST(Pass2, UnprintedMeterAtAPageBreakGivesTheMultibarRestNoStartSpace) {
    auto lines = music_of("page_meter_unprinted");
    // \bnat keeps the old meaning of \barnoadd, whose first use then does nothing but put that
    // meaning back, so its effect is left out once, at this break. After \contpiece the multibar
    // rest follows the title line without any added space.
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\xchangecontext\\addspace{-\\afterruleskip}\\let\\bnat\\barnoadd%",
                                "\\def\\barnoadd{\\let\\barnoadd\\bnat}\\zstoppiece%", "\\vfill\\eject%",
                                "\\interstaff{10.0}\\contpiece",
                                "\\znotes\\zcharnote{16}{\\titles{2.0}{}{0}{}{0}{}{0}}\\en%", "\\pnotes{4.90}\\en%",
                                "\\def\\atnextbar{\\znotes\\mbrest300\\en}%", "\\advance\\barno2%"}));
}

TEST(Pass2, ChordNotesAndAccidentalsStandBeforeTheirNote) {
    auto lines = music_of("chords_accidentals");
    // \zq and \zh draw a head without moving on, so the other notes of a chord come first and the
    // one that advances comes last. An accidental is written directly before the head it belongs
    // to.
    EXPECT_TRUE(has_run(lines, {"% Bar count 1", "\\pnotes{2.83}\\zq{'e}\\zq g\\ql c\\sh f\\ql f\\en%",
                                "\\pnotes{2.00}\\ibl1{'g}1\\qb1g\\qb1{'a}\\fl b\\qb1b\\tbl1\\qb1c\\en%"}));
    EXPECT_TRUE(has_run(lines, {"\\pnotes{4.00}\\zh{''f}\\zh{'a}\\hl{`d}\\en%",
                                "\\pnotes{2.83}\\sh{'''c}\\ql c\\na d\\ql d\\en%"}));
}

TEST(Pass2, AnAccidentalThatLacksRoomGetsAddedRoomAndOneWithRoomDoesNot) {
    auto lines = music_of("added_room");
    // The heads after the sharp were measured too (the line's spacing was to
    // shrink) and needed nothing: their placeholders are gone.
    EXPECT_TRUE(has_run(lines, {"% Bar count 6", "\\xbar", "\\pnotes{1.41}\\ibbu1d3\\qb1c\\qb1d\\qb1e\\ast{.60}     \\sh f%",
                                "\\tbu1\\qb1f\\ibbu1{'a}3\\qb1{`g}\\qb1{'a}\\qb1b%", "\\tbu1\\qb1c\\en%"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 7", "\\xbar", "\\pnotes{2.83}\\qu c\\fl d\\qu d\\en%"}));
}

TEST(Pass2, AGraceGroupAtTheBarEndGetsItsRoomBeforeTheBarLine) {
    auto lines = music_of("grace_bar_end");
    // The three offsets add up to nothing, -12.5 + 4.8 + 7.7 = 0, so drawing the grace notes
    // leaves the position unchanged. The space before them makes the room, and both have to come
    // before \xbar or the group would stand in the next bar.
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.00}\\ibu1d1\\qb1d\\qb1c\\qb1e\\tbu1\\qb1f\\en%", "% Bar count 4",
                                "\\hardspace{ 2.0pt}%",
                                "\\znotes\\settiny\\off{-12.5pt}\\ibu0f5\\zqb0f\\off{4.8pt}\\tbu0\\zqb0g%",
                                "\\off{7.7pt}\\resetsize\\en%", "\\xbar"}));
}

TEST(Pass2, TwoVoicesASecondApartAreDrawnSideBySide) {
    auto lines = music_of("voice_seconds");
    // The moved d flat's flat is stored relative to the moved note: it stands
    // just left of the column, the c sharp's sharp further left.
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.83}\\loffset{.75}{\\sh{'c}}\\ql c\\ql c\\nextvoice\\zuvshift{1.0}%",
                                "\\loffset{1.00}{\\fl{'d}}\\qu d\\zuvshift{-1.0}\\qu c\\en%"}));
    // The beam of the moved voice starts at its moved first note.
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.00}\\ibl1{'c}1\\qb1c\\tbl1\\qb1e\\nextvoice%",
                                "\\zuvshift{1.0}\\ibu2{'d}1\\zuvshift{-1.0}\\zuvshift{1.0}\\qb2d%",
                                "\\zuvshift{-1.0}\\zuvshift{1.0}\\tbu2\\qb2f\\zuvshift{-1.0}\\en%"}));
}

TEST(Pass2, AGraceGroupBeforeAClefChangeKeepsItsClefAndStandsLeftOfTheNewOne) {
    auto lines = music_of("../engrave/clef_grace");
    // Drawn before the clef change takes effect, moved left by the clef's room.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\hardspace{13.1pt}%",
                                "\\znotes\\zuvshift{-2.3}\\settiny\\off{-12.5pt}\\ibu0{'f}5\\zqb0f\\off{4.8pt}%",
                                "\\tbu0\\zqb0g\\off{7.7pt}\\resetsize\\zuvshift{2.3}\\en%",
                                "\\znotes\\zuvclef66\\en%", "\\setclef16%"}));
    EXPECT_TRUE(has_run(lines, {"\\znotes\\zuvshift{-2.3}\\shlft8{\\grcu{''D}\\off{-\\noteskip}}\\zuvshift{2.3}%",
                                "\\en%", "\\znotes\\zuvclef02\\en%", "\\setclef10%"}));
}

TEST(Pass2, InterstaffScaleGivenLaterAppliesToOnePage) {
    auto lines = music_of("interstaff_scale");
    // The spacing is 20.0 on the page that starts with bar 2 and back at 10.0 on the next, so the
    // scale must not be carried into the stored spacing.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\stoppiece%", "\\vfill\\eject%", "\\interstaff{20.0}\\contpiece"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\stoppiece%", "\\vfill\\eject%", "\\interstaff{10.0}\\contpiece"}));
}

TEST(Pass2, AnOverfullSystemIsNamedAndItsSpacingWrittenSmallEnoughForMusixflx) {
    std::string console;
    auto lines = music_of("overfull", &console);
    EXPECT_NE(console.find("\n\n WARNING: system 1 (bars 1-32) is over-full: its notes are set closer than they need\n"),
              std::string::npos)
        << console;
    // The sixteenths' gap of 1.41 units is written little more than a quarter as wide.
    ASSERT_GE(lines.size(), 2u);
    // lines[0] is the bar count and lines[1] the first notes, hence the size check before it.
    // rfind with start 0 looks at the beginning of the line alone and gives 0 when the line starts
    // with that text, whatever notes follow.
    EXPECT_EQ(lines[1].rfind("\\pnotes{0.38}", 0), 0u) << lines[1];
}

TEST(Pass2, LiteralTexGoesWithTheNoteThatFollowsIt) {
    auto lines = music_of("literal_tex");
    // The text stands between the d and the e inside the group and takes no width, so it is placed
    // over the e without changing the spacing of the four quarters.
    EXPECT_TRUE(has_run(lines, {"% Bar count 1", "\\pnotes{2.83}\\ql{'c}\\ql d\\zcharnote{12}{\\it dolce}\\ql e\\ql f\\en%"}));
}

// Literal TeX whose macros begin like the final copy's placeholders is
// written as it stands; the hard spaces keep their own widths.
TEST(Pass2, LiteralTexThatLooksLikeAPlaceholderIsWrittenAsItStands) {
    Scratch s;
    s.copy_fixture("pass2/literal_placeholder_names.zuv", "a.zuv");
    ASSERT_EQ(s.run({"a"}).status, 0);
    auto lines = tex_lines(s.read("a.tex"));
    // The definitions are written just after the start of the piece, before the macros are used in
    // the music. The whole file is searched because they stand ahead of the first bar count.
    EXPECT_TRUE(has_run(lines, {"\\startmuflex\\startpiece\\addspace\\afterruleskip%",
                                "\\def\\xardmark{\\relax}\\def\\askmark{\\relax}%", "\\xardmark%"}));
    EXPECT_TRUE(has_run(lines, {"\\qb1{'a}\\qb1b\\tbu1\\qb1c\\en%", "\\hardspace{ 12.0pt}%", "% Bar count 2", "\\xbar",
                                "\\pnotes{1.41}\\ibbu1d2\\qb1c\\qb1d\\askmark\\qb1e\\sh f\\tbu1\\qb1f%"}));
    EXPECT_TRUE(has_run(lines, {"\\hardspace{  3.0pt}%", "% Bar count 4"}));
}

TEST(Pass2, FermataOfACentredRestIsCentredWithIt) {
    auto lines = music_of("fermata_rest");
    // The fermata is in the same \centerbar box as \pausc, so it moves with the rest to the middle
    // of the bar. \loffset shifts it left by .39 without moving the rest.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\xbar", "\\pnotes{4.90}\\en%",
                                "\\def\\atnextbar{\\znotes\\centerbar{\\loffset{.39}{\\fermataup7}\\pausc}\\en}%"}));
}

TEST(Pass2, OpenUpwardSlurRaisesTheBarNumberAtASystemBreak) {
    // The height is raised before \alaligne, which prints the number, and set back to 3.5 directly
    // after it. Without the second line the later systems would keep the raised numbers.
    auto lines = music_of("raised_bar_number");
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\def\\raisebarno{9.5\\internote}%", "\\alaligne",
                                "\\def\\raisebarno{3.5\\internote}%"}));
}

// A meter change to sixteenths, written with the denominator 16, has the bar
// length pass 1 gave it.
TEST(Pass2, MeterChangeToSixteenthsKeepsItsBarLength) {
    Scratch s;
    // The first bar has four quarters. After the change each bar has three sixteenths, so "c14 d
    // e" and "f g a" make bars 2 and 3; the count of 3 below shows that pass 2 divides them there.
    s.write("a.zuv", kOneStaff + "c44 d e f /\nm3/16/3/16 c14 d e | f g a /\n");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    auto lines = tex_lines(s.read("a.tex"));
    EXPECT_TRUE(has_run(lines, {"\\generalmeter{\\meterfrac{3}{16}}%"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 3"}));
}

// Options with a number (AI, Ai, Aa) take it right after their letter, in
// both passes: a one-digit number is read, not skipped.
TEST(Pass2, StaffSpacingOptionsReadTheirNumberRightAfterTheLetter) {
    Scratch s;
    // The options cover a bare digit (Ai1, Aa2) and a number that begins with a point (AI.5),
    // followed directly by another option or a note. Their joint result is the 13.0 in the
    // preamble, so a number that is skipped or misread changes that line.
    s.write("a.zuv", "2 1 4 4 4 4 0 0 1 3 20 0\nPiano\nbt\n./\nAi1 Aa2 AI.5 c0 | d0 | e0 /\ne0 | f0 | g0 /\n");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(has_run(tex_lines(s.read("a.tex")), {"\\stafftopmarg0pt\\staffbotmarg0pt\\interstaff{13.0}\\relax"}));
}

// Small scores and the run of TeX lines each must write.
struct TexCase {
    std::string what;
    std::string score;
    std::vector<std::string> lines;
};

const std::vector<TexCase> kTexCases = {
    {"a dot shift whose horizontal part is negative", kOneStaff + "c44d+-1 d84 e44 f /\n",
     {"\\pnotes{3.46}%", "\\makeatletter\\def\\C@Point#1#2{\\ZUVpt{-1.0}{.0}0}\\makeatother\\qup c\\en%"}},
    {"a figure goes with its note after the note's user shift", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nb\n./\nc43 X1: d 6 e X: f /\n",
     {"\\pnotes{2.83}\\qu{'C}\\off{6.0pt}\\Figu{6}\\qu D\\ql E\\off{-6.0pt}\\ql F\\en%"}},
    {"a fermata on the rest that opens a forced beam is kept", kOneStaff + "e44 [ r8 of f g a ] d4 /\n",
     {"\\pnotes{2.00}\\fermataup{''a}\\ds\\ibu1{``g}0\\qb1f\\qb1g\\tbu1\\qb1{'a}\\en%"}},
    {"a forced beam of kind f goes the other way than its pitch gives", kOneStaff + "[f c84 d e f ] [ c84 d e f ] /\n",
     {"\\pnotes{2.00}\\ibl1e0\\qb1c\\qb1d\\qb1e\\tbl1\\qb1f\\ibu1e0\\qb1c\\qb1d\\qb1e%", "\\tbu1\\qb1f\\en%"}},
};

TEST(Pass2, ScoresWriteTheirTexLines) {
    for (const auto& c : kTexCases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh directory, so the TeX file of one score cannot satisfy the next.
        // The checks are EXPECT, not ASSERT, and the remaining cases still run after a failure.
        Scratch s;
        s.write("a.zuv", c.score);
        auto r = s.run({"a"});
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_TRUE(has_run(tex_lines(s.read("a.tex")), c.lines));
    }
}

TEST(Pass2, ForcedBeamOpeningOnARestStartsAtItsFirstNote) {
    auto lines = music_of("beam_rest_start");
    // The rest \ds comes before \ibu, so the beam begins at the f and not over the rest. With two
    // rests in front, as in the next line, both are set before the opening.
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.00}\\ds\\ibu1f1\\qb1f\\qb1g\\tbu1\\qb1{'a}\\en%"}));
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.00}\\ds\\ds\\ibu1f1\\qb1f\\tbu1\\qb1g\\en%"}));
    // One note after the rest is an eighth of its own; rests alone get no beam.
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.00}\\ds\\cu f\\ds\\ds\\en%"}));
}

// Rests inside and at the ends of forced beams: the beam joins the notes, a
// rest inside stands under it, trailing rests follow the beam (or the single
// note left, with its flag and the beam's direction) as rests of their own.
struct BeamRestCase {
    // Name below pass2, without the extension, as music_of takes it. Several cases share one
    // fixture, whose bars hold different situations.
    const char* fixture;
    std::vector<std::string> lines;
};
// Where a beam keeps two or more notes, its closing \tbl or \tbu stands before the last note and
// the trailing rests come after it. Where one note is left, no beam is opened and the note is
// written as \cl or \cu, with its own flag.
const BeamRestCase kBeamRestCases[] = {
    {"beam_rest_end", {"\\pnotes{2.00}\\cl{'c}\\ds\\en%"}},
    {"beam_rest_end", {"\\pnotes{2.00}\\ibl1{'d}1\\qb1c\\qb1d\\tbl1\\qb1e\\ds\\en%"}},
    {"beam_rest_end", {"\\pnotes{1.41}\\ibbu1{'c}2\\qb1c\\tbu1\\qb1d\\qs\\qs\\en%"}},
    {"beam_rest_end", {"\\pnotes{2.00}\\ds\\ibl1{'c}1\\qb1c\\tbl1\\qb1d\\ds\\en%"}},
    {"beam_rest_end", {"\\pnotes{2.00}\\cu{''a}\\ds\\en%"}},
    {"beam_rest_end", {"\\pnotes{2.00}\\cl{'c}\\ds\\ds\\ds\\en%"}},
    {"beam_rest_end", {"\\pnotes{1.41}\\qs\\ibbl1{'d}2\\qb1c\\tbl1\\qb1d\\qs\\en%"}},
    {"beam_rest_end", {"\\pnotes{2.00}\\cu{'g}\\ds\\en%"}},
    {"beam_rest_inside", {"\\pnotes{2.00}\\ibl1{'c}1\\qb1c\\ds\\qb1d\\tbl1\\qb1e\\en%"}},
    {"beam_rest_inside", {"\\pnotes{2.00}\\ibu1{'c}1\\qb1c\\ds\\qb1d\\tbu1\\qb1e\\en%"}},
    {"beam_rest_inside", {"\\pnotes{1.41}\\ibbl1{'c}1\\qb1c\\qs\\qs\\tbl1\\qb1d\\en%"}},
    {"beam_rest_inside", {"\\pnotes{2.00}\\ibl1{'c}1\\qb1c\\en%", "\\pnotes{1.41}\\nbbl1\\qs\\tbbl1\\tbl1\\qb1{'d}\\en%"}},
    {"beam_rest_pieces", {"\\pnotes{2.00}\\ibl1{'c}1\\qb1c\\tbl1\\qb1d\\cl e\\ds\\en%"}},
    {"beam_rest_pieces", {"\\pnotes{2.00}\\ibl1{'c}1\\qb1c\\tbl1\\qb1d\\ds\\ds\\en%"}},
    {"beam_rest_pieces", {"\\pnotes{2.00}\\ibl1{'c}1\\qb1c\\tbl1\\qb1d\\ds\\cl e\\en%"}},
    {"beam_rest_voices", {"\\pnotes{2.00}\\ibu1{'D}0\\qb1C\\qb1D\\tbu1\\qb1E\\ds|\\cl e\\lower4\\internote\\ds%",
                          "\\ql g\\nextvoice\\ibu3{'d}0\\qb3c\\qb3d\\tbu3\\qb3e\\raise2\\internote\\ds\\en%"}},
    {"beam_rest_scores", {"\\pnotes{2.00}\\ds\\ds\\cu f\\ds\\en%"}},
    {"beam_rest_scores", {"\\pnotes{2.00}\\ibu1c1\\qb1c\\tbu1\\qb1d\\cu e\\ds\\en%"}},
    {"beam_rest_scores", {"\\pnotes{2.00}\\ds\\ibu1f1\\qb1f\\Figu{8}\\tbu1\\qb1g\\ds\\en%"}},
};

TEST(Pass2, ForcedBeamsWithRestsJoinTheirNotes) {
    for (const auto& c : kBeamRestCases) {
        // The brackets are needed: they join the blank to a std::string first. Read from the left,
        // the sum would start with two character pointers, which cannot be added.
        SCOPED_TRACE(c.fixture + (" " + c.lines.front()));
        EXPECT_TRUE(has_run(music_of(c.fixture), c.lines));
    }
}

TEST(Pass2, SegnoStandsOverEveryStaffBeforeItsNote) {
    auto lines = music_of("segno");
    // The signs have a \znotes group of their own, which takes no width, with "&" between the two
    // instruments. The notes follow in a separate group, so both staves stay aligned.
    EXPECT_TRUE(has_run(lines, {"% Bar count 2", "\\xbar", "\\znotes\\segnoo39&\\segnoo39\\en%",
                                "\\pnotes{5.66}\\wh{'E}&\\wh g\\en%"}));
    EXPECT_TRUE(has_run(lines, {"\\znotes\\segnoo09&\\segnoo09\\en%"}));
}

TEST(Pass2, TextsLongerThanALineAreWrittenWhole) {
    auto lines = music_of("long_texts");
    // A long text gets an output line of its own and is not divided. The breaks fall between
    // elements, each closed with "%", so the blanks the musician wrote are the only ones TeX sees
    // in the text.
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.83}%",
                                "\\zcharnote{12}{\\bigfont\\kern-30pt Allegro moderato e molto espressivo, ma non troppo: "
                                "con grazia, sempre legato, dolce e cantabile assai}%",
                                "\\txtdyn{-8}.0{\\medtype\\it poco a poco crescendo ed accelerando fino alla fine del pezzo}%",
                                "\\ql{'c}\\ql d\\ql e\\ql f\\en%"}));
}

TEST(Pass2, JumpBeamGoesOnInTheOtherStaffWithoutANewOpening) {
    auto lines = music_of("jump_beam");
    // The jumped beam has a number of its own: the bass opens its next beam
    // (number 1) before the treble closes the jumped one (number 0).
    EXPECT_TRUE(has_run(lines, {"\\pnotes{2.00}\\ibu0{'C}2\\qb0C\\qb0E|\\sk\\en%",
                                "\\pnotes{2.00}\\sk\\sk\\ibu1{'C}2\\qb1C\\tbu1\\qb1E\\sk|\\qb0g\\tbl0\\qb0{'c}\\sk\\sk%",
                                "\\ibl2e2\\qb2e\\tbl2\\qb2g\\en%"}));
    // A second jump after the first has closed.
    EXPECT_TRUE(has_run(lines, {"\\pnotes{1.41}\\ibbu0{'F}3\\qb0E\\qb0G\\qb0{'C}|\\sk\\en%",
                                "\\pnotes{1.41}\\sk|\\tbl0\\qb0e\\en%"}));
}

TEST(Pass2, BarLinesAskedAtBlockEndsOpenTheNextBlock) {
    auto lines = music_of("block_end_bars");
    // Each request stands between the bar count and \xbar, since it changes the bar line that
    // follows. The three blocks end with different requests, and each has to reach its own next
    // block.
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\setzalaligne", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 5", "\\setleftrepeat", "\\xbar"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 7", "\\setrightrepeat", "\\xbar"}));
}

TEST(Pass2, MovementBreakInsideABlockStartsAtItsOwnSystem) {
    auto lines = music_of("movement_in_block");
    // The block's first system keeps the double bar asked at the end of the block before.
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\setdoublebar", "\\alaligne"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 5", "\\newmovement00%", "\\generalmeter{\\meterfrac{4}{4}}%", "\\alaligne"}));
}

// Every movement break of a block starts its own system, with its own options.
TEST(Pass2, EveryMovementBreakOfABlockStartsItsOwnSystem) {
    auto lines = music_of("two_movements_in_block");
    const std::string meter = "\\generalmeter{\\meterfrac{4}{4}}%";
    EXPECT_TRUE(has_run(lines, {"% Bar count 3", "\\newmovement20%", meter, "\\alaligne"}));
    // \startbarno takes the current number before the movement starts, so the numbering goes on,
    // and is set back to 1 after \alaligne. The other breaks write neither line.
    EXPECT_TRUE(has_run(lines, {"% Bar count 5", "\\advance\\barno1\\startbarno\\barno%", "\\newmovement00%", meter,
                                "\\alaligne", "\\startbarno1"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 6", "\\newmovement00%", meter, "\\parindent 104pt", "\\alaligne"}));
    EXPECT_TRUE(has_run(lines, {"% Bar count 7", "\\newmovement00%", meter, "\\alaligne"}));
    // has_run shows that a run occurs, not how often. The totals exclude a break written twice and
    // a reset of \startbarno that leaks into the movements which do not continue the numbering.
    // Each comparison adds 1 or 0.
    int movements = 0, restarts = 0;
    for (const auto& l : lines) {
        movements += l.rfind("\\newmovement", 0) == 0;
        restarts += l == "\\startbarno1";
    }
    EXPECT_EQ(movements, 4);
    EXPECT_EQ(restarts, 1);

    // A system of the block before the movement's own leaves its "c" alone.
    auto continued = music_of("movement_continued_in_block");
    EXPECT_TRUE(has_run(continued, {"% Bar count 3", "\\alaligne", "\\pnotes{5.66}\\wh{'e}\\en%"}));
    EXPECT_TRUE(has_run(continued, {"% Bar count 5", "\\advance\\barno1\\startbarno\\barno%", "\\newmovement00%",
                                    meter, "\\alaligne", "\\startbarno1"}));
}

TEST(Pass2, KeptStaffSpacingOfAHundredFitsItsField) {
    Scratch s;
    s.copy_fixture("pass2/wide_interstaff.zuv", "a.zuv");
    ASSERT_EQ(s.run({"a"}).status, 0);
    auto all = tex_lines(s.read("a.tex"));
    // The spacing is written in two places, in the preamble and before \contpiece at a later page.
    // Both have to hold all five characters of 109.2.
    EXPECT_TRUE(has_run(all, {"\\stafftopmarg0pt\\staffbotmarg0pt\\interstaff{109.2}\\relax"}));
    EXPECT_TRUE(has_run(all, {"\\interstaff{109.2}\\contpiece"}));
}

// A number wider than its field takes the characters it needs: TeX reads
// asterisks as no number at all. Each case: a fixture and a run of lines of
// its TeX file; no asterisk anywhere in that file.
struct WideNumberCase {
    // Path below the fixture root with directory and extension, unlike the short names that
    // music_of completes.
    const char* fixture;
    std::vector<std::string> run;
};

void expect_wide_numbers_keep_their_digits(const std::vector<WideNumberCase>& cases) {
    for (const WideNumberCase& c : cases) {
        Scratch s;
        s.copy_fixture(c.fixture, "a.zuv");
        // ASSERT_EQ is possible here because the function returns nothing. It leaves this
        // function, so a run that fails also ends the cases after it.
        ASSERT_EQ(s.run({"a"}).status, 0) << c.fixture;
        const std::string tex = s.read("a.tex");
        EXPECT_TRUE(has_run(tex_lines(tex), c.run)) << c.fixture << ": " << c.run.front();
        // The whole file is searched, not just the run named in the case, so an overfull field
        // anywhere in it is found. A fixture for this table must therefore not put an asterisk
        // into its TeX by way of its own texts.
        EXPECT_EQ(tex.find('*'), std::string::npos) << c.fixture;
    }
}

TEST(Pass2, PageNumbersWiderThanTheirFieldKeepTheirDigits) {
    // The cases cover integers of four digits, as in \hsize=1134pt, and numbers with a decimal
    // place, as in 506.9 and 1000.0. The unit or closing brace has to follow the last digit
    // directly.
    expect_wide_numbers_keep_their_digits({
        {"pass2/a3_landscape.zuv", {"\\hsize=1134pt", "\\vsize842pt"}},
        {"pass2/a3_landscape.zuv", {"\\parindent 170pt"}},
        {"pass2/b3_portrait.zuv", {"\\hsize=1001pt", "\\vsize1417pt"}},
        {"pass2/b3_portrait.zuv", {"\\vskip116.8\\Interligne\\eject%", "\\interstaff{506.9}\\contpiece"}},
        {"pass2/b3_portrait.zuv", {"\\vskip116.8\\Interligne\\eject\\endmuflex", "\\bye"}},
        {"pass2/wide_bar_space.zuv", {"\\hardspace{1000.0pt}%"}},
    });
}

// Shifts, a trill line, arpeggios, a start-of-bar space and heading levels too wide for their fields.
TEST(Pass2, BarNumbersWiderThanTheirFieldKeepTheirDigits) {
    // A shift appears twice, out and back, as 102.0 and -102.0. Both have to keep every digit, or
    // the notes after the shifted one would not return to their place. Negative values need one
    // more column for the sign.
    expect_wide_numbers_keep_their_digits({
        {"pass2/wide_note_shifts.zuv", {"\\pnotes{4.00}\\hl{'c}\\off{102.0pt}\\hl d\\off{-102.0pt}\\en%"}},
        {"pass2/wide_note_shifts.zuv", {"\\pnotes{4.00}\\hl{'c}\\off{-102.0pt}\\hl f\\off{102.0pt}\\en%"}},
        {"pass2/wide_note_shifts.zuv", {"\\pnotes{4.00}\\Trille{''a}{100.0}\\hl{`c}\\hl d\\en%"}},
        {"pass2/wide_note_shifts.zuv", {"\\pnotes{4.00}\\hl{'c}\\zh g\\loffset{17.0}{\\arpeggio62}\\hl e\\en%"}},
        {"pass2/wide_start_space.zuv", {"% Bar count 1", "\\hardspace{391.1pt}%"}},
        {"pass2/wide_arpeggio.zuv", {"\\pnotes{5.66}\\wh{'C}|\\arpeggio{-216}{111}\\wh{'c}\\en%"}},
        {"pass2/far_headings.zuv", {"\\pnotes{2.83}\\zcharnote{102}{\\bigfont\\kern-30pt Allegro}\\ql{'c}\\ql d%"}},
        {"pass2/far_headings.zuv", {"\\pnotes{2.83}\\zcharnote{-18}{\\bigfont\\kern-30pt Andante}\\ql{'g}\\ql f%"}},
    });
}

TEST(Pass2, OptionATLoadsTheTupletMacrosInThePreamble) {
    Scratch s;
    s.copy_fixture("pass2/tuplet_macros.zuv", "a.zuv");
    ASSERT_EQ(s.run({"a"}).status, 0);
    auto all = tex_lines(s.read("a.tex"));
    EXPECT_TRUE(has_run(all, {"\\readmod{a}",
                              "\\input tuplet\\def\\xnumt#1#2#3{\\zcharnote{#2}{~}\\def\\tuplettxt{\\smalltype\\it{#3}\\/\\/}}%",
                              "\\let\\ovbkt\\uptuplet\\let\\unbkt\\downtuplet%",
                              "\\startmuflex\\startpiece\\addspace\\afterruleskip%"}));
    EXPECT_TRUE(has_run(all, {"\\pnotes{2.31}\\xnumt{2.31}{`g}3\\unbkt f{2.07}2\\qu{'c}\\qu d\\qu e\\en%"}));
}

TEST(Pass2, LogCarriesTheStartAndEndLinesOfThePass) {
    Scratch s;
    s.write("a.zuv", kOneStaff + "c0 /\n");
    ASSERT_EQ(s.run({"a"}).status, 0);
    // The expected text is one unbroken stretch, so the start line, the bar count, the name of the
    // file written and the closing line have to follow in this order with nothing between them.
    // crlf gives it the log's line ends.
    EXPECT_NE(s.read("a.zul").find(crlf("\nStarting second ZUV pass\n\n  Bar 1\n\nWriting ./a.tex\n"
                                        " Done with second ZUV pass.  Now run TeX\n")),
              std::string::npos)
        << s.read("a.zul");
}

}  // namespace
