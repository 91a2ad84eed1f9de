// Scores that once went wrong between zuv and TeX, checked on the TeX line
// that shows the fix. Every fixture of tests/fixtures/regress also typesets.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e/harness.h"

using zuv_e2e::Scratch;

namespace {

// The first line of the TeX file that contains the text, without its CR.
std::string tex_line_with(const Scratch& s, const std::string& job, const std::string& text) {
    std::istringstream in(s.read(job + ".tex"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find(text) != std::string::npos) return line;
    }
    return "";
}

// The first line of a fixture's TeX file that holds an xtuplet bracket below its notes.
std::string bracket_line(const std::string& fixture) {
    Scratch s;
    s.copy_fixture(fixture, "a.zuv");
    EXPECT_EQ(s.run({"a"}).status, 0) << fixture;
    return tex_line_with(s, "a", "\\unbkt");
}

TEST(Regress, SteepXtupletBracketSlopeIsLimited) {
    EXPECT_EQ(bracket_line("regress/steep_xtuplet.zuv"),
              "\\pnotes{2.31}\\xnum{2.31}a3\\unbkt{'a}{2.07}{-20}\\ql{'c}\\ql{`c}\\ql{`c}\\en%");
}

TEST(Regress, XtupletBracketFarBelowItsNotesStaysWithinPrintableLevels) {
    EXPECT_EQ(bracket_line("regress/deep_xtuplet_bracket.zuv"),
              "\\pnotes{0.56}\\ast{.12}     \\xnum{4.77}{`g}3\\unbkt{``````c}{14.35}{20}%");
}

}  // namespace
