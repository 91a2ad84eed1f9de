// A pass-2 job with MIDI on and its voice tracks assigned, and readers of the
// bytes the event collection stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/io.h"
#include "common/job.h"
#include "common/text.h"
#include "midi/getmidi.h"

namespace zuv::testing {

struct MidiEventRead {
    int time;  // accumulated ticks
    int status, data1, data2;
    bool operator==(const MidiEventRead&) const = default;
};

struct MidiJob {
    MemoryIo io;
    Job job{io};

    // `staves` staves of one voice each in 4/4, tracks assigned from the top staff down.
    explicit MidiJob(int staves = 1) {
        Commidi& m = job.commidi;
        midi_defaults(m);
        m.midi_on = 1;
        All& a = job.all;
        a.staff_count = staves;
        job.header2.staff_count = staves;
        job.header2.noinst = staves;
        for (int s = 1; s <= staves; ++s) {
            a.nvmx[s] = 1;
            a.ivmx[s][1] = s;
            job.header2.inst_staff_count[s] = 1;
            m.track_of_voice1[s] = staves - s;
        }
        m.track_count = staves;
        a.meter_num = 4;
        a.meter_den = 4;
        a.lenbar = 64;
        a.bar_len_cur = 64;
        a.bar_in_block = 1;
        job.p2drv.first_block = false;
    }

    const MidiTrack& track(int t) const { return job.commidi.track[static_cast<std::size_t>(t)]; }

    std::vector<int> bytes(int t) const {
        const MidiTrack& tr = track(t);
        return std::vector<int>(tr.bytes.begin() + 1, tr.bytes.begin() + 1 + tr.imidi);
    }

    // The 3-byte channel events of a voice track with their accumulated times.
    std::vector<MidiEventRead> events(int t) const {
        std::vector<int> b = bytes(t);
        std::vector<MidiEventRead> out;
        std::size_t p = 0;
        int time = 0;
        while (p < b.size()) {
            int delta = 0;
            while (b[p] & 0x80) delta = delta * 128 + (b[p++] & 0x7F);
            delta = delta * 128 + b[p++];
            time += delta;
            out.push_back({time, b[p], b[p + 1], b[p + 2]});
            p += 3;
        }
        return out;
    }

    // Reads the MIDI command `text` (starting with its "I") as pass 2 does.
    void command(const std::string& text) {
        job.scan2.line = padded(text, kLineLen);
        job.scan2.column = 1;
        getmidi(job, false);
    }
};

}  // namespace zuv::testing
