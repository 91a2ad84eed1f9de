// Console, log and error display: every line the program shows goes through
// these, so the console and the log stay in step.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

struct Job;

// A list-directed console line: one leading blank, the text, the line end.
void console_line(Job& job, std::string_view text);
// A console line written exactly as given (a formatted write).
void console_raw(Job& job, std::string_view text);
// An empty console line (list-directed: a single blank).
void console_empty(Job& job);
// A log line (CR LF ends every line of a file); nothing before the log is open.
void log_line(Job& job, std::string_view text);
// The console-and-log line: list-directed on the console, exactly the text in the log.
void printl(Job& job, std::string_view text);

// Shows an input error: the ERROR line, the markers above and below the
// offending character, and the line number in zuvaerr.dat. Returns to the
// caller, which stops (or, for a warning, continues). The line reported is
// the one pass 1 is reading (line_no).
// Each display also writes "file:line:column: error: message" (or "warning:"
// when the caller goes on) to standard error, for editors and build logs.
enum class Severity { error, warning };
void errmsg(Job& job, const std::string& line, int column, int bar, std::string_view message,
            Severity severity = Severity::error);

// Where an input line stands: the include file it came from (empty for the
// input file) and its line number in that file.
struct LinePlace {
    std::string include_file;
    int line = 0;
};
// The place of stored line k.
LinePlace place_of_stored_line(const Job& job, int k);
// The error display for a line given by its place (used before the line is stored).
void errmsg_at(Job& job, const LinePlace& place, const std::string& line, int column, int bar,
               std::string_view message, Severity severity = Severity::error);

// Writes the integer right-aligned in 6 characters into zuvaerr.dat; a file
// that cannot be written gets a warning on the console and in the log.
void write_zuvaerr(Job& job, int line);

// The line number a message gives for a stored line: as its file numbers it,
// comment lines counted; a line of an include file within that file.
int reported_line(const Job& job, int store_line);
// The line pass 2 is reading (its last line fetched from the store).
int pass2_line(const Job& job);
// A stop caused by the input at a stored line: the line goes into
// zuvaerr.dat, then the orderly stop.
[[noreturn]] void stop_at_line(Job& job, int store_line);

// The orderly stop: exit status 1, nothing more is printed. What was
// written to the console and the log so far goes out first.
[[noreturn]] void stop1(Job& job);

// A stop with its message: the message as console_line writes it (console
// only) or as printl writes it (console and log), then stop1; given a stored
// line, then stop_at_line (the line goes into zuvaerr.dat first).
[[noreturn]] void console_line_and_stop(Job& job, std::string_view text);
[[noreturn]] void console_line_and_stop(Job& job, std::string_view text, int store_line);
[[noreturn]] void printl_and_stop(Job& job, std::string_view text);
[[noreturn]] void printl_and_stop(Job& job, std::string_view text, int store_line);

// Writes out everything the console and the log hold: at the end of a run,
// and before its outputs are put in place. False, after a console line saying
// so (once), when the log could not be written.
bool flush_output(Job& job);

// Appends "  Bar" and the bar number to the progress line, wrapping before column 80.
void outbar(Job& job, int bar, int& column);

// The report of a multibar rest in the bar count (console and log): an empty
// line and " Multibar rest, bars" with the first and last bar in 4 characters.
void multibar_rest_line(Job& job, int first, int last);

// Ends a progress line left open by outbar (console and log), if any.
void end_progress_line(Job& job);

}  // namespace zuv
