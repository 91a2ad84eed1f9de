// Octave marks of the note letters in the TeX file: a mark that TeX keeps
// only inside a macro's own group (or drops) must not move the letters that
// follow, and a mark that TeX keeps must be counted once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

using zuv_e2e::Scratch;

namespace {

// The "\pnotes" lines of the TeX file zuv writes for a one-staff body.
std::vector<std::string> notes_lines(const std::string& clef, const std::string& body) {
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\n" + clef + "\n./\n" + body + "\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 0) << r.console;
    return zuv_e2e::pnotes_lines(s.read("a.tex"));
}

struct Case {
    const char* clef;
    const char* body;
    std::vector<std::string> lines;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(notes_lines(c.clef, c.body), c.lines) << c.body;
}

TEST(OctaveMarks, TrillSignsOfXAndPlusKeepTheirMarksInTheirBox) {
    check({
        {"t", "e45 g45 ox b44 d45 /", {"\\pnotes{2.83}\\ql{'e}\\xtr{'b}\\ql g\\ql b\\ql d\\en%"}},
        {"t", "e45 g45 o+ b44 d45 /", {"\\pnotes{2.83}\\ql{'e}\\ptr{'b}\\ql g\\ql b\\ql d\\en%"}},
        // Shifted, the sign is wrapped in \roffset, which makes no group: still its box.
        {"t", "e45 g45 ox+1+1 b44 d45 /",
         {"\\pnotes{2.83}\\ql{'e}\\roffset{1.0}{\\xtr{'c}}\\ql g\\ql b\\ql d\\en%"}},
        // The other ornaments read their level as a note does: the mark carries over.
        {"t", "e45 g45 ot b44 d45 /", {"\\pnotes{2.83}\\ql{'e}\\shake{'b}\\ql{`g}\\ql b\\ql d\\en%"}},
        {"b", "g43 b43 ox d42 f43 /", {"\\pnotes{2.83}\\ql{'G}\\xtr{'D}\\ql{'B}\\qu{``D}\\ql{'F}\\en%"}},
    });
}

TEST(OctaveMarks, TieEndDropsItsLevel) {
    check({
        {"t", "Ap c24 g25 t | g25 t c24 /",
         {"\\pnotes{4.00}\\hu c\\tieforisu\\isluru0{'g}\\hl g\\en%",
          "\\pnotes{4.00}\\tieforts\\tslur0{'g}\\hl{'g}\\hu{`c}\\en%"}},
        {"b", "Ap d23 a23 t | a23 t d23 /",
         {"\\pnotes{4.00}\\hu{'D}\\tieforisu\\isluru0{'A}\\hl A\\en%",
          "\\pnotes{4.00}\\tieforts\\tslur0{''A}\\hl{''A}\\hu{`D}\\en%"}},
        // A slur end reads its level: the mark carries over.
        {"t", "Ap c24 s g25 s | c24 g25 /",
         {"\\pnotes{4.00}\\islurd0c\\hu c\\ts0{'g}{-.8}\\hl g\\en%", "\\pnotes{4.00}\\hu c\\hl{'g}\\en%"}},
    });
}

}  // namespace
