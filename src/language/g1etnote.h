// The pass-1 parser: one symbol of the body per call, with every check.
#pragma once

namespace zuv {

struct Job;

// Reads and checks one symbol. block_continues is set to 0 when the last voice
// of the block has ended. Also sets c1omget.figures_in_block and c1omget.ao_flag,
// and c1omget.end_of_input when the input is exhausted.
void g1etnote(Job& job, int& block_continues);

// Clears the notes, time and bar counts of voice v for a new block; from
// now on it may hold notes.
void clear_voice1(Job& job, int v);

// Clears every voice for a new block, whose first voice is voice 1.
void clear_voices1(Job& job);

}  // namespace zuv
