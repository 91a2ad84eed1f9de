#include "midi/events.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bar/beamgroup.h"
#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "midi/midi_defaults.h"
#include "midi/writer.h"

namespace zuv {

namespace {

// The pitch byte of a time filler's note-off: no note of the input sounds this low.
constexpr int kFillerPitch = 0;

// The ticks of dur64 64th notes, rounded half away from zero as std::lround
// rounds. Below 2^23 a float's whole part and fraction are exact, so the
// rounding is done here without the library call; other values go to lround.
int ticks_of(float dur64) {
    float x = dur64 * static_cast<float>(kTicksPer64th);
    if (!(std::fabs(x) < 8388608.0f)) return static_cast<int>(std::lround(x));
    int whole = static_cast<int>(x);
    float fraction = x - static_cast<float>(whole);
    if (fraction >= 0.5f) return whole + 1;
    if (fraction <= -0.5f) return whole - 1;
    return whole;
}

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int floor_mod(int a, int b) { return a - b * floor_div(a, b); }

// Makes track t's buffer hold position `last`. A track's buffer starts with
// room for kMidiTrackBytes and grows as a long piece needs: a MIDI track may
// be far longer, and no event is dropped.
[[gnu::noinline]] void grow_track(MidiTrack& tr, std::size_t last) {
    std::size_t size = tr.bytes.size();
    while (size <= last) size = std::max(2 * size, static_cast<std::size_t>(kMidiTrackBytes) + 1);
    // The new buffer comes zeroed from calloc; the stored bytes are copied in one piece.
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> grown(size);
    std::copy(tr.bytes.data(), tr.bytes.data() + tr.bytes.size(), grown.data());
    tr.bytes.swap(grown);
}

// Room for n more bytes in track tr: the place of its first one.
std::uint8_t* room_for(MidiTrack& tr, int n) {
    std::size_t last = static_cast<std::size_t>(tr.imidi) + static_cast<std::size_t>(n);
    if (tr.bytes.size() <= last) grow_track(tr, last);
    return tr.bytes.data() + tr.imidi + 1;
}

// The n bytes placed by room_for count as stored.
void stored(MidiTrack& tr, int n) {
    tr.imidi += n;
    tr.bytes_reached = std::max(tr.bytes_reached, tr.imidi);
}

// Appends n bytes to track t.
void put_bytes(Job& job, int t, const std::uint8_t* bytes, int n) {
    MidiTrack& tr = job.commidi.track[static_cast<std::size_t>(t)];
    std::copy(bytes, bytes + n, room_for(tr, n));
    stored(tr, n);
}

void put_byte(Job& job, int t, int byte) {
    std::uint8_t b = static_cast<std::uint8_t>(byte & 0xFF);
    put_bytes(job, t, &b, 1);
}

// The variable-length quantity of a value of 16384 or more (or below 0) into
// out; returns its length (at most 4).
[[gnu::noinline]] int long_varlen_bytes(Job& job, int value, std::uint8_t* out) {
    int n = 0;
    std::uint32_t packed = isetvarlen(job, value, n);
    for (int k = n - 1; k >= 0; --k) *out++ = static_cast<std::uint8_t>((packed >> (8 * k)) & 0xFFu);
    return n;
}

// The variable-length quantity, most significant byte first, into out;
// returns its length (at most 4). Values of one and two bytes are encoded here.
int varlen_bytes(Job& job, int value, std::uint8_t* out) {
    if (value >= 0 && value < 0x80) {
        out[0] = static_cast<std::uint8_t>(value);
        return 1;
    }
    if (value >= 0 && value < 0x4000) {  // a note's length mostly
        out[0] = static_cast<std::uint8_t>(0x80 | (value >> 7));
        out[1] = static_cast<std::uint8_t>(value & 0x7F);
        return 2;
    }
    return long_varlen_bytes(job, value, out);
}

void put_varlen(Job& job, int t, int value) {
    std::uint8_t bytes[4];
    int n = varlen_bytes(job, value, bytes);
    put_bytes(job, t, bytes, n);
}

// A channel event after `delta` ticks, written straight into the track.
inline void put_event(Job& job, MidiTrack& tr, int delta, int status, int data1, int data2) {
    std::uint8_t* out = room_for(tr, 7);
    int n = varlen_bytes(job, delta, out);
    out[n] = static_cast<std::uint8_t>(status & 0xFF);
    out[n + 1] = static_cast<std::uint8_t>(data1 & 0xFF);
    out[n + 2] = static_cast<std::uint8_t>(data2 & 0xFF);
    stored(tr, n + 3);
}

void put_event(Job& job, int t, int delta, int status, int data1, int data2) {
    put_event(job, job.commidi.track[static_cast<std::size_t>(t)], delta, status, data1, data2);
}

bool find_acc(const MidiAccidentals& list, int level, int& shift) {
    for (int k = 1; k <= list.count; ++k) {
        if (list.level[k] == level) {
            shift = list.shift[k];
            return true;
        }
    }
    return false;
}

// Sets the entry of `level`; a full list gives up its oldest entry.
void set_acc(MidiAccidentals& list, int level, int shift) {
    for (int k = 1; k <= list.count; ++k) {
        if (list.level[k] == level) {
            list.shift[k] = shift;
            return;
        }
    }
    if (list.count == kMidiAccidentals) {
        for (int k = 1; k < kMidiAccidentals; ++k) {
            list.level[k] = list.level[k + 1];
            list.shift[k] = list.shift[k + 1];
        }
        list.count -= 1;
    }
    list.count += 1;
    list.level[list.count] = level;
    list.shift[list.count] = shift;
}

int clamp_byte(int v) { return v < 0 ? 0 : (v > 127 ? 127 : v); }

// The events of track t after its remembered tie position: their accumulated
// times, status and data bytes.
struct MidiEvent {
    int time;
    int status, data1, data2;
};

// The second note of a tie has been written: its note-on and the first note's
// note-off go, so the first note sounds on to the second one's end.
void merge_tie(Job& job, int t) {
    MidiTrack& tr = job.commidi.track[static_cast<std::size_t>(t)];
    std::vector<MidiEvent> events;
    int pos = tr.tie_pos + 1;
    int time = 0;
    while (pos <= tr.imidi) {
        int n = 0;
        time += igetvarlen(job, t, pos, n);
        pos += n;
        if (pos + 2 > tr.imidi) break;
        const auto* b = &tr.bytes[static_cast<std::size_t>(pos)];
        events.push_back({time, b[0], b[1], b[2]});
        pos += 3;
    }
    int first = -1, second = -1;
    for (int k = 0; k < static_cast<int>(events.size()) && second < 0; ++k) {
        if (events[static_cast<std::size_t>(k)].data1 != tr.tie_pitch) continue;
        if (first < 0)
            first = k;
        else
            second = k;
    }
    if (second < 0) {
        printl(job, "Program error, tied notes, send source to Dr. Zam");
        return;
    }
    tr.imidi = tr.tie_pos;
    int last = 0;
    for (int k = 0; k < static_cast<int>(events.size()); ++k) {
        if (k == first || k == second) continue;
        const MidiEvent& e = events[static_cast<std::size_t>(k)];
        put_event(job, t, e.time - last, e.status, e.data1, e.data2);
        last = e.time;
    }
}

// Note duration in ticks after the septuplet correction: sevens of 69 or 34
// ticks add up to 480 and 240.
int corrected_ticks(MidiTrack& tr, int ticks) {
    if (ticks == 69) {
        tr.count69 += 1;
        if ((tr.count69 - 1) % 7 >= 4) return 68;
    } else if (ticks == 34) {
        tr.count34 += 1;
        if ((tr.count34 - 1) % 7 >= 5) return 35;
    }
    return ticks;
}

void write_filler(Job& job, int t, float dur) {
    Commidi& m = job.commidi;
    MidiTrack& tr = m.track[static_cast<std::size_t>(t)];
    int ticks = ticks_of(dur);
    // A track silent since the start: its first note-on will add the gap.
    if (ticks_of(tr.rest_pending) == m.midi_time) ticks -= m.midi_gap;
    put_event(job, t, ticks < 0 ? 0 : ticks, 0x80 + midi_channel(t), kFillerPitch, 0);
}

// Inlined into the note path, as is track_pitch: a note's events are the
// hot work of pass 2's MIDI, and two calls per note cost a tenth of it.
[[gnu::always_inline]] inline void write_note(Job& job, MidiTrack& tr, int t, int level, int pitch, float dur) {
    Commidi& m = job.commidi;
    int ch = midi_channel(t);
    int velocity = clamp_byte(m.track_velocity[static_cast<std::size_t>(t)]);
    long long delta = (tr.imidi == 0 ? 0 : m.midi_gap) + static_cast<long long>(ticks_of(tr.rest_pending));
    tr.rest_pending = 0;
    if (delta >= (1LL << 28)) {
        console_line_and_stop(job, "You got >4 bytes, something is bogus.", pass2_line(job));
    }
    put_event(job, tr, static_cast<int>(delta), 0x90 + ch, pitch, velocity);
    int after_on = tr.imidi;
    for (int k = 1; k <= m.chord_count; ++k)
        put_event(job, tr, 0, 0x90 + ch, m.chord_pitch[k], velocity);
    int off = corrected_ticks(tr, ticks_of(dur)) - m.midi_gap;
    put_event(job, tr, off < 0 ? 0 : off, 0x80 + ch, pitch, 0);
    for (int k = 1; k <= m.chord_count; ++k)
        put_event(job, tr, 0, 0x80 + ch, m.chord_pitch[k], 0);
    m.chord_count = 0;

    if (tr.tie_active && tr.tie_end_level != 0 && tr.tie_end_level == level) {
        merge_tie(job, t);
        tr.tie_end_level = 0;
        // In a chain of ties the merged note stays open at the same position.
        if (!m.tie_chain) {
            tr.tie_start_level = 0;
            tr.tie_active = false;
        }
    } else {
        // A note between the two ends: a slur from a pitch back to the same
        // pitch over other notes is a phrase, not a tie, and its last note sounds.
        if (tr.tie_active) {
            tr.tie_active = false;
            tr.tie_end_level = 0;
            if (!tr.tie_start_new) tr.tie_start_level = 0;
        }
        if (tr.tie_start_new && tr.tie_start_level == level) {
            tr.tie_active = true;
            tr.tie_pos = after_on;
            tr.tie_pitch = pitch;
        }
    }
    tr.tie_start_new = false;
}

// Pending rests and the conductor brought up to the conductor time, as time fillers.
void bring_up_to_time(Job& job) {
    Commidi& m = job.commidi;
    for (int t = 0; t < m.track_count; ++t) {
        MidiTrack& tr = m.track[static_cast<std::size_t>(t)];
        if (tr.rest_pending > 0) {
            addmidi(job, t, 30, 0, 0, tr.rest_pending, false, true);
            tr.rest_pending = 0;
        }
    }
    if (m.midi_last_time < m.midi_time) {
        addmidi(job, m.track_count, 30, 0, 0,
                static_cast<float>(m.midi_time - m.midi_last_time) / static_cast<float>(kTicksPer64th), false, true);
        m.midi_last_time = m.midi_time;
    }
}

// Start of the bar being written within its block (64ths).
int bar_start_in_block(const All& a) {
    int bar_end = a.bar_in_block * a.lenbar + a.pickup_len;
    if (a.pickup_len > 0) bar_end -= a.lenbar;
    return bar_end - a.bar_len_cur;
}

// The key the MIDI pitches of the current note use: a key change of the block
// takes effect at its own time.
int key_at_current_note(const Job& job) {
    const All& a = job.all;
    if (a.key_change_time < 0) return a.key;
    float t = static_cast<float>(bar_start_in_block(a)) + a.event_time[job.p2bar.cur_event];
    return t + 0.001f < static_cast<float>(a.key_change_time) ? a.key_before_change : a.key;
}

// The bar being written is the block's multibar rest.
bool multibar_rest_bar(const All& a) { return a.mbrest_bar > 0 && a.mbrest_bar == a.bar_in_block && a.mbrest_len > 1; }

// Every track from voice track 0 to the conductor.
template <typename F>
void each_track(Job& job, F f) {
    for (int t = 0; t <= job.commidi.track_count; ++t) f(job.commidi.track[static_cast<std::size_t>(t)], t);
}

}  // namespace

bool midi_collecting(const Job& job) {
    return job.commidi.midi_on != 0 && job.commidi.track_count > 0 && job.commidi.track_count < kMidiTrackSlots;
}

int midi_channel(int track) {
    static constexpr int kChannels[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    if (track >= 0 && track < 15) return kChannels[track];
    return kChannels[(track < 0 ? 0 : track) % 15];
}

int iashft(int acc) {
    switch (acc) {
        case 1: return -1;
        case 2: return 1;
        case 5: return -2;
        case 6: return 2;
        default: return 0;  // natural, code 4
    }
}

namespace {

// The MIDI pitch of a note on track tr (number t); see midi_pitch.
[[gnu::always_inline]] inline int track_pitch(Job& job, MidiTrack& tr, int t, int level, int acc, int key) {
    // Per degree of the scale (level mod 7, 0 = C): the number of sharps,
    // and of flats, from which the key raises or lowers that degree (the
    // sharps come in the order F C G D A E B, the flats in the reverse).
    static constexpr int kSharpsFrom[7] = {7, 2, 4, 6, 1, 3, 5};
    static constexpr int kFlatsFrom[7] = {1, 6, 4, 2, 7, 5, 3};
    int base = floor_div(level * 12, 7) + 11;
    int degree = floor_mod(level, 7);
    int keyed = base;
    if (key > 0 && kSharpsFrom[degree] <= key) keyed += 1;
    if (key < 0 && kFlatsFrom[degree] <= -key) keyed -= 1;
    int shift = 0;
    bool found = false;
    if (acc != 0) {
        shift = iashft(acc);
        set_acc(tr.bar_acc, level, shift);
        found = true;
    } else if (find_acc(tr.bar_acc, level, shift)) {
        found = true;
    } else if (find_acc(tr.carried_acc, level, shift)) {
        found = true;
        set_acc(tr.carried_found, level, shift);
    }
    int pitch = keyed;
    if (found) pitch = job.p2opt.rel_accidentals ? keyed + shift : base + shift;
    return pitch + job.commidi.track_transpose[static_cast<std::size_t>(t)];
}

// A rest, or a note that is not sounded: its time waits for the track's next
// event, and the accidentals carried to the next note end.
inline void pass_as_rest(MidiTrack& tr, float dur) {
    tr.rest_pending += dur;
    tr.carried_acc.count = 0;
}

// A sounding note of track tr (number t): a chord note joins the list of the
// next main note, a main note is written with the chord notes collected.
[[gnu::always_inline]] inline void add_sounding(Job& job, MidiTrack& tr, int t, int level, int acc, int key,
                                                float dur) {
    Commidi& m = job.commidi;
    int pitch = track_pitch(job, tr, t, level, acc, key);
    // A note above or below the 128 MIDI pitches (far off the staff, or
    // moved there by a transposition) is not sounded; its time passes as a
    // rest's. Pitch 0 stays free for the time fillers' note-offs.
    bool sounds = pitch >= 1 && pitch <= 127;
    if (m.collecting) {
        if (m.chord_count >= kMidiChordNotes) {
            console_empty(job);
            console_line_and_stop(job, "21 chord notes is too many for midi processor", pass2_line(job));
        }
        if (sounds) m.chord_pitch[++m.chord_count] = pitch;
    } else if (!sounds && m.chord_count == 0) {
        pass_as_rest(tr, dur);
        tr.carried_found.count = 0;
    } else {
        if (!sounds) {
            // The chord sounds without its main note: its first note takes the main note's place.
            pitch = m.chord_pitch[1];
            for (int k = 1; k < m.chord_count; ++k) m.chord_pitch[k] = m.chord_pitch[k + 1];
            m.chord_count -= 1;
        }
        write_note(job, tr, t, level, pitch, dur);
        // A carried accidental belongs to the tied note only; it goes on
        // while that note is tied onward (over a further bar line).
        // (Only the first `count` entries of a list are ever read.)
        if (tr.tie_active)
            tr.carried_acc = tr.carried_found;
        else
            tr.carried_acc.count = 0;
        tr.carried_found.count = 0;
    }
}

}  // namespace

int midi_pitch(Job& job, int t, int level, int acc, int key) {
    return track_pitch(job, job.commidi.track[static_cast<std::size_t>(t)], t, level, acc, key);
}

void addmidi(Job& job, int track, int level, int acc, int key, float dur, bool rest, bool filler) {
    Commidi& m = job.commidi;
    if (track < 0 || track >= kMidiTrackSlots) return;
    MidiTrack& tr = m.track[static_cast<std::size_t>(track)];
    if (filler) {
        write_filler(job, track, dur);
    } else if (rest) {
        pass_as_rest(tr, dur);
    } else {
        add_sounding(job, tr, track, level, acc, key, dur);
    }
}

void midievent(Job& job, char kind, int value, int value2) {
    Commidi& m = job.commidi;
    int t = m.track_count;
    int delta = m.midi_time - m.midi_last_time;
    if (kind != 't' && kind != 'm' && kind != 'k') {
        console_line_and_stop(job, "Program flameout in midievent");
    }
    put_varlen(job, t, delta < 0 ? 0 : delta);
    put_byte(job, t, 0xFF);
    if (kind == 't') {
        // Microseconds per quarter note; three bytes hold at most 0xFFFFFF.
        long long us = value > 0 ? std::llround(60000000.0 / value) : 0xFFFFFF;
        if (us > 0xFFFFFF) us = 0xFFFFFF;
        put_byte(job, t, 0x51);
        put_byte(job, t, 0x03);
        put_byte(job, t, static_cast<int>(us >> 16));
        put_byte(job, t, static_cast<int>(us >> 8));
        put_byte(job, t, static_cast<int>(us));
        m.tempo_written = true;
        m.tempo_bpm = value;
    } else if (kind == 'm') {
        int log2d = 0;
        for (int d = value2; d > 1; d /= 2) ++log2d;
        put_byte(job, t, 0x58);
        put_byte(job, t, 0x04);
        put_byte(job, t, value);
        put_byte(job, t, log2d);
        put_byte(job, t, 24);
        put_byte(job, t, 8);
    } else {
        put_byte(job, t, 0x59);
        put_byte(job, t, 0x02);
        put_byte(job, t, (value + 256) % 256);
        put_byte(job, t, 0);
    }
    m.midi_last_time = m.midi_time;
}

int midi_track_of_voice(const Job& job, int voice) {
    const All& a = job.all;
    const Commidi& m = job.commidi;
    if (voice >= 1 && voice <= a.staff_count) return m.track_of_voice1[voice];
    for (int iv = 1; iv <= a.staff_count; ++iv)
        if (a.nvmx[iv] == 2 && a.ivmx[iv][2] == voice)
            return m.staff_two_voices[iv] ? m.track_of_voice2[iv] : -1;
    return -1;
}

void midi_pause(Job& job, float quarters, int meter_den, int bar_len) {
    Commidi& m = job.commidi;
    int q = static_cast<int>(std::lround(4 * quarters));
    m.pauses_replays += 1;
    midievent(job, 'm', q, 16);
    for (int t = 0; t < m.track_count; ++t) addmidi(job, t, 0, 0, 0, static_cast<float>(4 * q), true, false);
    m.midi_time += static_cast<int>(std::lround(240 * quarters));
    midievent(job, 'm', meter_den * bar_len / 64, meter_den);
}

void midi_macro_record(Job& job, int n) {
    Commidi& m = job.commidi;
    if (m.macro_recording != 0 || n < 1 || n > kMaxMacros) return;
    bring_up_to_time(job);
    m.macro_recording = n;
    m.macro_recorded[n] = true;
    m.macro_start_time[n] = m.midi_time;
    each_track(job, [&](MidiTrack& tr, int t) {
        m.macro_pos_start[n][t] = tr.imidi + 1;
        m.macro_from_empty[n][t] = tr.imidi == 0;
    });
}

void midi_macro_end(Job& job) {
    Commidi& m = job.commidi;
    int n = m.macro_recording;
    if (n == 0) return;
    m.macro_len[n] = m.midi_time - m.macro_start_time[n];
    bring_up_to_time(job);
    each_track(job, [&](MidiTrack& tr, int t) {
        m.macro_pos_end[n][t] = tr.imidi;
    });
    m.macro_recording = 0;
}

void midi_macro_play(Job& job, int n) {
    Commidi& m = job.commidi;
    if (m.macro_recording != 0 || n < 1 || n > kMaxMacros || !m.macro_recorded[n]) return;
    bring_up_to_time(job);
    m.pauses_replays += 1;
    each_track(job, [&](MidiTrack& tr, int t) {
        if (tr.seg_count + 2 > kMidiSegments) {
            console_empty(job);
            console_line_and_stop(job, "Too many MIDI macro replays: at most " + fmt_int((kMidiSegments - 1) / 2),
                                       pass2_line(job));
        }
        // A recording that began in an empty track starts without the gap that
        // every later note-on waits: the replay gets it from a time filler.
        if (t < m.track_count && m.macro_from_empty[n][t])
            put_event(job, t, m.midi_gap, 0x80 + midi_channel(t), kFillerPitch, 0);
        int k = tr.seg_count;
        tr.seg_end[k] = tr.imidi;
        tr.seg_start[k + 1] = m.macro_pos_start[n][t];
        tr.seg_end[k + 1] = m.macro_pos_end[n][t];
        tr.seg_start[k + 2] = tr.imidi + 1;
        tr.seg_count += 2;
        // A tie cannot be merged across the replayed bytes.
        tr.tie_start_level = 0;
        tr.tie_end_level = 0;
        tr.tie_active = false;
    });
    m.midi_time += m.macro_len[n];
    m.midi_last_time += m.macro_len[n];
}

// ---- Entry points ----

void midi_start_of_pass2(Job& job, int start_key) {
    midi_start_of_pass2(job, start_key, job.header2.meter_num, job.header2.meter_den);
}

void midi_start_of_pass2(Job& job, int start_key, int meter_num, int meter_den) {
    midi_reset_events(job.commidi);
    if (!midi_collecting(job)) return;
    const HeaderData& h = job.header2;
    midievent(job, 'k', start_key, 0);
    float fraction = h.mtrnum0;
    if (fraction > 0.001f) {
        int k = 0;
        while (k <= 5) {
            float f = fraction * static_cast<float>(1 << k);
            if (std::fabs(f - std::round(f)) < 0.001f) break;
            ++k;
        }
        if (k > 5) {
            console_line(job, "Problem finding meter for pickup bar");
            fraction = 1;
            k = 0;
        }
        midievent(job, 'm', static_cast<int>(std::lround(fraction * static_cast<float>(1 << k))), (1 << k) * h.meter_den);
    } else {
        midievent(job, 'm', meter_num, meter_den);
    }
}

void midi_silent_voices(Job& job) {
    if (!midi_collecting(job)) return;
    const All& a = job.all;
    const Commidi& m = job.commidi;
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        if (!m.staff_two_voices[iv] || a.nvmx[iv] != 1) continue;
        // A multibar rest counts with all its bars.
        int bars = a.bar_count_blk + (a.mbrest_bar > 0 ? a.mbrest_len - 1 : 0);
        int len = (job.p2drv.first_block && a.pickup_len > 0) ? a.pickup_len + a.bar_len_cur * (bars - 1)
                                                               : a.bar_len_cur * bars;
        if (len > 0)
            addmidi(job, m.track_of_voice2[iv], 0, 0, 0, static_cast<float>(len), true, false);
    }
}

void midi_note(Job& job, int voice, int note) {
    if (!midi_collecting(job)) return;
    int t = midi_track_of_voice(job, voice);
    if (t < 0 || t >= job.commidi.track_count) return;
    All& a = job.all;
    float dur = fnote2(job, voice, note);
    int key = key_at_current_note(job);
    if (btest(a.note_flags_5[voice][note], nf5::kRest)) {
        // The multibar rest stands for all its bars.
        if (multibar_rest_bar(a)) dur *= static_cast<float>(a.mbrest_len);
        addmidi(job, t, 0, 0, key, dur, true, false);
        return;
    }
    if (btest(a.note_flags_2[voice][note], nf2::kHasChord)) {
        job.commidi.collecting = true;
        for (int k = 1; k <= a.chord_count; ++k) {
            std::uint32_t w1 = a.chord_w1[k];
            if (igetbits(w1, chord1::kMainNote) != note || chord_voice(w1) != voice) continue;
            int acc = 0;
            if (btest(w1, chord1::kHasAccid))
                acc = igetbits(w1, chord1::kAccid) + (btest(w1, chord1::kAccidDoubled) ? 4 : 0);
            addmidi(job, t, igetbits(w1, chord1::kLevel), acc, key, dur, false, false);
        }
        job.commidi.collecting = false;
    }
    add_sounding(job, job.commidi.track[static_cast<std::size_t>(t)], t, a.note_level[voice][note],
                 igetbits(a.note_flags_3[voice][note], nf3::kAccid), key, dur);
}

void midi_bar_end(Job& job) {
    if (!midi_collecting(job)) return;
    Commidi& m = job.commidi;
    const All& a = job.all;
    // The block's key change, at its time in this bar (a change after the
    // block's last note comes at the end of its last bar).
    int start = bar_start_in_block(a);
    bool last_bar = a.bar_in_block == a.bar_count_blk;
    if (a.key_change_time >= start && (a.key_change_time < start + a.bar_len_cur || last_bar)) {
        int bar_time = m.midi_time;
        m.midi_time += kTicksPer64th * std::min(a.key_change_time - start, a.bar_len_cur);
        midievent(job, 'k', a.key, 0);
        m.midi_time = bar_time;
    }
    m.midi_time += kTicksPer64th * a.bar_len_cur * (multibar_rest_bar(a) ? a.mbrest_len : 1);
    if (job.p2drv.first_block && a.pickup_len > 0 && a.bar_in_block == 1)
        midievent(job, 'm', a.meter_den * a.lenbar / 64, a.meter_den);
    for (int t = 0; t < m.track_count; ++t) {
        MidiTrack& tr = m.track[static_cast<std::size_t>(t)];
        int shift = 0;
        if (tr.tie_active && find_acc(tr.bar_acc, tr.tie_start_level, shift))
            set_acc(tr.carried_acc, tr.tie_start_level, shift);
        tr.bar_acc.count = 0;
    }
}

void midi_meter_change(Job& job) {
    if (midi_collecting(job)) midievent(job, 'm', job.all.meter_num, job.all.meter_den);
}

void midi_ties_new_note(Job& job) {
    job.commidi.tie_end_seen = false;
    job.commidi.tie_chain = false;
}

void midi_tie_start(Job& job, int voice, int level) {
    if (!midi_collecting(job)) return;
    int t = midi_track_of_voice(job, voice);
    if (t < 0) return;
    MidiTrack& tr = job.commidi.track[static_cast<std::size_t>(t)];
    tr.tie_start_level = level;
    tr.tie_start_new = true;
    if (job.commidi.tie_end_seen) job.commidi.tie_chain = true;
}

void midi_tie_end(Job& job, int voice, int level, bool has_accidental) {
    if (!midi_collecting(job)) return;
    int t = midi_track_of_voice(job, voice);
    if (t < 0) return;
    MidiTrack& tr = job.commidi.track[static_cast<std::size_t>(t)];
    if (tr.tie_active && tr.tie_start_level == level && !has_accidental) {
        tr.tie_end_level = level;
        job.commidi.tie_end_seen = true;
    } else {
        tr.tie_start_level = 0;
        tr.tie_end_level = 0;
        tr.tie_active = false;
    }
}

}  // namespace zuv
