#include "midi/getmidi.h"

#include <cmath>
#include <string_view>

#include "common/job.h"
#include "driver/diagnostics.h"
#include "input/store.h"
#include "language/pass1_util.h"
#include "midi/events.h"

namespace zuv {

namespace {

// The two-letter names, each preceded by an "X", and their programs in the same order.
constexpr std::string_view kMidiNames = "XXpiXrhXhaXmaXorXguXabXvlXvaXvcXcbXtrXtbXtuXfrXsoXalXteXbsXobXbaXclXflXreXctXvo";
constexpr int kMidiNamePrograms[] = {1,  5,  7,  13, 20, 25, 33, 41, 42, 43, 44, 57, 58,
                                     59, 61, 65, 66, 67, 68, 69, 71, 72, 74, 75, 8,  55};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Walks one MIDI command; `ch` is always the character at the scanner's column.
class MidiReader {
public:
    MidiReader(Job& job, bool check_only)
        : job_(job), check_only_(check_only), sc_(check_only ? job.scan1 : job.scan2),
          staff_count_(check_only ? job.c1omget.staff_count : job.header2.staff_count) {}

    void run() {
        advance();
        while (ch_ != ' ') {
            switch (ch_) {
                case 't': tempo(); break;
                case 'i': instruments(); break;
                case 'v': per_staff_numbers("Midi velocity must be in range 1-128!",
                                            "Expected a midi velocity number here!", job_.commidi.staff_velocity,
                                            job_.commidi.track_velocity);
                    break;
                case 'b': per_staff_numbers("Midi balance must be in range 1-128!",
                                            "Expected a balance number here!", job_.commidi.staff_balance,
                                            job_.commidi.track_balance);
                    break;
                case 'T': transpositions(); break;
                case 'g': gap(); break;
                case 'p': pause(); break;
                case 'M': macro(); break;
                default: fail(sc_.column, "Illegal character in MIDI input data!");
            }
        }
        // Every MIDI file starts with a tempo: 96 unless the first command gave one.
        if (acting() && !job_.commidi.tempo_written) midievent(job_, 't', 96, 0);
    }

private:
    // Pass 2 with the voice tracks assigned: the commands take effect.
    bool acting() const { return !check_only_ && midi_collecting(job_); }

    // The next character of the command; the end of the line reads as a blank.
    void advance() {
        if (sc_.column >= kLineLen) {
            ch_ = ' ';
            return;
        }
        scan_char(job_, sc_, ch_);
    }

    [[noreturn]] void fail(int column, std::string_view message) {
        if (check_only_) err1(job_, column, message);
        errmsg(job_, sc_.line, column, 0, message);
        stop1(job_);
    }

    // A number whose first character is ch_; leaves ch_ at the character after it.
    float number() {
        float v = 0;
        readnum(job_, sc_, ch_, v);
        return v;
    }

    // Column of the last character of the number just read.
    int number_end() const {
        char c = col(sc_.line, sc_.column);
        return (is_digit(c) || c == '.') ? sc_.column : sc_.column - 1;
    }

    void tempo() {
        advance();
        if (!is_digit(ch_)) fail(sc_.column, "Expected an integer here for the pause!");
        int bpm = static_cast<int>(std::lround(number()));
        if (acting()) midievent(job_, 't', bpm, 0);
    }

    // Before each per-staff entry after the first, an optional ":" separator.
    void next_entry(int staff) {
        if (staff == 1 || ch_ == ':') advance();
    }

    void instruments() {
        for (int staff = 1; staff <= staff_count_; ++staff) {
            next_entry(staff);
            int program = 0;
            if (is_digit(ch_)) {
                program = static_cast<int>(std::lround(number()));
                if (program < 1 || program > 128) fail(number_end(), "Midi instrument number must be in range 1-128!");
            } else if (ch_ >= 'a' && ch_ <= 'z') {
                char first = ch_;
                advance();
                program = midi_program_of_name(first, ch_);
                if (program == 0) fail(sc_.column, "Unrecognized 2-letter midi instrument name!");
                advance();
            } else {
                fail(sc_.column, "Expected a midi instrument number here!");
            }
            if (!check_only_) job_.commidi.staff_program[staff] = program - 1;
        }
    }

    // A staff setting read in pass 2 also reaches the staff's voice tracks,
    // which the driver set up from the defaults after pass 1.
    void set_tracks(std::array<int, kMidiTrackSlots>& per_track, int staff, int value) {
        const Commidi& m = job_.commidi;
        if (!acting()) return;
        per_track[static_cast<std::size_t>(m.track_of_voice1[staff])] = value;
        if (m.staff_two_voices[staff])
            per_track[static_cast<std::size_t>(m.track_of_voice2[staff])] = value;
    }

