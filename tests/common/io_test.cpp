// The real Io collects console text and appended bytes and writes them in
// large pieces, without hiding a line from a person watching or a failed write.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "common/io.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Standard output goes to a file while the object lives.
class CapturedStdout {
public:
    explicit CapturedStdout(const fs::path& path) : path_(path) {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ::dup2(::fileno(f), STDOUT_FILENO);
        std::fclose(f);
    }
    ~CapturedStdout() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    std::string text() const { return contents(path_); }

private:
    fs::path path_;
    int saved_ = -1;
};

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("zuv-io-" + std::to_string(::getpid()) + "-" + name);
}

TEST(RealIo, ConsoleLinesGoOutWhileTheRunGoesOnAndTheRestAtFlush) {
    const fs::path out = scratch("console");
    std::string seen_after_delay, seen_before_flush, seen_after_flush;
    {
        CapturedStdout capture(out);
        RealIo io;
        io.console("  Bar 1  Bar 2\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        io.console("  Bar 3\n");
        seen_after_delay = capture.text();
        io.console("  Bar 4");
        seen_before_flush = capture.text();
        io.flush();
        seen_after_flush = capture.text();
    }
    fs::remove(out);
    EXPECT_EQ(seen_after_delay, "  Bar 1  Bar 2\n  Bar 3\n");
    EXPECT_EQ(seen_before_flush, "  Bar 1  Bar 2\n  Bar 3\n");
    EXPECT_EQ(seen_after_flush, "  Bar 1  Bar 2\n  Bar 3\n  Bar 4");
}

TEST(RealIo, AppendedLinesReachTheFileAtFlush) {
    const fs::path log = scratch("log");
    fs::remove(log);
    RealIo io;
    EXPECT_TRUE(io.append_file(log.string(), "one\r\n"));
    EXPECT_TRUE(io.append_file(log.string(), "two\r\n"));
    EXPECT_TRUE(io.flush());
    EXPECT_EQ(contents(log), "one\r\ntwo\r\n");
    fs::remove(log);
}

TEST(RealIo, AFailedWriteOfWaitingBytesIsReportedByFlushAndAfter) {
    RealIo io;
    // The device accepts the file but refuses every byte written to it.
    ASSERT_TRUE(io.append_file("/dev/full", "a line\r\n"));
    EXPECT_FALSE(io.flush());
    EXPECT_FALSE(io.append_file("/dev/full", "another\r\n"));
    EXPECT_FALSE(io.flush());
}

TEST(RealIo, AFileThatCannotBeOpenedFailsAtOnceAndAtFlush) {
    RealIo io;
    const std::string path = (scratch("missing-dir") / "j.zul").string();
    EXPECT_FALSE(io.append_file(path, "x\r\n"));
    EXPECT_FALSE(io.flush());
}

// A file written anew holds exactly the new bytes, whether its old bytes
// were longer, shorter or as long: they are written over, not emptied first.
TEST(RealIo, AFileWrittenOverHoldsExactlyTheNewBytes) {
    const fs::path file = scratch("over");
    for (const std::string& old : {std::string(9000, 'x'), std::string("0123456789"), std::string("abc"), std::string()}) {
        std::ofstream(file, std::ios::binary) << old;
        RealIo io;
        ASSERT_TRUE(io.write_file(file.string(), "     7\r\n"));
        EXPECT_EQ(contents(file), "     7\r\n") << old.size() << " old bytes";
    }
    fs::remove(file);
}

// A file started anew (the log) holds exactly the bytes appended since,
// whatever it held before, also when they are written in several pieces,
// and is empty when none were appended.
TEST(RealIo, AFileStartedAnewHoldsExactlyTheBytesAppendedSince) {
    const fs::path log = scratch("anew");
    const std::string many(70000, 'y');  // more than one piece
    struct Case {
        std::string old;
        std::vector<std::string> appended;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::string(5000, 'x'), {"one\r\n", "two\r\n"}, "one\r\ntwo\r\n"},
        {"x\r\n", {"one\r\n", "two\r\n"}, "one\r\ntwo\r\n"},
        {std::string(100000, 'x'), {"one\r\n", many, "two\r\n"}, "one\r\n" + many + "two\r\n"},
        {std::string(5000, 'x'), {}, ""},
        {"", {"one\r\n"}, "one\r\n"},
    };
    for (const Case& c : cases) {
        std::ofstream(log, std::ios::binary) << c.old;
        {
            RealIo io;
            ASSERT_TRUE(io.start_file(log.string()));
            for (const std::string& piece : c.appended) ASSERT_TRUE(io.append_file(log.string(), piece));
            EXPECT_TRUE(io.flush());
        }
        EXPECT_EQ(contents(log), c.expected) << c.old.size() << " old bytes";
    }
    fs::remove(log);
}

// Once the first new bytes are out, no old byte is left behind them, even
// while the file is still being written.
TEST(RealIo, AFileStartedAnewLosesItsOldBytesWithTheFirstNewOnes) {
    const fs::path log = scratch("anew-early");
    std::ofstream(log, std::ios::binary) << std::string(5000, 'x');
    RealIo io;
    ASSERT_TRUE(io.start_file(log.string()));
    ASSERT_TRUE(io.append_file(log.string(), "one\r\n"));
    ASSERT_TRUE(io.flush());
    EXPECT_EQ(contents(log), "one\r\n");
    ASSERT_TRUE(io.append_file(log.string(), "two\r\n"));
    ASSERT_TRUE(io.flush());
    EXPECT_EQ(contents(log), "one\r\ntwo\r\n");
    fs::remove(log);
}

TEST(RealIo, AFileStartedAnewOnAFullDeviceFailsAtFlush) {
    RealIo io;
    ASSERT_TRUE(io.start_file("/dev/full"));
    ASSERT_TRUE(io.append_file("/dev/full", "a line\r\n"));
    EXPECT_FALSE(io.flush());
    EXPECT_EQ(io.error_text(), "No space left on device");
}

TEST(RealIo, AFileThatCannotBeStartedFailsAtOnce) {
    RealIo io;
    EXPECT_FALSE(io.start_file((scratch("missing-dir") / "j.zul").string()));
    EXPECT_EQ(io.error_text(), "No such file or directory");
}

}  // namespace
}  // namespace zuv
