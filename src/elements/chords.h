// Chords: the chord notes written with "z" after a main note, prepared before
// the main note is drawn and written as zero-width heads beside it.
#pragma once

#include <array>
#include <string>

#include "common/limits.h"

namespace zuv {

struct Job;

// The chord being drawn (part of shared record `comtrill`).
struct ChordState {
    int chord_first = 0, chord_last = 0;  // records of the chord
    int chord_low_level = 0, chord_high_level = 0;
    std::array<bool, kMaxChordNotes + 2> prepared{};  // by first record: seconds and accidentals arranged
};

// Whether the accidentals of chords take the full-size glyphs ("\\bigsh"
// and the others): always, unless option "As" leaves the size to MusiXTeX.
bool chord_accidental_big(const Job& job);

// Finds the chord records of main note j of the current voice, the chord's
// extreme levels, and arranges the heads of seconds beside the stem.
void precrd(Job& job, int j, char stem);
// Appends the chord notes of the chord prepared by precrd (main note j, whose
// stem points as given), each with its accidental, ornaments and arpeggio.
void docrd(Job& job, int j, int middle, char stem, std::string& text);

}  // namespace zuv
