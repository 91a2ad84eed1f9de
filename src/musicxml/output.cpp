// The end of the MusicXML export: the final bar line and the MIDI settings go
// into the score, the kinds of notation left out are reported, and the file is
// written through a temporary one, so that an earlier <job>.musicxml is only
// replaced by a complete new one.
#include <cmath>

#include "common/job.h"
#include "common/stop.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "driver/outputs.h"
#include "midi/events.h"
#include "musicxml/musicxml.h"

namespace zuv {

namespace {

// The bar line that ends the piece, as the input's last "R" asks for it.
void final_bar_line(Job& job) {
    MusicXmlExport& x = job.musicxml;
    for (mx::Part& p : x.score.parts) {
        if (p.measures.empty()) continue;
        mx::BarSide& r = p.measures.back().right;
        switch (job.p2drv.bar_end_state) {
            case 'r':
                r.style = "light-heavy";
                r.repeat = "backward";
                break;
            case 'd': r.style = "light-light"; break;
            case 'b': break;
            case 'z': r.style = "none"; break;
            default: r.style = "light-heavy"; break;
        }
        if (!x.ending_number.empty()) {
            r.ending_type = "stop";
            r.ending_number = x.ending_number;
        }
    }
}

// A trill line still open at the end of the piece ends on its own note.
void close_trill_lines(MusicXmlExport& x) {
    for (auto& [line, pending] : x.wavy_stops) {
        mx::NoteRef r = pending.second;
        auto& n = std::get<mx::Note>(x.score.parts[static_cast<std::size_t>(r.part)]
                                         .measures[static_cast<std::size_t>(r.measure)]
                                         .items[static_cast<std::size_t>(r.item)]);
        n.ornaments.push_back(mx::Elem("wavy-line").attr("type", "stop").attr("number", "1"));
    }
    x.wavy_stops.clear();
}

// Each part plays with the instrument, channel and balance of its top staff.
void midi_settings(Job& job) {
    const Commidi& m = job.commidi;
    if (!m.midi_on) return;
    for (mx::Part& p : job.musicxml.score.parts) {
        int staff = p.first_staff + p.staves - 1;
        if (staff < 1 || staff > kMaxStaves) continue;
        int track = m.track_of_voice1[staff];
        if (track < 0 || track >= kMidiTrackSlots) continue;
        p.midi_channel = midi_channel(track) + 1;
        p.midi_program = m.staff_program[staff] + 1;
        int balance = m.track_balance[static_cast<std::size_t>(track)];
        p.midi_pan = static_cast<int>(std::lround((balance - 64) * 90.0 / 64.0));
    }
}

}  // namespace

void musicxml_write(Job& job) {
    MusicXmlExport& x = job.musicxml;
    if (!x.on) return;
    final_bar_line(job);
    close_trill_lines(x);
    midi_settings(job);
    std::string file = job.job_name.substr(0, static_cast<std::size_t>(job.job_len)) + ".musicxml";
    printl(job, " ");
    for (const std::string& kind : x.left_out) printl(job, "Left out of " + file + ": " + kind);
    printl(job, "Writing " + file);
    // Put in place together with the TeX and MIDI files when the run succeeds.
    stage_output(job, file, musicxml_text(x.score, "zuv " + trimmed(job.version)));
}

}  // namespace zuv
