// Scanner steps shared by the pass-2 reader's files: looking ahead on the
// current line, reading option characters and numbers without leaving it.
#pragma once

#include <cmath>
#include <string>

#include "common/job.h"
#include "input/store.h"

namespace zuv::scan2 {

// The character `ahead` columns after the current one, blank past the line end.
inline char peek(const Job& job, int ahead = 1) {
    int c = job.scan2.column + ahead;
    return c >= 1 && c <= kLineLen ? col(job.scan2.line, c) : ' ';
}

// The next character of the current line; a blank at its end (the line is not left).
inline char next(Job& job) {
    Scanner& sc = job.scan2;
    if (sc.column >= kLineLen) {
        sc.column = kLineLen;
        return ' ';
    }
    sc.column += 1;
    return col(sc.line, sc.column);
}

// Reads the number that starts in the next column; ch becomes the character
// that ends it, at the scanner's column.
inline float number(Job& job, char& ch) {
    next(job);
    float v = 0;
    readnum(job, job.scan2, ch, v);
    return v;
}

// The scanner stands on a "+" or "-": reads the number after it, with that sign.
inline float signed_number(Job& job, char& ch) {
    char sign = col(job.scan2.line, job.scan2.column);
    float v = number(job, ch);
    return sign == '-' ? -v : v;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool starts_number(char c) { return is_digit(c) || c == '.'; }

// Skips the rest of the symbol: the scanner ends on its closing blank.
inline void skip_to_blank(Job& job) {
    while (job.scan2.column < kLineLen && col(job.scan2.line, job.scan2.column) != ' ') job.scan2.column += 1;
}

// The rest of the line is consumed.
inline void skip_line(Job& job) { job.scan2.column = kLineLen; }

inline int nint(float x) { return static_cast<int>(std::lround(x)); }

}  // namespace zuv::scan2
