// The loading limits of the input store.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

const std::string kHeader = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";

std::string lines(int n, const std::string& line) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
}

TEST(Limits, AtMost3999StoredLinesLoad) {
    Scratch s;
    // 4 header lines + 3995 comment-free lines = 3999; comment lines are not counted.
    s.write("a.zuv", kHeader + lines(3995, "%") + lines(3995, " "));
    EXPECT_EQ(s.run({"a"}).console.find("Too many lines"), std::string::npos);

    s.write("a.zuv", kHeader + lines(3996, " "));
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(" Too many lines in input file\n"), std::string::npos);
    EXPECT_NE(s.read("a.zul").find(crlf("Too many lines in input file\n")), std::string::npos);
    EXPECT_EQ(s.read("zuvaerr.dat"), crlf("  4000\n"));
}

TEST(Limits, AtMost65536StoredCharacters) {
    int header_chars = 24 + 5 + 1 + 2;
    // Each stored line of 100 characters; trailing blanks are not stored.
    int full = (65536 - header_chars) / 100;
    int rest = 65536 - header_chars - full * 100;
    std::string body = lines(full, std::string(100, 'x') + "   ") + std::string(static_cast<std::size_t>(rest), 'y') + "\n";
    Scratch s;
    s.write("a.zuv", kHeader + body);
    EXPECT_EQ(s.run({"a"}).console.find("Too many characters"), std::string::npos);

    s.write("a.zuv", kHeader + body + "z\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(" Too many characters in file, stopping\n"), std::string::npos);
    EXPECT_EQ(s.read("a.zul").find("Too many characters"), std::string::npos);
    // The line that did not fit: after the header, the full lines and the line of "y".
    std::string line = std::to_string(4 + full + 2);
    EXPECT_EQ(s.read("zuvaerr.dat"), crlf(std::string(6 - line.size(), ' ') + line + "\n"));
}

TEST(Limits, RecordsLongerThan128CharactersAreRefused) {
    Scratch s;
    // A clef line with a character in column 129 would lose it: refused.
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt" + std::string(127, ' ') + "x\n./\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(" ERROR in line 3, bar 0 This line has 129 characters"), std::string::npos) << r.console;
}

TEST(Limits, BarNumbersStayWithinFourDigitsMultibarRestsCountedWhole) {
    Scratch s;
    // 2 bars + a rest of 9997 bars reach bar 9999: accepted.
    s.write("a.zuv", kHeader + "c0 /\nrm9997 /\nd0 /\n");
    auto ok = s.run({"a", "--musicxml"});
    EXPECT_EQ(ok.status, 0) << ok.console;
    EXPECT_NE(ok.console.find(" Multibar rest, bars   2-9998"), std::string::npos) << ok.console;

    // One bar more, with the whole rest or with the bars after it: refused before
    // anything is written (a found fault: a rest of 837508 bars made a MusicXML file of
    // 138 MB and showed its last bar as "****").
    for (const std::string body : {"c0 /\nrm9998 /\nd0 /\n", "c0 /\nrm837508 /\n"}) {
        Scratch t;
        t.write("a.zuv", kHeader + body);
        auto r = t.run({"a", "--musicxml"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.console.find(" The score has more than 9999 bars, counting every bar of its multibar rests;"
                                 " please split it.\n"),
                  std::string::npos)
            << r.console;
        EXPECT_EQ(r.console.find("****"), std::string::npos);
        EXPECT_FALSE(t.exists("a.tex"));
        EXPECT_FALSE(t.exists("a.musicxml"));
    }
}

}  // namespace
