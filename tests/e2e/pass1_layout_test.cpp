// Pass 1 through the binary: the bar count on console and log, the stops at
// the end of the input, and the largest legal input.
#include <gtest/gtest.h>

#include "../../bench/score_gen.h"
#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

// The text of s from the first occurrence of from up to and including to.
std::string between(const std::string& s, const std::string& from, const std::string& to) {
    // A missing start gives a marker such as "<no  Done ...>" and a missing end gives the rest of
    // the text, so a failed comparison shows what the run printed instead of throwing from substr.
    std::size_t a = s.find(from);
    if (a == std::string::npos) return "<no " + from + ">";
    std::size_t b = s.find(to, a);
    if (b == std::string::npos) return s.substr(a);
    return s.substr(a, b + to.size() - a);
}

TEST(Pass1E2e, PickupAndMultibarRestInTheBarCount) {
    Scratch s;
    s.copy_fixture("pass1/pickup_mbrest.zuv", "a.zuv");
    auto r = s.run({"a"});
    // The rest covers bars 4 to 11, eight bars in one symbol, so the next label has to be 12. The
    // pickup is labelled "Bar0", without a space, and counting goes on from 1.
    EXPECT_EQ(between(r.console, " Starting first ZUV pass", " Done with first pass\n\n"),
              " Starting first ZUV pass\n"
              "  Bar0  Bar 1  Bar 2  Bar 3\n"
              "\n Multibar rest, bars   4-  11\n"
              "  Bar 12\n"
              "\n Done with first pass\n\n");
    EXPECT_EQ(between(s.read("a.zul"), " Starting first ZUV pass", " Done with first pass\r\n\r\n"),
              crlf(" Starting first ZUV pass\n"
                   "  Bar0  Bar 1  Bar 2  Bar 3\n"
                   "\n Multibar rest, bars   4-  11\n"
                   "  Bar 12\n"
                   "\n Done with first pass\n\n"));
}

TEST(Pass1E2e, TwoStavesWithASecondVoiceOverTwoBlocks) {
    Scratch s;
    s.copy_fixture("pass1/two_staves.zuv", "a.zuv");
    auto r = s.run({"a"});
    EXPECT_EQ(between(r.console, " Starting first ZUV pass", " Done with first pass\n"),
              " Starting first ZUV pass\n"
              "  Bar 1  Bar 2  Bar 3  Bar 4  Bar 5  Bar 6  Bar 7\n"
              "\n Done with first pass\n");
}

TEST(Pass1E2e, MoreSystemsThanBarsStops) {
    Scratch s;
    s.copy_fixture("pass1/too_few_bars.zuv", "a.zuv");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    // Console and log differ in layout: the console leaves a blank line and sets each number in 12
    // columns, while the log leaves none and uses 5. Hence two separate tails.
    const std::string tail = "  Bar 1  Bar 2  Bar 3\n\n nsyst,ibarcnt:           4           3\n"
                             " There are more systems than bars.\n";
    // The sizes are unsigned. Without this stop a short console would make the subtraction below
    // wrap round, and substr would throw instead of failing the test.
    ASSERT_GE(r.console.size(), tail.size());
    EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
    const std::string log = s.read("a.zul");
    const std::string log_tail =
        crlf("  Bar 1  Bar 2  Bar 3\n nsyst,ibarcnt:    4    3\n There are more systems than bars.\n");
    ASSERT_GE(log.size(), log_tail.size());
    EXPECT_EQ(log.substr(log.size() - log_tail.size()), log_tail);
    EXPECT_EQ(s.read("zuvaerr.dat"), crlf("     0\n"));
}

TEST(Pass1E2e, TheLargestLegalInputPassesPassOne) {
    int bars = 0;
    // The generator hands back its number of bars through bars, which the search below turns into
    // the last bar label expected before the end of the pass.
    const std::string score = zuv_bench::generate_score(zuv_bench::ScoreShape{}, bars);
    Scratch s;
    s.write("big.zuv", score);
    auto r = s.run({"big"});
    // The label has to be followed directly by the closing line, so a pass that stops early or
    // counts further does not match. On failure the last 600 characters are shown, or the whole
    // console if it is shorter.
    EXPECT_NE(r.console.find("  Bar " + std::to_string(bars) + "\n\n Done with first pass\n"), std::string::npos)
        << r.console.substr(r.console.size() > 600 ? r.console.size() - 600 : 0);
}

}  // namespace
