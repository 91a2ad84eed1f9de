/*
 * Hands out the stored lines one after another and turns them into characters and numbers for the
 * parsers. Characters come through scan_char, which calls scan_next_line when a line is used up;
 * that gets its text from read10, either from a playing macro or through getbuf from the store.
 * Header numbers bypass this path, as readin calls getbuf directly. Both routes advance the one
 * shared position in the store, so a line is handed out once per pass. Numbers that cannot be read
 * stop the run with the line named.
 */
#include "input/store.h"

#include <algorithm>

#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "language/macros.h"

namespace zuv {

std::string Inbuff::line_text(int k) const {
    return store_text.substr(static_cast<std::size_t>(line_start(k)), static_cast<std::size_t>(store_line_len[k]));
}

// A k past the last stored line is taken as the last one, so a message raised after the input has
// run out still names a real line.
int Inbuff::file_line(int k) const {
    if (k < 1 || store_line_count < 1) return 0;
    return store_line_origin[std::min(k, store_line_count)];
}

std::string Inbuff::source_name(int k) const {
    if (k < 1 || store_line_count < 1) return "";
    int source = store_line_source[std::min(k, store_line_count)];
    if (source < 1 || source > static_cast<int>(include_names.size())) return "";
    return include_names[static_cast<std::size_t>(source - 1)];
}

int Inbuff::line_start(int k) const {
    int pos = 0;
    for (int i = 1; i < k; ++i) pos += store_line_len[i];
    return pos;
}

void refuse_long_record(Job& job, std::string_view record, const std::string& include_file, int file_line) {
    if (!record.empty() && record.front() == '%') return;  // comment lines may be of any length
    // Trailing blanks do not count, so a record padded beyond the limit is still accepted.
    std::size_t last = record.find_last_not_of(' ');
    std::size_t len = last == std::string_view::npos ? 0 : last + 1;
    if (len <= static_cast<std::size_t>(kLineLen)) return;
    errmsg_at(job, LinePlace{include_file, file_line}, std::string(record.substr(0, kLineLen)), kLineLen, 0,
              "This line has " + fmt_int(static_cast<int>(len)) + " characters; a line holds at most " +
                  fmt_int(kLineLen) + ". Break it in two at a blank!");
    stop1(job);
}

// The caller sets the size of field beforehand, as that size decides the padding or cutting. Past
// the last line the field is filled with blanks and the position does not move.
void getbuf(Job& job, std::string& field) {
    Inbuff& s = job.inbuff;
    std::size_t n = field.size();
    int k = s.store_line_next;
    if (k > s.store_line_count) {
        field.assign(n, ' ');
        return;
    }
    int len = s.store_line_len[k];
    // Blank-padded or cut to the field's length, in the field's own memory.
    std::string_view text = std::string_view(s.store_text).substr(static_cast<std::size_t>(s.store_pos), static_cast<std::size_t>(len));
    field.assign(text.substr(0, std::min(text.size(), n)));
    field.resize(n, ' ');
    // The position moves by the full stored length even when the field took less. It has to stay
    // at the start of line store_line_next, or later lines would be cut at the wrong places.
    s.store_pos += len;
    s.store_line_next += 1;
}

void read10(Job& job, std::string& line, bool& end_flag) {
    if (job.commac.macro_playing) {
        macro_next_line(job, line);
        return;
    }
    if (job.inbuff.store_line_next > job.inbuff.store_line_count) {
        // The flag is only ever set here, never cleared, and the line keeps its old text.
        end_flag = true;
        return;
    }
    getbuf(job, line);
}

bool scan_next_line(Job& job, Scanner& sc) {
    while (sc.column >= kLineLen) {
        read10(job, sc.line, sc.end_of_input);
        if (sc.end_of_input) return false;
        // When a macro has just ended, the line that called it comes back at its saved column. It
        // was counted when first fetched, so line_no stays as it is.
        if (job.commac.macro_play_ended) {
            job.commac.macro_play_ended = 0;
            sc.line = job.commac.macro_saved_line;
            sc.column = job.commac.macro_saved_col;
        } else {
            sc.column = 0;
            // Lines played from a macro are not lines of the store, so they must not advance
            // line_no, which serves as an index into the store's tables.
            if (sc.pass1 && !job.commac.macro_playing) job.c1omget.line_no += 1;
            if (job.commac.macro_recording) {
                if (sc.pass1)
                    m1rec1(job, sc.line, sc.column);
                else
                    mrec1(job, sc.line, sc.column);
            }
        }
    }
    return true;
}

void g1etchar(Job& job, char& ch) { scan_char(job, job.scan1, ch); }
void getchar(Job& job, char& ch) { scan_char(job, job.scan2, ch); }

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The stored line the scanner reads, and its number as the file numbers it.
int number_stored_line(const Job& job, const Scanner& sc) {
    // getbuf has already stepped past the line being scanned, hence the minus 1 in pass 2.
    return sc.pass1 ? job.c1omget.line_no : job.inbuff.store_line_next - 1;
}

int number_line(Job& job, const Scanner& sc) { return job.inbuff.file_line(number_stored_line(job, sc)); }

[[noreturn]] void unreadable_number(Job& job, const Scanner& sc, const std::string& text) {
    printl_and_stop(job, "Cannot read the number \"" + text + "\" in line " + fmt_int(number_line(job, sc)) +
                    ": a number has at most 9 characters, digits and one \".\"", number_stored_line(job, sc));
}

[[noreturn]] void missing_number(Job& job, const Scanner& sc, char ch) {
    console_line_and_stop(job, std::string("Found \"") + ch + "\" instead of number", number_stored_line(job, sc));
}

// The value of a number text, refusing what a fixed-point field cannot hold.
float number_value(Job& job, const Scanner& sc, const std::string& text) {
    double v = 0;
    if (text.size() > 9 || !parse_fixed(text, v) || text[0] == '+') unreadable_number(job, sc, text);
    return static_cast<float>(v);
}

// One compact meter code: a digit d, "o" (1), or "1" and a digit d (10 + d).
bool meter_code(Job& job, Scanner& sc, int& value, bool allow_minus) {
    char c = ' ';
    scan_char(job, sc, c);
    if (allow_minus && c == '-') {
        // A negative code is a single digit: "-3" gives -3, and "-12" would give -1 with the "2"
        // left unread.
        scan_char(job, sc, c);
        if (!is_digit(c)) return false;
        value = -(c - '0');
        return true;
    }
    if (c == 'o') {
        value = 1;
        return true;
    }
    if (!is_digit(c)) return false;
    if (c == '1') {
        // A leading "1" always starts a two-digit code.
        scan_char(job, sc, c);
        if (!is_digit(c)) return false;
        value = 10 + (c - '0');
        return true;
    }
    value = c - '0';
    return true;
}

}  // namespace

