// The MIDI file writer: variable-length quantities, the header, the conductor
// track with its text event, the voice tracks and the report of bytes used.
#include <gtest/gtest.h>

#include "common/stop.h"
#include "driver/outputs.h"
#include "midi/events.h"
#include "midi/midi_test_util.h"
#include "midi/writer.h"

namespace zuv {
namespace {

using testing::MidiJob;

std::vector<int> as_ints(const std::string& s) {
    std::vector<int> v;
    // A plain char may be signed, and bytes from 0x80 up would then turn negative and match no
    // expected value.
    for (char c : s) v.push_back(static_cast<unsigned char>(c));
    return v;
}

// There is no bounds check: from + n must not exceed the size of v.
std::vector<int> slice(const std::vector<int>& v, std::size_t from, std::size_t n) {
    return std::vector<int>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n));
}

// Highest byte first, as the chunk lengths in the file are stored: 0, 0, 0, 46 gives 46.
int be32(const std::vector<int>& v, std::size_t at) { return (v[at] << 24) | (v[at + 1] << 16) | (v[at + 2] << 8) | v[at + 3]; }

struct VarlenCase {
    int value;
    std::vector<int> file_bytes;
};

TEST(MidiVarlen, EncodesAndReadsBack) {
    // The rows sit on the borders where the length changes: a byte carries 7 bits, so 127 still
    // fits one, 16383 fits two, and four bytes end at 2^28 - 1.
    const VarlenCase cases[] = {{0, {0x00}},
                                {127, {0x7F}},
                                {128, {0x81, 0x00}},
                                {16383, {0xFF, 0x7F}},
                                {16384, {0x81, 0x80, 0x00}},
                                {(1 << 28) - 1, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const VarlenCase& c : cases) {
        MidiJob mj;
        int n = 0;
        std::uint32_t packed = isetvarlen(mj.job, c.value, n);
        ASSERT_EQ(n, static_cast<int>(c.file_bytes.size())) << c.value;
        std::vector<int> stored;
        // The packed word has the file's first byte in the highest of its n used bytes. For 128 it
        // is 0x8100 with n = 2, so shifting by 8 and then 0 gives 0x81, 0x00.
        for (int k = n - 1; k >= 0; --k) stored.push_back(static_cast<int>((packed >> (8 * k)) & 0xFF));
        EXPECT_EQ(stored, c.file_bytes) << c.value;

        MidiTrack& tr = mj.job.commidi.track[0];
        // Track buffers are used from index 1, which is why one extra byte is reserved and the
        // reading starts at 1.
        tr.bytes.assign(stored.size() + 1, 0);
        for (std::size_t k = 0; k < stored.size(); ++k) tr.bytes[k + 1] = static_cast<std::uint8_t>(stored[k]);
        int read_n = 0;
        EXPECT_EQ(igetvarlen(mj.job, 0, 1, read_n), c.value);
        EXPECT_EQ(read_n, n);
    }
}

TEST(MidiVarlen, TooLargeValuesStop) {
    MidiJob mj;
    int n = 0;
    // 2^28 is the first value to need a fifth byte.
    EXPECT_THROW(isetvarlen(mj.job, 1 << 28, n), Stop);
    EXPECT_EQ(mj.io.console_text, " Problem in function isetvarlen\n");

    MidiJob mj2;
    MidiTrack& tr = mj2.job.commidi.track[0];
    tr.bytes.assign(6, 0);
    // Five bytes with the continuation bit set: the number has not ended where the longest
    // permitted one would, so the reader stops.
    for (int k = 1; k <= 5; ++k) tr.bytes[static_cast<std::size_t>(k)] = 0x81;
    EXPECT_THROW(igetvarlen(mj2.job, 0, 1, n), Stop);
    EXPECT_EQ(mj2.io.console_text, " Messup in igetvarlen\n");
}

// A one-staff piece named "abcd" with one quarter note and the default tempo.
struct OneStaffFile : MidiJob {
    std::vector<int> file;
    OneStaffFile() {
        job.header2.inst_name[1] = "Flute";
        job.p2tex.inst_name_len[1] = 5;
        // The command comes first because it brings the default tempo into the conductor track, 7
        // bytes. The gap of 10 it sets is what makes the quarter's note-off fall at 230.
        command("Ig10 ");
        addmidi(job, 0, 29, 0, 0, 16, false, false);
        file = as_ints(writemidi(job, "abcd", 4));
    }
};

TEST(MidiWriter, HeaderOfAOneStaffPiece) {
    OneStaffFile f;
    // After the length 6 come format 1, two tracks (the conductor and one voice) and 0x00F0, which
    // is 240 ticks to the quarter.
    EXPECT_EQ(slice(f.file, 0, 14),
              (std::vector<int>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 0xF0}));
}

