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

#include "bar/beamgroup.h"
#include "common/limits.h"

namespace zuv {

struct Job;

constexpr int kMaxXtupletsPerBeam = 24;
constexpr int kMaxBeamBreaks = 24;
constexpr int kMaxOrnamentHeights = kMaxNotes;

// Beam state of one voice within the bar.
struct VoiceBeam {
    int beam_index = 1;     // the voice's current beam (1..9)
    int beam_drawn = 0;     // 0: an xtuplet written as single notes
    int in_xtuplet = 0;
    int xtup_state = 0;     // 0 normal, 1 beam starts with a rest, 2 that rest written, 4 one note left
    int beam_height = 0;
    int beam_slope = 0;
    int beam_end_flip = 0;
    int xtup_count = 0;
    std::array<int, kMaxXtupletsPerBeam + 1> xtup_notes{};
    std::array<int, kMaxXtupletsPerBeam + 1> xtup_units{};
    std::array<float, kMaxXtupletsPerBeam + 1> xtup_number_x{};
    int beam_break_count = 0;
    std::array<int, kMaxBeamBreaks + 1> beam_break_pos{};     // position in the beam's note list
    std::array<int, kMaxBeamBreaks + 1> beam_break_height{};
    int beam_resume_count = 0;
    float raw_slope = 0;        // slope before scaling, kept for xtuplet brackets
    float first_xrel = 0;       // position of the first non-rest note relative to the beam start
    float origin_x = 0;         // position and height where the current forced beam opened,
    int origin_height = 0;      // followed by its continuation pieces
    int number_level = 0;       // level of the last xtuplet number placed
    int xtup_g = 0;             // side of the last xtuplet number (+1 above, -1 below)
    // Set when beamstrt itself wrote the current note (a beam's leading rest);
    // the bar assembly then writes no note text for that note.
    bool note_written = false;
    // Ornament heights along beams, for the ornament writer.
    int orn_height_count = 0;
    std::array<int, kMaxOrnamentHeights + 1> orn_height{};
    int orn_flag = 0;
};

// Per-voice beam state, the geometry of the beam being set up, and jump beams.
struct Combeam {
    std::array<VoiceBeam, kMaxVoices + 1> voice{};
    int beam_note_count = 0;
    std::array<int, kMaxNotes + 1> beam_notes{};
    std::array<float, kMaxNotes + 1> beam_xrel{};
    float sum_xrel = 0;
    float sum_level = 0;
    int jump_beam_active = 0;
    int jump_beam_number = 0;
    int jump_beam_voice = 0;
    char jump_beam_dir = 'u';   // direction letter of the beam where it was left with "]j"
};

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
