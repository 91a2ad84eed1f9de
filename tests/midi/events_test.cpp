// MIDI event collection: pitches in keys with accidentals, note, rest and
// chord events, the septuplet correction, ties, conductor events, the MIDI
// commands of pass 2 and the buffer limit.
#include <gtest/gtest.h>

#include "common/bits.h"
#include "common/stop.h"
#include "midi/events.h"
#include "midi/midi_test_util.h"

namespace zuv {
namespace {

using testing::MidiEventRead;
using testing::MidiJob;

// The low four bits of a MIDI status byte hold the channel, so these are note-on and note-off for
// channel 0, the one track 0 writes on.
constexpr int kNoteOn = 0x90, kNoteOff = 0x80;

// `level` counts scale steps, seven to the octave, with 29 for middle C. `key` is the number of
// sharps, or of flats when negative. `acc` is the accidental's code, with 0 for none.
struct PitchCase {
    int level, key, acc, pitch;
};

// The pitch starts from the natural note of the level, then takes the key's alteration unless an
// accidental replaces it. Level 32 is F, 65: one sharp in the key makes it 66, and code 3 brings
// it back to 65.
TEST(MidiPitch, LevelKeyAndAccidental) {
    const PitchCase cases[] = {
        {29, 0, 0, 60},   // middle C in C major
        {32, 1, 0, 66},   // F in G major
        {35, -1, 0, 70},  // B in F major
        {29, 1, 0, 60},   // C is not raised in G major ...
        {29, 2, 0, 61},   // ... but in D major
        {31, -2, 0, 63},  // E in B flat major
        {36, 0, 0, 72},   // the C above middle C
        {22, 0, 0, 48},   // the C below
        {32, 1, 3, 65},   // a natural undoes the key
        {35, 0, 1, 70},   // flat
        {35, 0, 5, 69},   // double flat
        {32, 0, 6, 67},   // double sharp
        {32, 0, 4, 65},   // code 4 shifts nothing
    };
    for (const PitchCase& c : cases) {
        // The job remembers accidentals until the bar ends, so each case needs a fresh one.
        // Otherwise the double sharp on level 32 could still be in force for the next row, which
        // uses the same level.
        MidiJob mj;
        EXPECT_EQ(midi_pitch(mj.job, 0, c.level, c.acc, c.key), c.pitch)
            << "level " << c.level << " key " << c.key << " acc " << c.acc;
    }
}

// The second call passes no accidental and still gives 66, so midi_pitch changes state in the job
// as well as returning a value. The order of these calls is therefore part of the test.
TEST(MidiPitch, SharpHoldsForTheBarOnly) {
    MidiJob mj;
    EXPECT_EQ(midi_pitch(mj.job, 0, 32, 2, 0), 66);
    EXPECT_EQ(midi_pitch(mj.job, 0, 32, 0, 0), 66);
    EXPECT_EQ(midi_pitch(mj.job, 0, 39, 0, 0), 77);  // the F an octave up is not affected
    // Ends the life of the remembered sharp: the same call that gave 66 before now gives the plain
    // F, 65.
    midi_bar_end(mj.job);
    EXPECT_EQ(midi_pitch(mj.job, 0, 32, 0, 0), 65);
}

TEST(MidiPitch, RelativeAccidentalsAddToTheKey) {
    MidiJob mj;
    // With this option the accidental shifts the pitch the key has already altered instead of
    // replacing it. F is 65, the key's sharp makes 66 and the written sharp 67; a natural shifts
    // by zero, so B flat stays 70.
    mj.job.p2opt.rel_accidentals = 1;
    EXPECT_EQ(midi_pitch(mj.job, 0, 32, 2, 1), 67);  // F sharp of G major sharpened once more
    EXPECT_EQ(midi_pitch(mj.job, 0, 35, 3, -1), 70);  // a natural keeps the key's flat
}

TEST(MidiPitch, TranspositionOfTheTrack) {
    MidiJob mj;
    // The transposition is kept per track, in semitones, and is added to the finished pitch: 60 -
    // 12 = 48.
    mj.job.commidi.track_transpose[0] = -12;
    EXPECT_EQ(midi_pitch(mj.job, 0, 29, 0, 0), 48);
}

TEST(MidiNotes, NoteOnAndOffWithTheGap) {
    MidiJob mj;
    // Lengths are in 64ths of 15 ticks, so a quarter lasts 16 x 15 = 240. The note-off comes the
    // gap of 10 early, at 230, which is 1 x 128 + 102 and so takes the two bytes 0x81 0x66.
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);  // quarter C
    // An eighth is 120 ticks, 110 of them sounding (0x6E). Its note-on has delta 10 because the
    // gap left by the quarter has to be made up first, which puts it at tick 240.
    addmidi(mj.job, 0, 30, 0, 0, 8, false, false);   // eighth D
    // Delta 0 in an empty track; the note-off 230 = 0x81 0x66 ticks later; the next note 10 later.
    EXPECT_EQ(mj.bytes(0), (std::vector<int>{0x00, 0x90, 60, 127, 0x81, 0x66, 0x80, 60, 0,  //
                                             0x0A, 0x90, 62, 127, 0x6E, 0x80, 62, 0}));
}

// A length in ticks rounds a half tick up; the note-off's delta takes one to
// three bytes.
TEST(MidiNotes, LengthsRoundHalfTicksUpAndTakeAsManyBytesAsTheyNeed) {
    struct LengthCase {
        float dur;                // 64th notes
        std::vector<int> delta;   // the note-off's delta bytes (the length less the gap)
    };
    const LengthCase cases[] = {
        {0.5f, {0x00}},                  // 7.5 -> 8 ticks, less than the gap
        {1.5f, {13}},                    // 22.5 -> 23
        {2.5f, {28}},                    // 37.5 -> 38
        {32.0f / 7, {59}},               // 68.57 -> 69
        {16, {0x81, 0x66}},              // 240: 230
        {1100, {0x81, 0x80, 0x6A}},      // 16500: 16490
    };
    for (const LengthCase& c : cases) {
        MidiJob mj;
        // The rounding is done on the whole length and the gap is taken off afterwards: 1.5 gives
        // 22.5, then 23, then 13. A length below the gap ends at delta 0 instead of going
        // negative.
        addmidi(mj.job, 0, 29, 0, 0, c.dur, false, false);
        std::vector<int> expected{0x00, kNoteOn, 60, 127};
        // The expected bytes are the fixed note-on, the delta of varying size and the fixed
        // note-off, so a case has to list nothing but the delta.
        expected.insert(expected.end(), c.delta.begin(), c.delta.end());
        expected.insert(expected.end(), {kNoteOff, 60, 0});
        EXPECT_EQ(mj.bytes(0), expected) << c.dur;
    }
    // A rest's half tick rounds up too: the next note-on waits 38 ticks and the gap.
    MidiJob mj;
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    addmidi(mj.job, 0, 0, 0, 0, 2.5f, true, false);
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    // The first note-off is at 230, the gap runs to 240 and the rest of 37.5 ticks, rounded to 38,
    // to 278, which is 230 + 48.
    EXPECT_EQ(mj.events(0)[2], (MidiEventRead{230 + 48, kNoteOn, 60, 127}));
}

TEST(MidiNotes, RestIsPendingUntilTheNextNote) {
    MidiJob mj;
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    addmidi(mj.job, 0, 0, 0, 0, 16, true, false);
    // The 9 bytes are the quarter's alone: a one-byte delta and three for the note-on, then a
    // two-byte delta and three for the note-off. The rest is held in the track until a note can
    // carry it in its delta.
    EXPECT_EQ(mj.track(0).imidi, 9);  // the rest wrote nothing
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    auto ev = mj.events(0);
    ASSERT_EQ(ev.size(), 4u);
    // A quarter note and a quarter rest put the next note-on at 240 + 240 = 480, and its note-off
    // 230 later.
    EXPECT_EQ(ev[2], (MidiEventRead{480, kNoteOn, 60, 127}));
    EXPECT_EQ(ev[3], (MidiEventRead{710, kNoteOff, 60, 0}));
}

TEST(MidiNotes, ChordNotesSoundWithTheMainNote) {
    MidiJob mj;
    // While this flag is set, addmidi stores the notes of the chord and writes no bytes. The flag
    // must be cleared before the main note is added, because that call writes the whole chord.
    mj.job.commidi.collecting = true;
    addmidi(mj.job, 0, 31, 0, 0, 16, false, false);
    addmidi(mj.job, 0, 33, 0, 0, 16, false, false);
    mj.job.commidi.collecting = false;
    EXPECT_EQ(mj.track(0).imidi, 0);
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    // The main note comes first and the stored notes follow in the order they were collected.
    // Simultaneous events have delta 0, so just the first note-off carries the 230 ticks.
    EXPECT_EQ(mj.events(0), (std::vector<MidiEventRead>{{0, kNoteOn, 60, 127},
                                                        {0, kNoteOn, 64, 127},
                                                        {0, kNoteOn, 67, 127},
                                                        {230, kNoteOff, 60, 0},
                                                        {230, kNoteOff, 64, 0},
                                                        {230, kNoteOff, 67, 0}}));
    // The store has to be empty again, or the next note would sound these chord notes once more.
    EXPECT_EQ(mj.job.commidi.chord_count, 0);
}

TEST(MidiNotes, TwentyOneChordNotesStop) {
    MidiJob mj;
    mj.job.commidi.collecting = true;
    // Twenty notes fill the store to its limit without a complaint; the 21st, on level 41, is the
    // one that stops the program.
    for (int k = 1; k <= 20; ++k) addmidi(mj.job, 0, 20 + k, 0, 0, 16, false, false);
    EXPECT_THROW(addmidi(mj.job, 0, 41, 0, 0, 16, false, false), Stop);
    EXPECT_EQ(mj.io.console_text, "\n 21 chord notes is too many for midi processor\n");
}

// Takes the route of a real score: midi_note finds the chord notes by itself from the note store.
// The main note needs its chord flag, and the packed word must name the same voice and main note
// number, here 1 and 1.
TEST(MidiNotes, ChordOfTheNoteStoreWithAccidentals) {
    MidiJob mj;
    All& a = mj.job.all;
    a.nn[1] = 1;
    a.note_dur[1][1] = 16;
    a.note_level[1][1] = 29;
    ibset(a.note_flags_2[1][1], nf2::kHasChord);
    a.chord_count = 1;
    std::uint32_t& w1 = a.chord_w1[1];
    setbits(mj.job, w1, chord1::kMainNote, 1);
    set_chord_voice(w1, 1);
    setbits(mj.job, w1, chord1::kLevel, 31);
    // The presence bit and the code are separate fields of the word, and both are set here. Level
    // 31 is E, 64, which code 1 lowers to 63.
    ibset(w1, chord1::kHasAccid);
    setbits(mj.job, w1, chord1::kAccid, 1);  // E flat
    midi_note(mj.job, 1, 1);
    auto ev = mj.events(0);
    // Two note-ons and two note-offs, which shows that the chord note was written once and
    // together with the main note.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0], (MidiEventRead{0, kNoteOn, 60, 127}));
    EXPECT_EQ(ev[1], (MidiEventRead{0, kNoteOn, 63, 127}));
}

TEST(MidiNotes, SevenSeptupletNotesFillTheirTime) {
    MidiJob mj;
    // 32/7 of a 64th is 68.57 ticks and rounds to 69. Seven of those make 483, three more than the
    // 480 ticks of the half note they fill, so three of the notes must lose a tick.
    for (int k = 0; k < 7; ++k) addmidi(mj.job, 0, 29, 0, 0, 32.0f / 7, false, false);  // 69 ticks
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    auto ev = mj.events(0);
    EXPECT_EQ(ev[13].time, 470);  // 4 x 69 + 3 x 68, less the gap
    EXPECT_EQ(ev[14].time, 480);
    // Two events per note put the 5th note at indexes 8 and 9. It lasts 68 ticks, less the gap of
    // 10, while the 4th note, at 6 and 7, still has 69 and sounds for 59.
    EXPECT_EQ(ev[9].time - ev[8].time, 58);  // the 5th note is shortened
    EXPECT_EQ(ev[7].time - ev[6].time, 59);
}

TEST(MidiNotes, SeptupletOfSixteenthsIsLengthened) {
    MidiJob mj;
    // Here the rounding goes the other way: 34.29 becomes 34, and seven of them make 238. Two
    // ticks have to be added for the following note to start at 240.
    for (int k = 0; k < 7; ++k) addmidi(mj.job, 0, 29, 0, 0, 16.0f / 7, false, false);  // 34 ticks
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    EXPECT_EQ(mj.events(0)[14].time, 240);
}

// A note at `level`, drawn with the tie entries the slur drawing would hand in.
void tied_note(MidiJob& mj, int level, bool ends, bool starts, float dur = 16) {
    // The order matters: the new note is announced first, then its ties are entered, and addmidi
    // comes last because it uses them to decide whether to merge the note with the previous one.
    midi_ties_new_note(mj.job);
    if (ends) midi_tie_end(mj.job, 1, level, false);
    if (starts) midi_tie_start(mj.job, 1, level);
    addmidi(mj.job, 0, level, 0, 0, dur, false, false);
}

TEST(MidiTies, TiedNotesSoundAsOne) {
    MidiJob mj;
    tied_note(mj, 29, false, true);
    tied_note(mj, 29, true, false);
    tied_note(mj, 30, false, false);
    // The tied quarters make one note of 480 ticks, released the gap early at 470. No event marks
    // the place of the tie at 240.
    EXPECT_EQ(mj.events(0), (std::vector<MidiEventRead>{{0, kNoteOn, 60, 127},
                                                        {470, kNoteOff, 60, 0},
                                                        {480, kNoteOn, 62, 127},
                                                        {710, kNoteOff, 62, 0}}));
}

TEST(MidiTies, ChainOfThreeTiedNotes) {
    MidiJob mj;
    tied_note(mj, 29, false, true);
    // The middle note both ends one tie and starts the next, so the merging must carry on through
    // it. The sum is 240 + 240 + 480 = 960 ticks, with the note-off at 950.
    tied_note(mj, 29, true, true);
    tied_note(mj, 29, true, false, 32);
    EXPECT_EQ(mj.events(0), (std::vector<MidiEventRead>{{0, kNoteOn, 60, 127}, {950, kNoteOff, 60, 0}}));
}

TEST(MidiTies, AccidentalOfATiedNoteCrossesTheBarLine) {
    MidiJob mj;
    midi_ties_new_note(mj.job);
    midi_tie_start(mj.job, 1, 32);
    addmidi(mj.job, 0, 32, 2, 0, 16, false, false);  // F sharp, tied
    // The bar end drops the remembered sharp, so the second F can get its 66 from nowhere but the
    // tie.
    midi_bar_end(mj.job);
    midi_ties_new_note(mj.job);
    midi_tie_end(mj.job, 1, 32, false);
    addmidi(mj.job, 0, 32, 0, 0, 16, false, false);
    EXPECT_EQ(mj.events(0), (std::vector<MidiEventRead>{{0, kNoteOn, 66, 127}, {470, kNoteOff, 66, 0}}));
    addmidi(mj.job, 0, 32, 0, 0, 16, false, false);  // not tied: back to F
    // The last event is the note-off of the third note. Its pitch of 65 shows that the sharp kept
    // by the tie did not come back into force for the new bar.
    EXPECT_EQ(mj.events(0).back().data1, 65);
}

TEST(MidiTies, TieToAnotherLevelIsNotMerged) {
    MidiJob mj;
    tied_note(mj, 29, false, true);
    tied_note(mj, 30, true, false);
    // Four events are two separate notes. Merging needs the tie's end to be on the level where it
    // started, here 29 against 30.
    EXPECT_EQ(mj.events(0).size(), 4u);
}

TEST(MidiConductor, TempoMeterAndKeyEvents) {
    MidiJob mj;
    midievent(mj.job, 't', 120, 0);
    // Conductor events are stamped with the current time, which the test sets by hand. The meter
    // event gets the delta 960 (0x87 0x40); the key event at the same moment gets 0.
    mj.job.commidi.midi_time = 960;
    midievent(mj.job, 'm', 6, 8);
    midievent(mj.job, 'k', -3, 0);
    // The conductor track follows the voice tracks, so it has index 1 here. Tempo 120 is 500000
    // microseconds per quarter, 0x07A120; the 8 of 6/8 is stored as its power of two, 3; three
    // flats are -3 as a byte, 0xFD.
    EXPECT_EQ(mj.bytes(1), (std::vector<int>{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,              //
                                             0x87, 0x40, 0xFF, 0x58, 0x04, 6, 3, 24, 8,  //
                                             0x00, 0xFF, 0x59, 0x02, 0xFD, 0x00}));
    EXPECT_EQ(mj.job.commidi.midi_last_time, 960);
}

TEST(MidiConductor, UnknownKindStops) {
    MidiJob mj;
    EXPECT_THROW(midievent(mj.job, 'x', 1, 0), Stop);
    EXPECT_EQ(mj.io.console_text, " Program flameout in midievent\n");
}

TEST(MidiConductor, StartOfPassWithAPickup) {
    MidiJob mj;
    mj.job.header2.meter_num = 4;
    mj.job.header2.meter_den = 4;
    // The pickup has 1.5 beats of a quarter. A meter needs whole numbers, so it is written as 3/8,
    // stored as 3 and the power 3.
    mj.job.header2.mtrnum0 = 1.5f;
    midi_start_of_pass2(mj.job, 2);
    EXPECT_EQ(mj.bytes(1), (std::vector<int>{0x00, 0xFF, 0x59, 0x02, 2, 0, 0x00, 0xFF, 0x58, 0x04, 3, 3, 24, 8}));
    // After the pickup bar of 24 64ths the full meter follows.
    mj.job.p2drv.first_block = true;
    mj.job.all.pickup_len = 24;
    mj.job.all.bar_len_cur = 24;
    midi_bar_end(mj.job);
    // 24 64ths of 15 ticks are 360, the bytes 0x82 0x68 in front of the new meter.
    EXPECT_EQ(mj.job.commidi.midi_time, 360);
    std::vector<int> b = mj.bytes(1);
    // Skips the 14 bytes already checked, 6 for the key and 8 for the pickup's meter.
    EXPECT_EQ(std::vector<int>(b.begin() + 14, b.end()),
              (std::vector<int>{0x82, 0x68, 0xFF, 0x58, 0x04, 4, 2, 24, 8}));
}

TEST(MidiConductor, PickupWithoutAPowerOfTwo) {
    MidiJob mj;
    mj.job.header2.meter_num = 3;
    mj.job.header2.meter_den = 4;
    // A third of a quarter cannot become a whole number of beats by doubling the denominator. The
    // pass goes on after the message, with 1/4 as the pickup's meter.
    mj.job.header2.mtrnum0 = 1.0f / 3;
    midi_start_of_pass2(mj.job, 0);
    EXPECT_EQ(mj.io.console_text, " Problem finding meter for pickup bar\n");
    std::vector<int> b = mj.bytes(1);
    EXPECT_EQ(std::vector<int>(b.begin() + 6, b.end()), (std::vector<int>{0x00, 0xFF, 0x58, 0x04, 1, 2, 24, 8}));
}

TEST(MidiCommands, InstrumentNumbersAndNames) {
    MidiJob mj(2);
    // Numbers are given from 1 and stored from 0, so 2 becomes 1 and 41 becomes 40. Numbers are
    // parted by colons, while the two-letter names of the second command follow each other
    // directly.
    mj.command("Ii2:41 ");
    EXPECT_EQ(mj.job.commidi.staff_program[1], 1);
    EXPECT_EQ(mj.job.commidi.staff_program[2], 40);
    mj.command("Iipivl ");
    EXPECT_EQ(mj.job.commidi.staff_program[1], 0);
    EXPECT_EQ(mj.job.commidi.staff_program[2], 40);
}

TEST(MidiCommands, SettingsReachTheStaffsTracks) {
    MidiJob mj(2);
    // The values are listed from staff 1 upwards, but tracks are counted from the top staff down,
    // so the first value lands in track 1. Velocity and balance are stored one lower than written;
    // the transposition keeps its value and sign.
    mj.command("Iv100:50b10:20T-12:+24 ");
    const Commidi& m = mj.job.commidi;
    // Staff 2 (the top staff) has track 0, staff 1 track 1.
    EXPECT_EQ(m.track_velocity[1], 99);
    EXPECT_EQ(m.track_velocity[0], 49);
    EXPECT_EQ(m.track_balance[1], 9);
    EXPECT_EQ(m.track_balance[0], 19);
    EXPECT_EQ(m.track_transpose[1], -12);
    EXPECT_EQ(m.track_transpose[0], 24);
}

TEST(MidiCommands, DefaultTempoFollowsTheFirstCommand) {
    MidiJob mj;
    mj.command("Ii41 ");
    // Tempo 96 is 60000000 / 96 = 625000 microseconds per quarter, 0x098968. It enters the
    // conductor track although the command sets just an instrument.
    EXPECT_EQ(mj.bytes(1), (std::vector<int>{0x00, 0xFF, 0x51, 0x03, 0x09, 0x89, 0x68}));
    mj.command("Ig5 ");  // only once
    EXPECT_EQ(mj.track(1).imidi, 7);
    EXPECT_EQ(mj.job.commidi.midi_gap, 5);
}

TEST(MidiCommands, GivenTempoReplacesTheDefault) {
    MidiJob mj;
    mj.command("It60 ");
    // 1000000 microseconds, 0x0F4240. Just one tempo event is there, so the default was not
    // written ahead of it.
    EXPECT_EQ(mj.bytes(1), (std::vector<int>{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}));
}

TEST(MidiCommands, PauseInFourFour) {
    MidiJob mj(2);
    mj.command("It96p2 ");
    // The pause of two quarters becomes a bar of its own, 8/16, and 480 ticks later (0x83 0x60)
    // the 4/4 returns. With two voice tracks the conductor has index 2.
    EXPECT_EQ(mj.bytes(2), (std::vector<int>{0x00, 0xFF, 0x51, 0x03, 0x09, 0x89, 0x68,  //
                                             0x00, 0xFF, 0x58, 0x04, 8, 4, 24, 8,        //
                                             0x83, 0x60, 0xFF, 0x58, 0x04, 4, 2, 24, 8}));
    // The voices must wait as long as the conductor, so both get a pending rest of 32 64ths, the
    // same 480 ticks.
    EXPECT_FLOAT_EQ(mj.track(0).rest_pending, 32);
    EXPECT_FLOAT_EQ(mj.track(1).rest_pending, 32);
    EXPECT_EQ(mj.job.commidi.midi_time, 480);
}

TEST(MidiCommands, CheckModeCollectsNothing) {
    MidiJob mj;
    // The check reads the line of the first pass, scan1, where MidiJob::command fills scan2 for
    // the second.
    mj.job.scan1.line = padded("It80p1 ", kLineLen);
    mj.job.scan1.column = 1;
    getmidi(mj.job, true);
    EXPECT_EQ(mj.track(1).imidi, 0);
}

TEST(MidiMacros, ReplayAddsSegmentsAndTime) {
    MidiJob mj;
    mj.command("It96MR1 ");
    addmidi(mj.job, 0, 29, 0, 0, 64, false, false);
    // addmidi does not move the job's clock, so the test moves it as the end of a bar would: 64
    // 64ths are 960 ticks.
    mj.job.commidi.midi_time += 960;
    // Ends the recording and plays it at once. A replay copies no bytes: it adds a segment that
    // points back at the recorded range and moves the clock on by the macro's length.
    mj.command("IMMP1 ");
    const MidiTrack& tr = mj.track(0);
    EXPECT_EQ(mj.job.commidi.macro_len[1], 960);
    EXPECT_EQ(mj.job.commidi.midi_time, 1920);
    EXPECT_EQ(mj.job.commidi.midi_last_time, 1920);
    ASSERT_EQ(tr.seg_count, 3);
    // The note (9 bytes), then a filler of the gap (4 bytes) before the replayed note.
    EXPECT_EQ(tr.seg_end[1], 13);
    EXPECT_EQ(tr.seg_start[2], 1);
    EXPECT_EQ(tr.seg_end[2], 9);
    EXPECT_EQ(tr.seg_start[3], 14);
    // The conductor caught up with a time filler before the replay.
    const MidiTrack& c = mj.track(1);
    // The tempo's 7 bytes lie before the recording, so the replayed range starts at byte 8 and the
    // tempo is not repeated.
    EXPECT_EQ(c.seg_start[2], 8);
    EXPECT_EQ(c.seg_end[2], c.imidi);
    std::vector<int> b = mj.bytes(1);
    EXPECT_EQ(std::vector<int>(b.begin() + 7, b.end()), (std::vector<int>{0x87, 0x40, 0x81, 0, 0}));
}

TEST(MidiMacros, ReplayOfARecordingFromTheStartKeepsTheGap) {
    MidiJob mj;
    mj.command("It96MR1 ");
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    mj.job.commidi.midi_time += 240;
    mj.command("IMMP1 ");
    addmidi(mj.job, 0, 30, 0, 0, 16, false, false);
    // A replay exists just in the segment list, so the times have to be read from the stream; the
    // plain buffer holds the recorded note once.
    auto ev = MidiJob::events_of(mj.stream(0));
    std::vector<int> note_on_times;
    for (const auto& e : ev)
        if (e.status == kNoteOn) note_on_times.push_back(e.time);
    // The filler closes the gap after the first note, so the replay starts at 240 and not at 230.
    // The note after the replay gets its own delta of 10 and starts at 480.
    EXPECT_EQ(note_on_times, (std::vector<int>{0, 240, 480}));
}

TEST(MidiMacros, PendingRestBecomesATimeFiller) {
    MidiJob mj;
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    addmidi(mj.job, 0, 0, 0, 0, 16, true, false);
    mj.job.commidi.midi_time = 480;
    mj.command("It96MR2 ");
    // The rest belongs to the time before the recording. Left pending, it would enter the delta of
    // the macro's first note and be repeated with each replay.
    EXPECT_FLOAT_EQ(mj.track(0).rest_pending, 0);
    auto ev = mj.events(0);
    ASSERT_EQ(ev.size(), 3u);
    // The filler is a note-off of pitch 0, which sounds nothing but carries time. It stops at 470
    // so that the gap in the next note's delta ends at 480.
    EXPECT_EQ(ev[2], (MidiEventRead{470, kNoteOff, 0, 0}));
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    EXPECT_EQ(mj.events(0)[3].time, 480);
}

TEST(MidiMacros, FillerOfASilentTrackLeavesRoomForTheGap) {
    MidiJob mj;
    addmidi(mj.job, 0, 0, 0, 0, 64, true, false);
    mj.job.commidi.midi_time = 960;
    mj.command("It96MR1 ");
    addmidi(mj.job, 0, 29, 0, 0, 16, false, false);
    // The filler is event 0, so this is the note-on. It adds the gap to its delta even when no
    // note came before, and a filler reaching 960 would push it to 970.
    EXPECT_EQ(mj.events(0)[1].time, 960);
}

TEST(MidiVoices, SilentSecondVoiceRestsForTheBlock) {
    MidiJob mj;
    Commidi& m = mj.job.commidi;
    // Staff 1 is given a second voice on track 0, while the block still has just one voice there.
    m.staff_two_voices[1] = 1;
    m.track_of_voice2[1] = 0;
    m.track_of_voice1[1] = 1;
    m.track_count = 2;
    mj.job.all.bar_count_blk = 3;
    midi_silent_voices(mj.job);
    // Three bars of 64. The first voice's track gets no rest, since that voice has notes of its
    // own to add.
    EXPECT_FLOAT_EQ(mj.track(0).rest_pending, 192);
    EXPECT_FLOAT_EQ(mj.track(1).rest_pending, 0);
    // The first block with a pickup of a quarter.
    mj.job.p2drv.first_block = true;
    mj.job.all.pickup_len = 16;
    midi_silent_voices(mj.job);
    // The pickup counts as one of the three bars: 16 for it and 2 x 64 for the others. The rest is
    // added to the 192 already pending, giving 336.
    EXPECT_FLOAT_EQ(mj.track(0).rest_pending, 192 + 16 + 128);
}

TEST(MidiVoices, NothingIsCollectedWithoutTracks) {
    MidiJob mj;
    // Without a track count neither the note nor the bar end may leave a trace, so the clock has
    // to stay at 0 as well.
    mj.job.commidi.track_count = 0;  // the optimiser's runs: no tracks assigned
    mj.job.all.nn[1] = 1;
    mj.job.all.note_dur[1][1] = 16;
    mj.job.all.note_level[1][1] = 29;
    midi_note(mj.job, 1, 1);
    midi_bar_end(mj.job);
    EXPECT_EQ(mj.track(0).imidi, 0);
    EXPECT_EQ(mj.job.commidi.midi_time, 0);
}

TEST(MidiBuffer, TrackBeyondItsFirstSizeKeepsEveryEvent) {
    MidiJob mj;
    // 8 bytes a note: 4000 notes need 32000 bytes, more than the buffer's first size.
    for (int k = 0; k < 4000; ++k) addmidi(mj.job, 0, 29 + k % 7, 0, 0, 1, false, false);
    EXPECT_EQ(mj.track(0).imidi, 32000);
    EXPECT_EQ(mj.io.console_text, "");
    // The last note is still there: its note-on for the level 29 + 3999 % 7.
    const auto& bytes = mj.track(0).bytes;
    // Bytes are counted from 1, so the last note fills 31993 to 32000: its delta, then the status
    // at 31994 and the pitch at 31995.
    EXPECT_EQ(bytes[static_cast<std::size_t>(32000 - 6)], kNoteOn);
    EXPECT_EQ(bytes[static_cast<std::size_t>(32000 - 5)], midi_pitch(mj.job, 0, 29 + 3999 % 7, 0, 0));
}

}  // namespace
}  // namespace zuv
