// Grace-note groups: the room they need in front of their main note and the
// TeX text of a group, drawn in small size as one note or as a beamed group,
// before its main note, after it, or before the bar line after the voice's
// last note.
//
// Where bar assembly calls these, per note of a voice (the steps of
// write_note inside a notes group):
//  - Pre-pass over the segment's events (room in front of notes): for a note
//    with a group before it, grace_room_before() gives the room in noteheads
//    that the note needs in front of it.
//  - "A grace group before the note", after its slurs and before its chord
//    notes, accidental and note macro, with the text position at the main note:
//      int k = dograce(job, info, GracePlace::BeforeNote, text, space_after);
//      grace_slur_to_main(job, k, info, text);   // the slur's end on the main note
//    then the slur ends and the ornament-word slur of the note.
//  - "A grace group drawn right after the note", after the note macro (the
//    position has advanced one note spacing):
//    dograce(job, info, GracePlace::AfterNote, ...) for a group with
//    option A (note_flags_3 bit 29); its slur, option s, was started on the
//    main note through the ornament word and is ended inside the group.
//  - After the segments, for a group with option W on the voice's last note
//    (note_flags_3 bit 31): inside the "\znotes" ... "\en" line,
//    dograce(job, info, GracePlace::BarEnd, ...), drawn left of the bar line.
// Each call is made only when note_flags_4 bit 4 (a grace main note) is set;
// a main note without its group in the list stops the run.
#pragma once

#include <string>

#include "texout/sink.h"

namespace zuv {

struct Job;

// What bar assembly knows of the main note of the group (voice job.all.ivx,
// staff job.all.iv).
struct GraceMain {
    int note = 0;           // block index of the main note
    int middle = 35;        // middle-line level of the staff at the note
    char stem = 'u';        // 'u' or 'l': the note's stem (the beam's under a beam)
    float spacing_dur = 16; // the note's spacing duration; above 63 it has no stem
    // How far left of the main note its accidentals reach (its own and its
    // chord notes'), in noteheads; 0 when it shows none. A group before the
    // note keeps clear of them.
    float accidental_room = 0;
};

enum class GracePlace {
    BeforeNote,  // the position is at the main note
    AfterNote,   // the note macro has been written: one note spacing after it
    BarEnd,      // option W: at the end of the bar, before the bar line
};

// The group of voice `voice` whose main note is `note`, before it (after =
// false) or after it (true); 0 when there is none.
int find_grace(const Job& job, int voice, int note, bool after);

// Width unit of grace notes in points: the notehead width, times 0.8 on a
// normal-size staff.
float grace_size_unit(const Job& job, int staff);

// How far left of its main note (or of the bar line) group k is drawn, in
// points: the group's width plus 0.6 unit clear of the main note, the room
// of the note's accidentals (at least a notehead when it has any), and the
// user's option-X shift in noteheads.
float grace_left_shift(const Job& job, int k, float accidental_room);

// Room in front of the main note that group k needs, in noteheads: the left
// shift plus the grace accidental in front of the group.
float grace_room_before(const Job& job, int k, float accidental_room);

// How far right of its main note a group written after it (option A)
// reaches, in noteheads.
float grace_room_after(const Job& job, int k);

// Appends the TeX of the group of the current voice at `main` to `text` and
// returns the group's number. space_after_pt is set to the room a single
// after-note group takes after the main note (0 otherwise). Stops the run with
// "Problem finding grace index in dograce" when the group is missing and with
// "Call Dr. Zam if you really want grace note group > 99 pt" when the shift is
// too large to write.
int dograce(Job& job, const GraceMain& main, GracePlace place, TexPieces& text, float& space_after_pt);

// The end of a grace-note slur (the slur writer's endslur) with the number
// comslur.slur_current, as a piece of the group's text.
void grace_endslur(Job& job, bool main_stem_up, bool grace_stems_down, int level, int middle, TexPieces& text);

// For a group before its main note with option s: ends the slur on the main
// note (call right after dograce). Does nothing for other groups.
void grace_slur_to_main(Job& job, int k, const GraceMain& main, TexPieces& text);

}  // namespace zuv
