// File names are joined as paths: an absolute job name or a job in another
// folder writes its files beside the score; a TeX file whose folder is
// missing or cannot be written is refused at once, naming the folder and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/harness.h"

using zuv_e2e::Scratch;

namespace {

const std::string kScore = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nc4 d e f /\n";

TEST(Paths, AnAbsoluteJobNameWritesBesideTheScore) {
    Scratch s;
    s.write("scores/a.zuv", kScore);
    const std::string job = s.dir().string() + "/scores/a";
    auto r = s.run({job});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(" Writing " + job + ".tex\n"), std::string::npos) << r.console;
    EXPECT_TRUE(s.exists("scores/a.tex"));
    EXPECT_TRUE(s.exists("scores/a.zul"));
}

TEST(Paths, AMissingOutputFolderIsNamed) {
    const std::pair<std::string, std::string> cases[] = {
        {"out/", "Cannot write out/a.tex: the folder out does not exist"},
        {"plain/", "Cannot write plain/a.tex: the folder plain is not a folder"},
    };
    for (const auto& [path, message] : cases) {
        Scratch s;
        s.write("plain", "a file, not a folder\n");
        s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n" + path + "\nc4 d e f /\n");
        auto r = s.run({"a"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.console.find(" " + message + "\n"), std::string::npos) << r.console;
        EXPECT_NE(s.read("a.zul").find(message + "\r\n"), std::string::npos);
        EXPECT_EQ(r.console.find("Starting second"), std::string::npos);
    }

    // Once the folder is there the same score is written into it.
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\nout/\nc4 d e f /\n");
    std::filesystem::create_directory(s.dir() / "out");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(s.exists("out/a.tex"));
}

TEST(Paths, AReadOnlyOutputFolderIsNamed) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\nro/\nc4 d e f /\n");
    std::filesystem::create_directory(s.dir() / "ro");
    ::chmod((s.dir() / "ro").c_str(), 0555);
    auto r = s.run({"a"});
    ::chmod((s.dir() / "ro").c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(" Cannot write ro/a.tex: the folder ro cannot be written (Permission denied)\n"),
              std::string::npos)
        << r.console;
}

}  // namespace
