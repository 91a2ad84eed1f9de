/*
 * Backs the pass-1 symbol readers with messages at a column of the current line, single-character
 * reads, and the arithmetic of pitch levels and accidental codes. Each message goes through errmsg
 * with the line held in job.scan1 and the number from bar_number1; err1 is show_err1 followed by
 * stop1.
 */
#include "language/pass1_util.h"

#include "common/job.h"
#include "driver/diagnostics.h"
#include "input/store.h"
#include "language/getnote.h"

namespace zuv {

int bar_number1(const Job& job) {
    const C1omget& g = job.c1omget;
    return g.ibarcnt + g.block_bar_count - g.bar_number_offset + 1;
}

void err1(Job& job, int column, std::string_view message) {
    show_err1(job, column, message);
    stop1(job);
}

void show_err1(Job& job, int column, std::string_view message) {
    errmsg(job, job.scan1.line, column, bar_number1(job), message);
}

void warn1(Job& job, int column, std::string_view message) {
    errmsg(job, job.scan1.line, column, bar_number1(job), message, Severity::warning);
}

char next1(Job& job) {
    char c = ' ';
    g1etchar(job, c);
    return c;
}

namespace {

int accidental_code(char letter) { return letter == 'f' ? 1 : letter == 's' ? 2 : 3; }

}  // namespace

int level1(const Job& job, char letter, int octave, int octave_shifts, int reference) {
    const int t = job.c1omget.transposition;
    // A negative octave means no digit was given, so the reference level decides; each shift then
    // adds or takes 7 levels, one octave of letters.
    int level = octave >= 0 ? letter_level(letter, octave, t) : nearest_letter_level(letter, reference, t);
    return level + 7 * octave_shifts;
}

void check_level1(Job& job, int level, int column) {
    if (level < kLowestLevel) err1(job, column, "Note too low: the lowest note zuv can typeset is c0!");
    if (level > kHighestLevel)
        err1(job, column, "Note too high: the highest note zuv can typeset is f12, three octaves above f9!");
}

int add_accidental1(Job& job, int code, char letter, int column) {
    if (code == 0) return accidental_code(letter);
    if (code > 3) err1(job, column, "A note cannot have more than two accidental letters!");
    // 3 + 4 would be no accidental at all: there is no double natural.
    if (code == 3) err1(job, column, "A natural cannot be doubled or followed by another accidental!");
    // The second letter adds 4 whatever it is: "ff" goes 0, 1, 5, and a third letter then meets 5
    // > 3 and stops.
    return code + 4;
}

char peek1(const Job& job, int column) {
    if (column < 1 || column > kLineLen) return ' ';
    return col(job.scan1.line, column);
}

}  // namespace zuv