// On return ch holds the character that ended the number, normally with sc.column on it, so the
// caller goes on from ch without reading again.
void readnum(Job& job, Scanner& sc, char& ch, float& value) {
    std::string text(1, col(sc.line, sc.column));
    if (sc.column >= kLineLen) {
        // The first character was the last of its line: the scanner moves on to
        // the next line and nothing of the number is there.
        scan_char(job, sc, ch);
        if (sc.end_of_input) ch = ' ';
        missing_number(job, sc, ch);
    }
    while (true) {
        if (sc.column >= kLineLen) {
            // The number ends in the last column: the line's end terminates it.
            ch = ' ';
            break;
        }
        scan_char(job, sc, ch);
        if (sc.end_of_input) {
            ch = ' ';
            break;
        }
        if (!is_digit(ch) && ch != '.') break;
        text.push_back(ch);
    }
    // For ".5." followed by a blank, the text becomes ".5", the column steps back onto the second
    // "." and ch returns that ".".
    if (text.size() >= 2 && text.front() == '.' && text.back() == '.') {
        // A trailing "." of a number that also starts with one belongs to what follows.
        text.pop_back();
        sc.column -= 1;
        ch = '.';
    }
    value = number_value(job, sc, text);
}

float readin(Job& job, Scanner& sc, int& line_counter) {
    auto fetch = [&]() {
        // Comment lines are skipped but still counted, so that line_counter remains the index of
        // the stored line in use.
        do {
            if (job.inbuff.store_line_next > job.inbuff.store_line_count) {
                printl_and_stop(job, "The input ends inside the header, after line " + fmt_int(job.inbuff.file_line(line_counter)) +
                                ": the header needs twelve numbers, the names, the clef line and the path line", line_counter);
            }
            getbuf(job, sc.line);
            line_counter += 1;
        } while (sc.line[0] == '%');
        sc.column = 1;
    };
    // The previous call left the column on the character that ended its number; this steps over
    // it, whatever it is.
    sc.column += 1;
    if (sc.column >= kLineLen) fetch();
    while (true) {
        while (sc.column < kLineLen && col(sc.line, sc.column) == ' ') sc.column += 1;
        if (col(sc.line, sc.column) != ' ') break;
        fetch();
    }
    std::string text;
    while (sc.column <= kLineLen) {
        char c = col(sc.line, sc.column);
        if (!is_digit(c) && c != '.' && c != '-') break;
        text.push_back(c);
        sc.column += 1;
    }
    // A number reaching the last column leaves the column one past it. Set back to the limit, it
    // makes the next call fetch a new line.
    if (sc.column > kLineLen) sc.column = kLineLen;
    if (text.empty()) missing_number(job, sc, col(sc.line, sc.column));
    return number_value(job, sc, text);
}

void readmeter(Job& job, Scanner& sc, int& num, int& den) {
    int m = sc.column;
    bool slash = false;
    // A "/" within three characters of the "m" selects the written-out form, as in "m4/4" or
    // "m12/8"; otherwise the two numbers are compact codes, so "m44" gives 4 and 4, "m128" gives
    // 12 and 8, and "mo4" gives 1 and 4.
    for (int k = 1; k <= 3 && m + k <= kLineLen; ++k)
        if (col(sc.line, m + k) == '/') slash = true;
    num = 0;
    den = 0;
    if (slash) {
        int c = m + 1;
        bool negative = false;
        if (c <= kLineLen && col(sc.line, c) == '-') {
            negative = true;
            ++c;
        }
        while (c <= kLineLen && is_digit(col(sc.line, c))) num = num * 10 + (col(sc.line, c++) - '0');
        if (negative) num = -num;
        ++c;  // the "/"
        // At most three digits are taken for the second number.
        int limit = c + 3;
        while (c <= kLineLen && c < limit && is_digit(col(sc.line, c))) den = den * 10 + (col(sc.line, c++) - '0');
        // Leave the column at the terminating "/" or blank.
        sc.column = c <= kLineLen ? c : kLineLen;
        return;
    }
    if (!meter_code(job, sc, num, true)) {
        // The second code is not tried after a bad first one, so den stays 0 here.
        num = -99;
        return;
    }
    if (!meter_code(job, sc, den, false)) den = -99;
}

}  // namespace zuv
