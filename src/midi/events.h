// MIDI event collection during the writing of pass 2: notes, rests and chords
// into one byte buffer per voice track, tempo, meter and key events into the
// conductor track, pauses and macro replays.
//
// Time is counted in ticks, 240 to the quarter note (15 to the 64th note).
// Every entry point below does nothing unless the input holds MIDI commands
// and the driver has assigned the voice tracks (so the silent runs of the
// layout optimiser collect nothing); callers need not test `midi_on`.
//
// A track's buffer grows with the piece: every event of a long piece is kept.
#pragma once

#include <cstdint>

namespace zuv {

struct Job;

// ---- Entry points for the pass-2 driver, the reader and bar assembly ----

// Pass-2 set-up, right after the header has been read again: empties the
// tracks, then records the key event for start_key and the starting meter
// (the pickup-adjusted one when the header has a pickup).
void midi_start_of_pass2(Job& job, int start_key);
// The same for a piece that opens in another timing meter than the header's
// (a meter at the top of the first block); a pickup keeps the header's.
void midi_start_of_pass2(Job& job, int start_key, int meter_num, int meter_den);

// Block loop, after the block has been read and before its bars: a staff that
// has a second-voice track but only one voice in this block gets a rest of the
// block's length on that track.
void midi_silent_voices(Job& job);

// Bar assembly, once per note or rest j of voice v of the bar (j indexes the
// bar's notes as bar assembly sees them). Chord notes of the main note are
// read from the block's chord records here, so chord output need not call in.
// Must come after the note's slurs and ties were drawn (they feed the tie state).
void midi_note(Job& job, int voice, int note);

// Bar assembly, at the end of every bar: advances the MIDI clock by the bar's
// length (job.all.bar_len_cur), adds the meter event of the full bar after the
// pickup bar, carries the accidental of a note tied over the bar line and
// empties the bar's accidentals.
void midi_bar_end(Job& job);

// The pass-2 reader, on a meter change "m" (after meter_num and meter_den are
// set). A key change "K" reaches the file at its own time, from the bar end
// (midi_bar_end).
void midi_meter_change(Job& job);

// Slur and tie drawing, for entries that are plain ties "t" or slurs without a
// letter: midi_ties_new_note when the note's entries are first looked at, then
// midi_tie_start for a start entry and midi_tie_end for an end entry, in the
// order of the slur table. `level` is the entry's level; has_accidental tells
// whether the end note carries an accidental.
void midi_ties_new_note(Job& job);
void midi_tie_start(Job& job, int voice, int level);
void midi_tie_end(Job& job, int voice, int level, bool has_accidental);

// ---- The event collection itself ----

// The voice track of voice v, or -1 when the voice has none.
int midi_track_of_voice(const Job& job, int voice);

// Adds to track t: a note at `level` with accidental code `acc` in `key`
// lasting `dur` 64th notes; a rest (rest flag) as pending time; or a silent
// time filler (filler flag) of `dur` 64th notes. While job.commidi.collecting
// is set a note only joins the chord list of the next main note.
void addmidi(Job& job, int track, int level, int acc, int key, float dur, bool rest, bool filler);

// A conductor event: kind 't' tempo (bpm), 'm' meter (value/value2), 'k' key.
void midievent(Job& job, char kind, int value, int value2);

// Semitone shift of an accidental code: flat -1, sharp +1, natural 0,
// 4 gives 0, double flat -2, double sharp +2.
int iashft(int acc);

// MIDI pitch of a note at `level` in `key` on `track`, as addmidi computes it
// (it records and looks up the track's accidentals).
int midi_pitch(Job& job, int track, int level, int acc, int key);

// Pause of `quarters` quarter notes in every voice track, between meter
// events of q/16 and of the current bar. `meter_den` and `bar_len` describe the bar.
void midi_pause(Job& job, float quarters, int meter_den, int bar_len);

// Macros: start recording macro n, end the recording, replay macro n.
void midi_macro_record(Job& job, int n);
void midi_macro_end(Job& job);
void midi_macro_play(Job& job, int n);

// Whether events are being collected at all.
bool midi_collecting(const Job& job);

// Channel of track t: 0..8, then 10..15 (channel 9 is the percussion channel),
// repeating for tracks beyond the fifteenth.
int midi_channel(int track);

}  // namespace zuv
