#include "midi/midi_defaults.h"

#include <algorithm>

#include "common/reset.h"

namespace zuv {

// The defaults are set where the record is built, so that a fresh Job
// holds them without a second pass over the tables.
Commidi::Commidi() {
    for (int i = 1; i <= kMaxStaves; ++i) {
        staff_program[i] = 6;
        staff_velocity[i] = 127;
        staff_balance[i] = 64;
    }
    track_velocity.fill(127);
    track_balance.fill(64);
    for (MidiTrack& t : track) t.seg_start[1] = 1;
}

void midi_defaults(Commidi& m) { reset_record(m); }

void midi_reset_events(Commidi& m) {
    for (MidiTrack& t : m.track) {
        // A track gets its buffer with its first event (most of the 25 tracks
        // never get one, and a buffer made for each would cost the memory's
        // first touch); a buffer that is there already needs clearing only as
        // far as bytes were stored. The rest of the track is built afresh
        // where it lies.
        auto bytes = std::move(t.bytes);
        std::fill_n(bytes.begin(), std::min(bytes.size(), static_cast<std::size_t>(t.bytes_reached) + 1), 0);
        reset_record(t);
        t.bytes = std::move(bytes);
        t.seg_start[1] = 1;
    }
    m.midi_time = 0;
    m.midi_last_time = 0;
    m.tempo_written = false;
    m.tempo_bpm = 0;
    m.pauses_replays = 0;
    m.collecting = false;
    m.chord_count = 0;
    m.tie_end_seen = false;
    m.tie_chain = false;
    m.macro_recording = 0;
    m.macro_recorded.fill(false);
    m.macro_start_time.fill(0);
    m.macro_len.fill(0);
    m.macro_pos_start.fill({});
    m.macro_pos_end.fill({});
    m.macro_from_empty.fill({});
}

}  // namespace zuv
