// The input store: every stored line of the input file, held in memory and
// read by both passes; and the character scanners and small readers that
// every parser uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

struct Job;

// Shared record `inbuff`.
struct Inbuff {
    int store_pos = 0;         // characters consumed so far (while loading: stored so far)
    int store_line_next = 1;   // index (from 1) of the next line to hand out
    int store_line_count = 0;  // number of stored lines
    // Per stored line. Lines stop at kMaxStoredLines, so the slots past it are
    // spare; they keep the tables the size the store always had.
    OneBased<int, kStoreLineSlots + 1> store_line_len{};
    std::string store_text;    // all stored lines back to back, without trailing blanks
    // Where each stored line came from, so that messages name the line as the
    // user's editor numbers it (comment lines counted):
    OneBased<int, kStoreLineSlots + 1> store_line_origin{};  // line number within its own file
    OneBased<int, kStoreLineSlots + 1> store_line_source{};  // 0: the input file; k: include_names[k - 1]
    std::vector<std::string> include_names;  // paths of the include files inserted so far

    // Line number of stored line k within the file it came from (0 before the first line).
    int file_line(int k) const;
    // The include file stored line k came from; empty for the input file.
    std::string source_name(int k) const;
    // Store text of line k (1-based), without trailing blanks.
    std::string line_text(int k) const;
    // Store position (0-based characters) just before line k.
    int line_start(int k) const;
};

// One pass's scanner: the 128-column current line, the column of the last
// character handed out (128: the line is used up), the end-of-input flag.
struct Scanner {
    std::string line = std::string(kLineLen, ' ');
    int column = 0;
    bool end_of_input = false;
    bool pass1 = true;  // pass 1 counts lines and records macros with m1rec1
};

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
// Either scanner, chosen by the scanner given.
void scan_char(Job& job, Scanner& sc, char& ch);
// Reads an unsigned body number whose first character (at sc.column) was read.
void readnum(Job& job, Scanner& sc, char& ch, float& value);
// Reads the next header number; lines fetched advance line_counter.
float readin(Job& job, Scanner& sc, int& line_counter);
// Reads the meter after "m" (sc.column at the "m"); an unreadable code gives -99.
void readmeter(Job& job, Scanner& sc, int& num, int& den);

// Character at 1-based column of a 128-column line.
inline char col(const std::string& line, int c) { return line[static_cast<std::size_t>(c - 1)]; }

}  // namespace zuv
