// The error display's exact layout on the console, in the log and in zuvaerr.dat.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "input/include.h"

namespace zuv {
namespace {

// A store of 20 one-character lines, numbered as in their file.
struct Fixture {
    MemoryIo io;
    Job job{io};
    explicit Fixture(const std::string& prefix = "") {
        std::string contents = prefix;
        for (int k = 1; k <= 20; ++k) contents += "a\n";
        load_store(job, contents);
        job.log_path = "j.zul";
        job.log_open = true;
    }
};

TEST(Errmsg, ShortLineShowsTheMarkersAboveAndBelowTheCharacter) {
    Fixture f;
    f.job.c1omget.line_no = 12;
    std::string line = padded("abcdefg", 128);
    errmsg(f.job, line, 5, 3, "Illegal character!");
    std::string shown = padded("abcdefg", 78);
    EXPECT_EQ(f.io.console_text, "\n\n ERROR in line 12, bar 3 Illegal character\n     v\n " + shown + "\n     ^\n");
    EXPECT_EQ(f.io.files["j.zul"], "\r\n ERROR in line 12, bar 3Illegal character\r\n     v\r\n " + shown + "\r\n     ^\r\n");
    EXPECT_EQ(f.io.files["zuvaerr.dat"], "    12\r\n");
}

TEST(Errmsg, LongLineShowsColumns55OnwardsAfterDots) {
    Fixture f;
    f.job.c1omget.line_no = 7;
    std::string line(128, ' ');
    for (int c = 1; c <= 128; ++c) line[static_cast<std::size_t>(c - 1)] = static_cast<char>('0' + c % 10);
    errmsg(f.job, line, 80, 1, "Bad");
    std::string shown = "... " + line.substr(54, 74);
    std::string blanks(30, ' ');
    EXPECT_EQ(f.io.console_text, "\n\n ERROR in line 7, bar 1 Bad\n" + blanks + "v\n " + shown + "\n" + blanks + "^\n");
    // The marked character of the shown line is the one at column 80 of the input.
    EXPECT_EQ(shown[29], line[79]);
}

TEST(Errmsg, LinesOfTheIncludeFileAreCountedInsideIt) {
    Fixture f;
    // Five lines, the first a comment, inserted after stored line 5.
    f.io.files["inc.zuv"] = "%x\nb\nc\nd\ne\n";
    f.job.inbuff.store_line_next = 6;
    f.job.inbuff.store_pos = 5;
    getzuvmod(f.job, 0, "inc.zuv");
    f.io.console_text.clear();
    f.job.c1omget.line_no = 8;
    errmsg(f.job, padded("x", 128), 1, 4, "Oops!");
    EXPECT_NE(f.io.console_text.find(" ERROR in include file named above, description given below\n"),
              std::string::npos);
    EXPECT_NE(f.io.console_text.find(" ERROR in line 3, bar 0 Oops\n"), std::string::npos);
    EXPECT_EQ(f.io.files["zuvaerr.dat"], "     3\r\n");

    // A line after the included ones is reported without them.
    f.job.c1omget.line_no = 14;
    f.io.console_text.clear();
    errmsg(f.job, padded("x", 128), 1, 4, "Oops!");
    EXPECT_NE(f.io.console_text.find(" ERROR in line 9, bar 4 Oops\n"), std::string::npos);
}

TEST(Errmsg, CommentLinesOfTheInputFileAreCounted) {
    Fixture f("% first\n% second\n");
    f.job.c1omget.line_no = 1;
    errmsg(f.job, padded("a", 128), 1, 1, "Oops!");
    EXPECT_NE(f.io.console_text.find(" ERROR in line 3, bar 1 Oops\n"), std::string::npos);
    EXPECT_EQ(f.io.files["zuvaerr.dat"], "     3\r\n");
}

TEST(Errmsg, MessageWithoutExclamationShowsNothingAfterTheBar) {
    Fixture f;
    f.job.c1omget.line_no = 1;
    errmsg(f.job, padded("x", 128), 1, 2, "");
    EXPECT_NE(f.io.console_text.find(" ERROR in line 1, bar 2 \n"), std::string::npos);
}

// The stops with a message: console only or console and log, and with a
// stored line, that line in zuvaerr.dat. Stored line 12 is line 12 of the file.
TEST(StopWithMessage, EachHelperWritesWhereItsNameSays) {
    struct Case {
        const char* name;
        void (*stop)(Job&);
        const char* log;
        const char* zuvaerr;  // nullptr: not written
    };
    const Case cases[] = {
        {"console_line_and_stop", [](Job& j) { console_line_and_stop(j, "Gone"); }, "", nullptr},
        {"console_line_and_stop at a line", [](Job& j) { console_line_and_stop(j, "Gone", 12); }, "", "    12\r\n"},
        {"printl_and_stop", [](Job& j) { printl_and_stop(j, "Gone"); }, "Gone\r\n", nullptr},
        {"printl_and_stop at a line", [](Job& j) { printl_and_stop(j, "Gone", 12); }, "Gone\r\n", "    12\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_THROW(c.stop(f.job), Stop);
        EXPECT_EQ(f.io.console_text, " Gone\n");
        EXPECT_EQ(f.io.files["j.zul"], c.log);
        EXPECT_EQ(f.io.files.count("zuvaerr.dat") ? f.io.files["zuvaerr.dat"] : "(none)",
                  c.zuvaerr != nullptr ? c.zuvaerr : "(none)");
    }
}

TEST(Outbar, ItemsWrapBeforeColumn80) {
    MemoryIo io;
    Job job(io);
    int column = 81;
    outbar(job, 9, column);
    EXPECT_EQ(column, 7);
    outbar(job, 10, column);
    EXPECT_EQ(column, 15);
    EXPECT_EQ(io.console_text, "  Bar 9  Bar 10");
    for (int bar = 11; bar <= 19; ++bar) outbar(job, bar, column);
    EXPECT_EQ(io.console_text, "  Bar 9  Bar 10  Bar 11  Bar 12  Bar 13  Bar 14  Bar 15  Bar 16  Bar 17  Bar 18\n  Bar 19");
}

}  // namespace
}  // namespace zuv
