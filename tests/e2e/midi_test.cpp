// The MIDI file of a run, read back with midicsv: its header, conductor
// events, instruments and the notes with their times and pitches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

bool have_midicsv() { return std::system("command -v midicsv >/dev/null 2>&1") == 0; }

// The lines midicsv prints for a file of the scratch directory.
std::vector<std::string> midicsv_lines(const Scratch& s, const std::string& name) {
    std::string cmd = "midicsv '" + (s.dir() / name).string() + "'";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines of one track.
std::vector<std::string> track_lines(const std::vector<std::string>& lines, int track) {
    std::vector<std::string> out;
    std::string prefix = std::to_string(track) + ", ";
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

TEST(MidiFile, OneStaffInGMajor) {
    if (!have_midicsv()) GTEST_SKIP() << "midicsv is not installed";
    Scratch s;
    s.copy_fixture("midi/melody.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string tail = "\n\n Writing a.mid\n MIDI instrument  0 is  40\n  Bytes used:    80    21\n";
    ASSERT_GE(r.console.size(), tail.size());
    EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
    EXPECT_NE(s.read("a.zul").find(crlf("Now run TeX\n\nWriting a.mid\nMIDI instrument  0 is  40\n  Bytes used:    80    21\n")),
              std::string::npos);

    EXPECT_EQ(midicsv_lines(s, "a.mid"), (std::vector<std::string>{
                                             "0, 0, Header, 1, 2, 240",
                                             "1, 0, Start_track",
                                             "1, 0, Text_t, \"a.mid, produced by ZUV 0000 \"",
                                             "1, 0, Key_signature, 1, \"major\"",
                                             "1, 0, Time_signature, 4, 2, 24, 8",
                                             "1, 0, Tempo, 500000",
                                             "1, 0, End_track",
                                             "2, 0, Start_track",
                                             "2, 0, Program_c, 0, 40",
                                             "2, 0, Control_c, 0, 10, 64",
                                             "2, 0, Title_t, \"Violin\"",
                                             "2, 0, Note_on_c, 0, 60, 127",
                                             "2, 230, Note_off_c, 0, 60, 0",
                                             "2, 240, Note_on_c, 0, 66, 127",  // F sharp of the key
                                             "2, 470, Note_off_c, 0, 66, 0",
                                             "2, 480, Note_on_c, 0, 65, 127",  // the natural
                                             "2, 710, Note_off_c, 0, 65, 0",
                                             "2, 720, Note_on_c, 0, 65, 127",  // still natural in its bar
                                             "2, 950, Note_off_c, 0, 65, 0",
                                             "2, 960, Note_on_c, 0, 66, 127",  // the next bar: sharp again
                                             "2, 1190, Note_off_c, 0, 66, 0",
                                             "2, 1200, Note_on_c, 0, 60, 127",  // the chord C E G
                                             "2, 1200, Note_on_c, 0, 64, 127",
                                             "2, 1200, Note_on_c, 0, 67, 127",
                                             "2, 1430, Note_off_c, 0, 60, 0",
                                             "2, 1430, Note_off_c, 0, 64, 0",
                                             "2, 1430, Note_off_c, 0, 67, 0",
                                             "2, 1680, Note_on_c, 0, 72, 127",  // after the rest
                                             "2, 1910, Note_off_c, 0, 72, 0",
                                             "2, 1910, End_track",
                                             "0, 0, End_of_file",
                                         }));
}

TEST(MidiFile, TwoStavesPickupPauseAndMeterChange) {
    if (!have_midicsv()) GTEST_SKIP() << "midicsv is not installed";
    Scratch s;
    s.copy_fixture("midi/two_staves.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    auto lines = midicsv_lines(s, "a.mid");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0, 0, Header, 1, 4, 240");  // conductor and three voice tracks
    // The pickup's meter, the default tempo, the full bar after the pickup, the
    // pause of a quarter between 4/16 and the bar's 3/4, then the change to 4/4.
    EXPECT_EQ(track_lines(lines, 1), (std::vector<std::string>{
                                         "1, 0, Start_track",
                                         "1, 0, Text_t, \"a.mid, produced by ZUV 0000 \"",
                                         "1, 0, Key_signature, 0, \"major\"",
                                         "1, 0, Time_signature, 1, 2, 24, 8",
                                         "1, 0, Tempo, 625000",
                                         "1, 240, Time_signature, 3, 2, 24, 8",
                                         "1, 960, Time_signature, 4, 4, 24, 8",
                                         "1, 1200, Time_signature, 3, 2, 24, 8",
                                         "1, 1200, Time_signature, 4, 2, 24, 8",
                                         "1, 1200, End_track",
                                     }));
    // Tracks from the top staff down: the treble staff, then the bass staff's second and first voice.
    auto treble = track_lines(lines, 2);
    ASSERT_GE(treble.size(), 5u);
    EXPECT_EQ(treble[3], "2, 0, Title_t, \"Treble\"");
    EXPECT_EQ(treble[2], "2, 0, Control_c, 0, 10, 79");
    EXPECT_EQ(treble[treble.size() - 3], "2, 1200, Note_on_c, 0, 72, 127");  // after the pause
    EXPECT_EQ(treble[treble.size() - 2], "2, 2150, Note_off_c, 0, 72, 0");
    auto second = track_lines(lines, 3);
    ASSERT_GE(second.size(), 5u);
    EXPECT_EQ(second[1], "3, 0, Program_c, 1, 6");
    EXPECT_EQ(second[4], "3, 0, Note_on_c, 1, 52, 127");
    EXPECT_EQ(second.back(), "3, 950, End_track");  // silent in the second block
    auto first = track_lines(lines, 4);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[first.size() - 3], "4, 1200, Note_on_c, 2, 48, 127");
}

// The note-on and note-off lines of one track of the job's MIDI file.
std::vector<std::string> note_events(const Scratch& s, int track) {
    std::vector<std::string> notes;
    for (const auto& l : track_lines(midicsv_lines(s, "a.mid"), track))
        if (l.find("Note_") != std::string::npos) notes.push_back(l);
    return notes;
}

TEST(MidiFile, TiedNotesSoundAsOne) {
    if (!have_midicsv()) GTEST_SKIP() << "midicsv is not installed";
    Scratch s;
    s.copy_fixture("midi/ties.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    std::vector<std::string> notes = note_events(s, 2);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "2, 0, Note_on_c, 0, 60, 127",  // C tied to C: one half note
                         "2, 470, Note_off_c, 0, 60, 0",
                         "2, 480, Note_on_c, 0, 62, 127",
                         "2, 710, Note_off_c, 0, 62, 0",
                         "2, 720, Note_on_c, 0, 66, 127",  // F sharp tied over the bar line
                         "2, 1190, Note_off_c, 0, 66, 0",
                         "2, 1200, Note_on_c, 0, 65, 127",  // the next F is natural
                         "2, 1430, Note_off_c, 0, 65, 0",
                         "2, 1440, Note_on_c, 0, 67, 127",
                         "2, 1670, Note_off_c, 0, 67, 0",
                         "2, 1680, Note_on_c, 0, 69, 127",
                         "2, 1910, Note_off_c, 0, 69, 0",
                         "2, 1920, Note_on_c, 0, 67, 127",  // three tied G: a whole note
                         "2, 2870, Note_off_c, 0, 67, 0",
                     }));
}