    void per_staff_numbers(std::string_view range_msg, std::string_view missing_msg,
                           OneBased<int, kMaxStaves>& setting, std::array<int, kMidiTrackSlots>& per_track) {
        for (int staff = 1; staff <= staff_count_; ++staff) {
            next_entry(staff);
            if (!is_digit(ch_)) fail(sc_.column, missing_msg);
            int v = static_cast<int>(std::lround(number()));
            if (v < 1 || v > 128) fail(number_end(), range_msg);
            if (!check_only_) setting[staff] = v - 1;
            set_tracks(per_track, staff, v - 1);
        }
    }

    void transpositions() {
        for (int staff = 1; staff <= staff_count_; ++staff) {
            next_entry(staff);
            if (ch_ != '+' && ch_ != '-') fail(sc_.column, "Expected \"+\" or \"-\" for midi transposition here!");
            int sign = ch_ == '-' ? -1 : 1;
            advance();
            if (!is_digit(ch_)) fail(sc_.column, "Expected a number here!");
            int v = static_cast<int>(std::lround(number()));
            if (v % 12 != 0) fail(number_end(), "Midi transposition limited to multiples of 12!");
            if (!check_only_) job_.commidi.staff_transpose[staff] = sign * v;
            set_tracks(job_.commidi.track_transpose, staff, sign * v);
        }
    }

    void gap() {
        advance();
        if (!is_digit(ch_)) fail(sc_.column, "Expected an integer here for the midi gap!");
        int v = static_cast<int>(std::lround(number()));
        if (!check_only_) job_.commidi.midi_gap = v;
    }

    void pause() {
        advance();
        if (!is_digit(ch_) && ch_ != '.') fail(sc_.column, "Expected a number here for the pause!");
        float quarters = number();
        // The pause is written as a meter of sixteenths: a whole number of them,
        // and at most 255, the largest numerator a meter event holds.
        const float sixteenths = 4 * quarters;
        if (sixteenths < 1 || sixteenths > 255 || std::fabs(sixteenths - std::round(sixteenths)) > 0.001f)
            fail(number_end(), "Midi pause must be a multiple of .25 quarter notes, from .25 to 63.75!");
        if (acting()) midi_pause(job_, quarters, job_.all.meter_den, job_.all.bar_len_cur);
    }

    // The ID after "MR" or "MP": 1 to 20.
    int macro_id() {
        advance();
        if (!is_digit(ch_)) fail(sc_.column, "Expected MidiMacro ID number here!");
        int start = sc_.column;
        int id = static_cast<int>(std::lround(number()));
        if (id > kMaxMacros) fail(number_end(), "MidiMacro ID cannot exceed 20!");
        if (id < 1) fail(start, "Expected MidiMacro ID number here!");
        return id;
    }

    void macro() {
        C1omget& g = job_.c1omget;
        advance();
        if (ch_ == 'R') {
            if (check_only_ && g.midi_macro_recording)
                fail(sc_.column, "You tried to record a MidiMacro while already recording!");
            int id = macro_id();
            if (check_only_) {
                g.midi_macro_recording = true;
                g.midi_macro_recorded[id] = true;
            }
            if (acting()) midi_macro_record(job_, id);
        } else if (ch_ == 'P') {
            if (check_only_ && g.midi_macro_recording)
                fail(sc_.column, "You tried to play a MidiMacro before ending recording!");
            int start = sc_.column + 1;
            int id = macro_id();
            if (check_only_ && !g.midi_macro_recorded[id])
                fail(start, "Cannot play a MIDI macro before recording it!");
            if (acting()) midi_macro_play(job_, id);
        } else if (is_digit(ch_)) {
            fail(sc_.column, "Illegal character in MidiMacro sub-command!");
        } else {
            // "M" alone ends the recording; the character after it is the next sub-command.
            if (check_only_ && !g.midi_macro_recording)
                fail(sc_.column - 1, "You tried to end a MidiMacro before starting one!");
            if (check_only_) g.midi_macro_recording = false;
            if (acting()) midi_macro_end(job_);
        }
    }

    Job& job_;
    bool check_only_;
    Scanner& sc_;
    int staff_count_;
    char ch_ = ' ';
};

}  // namespace

int midi_program_of_name(char first, char second) {
    const char name[] = {first, second, '\0'};
    std::size_t p = kMidiNames.find(name);
    // Names stand at every third position from the third on (1-based).
    if (p == std::string_view::npos || (p + 1) % 3 != 0 || p + 1 < 3) return 0;
    return kMidiNamePrograms[(p + 1) / 3 - 1];
}

void getmidi(Job& job, bool check_only) { MidiReader(job, check_only).run(); }

}  // namespace zuv
