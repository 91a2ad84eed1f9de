// MIDI settings and state shared by the MIDI command reader, the event
// collection of pass 2 and the file writer (shared record `commidi`).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

constexpr int kMidiTrackSlots = kMaxMidiTracks + 1;  // tracks 0..24: voices, then the conductor
constexpr int kMidiAccidentals = 10;                 // accidentals remembered per track
constexpr int kMidiChordNotes = 20;                  // chord notes collected for one main note
constexpr int kMidiSegments = 241;                   // segments per track: 1 + 2 per macro replay (120 replays)
constexpr int kTicksPer64th = 15;                    // 240 ticks per quarter note

// (level, semitone shift) pairs of accidentals in force.
struct MidiAccidentals {
    int count = 0;
    OneBased<int, kMidiAccidentals> level{};
    OneBased<int, kMidiAccidentals> shift{};
};

// Memory for the track buffers straight from calloc: fresh memory from the
// system is zero already, so a large buffer costs nothing until it is
// written, and value-initialised elements are left as calloc gave them.
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    void construct(U*) {}  // value-initialised: calloc has cleared it
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

// The events of one track and what is needed to go on adding to it.
struct MidiTrack {
    int imidi = 0;                    // bytes stored so far (positions 1..imidi)
    // At least kMidiTrackBytes + 1 elements (it grows), position 0 unused.
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> bytes;
    int bytes_reached = 0;            // the highest position stored since the buffer was cleared
    float rest_pending = 0;           // rest (64th notes) not yet written
    MidiAccidentals bar_acc;          // accidentals in force in the current bar
    MidiAccidentals carried_acc;      // accidentals carried by a tie over the bar line
    MidiAccidentals carried_found;    // carried entries used by the note being added
    // Tie merging: the level of a tie start and of a recognised tie end, whether
    // the first note's note-on position is remembered, that position and its pitch.
    int tie_start_level = 0;
    int tie_end_level = 0;
    bool tie_active = false;
    bool tie_start_new = false;  // the note being added starts a tie (set by the slur drawing)
    int tie_pos = 0;
    int tie_pitch = 0;
    // Septuplet correction: notes of 69 and of 34 ticks written so far.
    int count69 = 0;
    int count34 = 0;
    // The byte stream as segments of the buffer; the last one ends at imidi.
    int seg_count = 1;
    OneBased<int, kMidiSegments> seg_start{};
    OneBased<int, kMidiSegments> seg_end{};
};

// Shared record `commidi`: the MIDI settings of the run (the MIDI commands
// set them as pass 2 reads them; pass 1 only checks them) and the events
// that pass 2 collects track by track while it writes the bars; the MIDI
// writer turns them into <job>.mid. Built, it holds the start-up defaults
// and no events (see midi_defaults).
struct Commidi {
    Commidi();

    int midi_on = 0;        // the input holds MIDI commands
    int midi_gap = 10;      // ticks between a note's end and the next note
    // Per staff (1..24): stored values (program and velocity and balance as entered - 1).
    OneBased<int, kMaxStaves> staff_program{};
    OneBased<int, kMaxStaves> staff_velocity{};
    OneBased<int, kMaxStaves> staff_balance{};
    OneBased<int, kMaxStaves> staff_transpose{};
    OneBased<int, kMaxStaves> staff_two_voices{};  // the staff has a second MIDI voice
    // Channels assigned by the driver: per staff, the tracks of its first and second voice.
    OneBased<int, kMaxStaves> track_of_voice1{};
    OneBased<int, kMaxStaves> track_of_voice2{};
    int track_count = 0;  // voice tracks; the conductor track has this number
    std::array<int, kMidiTrackSlots> track_velocity{};
    std::array<int, kMidiTrackSlots> track_balance{};
    std::array<int, kMidiTrackSlots> track_transpose{};
    std::string version = "0000 ";  // copied from the driver's version text

    // Event collection of pass 2.
    std::array<MidiTrack, kMidiTrackSlots> track{};
    int midi_time = 0;        // conductor time, ticks
    int midi_last_time = 0;   // time of the last conductor event
    bool tempo_written = false;
    int tempo_bpm = 0;         // beats per minute of the last tempo event (read by the MusicXML export)
    int pauses_replays = 0;    // MIDI pauses and macro replays so far (the MusicXML export leaves them out)
    bool collecting = false;  // chord notes are being collected for the next main note
    int chord_count = 0;
    OneBased<int, kMidiChordNotes> chord_pitch{};
    bool tie_end_seen = false;  // the note whose slurs are being drawn ended a MIDI tie
    bool tie_chain = false;     // ... and starts the next one
    // Macros 1..20: conductor time at the start of recording, length in ticks,
    // and per track the buffer positions where the recording started and ended.
    int macro_recording = 0;  // the macro being recorded, 0 when none
    OneBased<bool, kMaxMacros> macro_recorded{};
    OneBased<int, kMaxMacros> macro_start_time{};
    OneBased<int, kMaxMacros> macro_len{};
    OneBased<std::array<int, kMidiTrackSlots>, kMaxMacros> macro_pos_start{};
    OneBased<std::array<int, kMidiTrackSlots>, kMaxMacros> macro_pos_end{};
    // The track was empty when the recording started: its first note-on has no gap before it.
    OneBased<std::array<bool, kMidiTrackSlots>, kMaxMacros> macro_from_empty{};
};

}  // namespace zuv
