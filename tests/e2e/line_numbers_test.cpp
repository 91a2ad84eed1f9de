// Errors name the line as the file itself numbers it, comment lines counted,
// on the console, in the log and in zuvaerr.dat; a line of zuv.mod is
// numbered within zuv.mod, and one of a file included with "AR" within that
// file. Beside the display, standard error gets "file:line:column: error:".
#include <gtest/gtest.h>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

TEST(LineNumbers, CommentLinesOfTheInputFileAreCounted) {
    Scratch s;
    s.copy_fixture("lines/comments_before_error.zuv", "a.zuv");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    const std::string shown = " g4 a q /" + std::string(70, ' ');
    EXPECT_NE(r.console.find("\n\n ERROR in line 9, bar 2 This character is not allowed here\n      v\n" + shown +
                             "\n      ^\n"),
              std::string::npos)
        << r.console;
    EXPECT_NE(s.read("a.zul").find(crlf("\n ERROR in line 9, bar 2This character is not allowed here\n      v\n" +
                                        shown + "\n      ^\n")),
              std::string::npos);
    EXPECT_EQ(s.read("zuvaerr.dat"), "     9\r\n");
    EXPECT_EQ(r.errors, "a.zuv:9:6: error: This character is not allowed here\n");
}

TEST(LineNumbers, AWarningGoesToStandardErrorAndTheRunGoesOn) {
    Scratch s;
    s.write("a.zuv", "% a warning in line 6\n1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nc44+ d e f /\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(" ERROR in line 6, bar 1 Before version 1.2, +/- was ignored if octave was\n"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.errors, "a.zuv:6:4: warning: Before version 1.2, +/- was ignored if octave was\n");
}

TEST(LineNumbers, IncludeLinesAreCountedInTheIncludeFileWithItsComments) {
    struct Case {
        std::string mod, part, body, error_line;
        int zuvaerr;
        std::string editor_line;  // "mods/zuv.mod" stands for the path through ZUVMODDIR
    };
    const std::string header = "% header\n1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";
    const Case cases[] = {
        // Line 3 of zuv.mod, after its comment line.
        {"% notes for every score\nc4\nd q /\n", "", "e f /\n", " ERROR in line 3, bar 0 This character is not allowed here",
         3, "mods/zuv.mod:3:3: error: This character is not allowed here\n"},
        // Line 8 of the main file: five header lines and two comment lines before it.
        {"% one comment\nc4 d e f /\n", "", "% body\n% body\ne q /\n",
         " ERROR in line 8, bar 2 This character is not allowed here", 8,
         "a.zuv:8:3: error: This character is not allowed here\n"},
        // Line 3 of a file included with "AR", and line 10 of the main file after it.
        {"", "% part\ng4 a\nq c /\n", "c4 d e f /\nARpart.zuv\n", " ERROR in line 3, bar 0 This character is not allowed here", 3,
         "part.zuv:3:1: error: This character is not allowed here\n"},
        {"", "% part\ng4 a b c /\n", "% c\nc4 d e f /\nARpart.zuv\n% c\ne q /\n",
         " ERROR in line 10, bar 3 This character is not allowed here", 10,
         "a.zuv:10:3: error: This character is not allowed here\n"},
    };
    for (const auto& c : cases) {
        Scratch s;
        if (!c.mod.empty()) s.write("mods/zuv.mod", c.mod);
        if (!c.part.empty()) s.write("part.zuv", c.part);
        s.write("a.zuv", header + c.body);
        auto r = s.run({"a"}, "", {{"ZUVMODDIR", s.dir().string() + "/mods/"}});
        SCOPED_TRACE(c.mod + "|" + c.body);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.console.find(c.error_line), std::string::npos) << r.console;
        std::string n = std::to_string(c.zuvaerr);
        EXPECT_EQ(s.read("zuvaerr.dat"), std::string(6 - n.size(), ' ') + n + "\r\n");
        std::string editor_line = c.editor_line;
        if (editor_line.rfind("mods/", 0) == 0) editor_line = s.dir().string() + "/" + editor_line;
        EXPECT_EQ(r.errors, editor_line);
    }
}

}  // namespace
