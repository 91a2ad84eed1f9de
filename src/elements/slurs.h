// Slurs and ties drawn with the PostScript slur macros: the starts and ends
// attached to one note, the end of a grace-note slur, the default slur
// direction, and the segments that end and restart open slurs at a system
// break. The slur table itself (job.comslur) is filled by the pass-2 reader.
#pragma once

#include <array>

#include "common/limits.h"
#include "elements/element_records.h"

namespace zuv {

struct Job;
struct OutLine;

// With TeX-font slurs in force (no "Ap" before the slur) writes an empty line,
// "This version of ZUV only supports Type K postscript slurs" and
// "Please enter Ap into the header of your ZUV input file" to the console and
// stops; with PostScript slurs it does nothing. Pass 1 already refuses such a
// slur at its place in the input, so checked input never gets here.
void check_tex_slurs(Job& job);

// Draws every slur and tie that starts or ends on note `note` (index of the
// block) of voice `voice_in_staff` (1 or 2) of staff `staff`, appending one
// piece of text per start and end (and one per curvature request) to `line`.
//
// Bar assembly calls it for every note whose note_flags_4 has nf4::kSlur,
// after the chord of the note is prepared (precrd, so that the chord's extreme
// levels are known) and before grace notes, dynamics, chord notes and the note
// macro itself, because MusiXTeX wants slur starts and ends before the note
// they attach to. With TeX-font slurs check_tex_slurs must be called instead.
// `in_beam` and `beam_dir` ('u' or 'l') describe the beam the note is under;
// `middle` is ncmid of the note; `spacing_dur` is the note's duration as a real
// (a whole note 64, fnote2). The octave state of the note letters must be the
// one bar assembly keeps for the voice. `out_level` gets the level of the
// last start, or of the last upward end, drawn on the note (0 when none).
void dopsslur(Job& job, int note, int staff, int voice_in_staff, bool in_beam, char beam_dir, int middle,
              float spacing_dur, OutLine& line, int& out_level);

// The highest internal slur number not in use (TeX numbers are handed out
// lowest first), recorded in comslur.slur_current but not marked busy; a grace
// group's slur starts and ends within one note's text. Writes "You defined
// the twentyfifth slur, one too many!" (console and log) and stops when all 24
// numbers are busy.
int highest_free_slur(Job& job);

// The end macro of a grace-note slur with internal number slur_number at
// level: "\ts" and a shift when the main note's stem is down (stem_up false)
// and the grace stems up (grace_stems_down false), else "\tslur".
void endslur(Job& job, bool stem_up, bool grace_stems_down, int level, int slur_number, int middle, OutLine& line);

// Default slur direction of a single note: 'd' below the middle line (and on
// the middle line of a bass staff while combc.mid_line_stem_up is set), else 'u'.
char udfq(const Job& job, int level, int middle);

// Writes one TeX line per open slur to the TeX text stream (only while
// comlast.is_last_pass): pass_flag 0 ends them at the right margin of the
// system that ends, pass_flag 1 begins them again on the next system. Flips
// pass_flag. The pass-2 driver sets the flag to 0 and calls it at the first bar
// of a new system, before that system's break text, when the line-break option
// of "Ap" is on, PostScript slurs are in force, a slur number is busy and the
// pass writes output; after the break text it calls it again when the flag is
// then 1.
void linebreakties(Job& job, int& pass_flag);

}  // namespace zuv
