// The MIDI command reader: the sub-commands written after "I" in the body.
#pragma once

namespace zuv {

struct Job;

// Reads one MIDI command, from the character after its "I" up to and including
// the blank that ends it. check_only (pass 1): validate only, refusing errors
// through the error display. Otherwise (pass 2) the per-staff settings and the
// gap are recorded into job.commidi as they are read.
void getmidi(Job& job, bool check_only);

// General MIDI program (1-based, as entered) of a two-letter instrument name,
// or 0 when the name is not known.
int midi_program_of_name(char first, char second);

}  // namespace zuv
