#include "language/macros.h"

#include <cmath>

#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "input/store.h"
#include "language/pass1_util.h"

namespace zuv {

void macro_next_line(Job& job, std::string& line) {
    Commac& m = job.commac;
    C1ommac& p = job.c1ommac;
    const Inbuff& s = job.inbuff;
    int n = m.macro_id;
    int first = 0;  // 1-based store position of the first character to deliver
    if (p.macro_play_line == p.macro_start_line[n]) {
        first = p.macro_start_pos[n];
        p.macro_play_base = p.macro_start_pos[n] - p.macro_start_col[n];
    } else {
        if (p.macro_play_line > p.macro_end_line[n] || p.macro_play_line > s.store_line_count) {
            m.macro_playing = 0;
            m.macro_play_ended = 1;
            return;
        }
        p.macro_play_base += s.store_line_len[p.macro_play_line - 1];
        first = p.macro_play_base + 1;
    }
    int last = p.macro_play_line == p.macro_end_line[n] ? p.macro_end_pos[n]
                                                        : p.macro_play_base + s.store_line_len[p.macro_play_line];
    int stored = static_cast<int>(s.store_text.size());
    if (last > stored) last = stored;
    if (last - first + 1 > kLineLen) last = first + kLineLen - 1;
    std::string text;
    if (last >= first && first >= 1)
        text = s.store_text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    line = padded(text, kLineLen);
    p.macro_play_line += 1;
}

namespace {


// The next character of the command, without running into the next line:
// the end of the line reads as a blank.
char command_char(Job& job) {
    if (job.scan1.column >= kLineLen) return ' ';
    return next1(job);
}

// Index of the store line the scanner took its current line from.
int current_store_line(const Job& job) { return job.inbuff.store_line_next - 1; }

// Store position (0-based) just before the first character of the current line.
int current_line_base(const Job& job) {
    int k = current_store_line(job);
    return job.inbuff.store_pos - (k >= 1 ? job.inbuff.store_line_len[k] : 0);
}

// The recording bookkeeping shared by both passes; check_end adds pass 1's
// test that the terminating "M" stands alone.
int record_macro(Job& job, const std::string& line, int c, bool check_end) {
    Commac& m = job.commac;
    C1ommac& p = job.c1ommac;
    int n = m.macro_id;
    if (n < 1 || n > kMaxMacros) return 0;
    if (!m.macro_recording) {
        p.macro_start_pos[n] = current_line_base(job) + c;
        p.macro_start_line[n] = current_store_line(job);
        p.macro_start_col[n] = c;
        m.macro_recording = 1;
    }
    if (c >= kLineLen) return 0;
    std::string rest = line.substr(static_cast<std::size_t>(c));
    int r = ntindex(rest, 'M', static_cast<int>(rest.size()));
    if (r == 0) return 0;
    int at = c + r;  // column of the terminating "M"
    if (check_end && at < kLineLen && col(line, at + 1) != ' ') err1(job, at + 1, "Improper macro termination!");
    p.macro_end_pos[n] = current_line_base(job) + at;
    p.macro_end_line[n] = current_store_line(job);
    m.macro_recording = 0;
    return r;
}

}  // namespace

int m1rec1(Job& job, const std::string& line, int c) { return record_macro(job, line, c, true); }
int mrec1(Job& job, const std::string& line, int c) { return record_macro(job, line, c, false); }

void setmac(Job& job) {
    Commac& m = job.commac;
    Scanner& sc = job.scan1;
    char kind = command_char(job);
    if (kind == 'S' && job.c1omget.ivx != 1) {
        console_empty(job);
        console_empty(job);
        console_line(job, "*********WARNING*********");
        warn1(job, sc.column, "\"MS...\" only put in parts by vextor if in voice #1!");
    }
    if (kind != 'R' && kind != 'S' && kind != 'P' && kind != ' ')
        err1(job, sc.column, "Illegal character after \"M\" (macro)!");
    if (kind == ' ') return;  // the end marker of a recording
    // Positions are taken from the store line being read, which a played line
    // is not, and a played or recorded "M" would end the outer recording: so
    // macro commands do not nest.
    if (m.macro_playing) err1(job, sc.column, "Macro commands are not allowed inside a macro being played!");
    if (m.macro_recording)
        err1(job, sc.column, "Cannot record or play a macro while another is being recorded!");
    char c = command_char(job);
    if (c < '1' || c > '9') err1(job, sc.column, "Must input number after \"MR\",\"MP\", or \"MS\"!");
    float value = 0;
    readnum(job, sc, c, value);
    if (c != ' ') err1(job, sc.column, "Macro number must be followed by a blank!");
    long n = std::lround(value);
    if (kind == 'P') {
        if (n < 1 || n > kMaxMacros || !((m.macro_recorded_mask >> n) & 1u))
            err1(job, sc.column - 1, "Cannot play a macro that has not been recorded!");
        m.macro_id = static_cast<int>(n);
        m.macro_saved_col = sc.column;
        m.macro_saved_line = sc.line;
        sc.column = kLineLen;
        job.c1ommac.macro_play_line = job.c1ommac.macro_start_line[n];
        m.macro_playing = 1;
        return;
    }
    if (n < 1 || n > kMaxMacros) err1(job, sc.column - 1, "Macro number not in range 1-20!");
    m.macro_recorded_mask |= (1u << n);
    m.macro_id = static_cast<int>(n);
    int start = sc.column;
    int r = m1rec1(job, sc.line, start);
    if (kind == 'R') return;
    // "MS": skip the recorded text up to its terminating "M" and the blank after it.
    while (m.macro_recording) {
        if (job.inbuff.store_line_next > job.inbuff.store_line_count)
            err1(job, 1, "Input ended before the \"M\" that ends the macro!");
        getbuf(job, sc.line);
        job.c1omget.line_no += 1;
        start = 0;
        r = m1rec1(job, sc.line, start);
    }
    sc.column = std::min(start + r + 1, kLineLen);
}

int ntindex(const std::string& text, char target, int len) {
    int last = lenstr(text, len);
    auto at = [&](int i) { return i >= 1 && i <= last ? text[static_cast<std::size_t>(i - 1)] : ' '; };
    auto next_target = [&](int from) {
        for (int i = from; i <= last; ++i)
            if (at(i) == target) return i;
        return 0;
    };
    int t = next_target(1);
    int b = 0;
    for (int i = 1; i <= last && b == 0; ++i)
        if (at(i) == '\\') b = i;
    if (b == 0 || (t != 0 && t < b)) return t;
    bool inside = true;
    for (int i = b + 1; i <= last; ++i) {
        if (i == t) {
            if (!inside) return i;
            t = next_target(i + 1);
            // A target just before the closing backslash still lets the literal close.
            if (at(i + 1) == '\\' && at(i + 2) == ' ') inside = false;
        } else if (inside && at(i + 1) == '\\' && at(i + 2) == ' ') {
            inside = false;
        } else if (!inside && at(i + 1) == ' ' && at(i + 2) == '\\') {
            inside = true;
        }
    }
    return 0;
}

}  // namespace zuv