TEST(MidiWriter, ConductorTrackWithTheTextEvent) {
    OneStaffFile f;
    EXPECT_EQ(slice(f.file, 14, 4), (std::vector<int>{'M', 'T', 'r', 'k'}));
    // 7 bytes of tempo, 4 for the name "abcd" and 35 that do not depend on the name: 4 to open the
    // text event, 27 of fixed text and 4 for the end of track.
    EXPECT_EQ(be32(f.file, 18), 7 + 35 + 4);
    EXPECT_EQ(slice(f.file, 22, 4), (std::vector<int>{0x00, 0xFF, 0x01, 31}));
    EXPECT_EQ(slice(f.file, 26, 31), as_ints("abcd.mid, produced by ZUV 0000 "));
    // The text event is 35 bytes from 22, so the buffered tempo starts at 57. With the end of
    // track the chunk closes at 68, where the voice track begins.
    EXPECT_EQ(slice(f.file, 57, 11),
              (std::vector<int>{0x00, 0xFF, 0x51, 0x03, 0x09, 0x89, 0x68, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(MidiWriter, VoiceTrackStartsWithProgramPanAndName) {
    OneStaffFile f;
    const std::size_t at = 68;
    EXPECT_EQ(slice(f.file, at, 4), (std::vector<int>{'M', 'T', 'r', 'k'}));
    // 9 bytes for the note, 11 for program, pan and end of track (3 + 4 + 4), and the name event
    // with 4 bytes ahead of the 5 letters.
    EXPECT_EQ(be32(f.file, at + 4), 9 + 11 + 4 + 5);
    EXPECT_EQ(slice(f.file, at + 8, 7), (std::vector<int>{0x00, 0xC0, 0x06, 0x00, 0xB0, 0x0A, 0x40}));
    EXPECT_EQ(slice(f.file, at + 15, 9), (std::vector<int>{0x00, 0xFF, 0x03, 5, 'F', 'l', 'u', 't', 'e'}));
    EXPECT_EQ(slice(f.file, at + 24, 13), (std::vector<int>{0x00, 0x90, 60, 127, 0x81, 0x66, 0x80, 60, 0,  //
                                                            0x00, 0xFF, 0x2F, 0x00}));
    // 8 bytes of chunk header and a body of 29, so nothing follows the voice track.
    EXPECT_EQ(f.file.size(), at + 37);
}

TEST(MidiWriter, ConsoleAndLogLines) {
    OneStaffFile f;
    // The counts are the bytes held in the track buffers, 9 for the voice and then 7 for the
    // conductor. What the writer adds itself, such as names and ends of track, is not in them.
    EXPECT_EQ(f.io.console_text, " MIDI instrument  0 is   6\n  Bytes used:     9     7\n");
}

TEST(MidiWriter, ReportHoldsTenCountsToALine) {
    // Twelve voice tracks and the conductor make 13 counts, which breaks the line after the tenth.
    MidiJob mj(12);
    for (int s = 1; s <= 12; ++s) mj.job.p2tex.inst_name_len[s] = 0;
    std::string bytes = writemidi(mj.job, "x", 1);
    std::string report = mj.io.console_text.substr(mj.io.console_text.find("  Bytes used:"));
    std::string zeros10, zeros3;
    for (int k = 0; k < 10; ++k) zeros10 += "     0";
    for (int k = 0; k < 3; ++k) zeros3 += "     0";
    EXPECT_EQ(report, "  Bytes used:" + zeros10 + "\n" + zeros3 + "\n");
    // An empty conductor track: the text event and the end of track.
    EXPECT_EQ(be32(as_ints(bytes), 14 + 4), 35 + 1);
}

TEST(MidiWriter, ReplayedMacroIsWrittenTwice) {
    MidiJob mj;
    mj.job.p2tex.inst_name_len[1] = 0;
    mj.command("It96MR1 ");
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    // The clock is moved by hand by the quarter's 240 ticks, since the macro's length is taken
    // from it.
    mj.job.commidi.midi_time += 240;
    mj.command("IMMP1 ");
    std::vector<int> file = as_ints(writemidi(mj.job, "m", 1));
    // Conductor: tempo 7 bytes, filler 5 bytes, replayed filler 5 bytes.
    EXPECT_EQ(be32(file, 18), 17 + 35 + 1);
    // The file header, the conductor's chunk header and then its body: 17 from the buffer, 35
    // fixed and 1 for the name "m".
    std::size_t voice = 14 + 8 + 17 + 35 + 1;
    // The note, the gap before the replay, the note again.
    EXPECT_EQ(be32(file, voice + 4), 9 + 4 + 9 + 11);
    std::vector<int> note = {0x00, 0x90, 60, 127, 0x81, 0x66, 0x80, 60, 0};
    // The events start 15 bytes into the chunk, after 8 bytes of header and 7 of program and pan.
    EXPECT_EQ(slice(file, voice + 15, 9), note);
    EXPECT_EQ(slice(file, voice + 24, 4), (std::vector<int>{0x0A, 0x80, 0, 0}));
    EXPECT_EQ(slice(file, voice + 28, 9), note);
}

TEST(MidiWriter, TwoStavesWithASecondVoice) {
    MidiJob mj(2);
    Commidi& m = mj.job.commidi;
    // The driver's walk from the top staff: staff 2 second voice 0, first voice 1, staff 1 track 2.
    m.staff_two_voices[2] = 1;
    m.track_of_voice2[2] = 0;
    m.track_of_voice1[2] = 1;
    m.track_of_voice1[1] = 2;
    m.track_count = 3;
    m.staff_program[1] = 32;
    m.staff_program[2] = 40;
    // One instrument now owns both staves, so the writer must find a staff's instrument by adding
    // up staff counts.
    mj.job.header2.noinst = 1;
    mj.job.header2.inst_staff_count[1] = 2;
    mj.job.header2.inst_name[1] = "Piano";
    mj.job.p2tex.inst_name_len[1] = 5;
    writemidi(mj.job, "t", 1);
    // Programs belong to staves, not tracks: tracks 0 and 1 both play staff 2 and get 40, and
    // track 2 gets 32. Three lines of 27 characters make the 81.
    EXPECT_EQ(mj.io.console_text.substr(0, 81),
              " MIDI instrument  0 is  40\n MIDI instrument  1 is  40\n MIDI instrument  2 is  32\n");
}

TEST(MidiWriter, StaffWithoutAnInstrumentStops) {
    MidiJob mj(2);
    // With no staff counted to an instrument, the search for the owner of a staff finds nothing
    // and the run stops.
    mj.job.header2.inst_staff_count[1] = 0;
    mj.job.header2.inst_staff_count[2] = 0;
    EXPECT_THROW(writemidi(mj.job, "t", 1), Stop);
    EXPECT_EQ(mj.io.console_text, " Screwup!\n");
}

TEST(MidiWriter, FileAndLinesOfTheRun) {
    MidiJob mj;
    mj.job.job_name = "song";
    mj.job.job_len = 4;
    mj.job.log_path = "song.zul";
    mj.job.log_open = true;
    mj.io.files["song.zul"] = "";
    mj.job.p2tex.inst_name_len[1] = 1;
    mj.job.header2.inst_name[1] = "P";
    midi_write_file(mj.job);
    // The file is looked up after this call, which is the step that puts the run's outputs in
    // place.
    commit_outputs(mj.job);
    ASSERT_EQ(mj.io.files.count("song.mid"), 1u);
    EXPECT_EQ(mj.io.files["song.mid"].substr(0, 4), "MThd");
    EXPECT_EQ(mj.io.console_text.substr(0, 19), "\n Writing song.mid\n");
    // The log has line ends of "\r\n" and no space before the text, unlike the console.
    EXPECT_EQ(mj.io.files["song.zul"].substr(0, 20), "\r\nWriting song.mid\r\n");
}

TEST(MidiWriter, NoFileWithoutMidiCommands) {
    MidiJob mj;
    mj.job.commidi.midi_on = 0;
    mj.job.job_name = "song";
    mj.job.job_len = 4;
    midi_write_file(mj.job);
    EXPECT_EQ(mj.io.files.count("song.mid"), 0u);
    // With midi_on at 0 the line about writing does not appear either.
    EXPECT_EQ(mj.io.console_text, "");
}

}  // namespace
}  // namespace zuv
