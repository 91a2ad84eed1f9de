// The input store: every stored line of the input file, held in memory and
// read by both passes; and the character scanners and small readers that
// every parser uses.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.h"
#include "input/store_records.h"

namespace zuv {

struct Job;

// Stops with the error display when a record of a file (not a comment line)
// holds more than 128 characters: what lies past column 128 would be lost
// without a word. include_file is empty for the input file.
void refuse_long_record(Job& job, std::string_view record, const std::string& include_file, int file_line);

// Copies the next stored line into field (blank-padded or cut to its length).
void getbuf(Job& job, std::string& field);
// Fetches the next line for a scanner (macro text while a macro plays).
void read10(Job& job, std::string& line, bool& end_flag);
// The pass-1 and pass-2 character scanners; ch keeps its value at end of input.
void g1etchar(Job& job, char& ch);
void getchar(Job& job, char& ch);
// Character at 1-based column of a 128-column line.
inline char col(const std::string& line, int c) { return line[static_cast<std::size_t>(c - 1)]; }

// Fetches the scanner's next line once its line is used up (a loop: the
// line restored after a macro may itself be used up); false at the end of
// the input.
bool scan_next_line(Job& job, Scanner& sc);
// Either scanner, chosen by the scanner given. Inline: it runs once for
// every character of the input, twice over.
inline void scan_char(Job& job, Scanner& sc, char& ch) {
    if (sc.column >= kLineLen && !scan_next_line(job, sc)) return;
    sc.column += 1;
    ch = col(sc.line, sc.column);
}
// Reads an unsigned body number whose first character (at sc.column) was read.
void readnum(Job& job, Scanner& sc, char& ch, float& value);
// Reads the next header number; lines fetched advance line_counter.
float readin(Job& job, Scanner& sc, int& line_counter);
// Reads the meter after "m" (sc.column at the "m"); an unreadable code gives -99.
void readmeter(Job& job, Scanner& sc, int& num, int& den);

}  // namespace zuv