// Notes above pitch 127 (g9) are not sounded:
// alone their time passes as a rest's, in a chord the other notes sound.
TEST(MidiFile, NotesBeyondTheMidiPitchesAreNotSounded) {
    if (!have_midicsv()) GTEST_SKIP() << "midicsv is not installed";
    Scratch s;
    s.copy_fixture("midi/beyond_midi.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    std::vector<std::string> notes = note_events(s, 2);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "2, 0, Note_on_c, 0, 60, 127",
                         "2, 230, Note_off_c, 0, 60, 0",
                         "2, 480, Note_on_c, 0, 60, 127",  // after the silent high c
                         "2, 710, Note_off_c, 0, 60, 0",
                         "2, 720, Note_on_c, 0, 60, 127",  // the chord's main note is the high c
                         "2, 950, Note_off_c, 0, 60, 0",
                         "2, 960, Note_on_c, 0, 60, 127",  // its chord note is
                         "2, 1190, Note_off_c, 0, 60, 0",
                     }));
}

// A slur from C back to C over another note is a phrase: every note sounds.
TEST(MidiFile, ASlurBackToTheSamePitchOverOtherNotesIsNoTie) {
    if (!have_midicsv()) GTEST_SKIP() << "midicsv is not installed";
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nAp It96ipi ( c44 c44 c45 c44 ) /\n( c44 c44 ) c45 c44 /\n");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    std::vector<std::string> on;
    for (const auto& l : track_lines(midicsv_lines(s, "a.mid"), 2))
        if (l.find("Note_on") != std::string::npos) on.push_back(l);
    EXPECT_EQ(on, (std::vector<std::string>{
                      "2, 0, Note_on_c, 0, 60, 127", "2, 240, Note_on_c, 0, 60, 127",
                      "2, 480, Note_on_c, 0, 72, 127", "2, 720, Note_on_c, 0, 60, 127",
                      // a slur between neighbouring notes of one pitch still sounds as one
                      "2, 960, Note_on_c, 0, 60, 127", "2, 1440, Note_on_c, 0, 72, 127",
                      "2, 1680, Note_on_c, 0, 60, 127"}));
}

