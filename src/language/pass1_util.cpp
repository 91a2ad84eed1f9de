#include "language/pass1_util.h"

#include "common/job.h"
#include "driver/diagnostics.h"
#include "input/store.h"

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

char peek1(const Job& job, int column) {
    if (column < 1 || column > kLineLen) return ' ';
    return col(job.scan1.line, column);
}

}  // namespace zuv
