/*
 * Helpers for writing TeX text and for reading pitch, clef, stem direction and dots from the note
 * tables. Text is passed as a string with a separate length, and both must be kept in step. The
 * pitch writer remembers the last octave in the job, so its calls must follow the order of the
 * output.
 */
#include "bar/texhelpers.h"

#include <cmath>
#include <cstdlib>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"

namespace zuv {

// Only the first out_line_len characters count; the rest is padding. A piece that would pass the
// break limit starts a new line, and the old one is written on the last pass only. Its closing "%"
// stops TeX from reading the line end as a space.
void addstr(Job& job, std::string_view text, int len, std::string& out_line, int& out_line_len) {
    std::string_view piece = text.substr(0, std::min(text.size(), static_cast<std::size_t>(std::max(len, 0))));
    int n = out_line_len;
    int m = static_cast<int>(piece.size());
    if (n + m > kOutLineBreak) {
        if (job.comlast.is_last_pass) job.unit11.write(out_line.substr(0, static_cast<std::size_t>(n)) + "%");
        out_line = padded(piece, kOutLineLen);
        out_line_len = m;
        return;
    }
    std::string joined = n > 0 ? out_line.substr(0, static_cast<std::size_t>(n)) : std::string();
    joined += piece;
    out_line = padded(joined, kOutLineLen);
    out_line_len = n + m;
}

// Keeps only the first character, so it suits one-letter pitches; empty text becomes two blanks.
void addblank(std::string& note_text, int& note_len) {
    note_text = std::string(" ") + (note_text.empty() ? ' ' : note_text[0]);
    note_len = 2;
}

void istring(int i, std::string& text, int& len) {
    // Zero is handled first because its logarithm is not finite.
    if (i == 0) {
        text = "0";
        len = 1;
        return;
    }
    int digits = static_cast<int>(std::log10(std::abs(i) * 1.0001)) + 1;
    int k = digits + (i < 0 ? 1 : 0);
    if (k == 1) {
        text = std::string(1, static_cast<char>('0' + i));
        len = 1;
        return;
    }
    // Braces make several characters one TeX argument: -5 gives "{-5}" with length 4.
    text = "{" + fmt_i(i, k) + "}";
    len = k + 2;
}

namespace {

// Rounds down for negative a, where C++ would truncate: -1 by 7 gives -1, with remainder 6. The
// divisor must be positive.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int floor_mod(int a, int b) { return a - b * floor_div(a, b); }

}  // namespace

void notefq(Job& job, std::string& note_text, int& note_len, int level, int mid_level) {
    char letter = static_cast<char>('a' + floor_mod(level + 1, 7));
    int octave = floor_div(level + 1, 7) - 4;
    if (mid_level == 23) letter = upcaseq(job, letter);
    int& state = job.comoct.octave_state;
    if (octave == state) {
        note_text = std::string(1, letter);
        note_len = 1;
        return;
    }
    // Writes one mark per octave of difference from the last pitch. Level 30 gives letter d and
    // octave 0; after octave -1 that is "{'d}", length 4.
    int j = std::abs(octave - state);
    note_text = "{" + std::string(static_cast<std::size_t>(j), octave > state ? '\'' : '`') + letter + "}";
    note_len = j + 3;
    state = octave;
}

char upcaseq(Job& job, char in) {
    int code = static_cast<unsigned char>(in);
    if (code >= 61 && code <= 121) return static_cast<char>(code - 32);
    console_line(job, std::string("Warning, upcaseq was called with improper argument: ") + in);
    stop1(job);
}

int ncmid(Job& job, int staff, int note) {
    const All& a = job.all;
    int count = a.clef_change_count[staff];
    if (count <= 1) return a.clef_change_mid[staff][1];
    int event = igetbits(a.note_flags_2[a.ivx][note], 8, nf2::kEventIndex);
    float t = a.event_time[event];
    // Searches from the latest change backwards; the tolerance lets a change at the note's own
    // time apply to it. The time is read from voice ivx, which must own the note.
    for (int k = std::min(count, 10); k >= 1; --k)
        if (a.clef_change_time[staff][k] - kTimeTolerance < t) return a.clef_change_mid[staff][k];
    console_line(job, "Problem in ncmid()");
    stop1(job);
}

char ulfq(const Job& job, float level, int mid_level) {
    float d = level - static_cast<float>(mid_level);
    if (d < -0.001f) return 'u';
    if (std::fabs(d) < 0.001f && job.combc.mid_line_stem_up && mid_level == 23) return 'u';
    return 'l';
}

char udqq(const Job& job, int level, int mid_level, std::uint32_t flags4, int voices_on_staff, int ivx,
          int staff_count) {
    // A given stem wins, then a lone voice follows its level; with two voices, the one numbered
    // above staff_count goes up.
    if (btest(flags4, nf4::kStemGiven)) return btest(flags4, nf4::kStemUp) ? 'u' : 'l';
    if (voices_on_staff == 1) return ulfq(job, static_cast<float>(level), mid_level);
    return ivx > staff_count ? 'u' : 'l';
}

// The small addend offsets rounding before truncation: 8 comes out just under 3 and would
// otherwise give 2. n must be positive.
int log2(int n) { return static_cast<int>(std::log(static_cast<double>(n)) / 0.693147181 + 1e-8); }

bool isdotted(const NoteInts& durations, int voice, int note) {
    int dur = durations[voice][note];
    if (dur == 0) return false;
    if (note > 1 && durations[voice][note - 1] == 0) return false;
    double l = std::log(static_cast<double>(dur)) / 0.693147181 + kTimeTolerance / 2;
    // A power of two has almost no fraction here, while 24 gives about 0.585 and counts as dotted.
    return l - std::floor(l) > kTimeTolerance;
}

}  // namespace zuv
