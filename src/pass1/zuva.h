// Pass 1: reads and checks the whole input, accounts for its bars, lays out
// systems and pages and writes the hand-over that pass 2 reads back.
#pragma once


#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

struct Job;

using BarsPerSystem = OneBased<int, kMaxSystems>;  // bars of each system

// first_call: 1 decides the bars of each system, 0 takes them from
// bars_per_system; set to 0 on return. nsyst returns the header's value.
void zuva(Job& job, int& first_call, int& nsyst, BarsPerSystem& bars_per_system, bool quiet);

// The pieces of zuva, in the order it runs them.
void pass1_start(Job& job, int first_call, int& nsyst, bool quiet);  // start, header, settings
// Reads one input block through the parser; false when the input is exhausted.
bool pass1_read_block(Job& job);
// Bar accounting and spacing of the block just read.
void pass1_account_block(Job& job, bool quiet);
// Systems, pages, bars per system, spacing of each system and the hand-over.
void pass1_finish(Job& job, int& first_call, BarsPerSystem& bars_per_system, bool quiet);

}  // namespace zuv
