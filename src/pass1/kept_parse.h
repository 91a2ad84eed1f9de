// The layout optimiser runs pass 1 again for every trial, but a trial only
// changes the bars of each system: the input, the header, every block's
// parse and every bar's natural width stay as the first run found them.
// KeptParse holds that state, so that a trial lays out the systems again
// without reading the input.
#pragma once

#include "input/store_records.h"
#include "language/header_records.h"
#include "language/macro_records.h"
#include "language/pass1_state.h"
#include "pass1/layout.h"
#include "pass1/zuva.h"

namespace zuv {

struct KeptParse {
    // False when a trial must read the input after all: the run wrote
    // messages that every reading repeats, took lines from an include file,
    // or was refused the optimisation (npages 0).
    bool usable = false;
    // The pass-1 records as they stand after the last block, but for the
    // note data and the spacing list, which stay in the Job untouched.
    HeaderData header1;
    C1omget c1omget;
    Linecom linecom;
    Comeon comeon;
    Pass1Layout p1;
    Commac commac;
    C1ommac c1ommac;
    Scanner scan1;
    int store_pos = 0;
    int store_line_next = 1;
};

// zuva, keeping the state after the last block in kept.
void zuva_keeping(Job& job, int& first_call, int& nsyst, BarsPerSystem& bars_per_system, bool quiet,
                  KeptParse& kept);

// zuva with first_call 0 and quiet on: the same layout file, flag file and
// records, from the kept state when it is usable.
void zuva_from_kept(Job& job, int& nsyst, BarsPerSystem& bars_per_system, const KeptParse& kept);

}  // namespace zuv
