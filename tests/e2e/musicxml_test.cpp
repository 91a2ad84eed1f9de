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
    EXPECT_TRUE(ends_with(r.console, " Writing a.musicxml\n Cannot write a.musicxml: a folder of that name is in the way\n"))
        << r.console;
    EXPECT_FALSE(s.exists("a.musicxml.zuvtmp"));
    EXPECT_FALSE(s.exists("a.tex"));  // the outputs go in place together or not at all
    EXPECT_TRUE(std::filesystem::is_directory(s.dir() / "a.musicxml"));
}

// The pitch of the first <note> of the file from `from` on: step, alter, octave, accidental.
std::string pitch_after(const std::string& text, std::size_t& from) {
    auto field = [&](const std::string& name, std::size_t a, std::size_t end) {
        std::size_t p = text.find("<" + name + ">", a);
        if (p == std::string::npos || p > end) return std::string("-");
        p += name.size() + 2;
        return text.substr(p, text.find('<', p) - p);
    };
    std::size_t a = text.find("<note>", from);
    std::size_t end = text.find("</note>", a);
    from = end;
    return field("step", a, end) + field("alter", a, end) + field("octave", a, end) + " " +
           field("accidental", a, end);
}

TEST(MusicXml, DoubleAccidentalsAsPrintedAndHeldInTheBar) {
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nFlute\nt\n./\nc44ss c bff c | c0 /\n");
    auto r = s.run({"--musicxml", "a"});
    ASSERT_EQ(r.status, 0) << r.console;
    std::string text = s.read("a.musicxml");
    std::size_t at = 0;
    EXPECT_EQ(pitch_after(text, at), "C24 double-sharp");
    EXPECT_EQ(pitch_after(text, at), "C24 -");  // held to the end of the bar
    EXPECT_EQ(pitch_after(text, at), "B-23 flat-flat");
    EXPECT_EQ(pitch_after(text, at), "C24 -");
    EXPECT_EQ(pitch_after(text, at), "C-4 -");  // the next bar
}

TEST(MusicXml, AKeyChangeInsideABarReachesEveryPart) {
    Scratch s;
    // The key changes in the bass's first voice (the lower part) after its first
    // half note; the bass's second voice and the treble follow it from that time.
    s.write("a.zuv", "2 2 4 4 4 4 0 0 1 1 20 0\nBass\nTreble\nbt\n./\nf23 K+0+1 f23 | f03 //\n"
                     "f42 f f f | f02 /\nf44 f f f | f04 /\n");
    auto r = s.run({"--musicxml", "a"});
    ASSERT_EQ(r.status, 0) << r.console;
    std::string text = s.read("a.musicxml");
    std::string treble = text.substr(text.find("<part id=\"P1\">"), text.find("<part id=\"P2\">") - text.find("<part id=\"P1\">"));
    std::size_t at = 0;
    EXPECT_EQ(pitch_after(treble, at), "F-4 -");
    EXPECT_EQ(pitch_after(treble, at), "F-4 -");
    std::size_t key = treble.find("<fifths>1</fifths>");
    EXPECT_LT(at, key);
    EXPECT_EQ(pitch_after(treble, at), "F14 -");
    EXPECT_GT(at, key);
    EXPECT_EQ(pitch_after(treble, at), "F14 -");
    std::string bass = text.substr(text.find("<part id=\"P2\">"));
    at = 0;
    EXPECT_EQ(pitch_after(bass, at), "F-3 -");
    EXPECT_EQ(pitch_after(bass, at), "F13 -");
    EXPECT_EQ(pitch_after(bass, at), "F-2 -");  // the second voice
    EXPECT_EQ(pitch_after(bass, at), "F-2 -");
    EXPECT_EQ(pitch_after(bass, at), "F12 -");
    EXPECT_EQ(pitch_after(bass, at), "F12 -");
    EXPECT_EQ(pitch_after(bass, at), "F13 -");  // the next bar
    EXPECT_EQ(bass.find("<fifths>1</fifths>", bass.find("<voice>2</voice>")), std::string::npos);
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
