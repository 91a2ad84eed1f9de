// Lines longer than the 128 characters zuv reads are refused with the error
// display instead of being cut without a word; comment lines of any length
// stay harmless; texts that would be cut in the TeX file are refused too.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

const std::string kHeader = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";

// The expected content of zuvaerr.dat: the number right-aligned in six columns, then CR LF, so 7
// gives five blanks and "7". The number may have at most six digits, or the padding length would
// wrap.
std::string zuvaerr(int line) {
    std::string n = std::to_string(line);
    return std::string(6 - n.size(), ' ') + n + "\r\n";
}

TEST(LongLines, ALongBodyLineStopsWithItsLineAndLength) {
    Scratch s;
    s.copy_fixture("lines/long_body_line.zuv", "a.zuv");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    // The display shows the line's first 128 characters with the marker on the last of them.
    std::string line = s.read("a.zuv");
    // Takes the 128 characters from the fixture itself, starting at the first "cs83" in the file,
    // so that text must not occur earlier in the fixture.
    line = line.substr(line.find("cs83"), 128);
    // The display has room for 78 characters. Four go to "... ", which leaves the last 74 of the
    // 128, from offset 54 on.
    const std::string shown = "... " + line.substr(54, 74);
    // The shown text follows one blank, so 78 blanks put the marker on its last character.
    const std::string marker(78, ' ');
    const std::string message =
        "This line has 193 characters; a line holds at most 128. Break it in two at a blank";
    EXPECT_NE(r.console.find("\n\n ERROR in line 7, bar 0 " + message + "\n" + marker + "v\n " + shown + "\n" +
                             marker + "^\n"),
              std::string::npos)
        << r.console;
    EXPECT_NE(s.read("a.zul").find(crlf("\n ERROR in line 7, bar 0" + message + "\n" + marker + "v\n " + shown +
                                        "\n" + marker + "^\n")),
              std::string::npos);
    EXPECT_EQ(s.read("zuvaerr.dat"), zuvaerr(7));
    // Standard error gives the column in the input line, 128, not the place in the shortened
    // display.
    EXPECT_EQ(r.errors, "a.zuv:7:128: error: " + message + "\n");
    EXPECT_FALSE(s.exists("a.tex"));
}

TEST(LongLines, LongLinesOfIncludeFilesStopInTheirOwnNumbering) {
    // 120 blanks and the 10 characters of music make 130. The excess is the end of the music, not
    // trailing blanks, so it counts.
    const std::string long_line = std::string(120, ' ') + "c4 d e f /";
    struct Case {
        std::string mod, part, body;
        int line;
    };
    const Case cases[] = {
        {"% zuv.mod\nc4 d e f /\n" + long_line + "\n", "", "g4 a b c /\n", 3},
        {"", "% part\n" + long_line + "\n", "c4 d e f /\nARpart.zuv\n", 2},
    };
    for (const auto& c : cases) {
        Scratch s;
        if (!c.mod.empty()) s.write("mods/zuv.mod", c.mod);
        if (!c.part.empty()) s.write("part.zuv", c.part);
        s.write("a.zuv", kHeader + c.body);
        // ZUVMODDIR is set in both cases, but mods/ exists only when the case has text for
        // zuv.mod. The value ends in a slash.
        auto r = s.run({"a"}, "", {{"ZUVMODDIR", s.dir().string() + "/mods/"}});
        SCOPED_TRACE(c.body);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.console.find(" ERROR in include file named above, description given below\n\n ERROR in line " +
                                 std::to_string(c.line) +
                                 ", bar 0 This line has 130 characters; a line holds at most 128. Break it in two at "
                                 "a blank\n"),
                  std::string::npos)
            << r.console;
        EXPECT_EQ(s.read("zuvaerr.dat"), zuvaerr(c.line));
    }
}

TEST(LongLines, CommentLinesOfAnyLengthAndTrailingBlanksAreHarmless) {
    Scratch s;
    s.copy_fixture("lines/long_comment_line.zuv", "a.zuv");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(s.exists("a.tex"));

    // Blanks past column 128 lose nothing; a line of exactly 128 characters is read whole.
    s.write("b.zuv", kHeader + "c4 d e f /" + std::string(200, ' ') + "\n" + std::string(118, ' ') + "g4 a b c /\n");
    // The first music line of b.zuv has 210 characters, of which only the first 10 are not blank;
    // the second has 118 blanks and 10 characters, exactly 128.
    r = s.run({"b"});
    EXPECT_EQ(r.status, 0) << r.console;
    // After a run without an error the file holds line number 0.
    EXPECT_EQ(s.read("zuvaerr.dat"), zuvaerr(0));
}

TEST(LongLines, TextsThatTheTexFileWouldCutAreRefused) {
    struct Case {
        std::string input, error_line;
        int line;
    };
    const Case cases[] = {
        // A title holds 120 characters.
        {kHeader + "Tt\n" + std::string(121, 'T') + "\nc4 d e f /\n",
         " ERROR in line 6, bar 1 This title has 121 characters; a title holds at most 120. Shorten it\n", 6},
        // An instrument name holds 79 characters.
        {"1 1 4 4 4 4 0 0 1 1 20 0\n" + std::string(80, 'P') + "\nt\n./\nc4 d e f /\n",
         " ERROR in line 2, bar 0 This instrument name has 80 characters; a name holds at most 79. Shorten it\n", 2},
    };
    for (const auto& c : cases) {
        Scratch s;
        s.write("a.zuv", c.input);
        auto r = s.run({"a"});
        SCOPED_TRACE(c.error_line);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.console.find(c.error_line), std::string::npos) << r.console;
        EXPECT_EQ(s.read("zuvaerr.dat"), zuvaerr(c.line));
    }
    // At the limits both are accepted.
    Scratch s;
    // The same two texts one character shorter, together in one score: a name of 79 and a title of
    // 120.
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\n" + std::string(79, 'P') + "\nt\n./\nTt\n" + std::string(120, 'T') +
                         "\nc4 d e f /\n");
    EXPECT_EQ(s.run({"a"}).status, 0);
}

}  // namespace
