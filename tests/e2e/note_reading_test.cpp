// Signs after a note's letters: the note's own letter is no accidental, the
// "i" after an accidental letter is skipped, and "Ao" is the accidental's
// placement, so a sign after it shifts the octave. Pass 1 checks the note as
// pass 2 then writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

using zuv_e2e::Scratch;

namespace {

TEST(NoteReading, SignsAfterTheNoteLetterAndAfterAoShiftTheOctave) {
    Scratch s;
    s.copy_fixture("pass2/accidental_shift_reading.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    // Each "+4-4" reads as an octave up, the quarter's code, an octave down
    // and octave 4, with the warning about a sign beside an octave digit.
    const std::string shown = " Ap f+4-4 d e f | g4fi+2-1 a b c | cAo+4-4 d e f /" + std::string(29, ' ') + "\n";
    const std::string warned_at_f = " ERROR in line 6, bar 1 Before version 1.2, +/- was ignored if octave was\n" +
                                    std::string(8, ' ') + "v\n" + shown + std::string(8, ' ') + "^\n";
    const std::string warned_at_c = " ERROR in line 6, bar 3 Before version 1.2, +/- was ignored if octave was\n" +
                                    std::string(41, ' ') + "v\n" + shown + std::string(41, ' ') + "^\n";
    EXPECT_NE(r.console.find(warned_at_f), std::string::npos) << r.console;
    EXPECT_NE(r.console.find(warned_at_c), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("bar 2 Before"), std::string::npos) << r.console;
    EXPECT_EQ(zuv_e2e::pnotes_lines(s.read("a.tex")), (std::vector<std::string>{"\\pnotes{2.83}\\qu f\\qu d\\qu e\\qu f\\en%",
                                               "\\pnotes{2.83}\\qu g\\qu{'a}\\ql b\\ql c\\en%",
                                               "\\pnotes{2.83}\\qu c\\qu d\\qu e\\qu f\\en%"}));
}

// "D" or "F" before the "x" doubles the xtuplet's first note as it does after
// the count: each bar is a half-note triplet of two notes and a half note
// (main refused the first bar).
TEST(NoteReading, AnXtupletsFirstNoteIsDoubledBeforeOrAfterItsX) {
    Scratch s;
    s.copy_fixture("pass2/xtuplet_doubled_first.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(zuv_e2e::pnotes_lines(s.read("a.tex")),
              (std::vector<std::string>{"\\pnotes{3.27}\\xnum{1.63}a3\\unbkt{`g}{1.01}2\\hl{''c}\\en%",
                                        "\\pnotes{2.31}\\ql{'d}\\en%", "\\pnotes{4.00}\\hl{'e}\\en%",
                                        "\\pnotes{3.27}\\xnum{1.63}{'g}3\\ovbkt{'c}{1.01}2\\qup{``g}\\en%",
                                        "\\pnotes{2.31}\\cu{'a}\\en%", "\\pnotes{4.00}\\hl{'b}\\en%",
                                        "\\pnotes{3.27}\\xnum{1.63}a3\\unbkt{`g}{1.01}2\\hl{''c}\\en%",
                                        "\\pnotes{2.31}\\ql{'d}\\en%", "\\pnotes{4.00}\\hl{'e}\\en%"}));
}

// A "d" after "dd" keeps the note double dotted, as pass 2 writes it (main
// counted a single dot and refused the bar).
TEST(NoteReading, ADotAfterADoubleDotKeepsItDoubleDotted) {
    Scratch s;
    s.copy_fixture("pass2/double_dot_repeated.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(zuv_e2e::pnotes_lines(s.read("a.tex")),
              (std::vector<std::string>{"\\pnotes{5.29}\\hlpp{'c}\\en%", "\\pnotes{2.00}\\cl{'d}\\en%",
                                        "\\pnotes{5.29}\\hlpp{'e}\\en%", "\\pnotes{2.00}\\cl{'f}\\en%"}));
}

// A TeX string keeps "\\" whole, also before a blank, and ends at the single
// backslash and blank after it (main ended it inside and read "}" as a slur).
TEST(NoteReading, ATexStringKeepsADoubledBackslashBeforeABlank) {
    Scratch s;
    s.copy_fixture("pass2/literal_pair.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(s.read("a.tex").find("\r\n\\def\\zz{\\\\ }%\r\n"), std::string::npos);
    EXPECT_EQ(zuv_e2e::pnotes_lines(s.read("a.tex")),
              (std::vector<std::string>{"\\pnotes{2.83}\\ql{'c}\\ql d\\ql e\\ql f\\en%"}));
}

// "dd" followed by a signed number moves the double dot, as "d" does (main's
// pass 2 read the sign as an octave shift and stopped at a third digit).
TEST(NoteReading, ADoubleDotIsShiftedAsASingleOne) {
    Scratch s;
    s.copy_fixture("pass2/double_dot_shift.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string tex = s.read("a.tex");
    for (const char* moved : {"\\ZUVpt{1.0}{.0}1}\\makeatother%\r\n\\qlpp{'c}",
                              "\\ZUVpt{-1.0}{1.5}1}\\makeatother\\qlpp{'e}",
                              "\\ZUVpt{2.0}{.0}1}\\makeatother%\r\n\\hlpp{'g}"})
        EXPECT_NE(tex.find(moved), std::string::npos) << moved << "\n" << tex;
}

}  // namespace
