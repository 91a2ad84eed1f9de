// Ornaments and the neighbouring note decorations: the ornament macros of a
// note (with trill extension lines), arpeggios between notes that start
// together, breath and caesura marks, user shifts of notes ("X") and shifted
// dots.
//
// Where bar assembly calls them, in write_note's order (voice job.all.ivx on
// staff job.all.iv, note j = job.all.event_note[e], job.p2bar.cur_event = e):
//   start of every bar ........ start_bar_arpeggios (before the first segment)
//   room in front of a note ... chkarp for a note with chord notes
//   a user shift opens ........ putshft(job, j, true, line), after the skips
//   an arpeggio ............... main_note_arpeggio(job, j, line), after literal TeX
//   after the chord notes and the MIDI events:
//           main_note_breath(job, j, line)                  ("cb" mark)
//           main_note_ornaments(job, j, middle, in_beam, line)
//           then the accidental, then main_note_dot_shift(job, j, line)
//   the user shift closes ..... putshft(job, j, false, line), after the note
// The chord writer calls putorn for a chord note's ornament word (word 3 of
// its record) and putarp_text for a chord note carrying the arpeggio bit.
#pragma once

#include <cstdint>
#include <string>

namespace zuv {

struct Job;
struct OutLine;

// A note whose ornaments are to be written. Levels are pitch levels.
struct OrnamentNote {
    int voice = 1;
    int note = 0;               // main-note index in the voice (the chord's main note for a chord note)
    bool chord_note = false;    // the word is word 3 of a chord-note record
    std::uint32_t orn = 0;      // the ornament word
    int level = 0;              // the note's level (a rest: its drawn level)
    int dur = 16;               // duration in 64ths
    int middle = 35;            // middle line of the staff
    char stem = 'u';            // stem direction ("u" up, "l" down); the beam's under a beam
    bool has_stem = true;       // false for whole notes, breves and rests
    int chord_low = 0, chord_high = 0;  // chord extremes; 0 when the note has no chord
};

// Appends the ornament macros of the note, highest ornament bit first. Under
// a beam (bit 22 of the word) the ornaments above the note take the next
// height of the voice's beam ornament-height list.
void putorn(Job& job, const OrnamentNote& n, std::string& text);

// Trill extension of note `note` of `voice`: "\Trille" (word has the T bit)
// or "\trille", the note text of the level and the length; stops with an
// internal-error message when the trill has no record.
void dotrill(Job& job, int voice, int note, std::uint32_t orn, const std::string& note_text, std::string& text);

// The ornaments of main note j of the current voice: builds the OrnamentNote
// from the note store (stem from the beam when in_beam, else the stem rule;
// chord extremes from job.chord when the note has chord notes, so precrd must
// have run) and appends putorn's text to the line with addstr.
void main_note_ornaments(Job& job, int j, int middle, bool in_beam, OutLine& line);

// Stem letter of main note j of the current voice: the current beam's
// direction when in_beam, else the stem rule.
char note_stem(const Job& job, int j, int middle, bool in_beam);

// Drawn level of main note j of voice v (a rest's level from its offset).
int drawn_level(const Job& job, int v, int j, int middle);

// Takes the next entry of voice v's beam ornament-height list; false when the
// list has no entry left. The list empties itself once every entry is taken.
bool next_ornament_height(Job& job, int v, int& height);

// Arpeggios. A call for a marked note either registers it (nothing written)
// or, at the time of a waiting entry, closes that entry and writes the
// arpeggio. Time is the note's time in the bar (64ths).
struct ArpNote {
    float time = 0;
    int voice = 1;
    int note = 0;
    int level = 0;
    int middle = 35;
    float accidental_room = 0;  // how far left the note's accidentals reach (noteheads)
};
std::string putarp_text(Job& job, const ArpNote& n);
void putarp(Job& job, const ArpNote& n, OutLine& line);
// Clears the waiting arpeggios: an arpeggio lives within one bar.
void start_bar_arpeggios(Job& job);
// The arpeggio of main note j of the current voice (note_orn bit 27), if any.
void main_note_arpeggio(Job& job, int j, OutLine& line);

// Scan of the chord-note records of main note j of the current voice.
struct ChordMarks {
    bool accidental = false;  // some chord note shows an accidental
    bool arpeggio = false;    // some chord note carries the arpeggio bit
};
ChordMarks chkarp(const Job& job, int j);

// Breath ("\pbreath") or caesura ("\pcaesura") mark of note `note` of `voice`.
void putcb(Job& job, int voice, int note, OutLine& line);
// putcb for main note j of the current voice when it carries such a mark.
void main_note_breath(Job& job, int j, OutLine& line);

// User shift of main note j of the current voice: at the start (bit 15 or 16
// of note_flags_5) "\off{x pt}", at the end (bit 15 or 17) the opposite
// shift. Does nothing for a note without the bit asked for.
void putshft(Job& job, int j, bool start, OutLine& line);

// A shifted dot: "\makeatletter\def\C@Point#1#2{\ZUVpt{x}{y}s}\makeatother".
void dotmov(Job& job, float x, float y, int s, OutLine& line);
// The text dotmov appends.
std::string dotmov_text(float x, float y, int s);
// dotmov for main note j of the current voice when its dot is shifted
// (note_flags_5 bit 19), with the voice's dot-shift entry of that note.
void main_note_dot_shift(Job& job, int j, OutLine& line);

}  // namespace zuv
