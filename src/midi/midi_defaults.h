// The two resets of the MIDI record: the start-up settings of a run, and
// the empty event collection that every run of pass 2 starts from.
#pragma once

#include "midi/midi_records.h"

namespace zuv {

// The start-up defaults: MIDI off, gap 10, every staff program 6, velocity 127,
// balance 64, transposition 0, no second voice; no events. A record just
// built holds them already.
void midi_defaults(Commidi& m);

// Empties the tracks and resets the clocks, macros and per-track note state:
// each run of pass 2 collects the events afresh. Settings and channels stay.
void midi_reset_events(Commidi& m);

}  // namespace zuv
