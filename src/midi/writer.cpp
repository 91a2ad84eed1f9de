/*
 * Builds the whole MIDI file as a string in memory and hands it to the output stage under the
 * job's name. Every chunk states its length before its data, so lengths are computed first, from
 * the same walk over a track's segments that later copies the bytes. The conductor is stored after
 * the voice tracks but written before them. The event collection must be finished by then, since
 * the track buffers are only read here. Two converters for variable-length quantities stand beside
 * the writer.
 */
#include "midi/writer.h"

#include <algorithm>

#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "driver/outputs.h"
#include "midi/events.h"

namespace zuv {

namespace {

void add_byte(std::string& out, int b) { out.push_back(static_cast<char>(b & 0xFF)); }

// Most significant byte first, as MIDI chunk lengths require: 300 goes out as 00 00 01 2C.
void add_be32(std::string& out, long long v) {
    for (int k = 3; k >= 0; --k) add_byte(out, static_cast<int>((v >> (8 * k)) & 0xFF));
}

// Bytes of a track's byte stream: its segments, the last one ending at imidi.
long long stream_length(const MidiTrack& tr) {
    long long total = 0;
    for (int k = 1; k <= tr.seg_count; ++k) {
        int end = k == tr.seg_count ? tr.imidi : tr.seg_end[k];
        int start = tr.seg_start[k];
        // An empty segment ends one before its start and adds nothing: a fresh track has start 1
        // and imidi 0.
        if (end >= start) total += end - start + 1;
    }
    return total;
}

// Each segment goes out in one piece.
void add_stream(std::string& out, const MidiTrack& tr) {
    for (int k = 1; k <= tr.seg_count; ++k) {
        int end = k == tr.seg_count ? tr.imidi : tr.seg_end[k];
        int start = tr.seg_start[k];
        // Must skip exactly what stream_length skips, or the chunk's stated length would no longer
        // match its data.
        if (end < start) continue;
        const auto* first = tr.bytes.data() + start;
        out.append(reinterpret_cast<const char*>(first), static_cast<std::size_t>(end - start + 1));
    }
}

// A zero delta time and the end-of-track meta event: four bytes that the callers' length sums
// already include.
void add_end_of_track(std::string& out) {
    add_byte(out, 0x00);
    add_byte(out, 0xFF);
    add_byte(out, 0x2F);
    add_byte(out, 0x00);
}

// Instrument of every staff: the instruments take the staves in order by their staff counts.
OneBased<int, kMaxStaves> instrument_of_staff(Job& job) {
    // Staff counts of 2 and 1 give staves 1, 2 and 3 the instruments 1, 1 and 2.
    const HeaderData& h = job.header2;
    OneBased<int, kMaxStaves> inst{};
    int staff = 0;
    int i = 0;
    while (staff < h.staff_count) {
        ++i;
        // Reached when the staff counts of all instruments together cover fewer staves than the
        // header gives.
        if (i > kMaxInstruments) {
            console_line_and_stop(job, "Screwup!");
        }
        for (int k = 1; k <= h.inst_staff_count[i] && staff < kMaxStaves; ++k)
            inst[++staff] = i;
    }
    return inst;
}

// The report of bytes stored per track, ten counts to a line.
void report_bytes(Job& job) {
    const Commidi& m = job.commidi;
    // One blank, then the label right-aligned in 12 characters.
    std::string line = std::string(" ") + " Bytes used:";
    int on_line = 0;
    for (int t = 0; t <= m.track_count; ++t) {
        // Flushing before the eleventh count, not after the tenth, leaves the last line to the
        // code after the loop, so exactly ten tracks give one line.
        if (on_line == 10) {
            console_raw(job, line);
            log_line(job, line);
            line.clear();
            on_line = 0;
        }
        // This is the fill of the buffer, which can differ from stream_length once a track has
        // several segments.
        line += fmt_i(m.track[static_cast<std::size_t>(t)].imidi, 6);
        ++on_line;
    }
    console_raw(job, line);
    log_line(job, line);
}

}  // namespace

std::uint32_t isetvarlen(Job& job, int value, int& nbytes) {
    if (value < 0) value = 0;
    // Four bytes of seven bits each hold at most 2^28 - 1.
    if (value >= (1 << 28)) {
        console_line_and_stop(job, "Problem in function isetvarlen");
    }
    std::uint32_t packed = static_cast<std::uint32_t>(value) & 0x7Fu;
    nbytes = 1;
    // Each higher group of seven bits gets the continuation bit and lands one byte further up. For
    // 200 the low group is 0x48 and the rest is 1, giving 0x8148 with nbytes 2; the file order is
    // 81 48.
    for (std::uint32_t rest = static_cast<std::uint32_t>(value) >> 7; rest != 0; rest >>= 7) {
        packed |= ((rest & 0x7Fu) | 0x80u) << (8 * nbytes);
        ++nbytes;
    }
    return packed;
}

int igetvarlen(Job& job, int track, int pos, int& nbytes) {
    const MidiTrack& tr = job.commidi.track[static_cast<std::size_t>(track)];
    int value = 0;
    nbytes = 0;
    while (true) {
        if (nbytes == 4) {
            console_line_and_stop(job, "Messup in igetvarlen");
        }
        int p = pos + nbytes;
        // A position outside the buffer reads as 0, which has no continuation bit and so ends the
        // quantity.
        int b = p >= 1 && p < static_cast<int>(tr.bytes.size()) ? tr.bytes[static_cast<std::size_t>(p)] : 0;
        // The bytes 81 48 give 1, then 1 * 128 + 72 = 200.
        value = value * 128 + (b & 0x7F);
        ++nbytes;
        if ((b & 0x80) == 0) return value;
    }
}

std::string writemidi(Job& job, const std::string& job_name, int job_len) {
    const Commidi& m = job.commidi;
    const HeaderData& h = job.header2;
    int voices = m.track_count;
    std::string name = job_name.substr(0, static_cast<std::size_t>(job_len));
    // Exactly five characters, because the fixed lengths 27 and 35 below count on them.
    std::string version = padded(m.version, 5).substr(0, 5);
    std::string out;
    // Room for the whole file at once: the streams and, per track, well over
    // its header, name and end bytes.
    std::size_t size = 64 + static_cast<std::size_t>(job_len);
    for (int t = 0; t <= voices; ++t)
        size += static_cast<std::size_t>(stream_length(m.track[static_cast<std::size_t>(t)])) + 64;
    int longest_name = 0;
    for (int i = 1; i <= kMaxInstruments; ++i) longest_name = std::max(longest_name, job.p2tex.inst_name_len[i]);
    out.reserve(size + static_cast<std::size_t>(voices) * static_cast<std::size_t>(longest_name));

    out += "MThd";
    // Six data bytes follow: format 1, the number of tracks including the conductor, and 240 ticks
    // per quarter note (0x00F0).
    add_be32(out, 6);
    add_byte(out, 0x00);
    add_byte(out, 0x01);
    add_byte(out, 0x00);
    add_byte(out, voices + 1);
    add_byte(out, 0x00);
    add_byte(out, 0xF0);

    const MidiTrack& conductor = m.track[static_cast<std::size_t>(voices)];
    out += "MTrk";
    // 35 is four bytes before the text, 27 fixed characters of text and four end-of-track bytes;
    // the job name comes on top.
    add_be32(out, stream_length(conductor) + 35 + job_len);
    add_byte(out, 0x00);
    add_byte(out, 0xFF);
    add_byte(out, 0x01);
    add_byte(out, job_len + 27);
    out += name + ".mid, produced by ZUV " + version;
    add_stream(out, conductor);
    add_end_of_track(out);

    OneBased<int, kMaxStaves> inst = instrument_of_staff(job);
    std::array<int, kMidiTrackSlots> staff_of_track{};
    for (int s = 1; s <= h.staff_count; ++s) {
        staff_of_track[static_cast<std::size_t>(m.track_of_voice1[s])] = s;
        // The second voice's track number counts only for a staff that has a second voice.
        if (m.staff_two_voices[s])
            staff_of_track[static_cast<std::size_t>(m.track_of_voice2[s])] = s;
    }
    for (int t = 0; t < voices; ++t) {
        const MidiTrack& tr = m.track[static_cast<std::size_t>(t)];
        int s = staff_of_track[static_cast<std::size_t>(t)];
        int i = inst[s];
        int c = midi_channel(t);
        int program = m.staff_program[s];
        int name_len = job.p2tex.inst_name_len[i];
        // Padded or cut to name_len, so that the name matches both its own length byte and the
        // chunk length.
        std::string inst_name = padded(h.inst_name[i], static_cast<std::size_t>(name_len))
                                    .substr(0, static_cast<std::size_t>(name_len));
        out += "MTrk";
        // 11 is three bytes of program change, four of balance and four of end of track. A name
        // adds four bytes and its characters; an instrument without one gets no name event.
        add_be32(out, stream_length(tr) + 11 + (name_len > 0 ? 4 + name_len : 0));
        add_byte(out, 0x00);
        add_byte(out, 0xC0 + c);
        add_byte(out, program);
        add_byte(out, 0x00);
        add_byte(out, 0xB0 + c);
        add_byte(out, 0x0A);
        add_byte(out, m.track_balance[static_cast<std::size_t>(t)]);
        if (name_len > 0) {
            add_byte(out, 0x00);
            add_byte(out, 0xFF);
            add_byte(out, 0x03);
            add_byte(out, name_len);
            out += inst_name;
        }
        printl(job, "MIDI instrument " + fmt_i(t, 2) + " is " + fmt_i(program, 3));
        add_stream(out, tr);
        add_end_of_track(out);
    }
    report_bytes(job);
    return out;
}

void midi_write_file(Job& job) {
    if (!job.commidi.midi_on) return;
    std::string file = job.job_name.substr(0, static_cast<std::size_t>(job.job_len)) + ".mid";
    console_empty(job);
    log_line(job, "");
    printl(job, "Writing " + file);
    stage_output(job, file, writemidi(job, job.job_name, job.job_len));
}

}  // namespace zuv
