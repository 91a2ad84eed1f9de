// The option --musicxml as a user meets it: where it may stand on the command
// line, the console and log lines of the export, and a file that is replaced
// only by a complete new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

const std::string kScore =
    "1 1 4 4 4 4 0 0 1 1 20 0\n"
    "Flute\n"
    "t\n"
    "./\n"
    "c44 d e f | g0 /\n";

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(MusicXml, OptionAnywhereOnTheCommandLine) {
    const std::vector<std::vector<std::string>> lines = {
        {"--musicxml", "a"}, {"a", "--musicxml"}, {"a.zuv", "--musicxml"},
        {"--musicxml", "-o", "a"}, {"-o", "a", "--musicxml"}, {"a", "b", "--musicxml", "c"}};
    for (const auto& args : lines) {
        Scratch s;
        s.write("a.zuv", kScore);
        auto r = s.run(args);
        EXPECT_EQ(r.status, 0) << args[0] << " " << args[1] << r.console;
        EXPECT_TRUE(ends_with(r.console, "  \n Writing a.musicxml\n")) << args[0] << " " << args[1] << r.console;
        EXPECT_NE(s.read("a.musicxml").find("<score-partwise version=\"4.0\">"), std::string::npos);
        EXPECT_FALSE(s.exists("a.musicxml.zuvtmp"));
    }
}

TEST(MusicXml, OptionLeavesTheOtherArgumentsAsTheyWere) {
    Scratch s;
    s.write("a.zuv", kScore);
    // Without the option these two arguments are refused; with it they still are.
    auto r = s.run({"a", "--musicxml", "-o"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, " Illegal option on command line\n");
    EXPECT_FALSE(s.exists("a.musicxml"));
    // Alone it leaves no job name, so zuv asks for one.
    r = s.run({"--musicxml"}, "a\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console.rfind(" You could have entered a jobname on the command line,\n", 0), 0u);
    EXPECT_TRUE(s.exists("a.musicxml"));
}

TEST(MusicXml, NoFileWithoutTheOption) {
    Scratch s;
    s.write("a.zuv", kScore);
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(s.exists("a.musicxml"));
    EXPECT_EQ(r.console.find("musicxml"), std::string::npos);
}

TEST(MusicXml, WhatIsLeftOutIsNamedOncePerKind) {
    Scratch s;
    s.copy_fixture("musicxml/left_out.zuv", "a.zuv");
    auto r = s.run({"--musicxml", "a"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string tail =
        "  \n"
        " Left out of a.musicxml: figured bass\n"
        " Left out of a.musicxml: literal TeX\n"
        " Writing a.musicxml\n";
    EXPECT_TRUE(ends_with(r.console, tail)) << r.console;
    EXPECT_TRUE(ends_with(s.read("a.zul"), crlf(" \nLeft out of a.musicxml: figured bass\n"
                                                 "Left out of a.musicxml: literal TeX\nWriting a.musicxml\n")));
}

TEST(MusicXml, AFileThatCannotBeWrittenStopsTheRunAndLeavesNoTemporary) {
    Scratch s;
    s.write("a.zuv", kScore);
    std::filesystem::create_directory(s.dir() / "a.musicxml");
    auto r = s.run({"--musicxml", "a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.console, " Writing a.musicxml\n Cannot write a.musicxml\n")) << r.console;
    EXPECT_FALSE(s.exists("a.musicxml.zuvtmp"));
    EXPECT_TRUE(std::filesystem::is_directory(s.dir() / "a.musicxml"));
}

TEST(MusicXml, AnEarlierFileStaysWhenTheRunStops) {
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nFlute\nt\n./\nc44 d e | g0 /\n");  // a bar too short
    s.write("a.musicxml", "earlier");
    auto r = s.run({"--musicxml", "a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(s.read("a.musicxml"), "earlier");
}

}  // namespace
