/*
 * Turns note levels, numbers and durations into the small pieces of TeX text and the stem choices
 * that writers need. Pitch names are relative: job.comoct.octave_state holds the octave of the
 * last name built, so names must be built in the order in which they are written. The middle level
 * that ncmid finds for a note's clef is the kind of value the pitch and stem routines take as
 * `middle`.
 */
#include "texout/texhelpers.h"

#include <bit>
#include <cmath>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"

namespace zuv {

// A bare letter would run into a TeX control word before it; a name in braces needs no blank.
void addblank(std::string& note) {
    if (note.size() == 1) note = " " + note;
}

std::string istring(int i) {
    std::string s;
    append_istring(s, i);
    return s;
}

// TeX takes a lone digit as a whole argument; anything else needs braces, so 12 gives {12} and -1
// gives {-1}.
void append_istring(std::string& out, int i) {
    if (i >= 0 && i <= 9) {
        out += static_cast<char>('0' + i);
        return;
    }
    out += '{';
    append_int(out, i);
    out += '}';
}

char upcaseq(Job& job, char c) {
    int code = static_cast<unsigned char>(c);
    if (code < 61 || code > 121) {
        console_line_and_stop(job, std::string("Warning, upcaseq was called with improper argument: ") + c);
    }
    return static_cast<char>(code - 32);
}

std::string notefq(Job& job, int level, int middle) {
    std::string text;
    append_notefq(job, text, level, middle);
    return text;
}

void append_notefq(Job& job, std::string& out, int level, int middle) {
    // Keep the operands positive: level + 1 + 70 shifts by ten whole octaves.
    int shifted = level + 1 + 70;
    char letter = static_cast<char>('a' + shifted % 7);
    // Level 23 gives shifted 94, hence letter d and octave -1; with middle 23 and state 0 the text
    // is {`D}.
    int octave = shifted / 7 - 10 - 4;
    if (middle == 23) letter = upcaseq(job, letter);
    int& state = job.comoct.octave_state;
    if (octave == state) {
        out += letter;
    } else {
        int j = octave - state;
        char mark = j > 0 ? '\'' : '`';
        out += '{';
        out.append(static_cast<std::size_t>(std::abs(j)), mark);
        out += letter;
        out += '}';
    }
    state = octave;
}

// Restores the octave state, so the next name is built as if this one had not been.
std::string notefq_local(Job& job, int level, int middle) {
    int kept = job.comoct.octave_state;
    std::string text = notefq(job, level, middle);
    job.comoct.octave_state = kept;
    return text;
}

// Relies on a.ivx already being the voice that holds the note.
int ncmid(Job& job, int staff, int note) {
    const All& a = job.all;
    int count = a.clef_change_count[staff];
    if (count <= 1) return a.clef_change_mid[staff][1];
    // Clef changes are timed within the block; the time list within the bar.
    int event = igetbits(a.note_flags_2[a.ivx][note], nf2::kEventIndex);
    // With a pickup, bar 1 is the short one: lenbar 64 and pickup 16 end bar 1 at 16 and bar 2 at
    // 80.
    int bar_end = a.bar_in_block * a.lenbar + a.pickup_len - (a.pickup_len > 0 ? a.lenbar : 0);
    float bar_start = static_cast<float>(bar_end - a.bar_len_cur);
    float t = bar_start + (event >= 1 && event <= kMaxEvents ? a.event_time[event] : 0.0f);
    // Searches from the latest change back; the tolerance lets a change at the note's own time
    // count.
    for (int k = count; k >= 1; --k)
        if (a.clef_change_time[staff][k] - 0.001f < t) return a.clef_change_mid[staff][k];
    console_line_and_stop(job, "Problem in ncmid()");
}

char ulfq(const Job& job, int level, int middle) {
    int d = level - middle;
    if (d < 0) return 'u';
    if (d == 0 && job.combc.mid_line_stem_up && middle == 23) return 'u';
    return 'l';
}

// A stem direction given in the flags wins over both the level and the voice rule.
char udqq(const Job& job, int level, int middle, std::uint32_t flags4, int voices_on_staff, int ivx,
          int staff_count) {
    if (btest(flags4, nf4::kStemGiven)) return btest(flags4, nf4::kStemUp) ? 'u' : 'l';
    if (voices_on_staff == 1) return ulfq(job, level, middle);
    return ivx > staff_count ? 'u' : 'l';
}

// The logarithm formulas below give, for durations under 65536 and 4095,
// exactly the highest bit and "not a power of two"; those are taken from the
// bits, and larger values keep the formulas' own rounding.
constexpr int kExactLog2Below = 65536;
constexpr int kExactDottedBelow = 4095;

int log2(int n) {
    if (n >= 1 && n < kExactLog2Below) return std::bit_width(static_cast<unsigned>(n)) - 1;
    return static_cast<int>(std::log(static_cast<double>(n)) / 0.693147181 + 1e-8);
}

bool isdotted(const Job& job, int voice, int note) {
    const All& a = job.all;
    int d = a.note_dur[voice][note];
    if (d == 0) return false;
    if (note > 1 && a.note_dur[voice][note - 1] == 0) return false;
    // A power of two has one bit set: 64 & 63 is 0, while 48 & 47 is 32, so 48 is dotted.
    if (d >= 1 && d < kExactDottedBelow) return (d & (d - 1)) != 0;
    double l = std::log(static_cast<double>(d)) / 0.693147181;
    double frac = l + 0.0005 - std::floor(l + 0.0005);
    return frac > 0.001;
}

std::string zuvshift_text(float noteheads) { return "\\zuvshift{" + fmt_short1(noteheads) + "}"; }

}  // namespace zuv