// The shortest and the longest pause: meters of 1 and 255 sixteenths, and
// the conductor track stays in step with the notes after them.
TEST(MidiFile, PausesFromOneTo255Sixteenths) {
    if (!have_midicsv()) GTEST_SKIP() << "midicsv is not installed";
    for (const auto& [pause, sixteenths] : {std::pair<std::string, int>{".25", 1}, {"63.75", 255}}) {
        SCOPED_TRACE(pause);
        Scratch s;
        s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nIt100p" + pause + " c44 d e f /\n");
        auto r = s.run({"a"});
        ASSERT_EQ(r.status, 0) << r.console;
        auto lines = midicsv_lines(s, "a.mid");
        const std::string after = std::to_string(60 * sixteenths);
        auto conductor = track_lines(lines, 1);
        EXPECT_NE(std::find(conductor.begin(), conductor.end(),
                            "1, 0, Time_signature, " + std::to_string(sixteenths) + ", 4, 24, 8"),
                  conductor.end());
        EXPECT_NE(std::find(conductor.begin(), conductor.end(), "1, " + after + ", Time_signature, 4, 2, 24, 8"),
                  conductor.end());
        auto voice = track_lines(lines, 2);
        ASSERT_GE(voice.size(), 5u);
        EXPECT_EQ(voice[4], "2, " + after + ", Note_on_c, 0, 60, 127");
    }
}

TEST(MidiFile, NoFileWithoutMidiCommands) {
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nc4 d e f /\n");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_FALSE(s.exists("a.mid"));
    EXPECT_EQ(r.console.find("Writing a.mid"), std::string::npos);
}

// A chord of 22 notes is more than the MIDI writer takes: the stop in pass 2
// leaves the chord's line in zuvaerr.dat and no MIDI or TeX file.
TEST(MidiFile, TooManyChordNotesStopAtTheirLine) {
    std::string chord = "It120 c04";
    for (int k = 0; k < 3; ++k) chord += " zd ze zf zg za zb zc+";
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n% the chord\n" + chord + " zd /\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("\n 21 chord notes is too many for midi processor\n"), std::string::npos) << r.console;
    EXPECT_EQ(s.read("zuvaerr.dat"), crlf("     6\n"));
    EXPECT_FALSE(s.exists("a.mid"));
    EXPECT_FALSE(s.exists("a.tex"));
}

// Small scores and the note events (and conductor events) of one track.
struct MidiCase {
    std::string what;
    std::string score;
    int track;
    std::vector<std::string> events;  // the track's Note_ lines, or its lines of the kind given
    std::string kind = "Note_";
};

const std::string kMidiOneStaff = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";
const std::string kMidiTwoStaves = "2 1 4 4 4 4 0 0 1 1 20 0\nPiano\nbt\n./\n";

