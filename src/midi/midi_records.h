// MIDI settings and state shared by the MIDI command reader, the event
// collection of pass 2 and the file writer (shared record `commidi`).
#pragma once

#include <array>
#include <string>

#include "common/limits.h"

namespace zuv {

struct Commidi {
    int midi_on = 0;        // the input holds MIDI commands
    int midi_gap = 10;      // ticks between a note's end and the next note
    // Per staff (1..24): stored values (program and velocity and balance as entered - 1).
    std::array<int, kMaxStaves + 1> staff_program{};
    std::array<int, kMaxStaves + 1> staff_velocity{};
    std::array<int, kMaxStaves + 1> staff_balance{};
    std::array<int, kMaxStaves + 1> staff_transpose{};
    std::array<int, kMaxStaves + 1> staff_two_voices{};  // the staff has a second MIDI voice
    // Channels assigned by the driver: per staff, the tracks of its first and second voice.
    std::array<int, kMaxStaves + 1> track_of_voice1{};
    std::array<int, kMaxStaves + 1> track_of_voice2{};
    int track_count = 0;
    std::array<int, kMaxMidiTracks + 1> track_velocity{};
    std::array<int, kMaxMidiTracks + 1> track_balance{};
    std::array<int, kMaxMidiTracks + 1> track_transpose{};
    std::string version = "0000 ";  // copied from the driver's version text
};

// The start-up defaults: MIDI off, gap 10, every staff program 6, velocity 127,
// balance 64, transposition 0, no second voice.
void midi_defaults(Commidi& m);

}  // namespace zuv
