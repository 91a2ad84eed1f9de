// The pass-2 note reader: reads an input block symbol by symbol into the
// block note store and hands every other symbol to the record that owns it.
// Pass 1 has checked the syntax, so the reader trusts it.
#pragma once

#include <string>

namespace zuv {

struct Job;

// Reads and records the next symbol of the current voice. block_continues is
// set to 0 when the last voice of the block ends; job.scan2.end_of_input is
// set when the input ends.
void getnote(Job& job, int& block_continues);

// Starts a staff's first voice for a block: staff entries, counters, per-note
// words and the staff's clef list (from the clef code in the first block or
// after a clef change, else carried on from the previous block).
void newvoice(Job& job, int voice, char clef, bool clef_change);

// Length in 64ths of a duration code, dotted when dot is 'd'.
int ifnodur(Job& job, int code, char dot);

// Level of a note letter in an octave, with the transposition in force.
int ifnolev(const Job& job, char letter, int octave);

// The level of a letter nearest to the reference (at most three steps away).
int nearest_level(const Job& job, char letter, int reference);

// The same two under a given transposition: pass 1 follows the levels pass 2
// will give, under its own record of the transposition.
int letter_level(char letter, int octave, int transposition);
int nearest_letter_level(char letter, int reference, int transposition);

// Readers of the note-attached symbols. Each is called with the symbol's
// first character just read (job.scan2.column at it) and returns with the
// column at the last character it consumed.
void spsslur(Job& job, char symbol, int note, bool main_note, int level);  // slurs and ties
void getgrace(Job& job);                    // "G"
void getdyn(Job& job, int voice, int note); // "D"
void getorn(Job& job);                      // "o"
void getfig(Job& job, char first);          // figures
void littex(Job& job, int note, int voice); // "\"
void getx(Job& job);                        // "X"

}  // namespace zuv
