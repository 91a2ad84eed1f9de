// Beams and xtuplets: while the bar assembly walks the notes of a voice,
// beamstrt writes the opening text of the voice's current beam (after the
// beam's height and slope are worked out by setupb/setbm2), beamn1, beamid and
// beamend write its first, inner and last notes with the beam-line changes the
// multiplicities ask for. The same routines place xtuplet numbers, draw
// brackets over xtuplets whose beam is not drawn and write those notes singly.
//
// Text convention (shared with notex): every routine APPENDS its TeX text to
// the caller's note text (a std::string); the bar assembly then hands that
// text to addstr. The note being written is
// job.all.event_note[job.p2bar.cur_event] of voice job.all.ivx on staff
// job.all.iv; the octave state of the note letters is the caller's.
#pragma once

#include <array>
#include <string>

#include "bar/bar_records.h"
#include "common/limits.h"

namespace zuv {

struct Job;

// Resets a voice's beam state at the start of a bar.
void start_bar_beams(Job& job, int voice);

// Opening text of the current voice's current beam; `segment` is the spacing
// segment being written (its gap and squeeze size xtuplet brackets).
void beamstrt(Job& job, std::string& text, const BarLayout& bar, int segment);
// First, inner and last note of the current beam.
void beamn1(Job& job, std::string& text);
void beamid(Job& job, std::string& text);
void beamend(Job& job, std::string& text);

// Geometry of the current beam: height and slope (least squares fallback in setbm2).
void setupb(Job& job);
void setbm2(Job& job);

// "\" + letter + n times "b" + direction + beam number; more than four beam
// lines set uses_musixbbm.
void ntrbbb(Job& job, int n, char letter, char dir, int number, std::string& text);

// Places an xtuplet number; returns the number's level.
struct XtupNumber {
    int number = 3;
    int flop = 0;
    int mult = 1;
    int q = -1;
    int height = 0;
    int slope = 0;
    int mid_level = 0;        // level of the xtuplet's middle
    unsigned flags4 = 0, flags5 = 0;
    int middle = 35;          // middle line of the staff
    float x = 0;              // xtup_number_x
    int g = 1;
    bool xnumt = false;       // "\xnumt" (tuplet macros defined, beam not drawn)
};
int putxtn(Job& job, const XtupNumber& a, std::string& text);

// Level used for a note (or a rest) when the middle of an xtuplet is sought.
int levrn(int level, unsigned flags5, int q, int middle, int mult);

}  // namespace zuv
