// Chords: the chord notes written with "z" after a main note, prepared before
// the main note is drawn and written as zero-width heads beside it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/limits.h"
#include "elements/element_records.h"

namespace zuv {

struct Job;

// Whether the accidentals of chords take the full-size glyphs ("\\bigsh"
// and the others): always, unless option "As" leaves the size to MusiXTeX.
bool chord_accidental_big(const Job& job);

// How far left of its origin the accidentals of main note j of voice v
// reach (its own and its chord notes', as placed), in noteheads.
float accidental_reach_of(const Job& job, int v, int j);

// The accidental code of chord-note record word 1 (0 none; a doubled
// accidental has 4 added, as a main note's code).
int chord_record_accidental(std::uint32_t w1);

// A head of main note j of voice v as it is drawn once its chord is
// prepared: its level and its column (0 the stem's, -1 left and 1 right of
// it; option e or r on the main note moves the main head too).
struct DrawnHead {
    int level = 0;
    int column = 0;
};
std::vector<DrawnHead> drawn_heads(const Job& job, int v, int j);

// Finds the chord records of main note j of the current voice, the chord's
// extreme levels, and arranges the heads of seconds beside the stem.
void precrd(Job& job, int j, char stem);
// Appends the chord notes of the chord prepared by precrd (main note j, whose
// stem points as given), each with its accidental, ornaments and arpeggio.
void docrd(Job& job, int j, int middle, char stem, std::string& text);

}  // namespace zuv
