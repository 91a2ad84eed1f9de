/*
 * Console and log text comes down to to_console and to_log, which count their writes in
 * output_writes. outbar leaves a line open between calls, marked by progress_open, and the line
 * functions end it first through close_progress, so that their text starts on a fresh line. A
 * failed log append closes the log, says so on the console and throws Stop through stop1, so a
 * call that logs may not return.
 */
#include "driver/diagnostics.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "common/text.h"

namespace zuv {

namespace {

void to_console(Job& job, std::string_view text) {
    ++job.output_writes;
    job.io.console(text);
}

// The log that cannot be written: said once on the console; the log is closed.
void log_failed(Job& job) {
    // Cleared first: console_line may end an open progress line, which writes to the log too and
    // would fail again.
    job.log_open = false;
    console_line(job, "Cannot write the log file " + job.log_path + ": " + job.io.error_text());
}

// Appends to the open log; a log that cannot be written stops the run.
void to_log(Job& job, std::string_view text) {
    if (!job.log_open) return;
    ++job.output_writes;
    if (job.io.append_file(job.log_path, text)) return;
    log_failed(job);
    stop1(job);
}

// A progress line of outbar stays open until the next line of any kind.
void close_progress(Job& job) {
    if (!job.progress_open) return;
    // Cleared before the writes: if to_log fails, log_failed calls console_line, which comes back
    // here and must find nothing to close.
    job.progress_open = false;
    to_console(job, "\n");
    to_log(job, "\r\n");
}

}  // namespace

void end_progress_line(Job& job) { close_progress(job); }

void console_line(Job& job, std::string_view text) {
    close_progress(job);
    std::string s = " ";
    s.append(text);
    s.push_back('\n');
    to_console(job, s);
}

void console_raw(Job& job, std::string_view text) {
    close_progress(job);
    std::string s(text);
    s.push_back('\n');
    to_console(job, s);
}

void console_empty(Job& job) { console_raw(job, ""); }

void log_line(Job& job, std::string_view text) {
    // Comes before the test for an open log, so the console's progress line is ended even when
    // nothing is logged.
    close_progress(job);
    if (!job.log_open) return;
    std::string s(text);
    s.append("\r\n");
    to_log(job, s);
}

void printl(Job& job, std::string_view text) {
    console_line(job, text);
    log_line(job, text);
}

void write_zuvaerr(Job& job, int line) {
    const std::string name = "zuvaerr.dat";
    std::string reason;
    if (job.io.path_kind(name) == Io::PathKind::read_only_file)
        reason = "the file is read-only";
    else if (!job.io.write_file(name, fmt_i(line, 6) + "\r\n"))
        reason = job.io.error_text();
    else
        return;
    printl(job, "WARNING: cannot write " + name + ": " + reason);
}

int reported_line(const Job& job, int store_line) { return job.inbuff.file_line(store_line); }

void stop_at_line(Job& job, int store_line) {
    write_zuvaerr(job, reported_line(job, store_line));
    stop1(job);
}

void console_line_and_stop(Job& job, std::string_view text) {
    console_line(job, text);
    stop1(job);
}

void console_line_and_stop(Job& job, std::string_view text, int store_line) {
    console_line(job, text);
    stop_at_line(job, store_line);
}

void printl_and_stop(Job& job, std::string_view text) {
    printl(job, text);
    stop1(job);
}

void printl_and_stop(Job& job, std::string_view text, int store_line) {
    printl(job, text);
    stop_at_line(job, store_line);
}

int pass2_line(const Job& job) { return job.inbuff.store_line_next - 1; }

LinePlace place_of_stored_line(const Job& job, int k) {
    return LinePlace{job.inbuff.source_name(k), job.inbuff.file_line(k)};
}

void errmsg(Job& job, const std::string& line, int column, int bar, std::string_view message, Severity severity) {
    errmsg_at(job, place_of_stored_line(job, job.c1omget.line_no), line, column, bar, message, severity);
}

void errmsg_at(Job& job, const LinePlace& place, const std::string& line, int column, int bar,
               std::string_view message, Severity severity) {
    std::string full = padded(line, kLineLen);
    std::string shown;
    int marker = column;
    // A column past 78 is shown from character 55 on, behind "... ". Column 80 is character 26 of
    // that cut; 4 for the dots and 1 for the leading blank put it at position 31, so 80 - 50 = 30
    // blanks go before the marker.
    if (column > 78) {
        shown = "... " + full.substr(54, 74);
        marker = column - 50;
    } else {
        shown = full.substr(0, 78);
    }
    console_empty(job);

    // The line as the file itself numbers it, comment lines counted; a line
    // of an include file is numbered within that file.
    int reported_line = place.line;
    int reported_bar = bar;
    if (!place.include_file.empty()) {
        reported_bar = 0;
        printl(job, "ERROR in include file named above, description given below");
    }
    write_zuvaerr(job, reported_line);

    // The text shown ends before the first '!'; without one, find gives npos and substr keeps the
    // whole message.
    std::string_view shown_message = message.substr(0, message.find('!'));
    std::string where = " ERROR in line " + fmt_int(reported_line) + ", bar " + fmt_int(reported_bar);
    console_empty(job);
    console_raw(job, where + " " + std::string(shown_message));
    log_line(job, "");
    log_line(job, where + std::string(shown_message));

    // The shown line gets one leading blank and the markers none, so column 5 needs 5 blanks, not
    // 4. A negative column gives none.
    std::string blanks(static_cast<std::size_t>(marker < 0 ? 0 : marker), ' ');
    console_raw(job, blanks + "v");
    log_line(job, blanks + "v");
    console_line(job, shown);
    log_line(job, " " + shown);
    console_raw(job, blanks + "^");
    log_line(job, blanks + "^");

    const std::string& file = place.include_file.empty() ? job.input_file : place.include_file;
    job.io.diagnostic(file + ":" + fmt_int(reported_line) + ":" + fmt_int(std::max(column, 1)) + ": " +
                      (severity == Severity::warning ? "warning: " : "error: ") + std::string(shown_message) + "\n");
}

void stop1(Job& job) {
    job.io.flush();
    throw Stop{1};
}

bool flush_output(Job& job) {
    if (job.io.flush()) return true;
    if (job.log_open) {
        // log_failed closes the log, so a later call does not repeat the message; the second flush
        // sends that message out.
        log_failed(job);
        job.io.flush();
    }
    return false;
}

void multibar_rest_line(Job& job, int first, int last) {
    const std::string text = " Multibar rest, bars" + fmt_i(first, 4) + "-" + fmt_i(last, 4);
    log_line(job, "");
    log_line(job, text);
    console_empty(job);
    console_raw(job, text);
}

void outbar(Job& job, int bar, int& column) {
    // One more than the number's digits, which leaves a blank before it: bar 9 gives 2.98, cut to
    // 2, and bar 10 gives 3.02, cut to 3. The 0.5 keeps bar 0 valid for log10.
    int d = static_cast<int>(std::log10(bar + 0.5) + 2);
    int width = d + 5;
    std::string item = "  Bar" + fmt_i(bar, d);
    if (column + width > 79) {
        close_progress(job);
        column = width;
    } else {
        column += width;
    }
    // Written directly, since console_raw and log_line would end the line being extended.
    to_console(job, item);
    to_log(job, item);
    job.progress_open = true;
}

}  // namespace zuv
