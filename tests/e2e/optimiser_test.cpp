// zuv -o: the iterations, the report and the TeX file written at the end.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using zuv_e2e::Scratch;

namespace {

TEST(OptimiserE2e, MovesABarToEvenOutTheSystemsAndReports) {
    Scratch s;
    s.copy_fixture("../../examples/auldlangsyne.zuv", "a.zuv");
    auto r = s.run({"-o", "a"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(" Starting an iteration\n isysu=           2\n Improved with iup,idown,devnorm:           2"
                             "           1"),
              std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find(" Optimum located, numit:           2 ,  ncalls:"), std::string::npos);
    EXPECT_NE(r.console.find(" Initial bars/system:\n       5  4\n Final bars/system:\n       4  5\n"), std::string::npos);
    EXPECT_TRUE(s.exists("a.tex"));
}

// A long score with many systems: every iteration, the report, the log and
// the TeX file stay exactly as they were kept.
TEST(OptimiserE2e, SixtySystemsGiveTheKeptReportLogAndTex) {
    Scratch s;
    s.copy_fixture("golden/reel_o60.zuv", "reel_o60.zuv");
    auto r = s.run({"-o", "reel_o60"});
    ASSERT_EQ(r.status, 0) << r.console;
    Scratch expected;
    for (const char* kept : {"console", "zul", "tex"})
        expected.copy_fixture(std::string("golden/reel_o60.golden.") + kept, kept);
    EXPECT_EQ(r.console, expected.read("console"));
    EXPECT_EQ(s.read("reel_o60.zul"), expected.read("zul"));
    EXPECT_EQ(s.read("reel_o60.tex"), expected.read("tex"));
    EXPECT_EQ(s.read("zuvaerr.dat"), "     0\r\n");
}

// Every run of pass 1 reads the input again when reading it warns: the
// warning is shown once for each trial and once for the final run.
TEST(OptimiserE2e, EveryTrialRepeatsAWarningOfTheInput) {
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 2 4 20 0\nPiano\nt\n./\n"
                     "c44+ d e f | g4 a b c | d e f g | a b c d /\ne4 f g a | b c d e | f g a b | c d e f /\n");
    auto r = s.run({"-o", "a"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(" Optimum located, numit:           1 ,  ncalls:           4\n"), std::string::npos);
    std::size_t warnings = 0;
    for (std::size_t at = r.console.find("*********WARNING*********"); at != std::string::npos;
         at = r.console.find("*********WARNING*********", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 5u) << r.console;
}

// Lines of a file included with AR are read once into the layout, however
// many trials read the input: the result is that of the same lines written
// in the score itself.
TEST(OptimiserE2e, AnIncludedFileGivesTheLayoutOfItsLinesWrittenInPlace) {
    const std::string header = "1 1 4 4 4 4 0 0 1 2 20 0\nPiano\nt\n./\n";
    const std::string included = "c44 d e f | g4 a b c | d e f g | a b c d | e f g a /\n";
    const std::string rest = "b44 c d e /\nf4 g a b | c d e f | g a b c /\n";
    Scratch inline_score, with_include;
    inline_score.write("a.zuv", header + included + rest);
    with_include.write("part.zuv", included);
    with_include.write("a.zuv", header + "ARpart.zuv\n" + rest);
    auto written = inline_score.run({"-o", "a"});
    auto read = with_include.run({"-o", "a"});
    ASSERT_EQ(written.status, 0) << written.console;
    ASSERT_EQ(read.status, 0) << read.console;
    auto report = [](const std::string& console) {
        std::size_t from = console.find(" Optimum located");
        return console.substr(from, console.find(" Starting first ZUV pass", from) - from);
    };
    EXPECT_EQ(report(read.console), report(written.console));
    EXPECT_NE(report(read.console).find("Final bars/system:\n       4  5\n"), std::string::npos) << read.console;
    EXPECT_EQ(with_include.read("a.tex"), inline_score.read("a.tex"));
}

TEST(OptimiserE2e, NeedsAPageCount) {
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 0 2 20 0\nPiano\nt\n./\nc0 | d0 | e0 /\n");
    auto r = s.run({"-o", "a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(" Sorry, must have npages>0 for optimization.\n"), std::string::npos) << r.console;
    EXPECT_FALSE(s.exists("a.tex"));
}

// With npages 0 the header's nsyst counts bars per system; one of 126 or more
// must not overrun the optimiser's tables before the refusal is reached.
TEST(OptimiserE2e, BarsPerSystemBeyondTheSystemTablesStillReachTheRefusal) {
    for (const char* nsyst : {"126", "127", "999"}) {
        Scratch s;
        s.write("a.zuv", std::string("1 1 4 4 4 4 0 0 0 ") + nsyst + " 20 0.0\nPiano\nt\n./\nc4 d e f /\n");
        auto r = s.run({"-o", "a"});
        EXPECT_EQ(r.status, 1) << nsyst;
        EXPECT_NE(r.console.find(" Sorry, must have npages>0 for optimization.\n"), std::string::npos)
            << nsyst << r.console;
        EXPECT_FALSE(s.exists("a.tex")) << nsyst;
    }
}

}  // namespace