const std::vector<MidiCase> kMidiCases = {
    {"a multibar rest of three bars is three bars of silence", kMidiOneStaff + "It120 c0 /\nrm3 /\nd0 /\n", 2,
     {"2, 0, Note_on_c, 0, 72, 127", "2, 950, Note_off_c, 0, 72, 0", "2, 3840, Note_on_c, 0, 74, 127",
      "2, 4790, Note_off_c, 0, 74, 0"}},
    {"a second voice silent over a multibar rest waits all its bars",
     kMidiTwoStaves + "It120 c0 //\ne0 /\ng0 /\nrm3 /\nrm3 /\nc0 //\ne0 /\ng0 /\n", 3,
     {"3, 0, Note_on_c, 1, 52, 127", "3, 950, Note_off_c, 1, 52, 0", "3, 3840, Note_on_c, 1, 52, 127",
      "3, 4790, Note_off_c, 1, 52, 0"}},
    {"a key change in the middle of a bar sounds from there on",
     kMidiOneStaff + "It120 f24 f | f K+0+1 f /\n", 2,
     {"2, 0, Note_on_c, 0, 65, 127", "2, 470, Note_off_c, 0, 65, 0", "2, 480, Note_on_c, 0, 65, 127",
      "2, 950, Note_off_c, 0, 65, 0", "2, 960, Note_on_c, 0, 65, 127", "2, 1430, Note_off_c, 0, 65, 0",
      "2, 1440, Note_on_c, 0, 66, 127", "2, 1910, Note_off_c, 0, 66, 0"}},
    {"the key change's event stands at its time", kMidiOneStaff + "It120 f24 f | f K+0+1 f /\nf04 /\n", 1,
     {"1, 0, Key_signature, 0, \"major\"", "1, 1440, Key_signature, 1, \"major\""}, "Key_signature"},
    {"a key change at a bar line of the block", kMidiOneStaff + "It120 f04 | K+0-1 b04 /\n", 1,
     {"1, 0, Key_signature, 0, \"major\"", "1, 960, Key_signature, -1, \"major\""}, "Key_signature"},
};

TEST(MidiFile, EventsStandWhereTheScoreHasThem) {
    if (!have_midicsv()) GTEST_SKIP() << "midicsv is not installed";
    for (const auto& c : kMidiCases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        s.write("a.zuv", c.score);
        auto r = s.run({"a"});
        ASSERT_EQ(r.status, 0) << r.console;
        std::vector<std::string> events;
        for (const auto& l : track_lines(midicsv_lines(s, "a.mid"), c.track))
            if (l.find(c.kind) != std::string::npos) events.push_back(l);
        EXPECT_EQ(events, c.events);
    }
}

// 500 bars of eighths fill one track with 32000 bytes: both files are written
// and the MIDI file holds every note (the fixture is also typeset).
TEST(MidiFile, LongPieceKeepsEveryNote) {
    if (!have_midicsv()) GTEST_SKIP() << "midicsv is not installed";
    Scratch s;
    s.copy_fixture("midi/long_piece.zuv", "a.zuv");
    auto r = s.run({"a"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(s.exists("a.tex"));
    EXPECT_NE(r.console.find("  Bytes used: 32000    21\n"), std::string::npos) << r.console;
    std::vector<std::string> on, off;
    for (const auto& l : track_lines(midicsv_lines(s, "a.mid"), 2)) {
        if (l.find("Note_on_c") != std::string::npos) on.push_back(l);
        if (l.find("Note_off_c") != std::string::npos) off.push_back(l);
    }
    ASSERT_EQ(on.size(), 4000u);
    EXPECT_EQ(off.size(), 4000u);
    EXPECT_EQ(on.front(), "2, 0, Note_on_c, 0, 60, 127");
    // The last bar's last eighth: 499 bars and seven eighths in.
    EXPECT_EQ(on.back(), "2, 479880, Note_on_c, 0, 67, 127");
    EXPECT_EQ(off.back(), "2, 479990, Note_off_c, 0, 67, 0");
}

}  // namespace
