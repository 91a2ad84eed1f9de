// Finding the end of a macro outside literal TeX, and playing a recorded
// macro back through the pass-1 scanner.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/driver.h"
#include "input/store.h"
#include "language/macros.h"

namespace zuv {
namespace {

TEST(Ntindex, TargetOutsideLiteralTex) {
    struct Case {
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {" c4 d M ", 7},             // no literal at all
        {"M \\x\\ ", 1},             // target before the first backslash
        {" c \\M\\ d M ", 10},       // the M inside the literal is skipped
        {" \\a M\\ b", 0},          // only an M inside the literal
        {" \\a\\ \\b M\\ M ", 12},  // a second literal opened after a blank
        {" \\M\\ M ", 6},            // an M right before the closing backslash
        {" c d e ", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        std::string text = padded(c.text, 128);
        EXPECT_EQ(ntindex(text, 'M', 128), c.expected) << c.text;
    }
}

TEST(Ntindex, LengthLimitsTheSearch) {
    EXPECT_EQ(ntindex("abc M", 'M', 4), 0);
    EXPECT_EQ(ntindex("abc M", 'M', 5), 5);
}

// Reads pass-1 characters until ch is met; returns what was read before it.
std::string read_until(Job& job, char stop) {
    std::string seen;
    char c = ' ';
    while (true) {
        g1etchar(job, c);
        if (job.scan1.end_of_input || c == stop) return seen;
        seen.push_back(c);
    }
}

TEST(MacroPlayback, RecordedLinesArePlayedAndTheInterruptedLineResumes) {
    MemoryIo io;
    Job job(io);
    load_store(job, "MR1 c4 d\ne f M\nMP1 g\n");
    job.inbuff.store_pos = 0;
    job.inbuff.store_line_next = 1;
    job.scan1 = Scanner{};
    job.scan1.column = kLineLen;

    read_until(job, 'M');
    setmac(job);  // MR1: the recording starts at the blank after the number
    EXPECT_EQ(job.commac.macro_recording, 1);
    read_until(job, 'M');  // the end marker on line 2 was found when the line was fetched
    EXPECT_EQ(job.commac.macro_recording, 0);
    EXPECT_EQ(job.c1ommac.macro_start_line[1], 1);
    EXPECT_EQ(job.c1ommac.macro_start_col[1], 4);
    EXPECT_EQ(job.c1ommac.macro_end_line[1], 2);
    read_until(job, 'M');  // the "MP1" of line 3
    setmac(job);
    EXPECT_EQ(job.commac.macro_playing, 1);
    EXPECT_EQ(job.c1omget.line_no, 3);

    std::string played = read_until(job, '\x01');
    std::string expected = padded(" c4 d", 128) + padded("e f M", 128) + padded("MP1 g", 128).substr(4);
    EXPECT_EQ(played, expected);
    EXPECT_EQ(job.commac.macro_playing, 0);
    EXPECT_EQ(job.c1omget.line_no, 3);  // played lines are not counted
}

TEST(MacroPlayback, PlaybackAfterANumberInTheLastColumnGoesOnWithTheNextLine) {
    MemoryIo io;
    Job job(io);
    std::string line2 = std::string(124, ' ') + "MP11";
    load_store(job, "MR11 c M\n" + line2 + "\nd\n");
    job.inbuff.store_pos = 0;
    job.inbuff.store_line_next = 1;
    job.scan1 = Scanner{};
    job.scan1.column = kLineLen;
    read_until(job, 'M');
    setmac(job);
    read_until(job, 'M');  // the end marker of line 1
    read_until(job, 'M');  // the MP11 of line 2, its number ending in column 128
    setmac(job);
    std::string played = read_until(job, '\x01');
    EXPECT_EQ(played, padded(" c M", 128) + padded("d", 128));
    EXPECT_EQ(job.c1omget.line_no, 3);
}

}  // namespace
}  // namespace zuv
