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

}  // namespace
}  // namespace zuv
