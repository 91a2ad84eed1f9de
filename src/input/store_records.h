// Records of the input store: every stored line of the input held in memory,
// and each pass's scanner over it.
#pragma once

#include <string>
#include <vector>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

// Shared record `inbuff`: the input store. Every line of the input file and
// of its include files that is not a comment, back to back without trailing
// blanks, with each line's length and origin; loaded once by the driver,
// read line by line by both passes (store_pos and store_line_next are each
// pass's place in it).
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

}  // namespace zuv
