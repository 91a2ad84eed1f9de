// Dynamics: marks (\zuvdyn), quoted texts (\txtdyn) and hairpins below a
// note. TeX-font hairpins use \hpstrt/\hpcend/\hpdend; PostScript hairpins
// (\Icresc, \Idecresc, \Tcresc) are drawn straight from start to end, so
// when the end is written the level of the whole hairpin is filled into the
// start already in the TeX file (backfill).
//
// Where bar assembly calls it: in write_note, after the grace group before the
// note and first of the elements written in front of the note (before the chord notes, the MIDI
// events, the "cb" mark, the ornaments, the accidental and the dot shift):
//   if (btest(note_flags_5[v][j], nf5::kDynamics))
//       main_note_dynamics(job, j, middle, in_beam, line);
// It must come after precrd (chord extremes) and after beamstrt, whose
// ornament-height list holds an entry for a note with dynamics in a beam
// with stems down.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

struct Job;
struct OutLine;

struct DynNote {
    int voice = 1;
    int note = 0;
    int level = 0;           // drawn level of the note
    int middle = 35;         // middle line of the staff
    char stem = 'u';         // stem direction (the beam's under a beam)
    bool has_stem = true;
    bool in_beam = false;
    int chord_low = 0;       // lowest chord level; 0 when the note has no chord
    bool mark_below = false; // a staccato or tenuto stands under the head
};

// Writes every dynamic of the note, in table order, to the line with addstr.
void dodyn(Job& job, const DynNote& n, OutLine& line);

// dodyn for main note j of the current voice (job.all.ivx, staff job.all.iv).
void main_note_dynamics(Job& job, int j, int middle, bool in_beam, OutLine& line);

}  // namespace zuv
