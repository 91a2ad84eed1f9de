/*
 * Puts a MIDI record back to its start-up settings and drops its collected events.
 */
#include "midi/midi_records.h"

namespace zuv {

void midi_defaults(Commidi& m) {
    m = Commidi{};
    for (int i = 1; i <= kMaxStaves; ++i) {
        m.staff_program[i] = 6;
        m.staff_velocity[i] = 127;
        m.staff_balance[i] = 64;
        m.staff_transpose[i] = 0;
        m.staff_two_voices[i] = 0;
    }
}

}  // namespace zuv
