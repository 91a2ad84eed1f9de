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
#include "midi/midi_defaults.h"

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
        if (tr.imidi == 0) return {};  // a track without events has no buffer
        return std::vector<int>(tr.bytes.begin() + 1, tr.bytes.begin() + 1 + tr.imidi);
    }

    // The track's byte stream as the file holds it: its segments in order.
    std::vector<int> stream(int t) const {
        const MidiTrack& tr = track(t);
        std::vector<int> out;
        for (int k = 1; k <= tr.seg_count; ++k) {
            int end = k == tr.seg_count ? tr.imidi : tr.seg_end[static_cast<std::size_t>(k)];
            for (int p = tr.seg_start[static_cast<std::size_t>(k)]; p <= end; ++p)
                out.push_back(tr.bytes[static_cast<std::size_t>(p)]);
        }
        return out;
    }

    // The 3-byte channel events of a voice track's buffer with their accumulated times.
    std::vector<MidiEventRead> events(int t) const { return events_of(bytes(t)); }

    static std::vector<MidiEventRead> events_of(const std::vector<int>& b) {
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
