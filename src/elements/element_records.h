// Records of the note elements that live in the Job: the chord being drawn
// and the highest open slur of the top staff.
#pragma once

#include <array>

#include "common/limits.h"

namespace zuv {

// The chord being drawn (part of shared record `comtrill`).
struct ChordState {
    int chord_first = 0, chord_last = 0;  // records of the chord
    int chord_low_level = 0, chord_high_level = 0;
    std::array<bool, kMaxChordNotes + 2> prepared{};  // by first record: seconds and accidentals arranged
};

// Shared record `comsln`: the highest upward slur that starts in the last
// voice of the top staff and is still open, so that the pass-2 driver can lift
// the bar number over it at a system break. Cleared when pass 2 starts.
struct Comsln {
    int top_slur_level = 0;  // 0: none open
    int top_slur_id = 0;
};

}  // namespace zuv
