// Outputs written under temporary names and put in place together, and the
// log that stops the run when it cannot be written, on the in-memory Io.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "driver/outputs.h"

namespace zuv {
namespace {

// The path line ./ goes in front of the TeX name but not the MIDI name, so the tests look for
// ./j.tex and j.mid.
const std::string kMidiScore = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nIt120 c44 d e f /\n";

bool has_temporary(const MemoryIo& io) {
    for (const auto& [name, bytes] : io.files)
        if (name.find(".zuvtmp") != std::string::npos) return true;
    return false;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Outputs, AMidiFileOnAFullDiskLeavesTheEarlierTex) {
    MemoryIo io;
    io.files["j.zuv"] = kMidiScore;
    io.files["./j.tex"] = "old tex";
    io.files["j.mid"] = "old mid";
    // The temporary name is the full one, so the run fails while j.mid is being staged, before a
    // rename could touch either old file. The message still gives the final name.
    io.full = {"j.mid.zuvtmp"};
    EXPECT_EQ(run_zuv(io, {"j"}), 1);
    EXPECT_TRUE(ends_with(io.console_text, " Cannot write j.mid: No space left on device\n")) << io.console_text;
    EXPECT_EQ(io.files["./j.tex"], "old tex");
    EXPECT_EQ(io.files["j.mid"], "old mid");
    EXPECT_FALSE(has_temporary(io));
}

// A log whose disk fills up after its first 300 bytes.
class LogFillsUp : public MemoryIo {
public:
    // The path is marked full before the base class sees the piece that would pass 300 bytes, so
    // the mark already applies to that piece: with 290 bytes held, 10 more still fit and 11 do
    // not. Nothing here takes the mark away again.
    bool append_file(const std::string& path, std::string_view bytes) override {
        if (path == "j.zul" && files[path].size() + bytes.size() > 300) full.insert(path);
        return MemoryIo::append_file(path, bytes);
    }
};

TEST(Outputs, ALogThatCannotBeWrittenDuringTheRunStopsIt) {
    LogFillsUp io;
    io.files["j.zuv"] = kMidiScore;
    io.files["./j.tex"] = "old tex";
    EXPECT_EQ(run_zuv(io, {"j"}), 1);
    EXPECT_TRUE(ends_with(io.console_text, " Cannot write the log file j.zul: No space left on device\n"))
        << io.console_text;
    EXPECT_EQ(io.files["./j.tex"], "old tex");
    EXPECT_FALSE(has_temporary(io));
}

TEST(Outputs, StagedOutputsAppearOnlyWhenPutInPlace) {
    MemoryIo io;
    Job job(io);
    io.files["a.tex"] = "old tex";
    stage_output(job, "a.tex", "new tex");
    stage_output(job, "a.mid", "new mid");
    // Staging leaves the final names alone: a.tex keeps its old bytes and a.mid does not exist
    // yet.
    EXPECT_EQ(io.files["a.tex"], "old tex");
    EXPECT_EQ(io.files.count("a.mid"), 0u);
    commit_outputs(job);
    EXPECT_EQ(io.files["a.tex"], "new tex");
    EXPECT_EQ(io.files["a.mid"], "new mid");
    EXPECT_FALSE(has_temporary(io));
}

TEST(Outputs, AnOutputThatCannotBePutInPlaceStopsAndTheRestIsRemoved) {
    MemoryIo io;
    Job job(io);
    stage_output(job, "a.tex", "new tex");
    stage_output(job, "a.mid", "new mid");
    io.folders.insert("a.tex");  // made after the check, before the rename
    EXPECT_THROW(commit_outputs(job), Stop);
    // commit_outputs is called here without run_zuv around it, so the test itself discards what
    // the stop left staged before it looks for a.mid and for temporary names.
    discard_outputs(job);
    EXPECT_EQ(io.console_text, " Cannot write a.tex: Is a directory\n");
    EXPECT_EQ(io.files.count("a.mid"), 0u);
    EXPECT_FALSE(has_temporary(io));
}

}  // namespace
}  // namespace zuv
