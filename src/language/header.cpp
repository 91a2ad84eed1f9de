/*
 * Reads the header of an input file from the stored input lines into a HeaderData, and maps clef
 * codes to staff levels. Both passes go through read_header, which rewinds the store and then
 * takes, in fixed order, an optional TeX block, the numbers, the instrument names, the clef line
 * and the path line. Pass 1 tests the values and stops the job at a bad one; pass 2 reads them
 * again without those tests, so it relies on pass 1 having accepted the same input. The numbers
 * come through a Scanner and may spread over lines, while names, clefs and path each take whole
 * lines.
 */
#include "language/header.h"

#include <cmath>
#include <string_view>

#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "input/store.h"

namespace zuv {

// Each letter shares its level with the digit after it in kOrder: 't' is found at 13, so pos is 14
// and the result 35; '0' gives pos 15, which halves to 7 and also yields 35. A character not in
// the list falls back to 21.
int ncmidf(char clef) {
    static constexpr std::string_view kOrder = " b6r5n4a3m2s1t0f7";
    std::size_t p = kOrder.find(clef);
    int pos = p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
    return 21 + 2 * (pos / 2);
}

namespace {

// lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3; a plain cast would
// cut 3.9999 down to 3.
int nearest(float x) { return static_cast<int>(std::lround(x)); }

// The next whole line of the header, skipping comment lines; stops with a
// message when the input ends first.
void header_line(Job& job, std::string& line, int& line_counter, std::string_view what) {
    do {
        // Tested before every read, so a run of comment lines at the end of the input also ends in
        // the message.
        if (job.inbuff.store_line_next > job.inbuff.store_line_count) {
            printl_and_stop(job, "The input ends inside the header, after line " + fmt_int(job.inbuff.file_line(line_counter)) +
                            ": the " + std::string(what) + " is missing", line_counter);
        }
        getbuf(job, line);
        // Comment lines count too, which keeps line_counter in step with the store for messages.
        line_counter += 1;
    } while (line[0] == '%');
}

bool number_char(char ch) { return (ch >= '0' && ch <= '9') || ch == '.' || ch == '-'; }

// Column of the first character of the header number readin just read: the
// scanner stands on the character after it, or on its last character when
// it ends in the last column.
int number_start(const Scanner& sc) {
    // With "12 4" and the scanner on the blank in column 3, c starts at 2 and walks back to 1, the
    // column of the "1".
    int c = number_char(col(sc.line, sc.column)) ? sc.column : sc.column - 1;
    while (c > 1 && number_char(col(sc.line, c - 1))) --c;
    return c;
}

// Refuses a header value at the column where its number starts.
[[noreturn]] void refuse_value(Job& job, const Scanner& sc, int start, std::string_view message) {
    errmsg(job, sc.line, start, 0, message);
    stop1(job);
}

// Reads the next header number. Pass 1 also checks that a blank (or the end
// of the line) ends it: numbers are separated by blanks, and pass 2 would
// read any other character as one.
float header_number(Job& job, Scanner& sc, int& line_counter, bool pass1, int& start) {
    float v = readin(job, sc, line_counter);
    start = number_start(sc);
    // A number character here is the number's own last one, in the last column.
    char after = col(sc.line, sc.column);
    // A number character is let through because it belongs to the number just read, which ran into
    // the last column.
    if (pass1 && after != ' ' && !number_char(after)) {
        errmsg(job, sc.line, sc.column, 0, "Header numbers must be separated by blanks!");
        console_raw(job, ListLine().str("ASCII code:").i(static_cast<unsigned char>(after)).text());
        stop1(job);
    }
    return v;
}

float header_number(Job& job, Scanner& sc, int& line_counter, bool pass1) {
    int start = 0;
    return header_number(job, sc, line_counter, pass1, start);
}

// Shared reading of both passes. Pass 1 (checks) counts lines in line_no;
// pass 2 keeps the texts.
void read_header(Job& job, HeaderData& h, Scanner& sc, int& line_counter, bool pass1) {
    Inbuff& s = job.inbuff;
    // Rewinding here lets pass 2, or a rerun, start again from the first stored line.
    s.store_pos = 0;
    s.store_line_next = 1;
    sc.line.assign(kLineLen, ' ');
    sc.column = 0;
    sc.end_of_input = false;  // a rerun reads the store again from its start

    header_line(job, sc.line, line_counter, "first line of the header");
    h.has_preamble_block = false;
    if (sc.line.compare(0, 3, "---") == 0) {
        h.has_preamble_block = true;
        while (true) {
            if (s.store_line_next > s.store_line_count) {
                console_line_and_stop(job, "You did not terminate type 0 TeX input with \"---\"", line_counter);
            }
            // The block is read with getbuf rather than header_line, so TeX lines that begin with
            // "%" are kept instead of skipped.
            std::string line(kLineLen, ' ');
            getbuf(job, line);
            line_counter += 1;
            if (line.compare(0, 3, "---") == 0) break;
            if (!pass1) job.unit17.write(line);
        }
        // The numbers begin on the line after the closing "---".
        sc.column = kLineLen;
    }

    float v = header_number(job, sc, line_counter, pass1);
    h.staff_count = nearest(v);
    // The upper limit must hold before the clef loop below, which fills arrays sized by
    // kMaxStaves.
    if (pass1 && h.staff_count > kMaxStaves) {
        console_raw(job, " Number of voices cannot exceed" + fmt_i(kMaxStaves, 3));
        stop_at_line(job, line_counter);
    }
    if (pass1 && h.staff_count < 1) {
        printl_and_stop(job, "The header must give at least 1 staff (its first number is " + fmt_int(h.staff_count) + ")",
                             line_counter);
    }

    h.noinst = nearest(header_number(job, sc, line_counter, pass1));
    int nv = h.staff_count;
    // A negative count announces an explicit list of staves per instrument: with 4 staves, "-2 1
    // 3" gives instrument 1 one staff and instrument 2 three.
    if (h.noinst < 0) {
        h.noinst = -h.noinst;
        // Checked before the loop, since i indexes inst_staff_count.
        if (pass1 && h.noinst > kMaxInstruments) {
            printl_and_stop(job, "The header gives " + fmt_int(h.noinst) + " instruments; at most 24 are allowed",
                                 line_counter);
        }
        int total = 0;
        for (int i = 1; i <= h.noinst; ++i) {
            int n = nearest(header_number(job, sc, line_counter, pass1));
            // Stops at the first entry that overshoots; a list that falls short is caught after
            // the loop.
            if (pass1 && (n < 1 || total + n > nv)) {
                printl_and_stop(job, "The staves listed for the instruments must be at least 1 each and add up to " +
                                fmt_int(nv) + ", the number of staves", line_counter);
            }
            total += n;
            h.inst_staff_count[i] = n;
        }
        if (pass1 && total != nv) {
            printl_and_stop(job, "The staves listed for the instruments must be at least 1 each and add up to " +
                            fmt_int(nv) + ", the number of staves", line_counter);
        }
    } else {
        if (pass1 && h.noinst == 0) {
            printl_and_stop(job, "The header must give at least 1 instrument (its second number is 0)", line_counter);
        }
        // Without this, the first instrument's share below would drop to zero or less.
        if (pass1 && h.noinst > nv) {
            printl_and_stop(job, "The header gives " + fmt_int(h.noinst) + " instruments but only " + fmt_int(nv) +
                            " staves; every instrument needs a staff", line_counter);
        }
        // A positive count gives the spare staves to instrument 1: 5 staves and 3 instruments make
        // 3, 1 and 1.
        h.inst_staff_count[1] = nv - h.noinst + 1;
        for (int i = 2; i <= h.noinst; ++i) h.inst_staff_count[i] = 1;
    }

    // The values the TeX preamble writes are refused outside what its fields hold.
    int start = 0;
    h.meter_num = nearest(header_number(job, sc, line_counter, pass1));
    h.meter_den = nearest(header_number(job, sc, line_counter, pass1));
    h.print_meter_num = nearest(header_number(job, sc, line_counter, pass1, start));
    if (pass1 && (h.print_meter_num < -9 || h.print_meter_num > 99))
        refuse_value(job, sc, start, "Printed meter numerator must be in range -9 to 99!");
    h.print_meter_den = nearest(header_number(job, sc, line_counter, pass1, start));
    // The allowed range depends on the numerator just read: 12 passes after 4 but is refused after
    // -1.
    if (pass1 && (h.print_meter_den < 0 || h.print_meter_den > (h.print_meter_num < 0 ? 9 : 99)))
        refuse_value(job, sc, start,
                     h.print_meter_num < 0 ? "Printed meter denominator must be in range 0 to 9 after a negative numerator!"
                                           : "Printed meter denominator must be in range 0 to 99!");
    h.mtrnum0 = header_number(job, sc, line_counter, pass1);
    h.key = nearest(header_number(job, sc, line_counter, pass1, start));
    if (pass1 && (h.key < -7 || h.key > 7))
        refuse_value(job, sc, start, "Key signature cannot have more than 7 sharps or flats!");
    h.npages = nearest(header_number(job, sc, line_counter, pass1));
    h.nsyst = nearest(header_number(job, sc, line_counter, pass1, start));
    // Saved right after the read, because the next number may move the scanner to another line.
    h.nsyst_line = line_counter;
    h.nsyst_column = start;
    h.musicsize = nearest(header_number(job, sc, line_counter, pass1));
    h.first_indent = header_number(job, sc, line_counter, pass1, start);
    h.indent_line = line_counter;
    h.indent_column = start;
    if (pass1 && (h.first_indent < 0 || h.first_indent >= 1))
        refuse_value(job, sc, start, "The indentation is a fraction of the line width: 0 or more and less than 1!");

    if (pass1) {
        if (h.npages > h.nsyst) {
            console_line_and_stop(job, "Error in input file: npages > nsyst", line_counter);
        }
        if (h.musicsize != 16 && h.musicsize != 20 && h.musicsize != 24 && h.musicsize != 29) {
            printl_and_stop(job, "Musicsize must be 16, 20, 24, or 29", line_counter);
        }
    }

    // Instrument names, one line each.
    for (int i = 1; i <= h.noinst; ++i) {
        // A separate buffer: names start on a new line, and whatever follows the last number on
        // its line is ignored.
        std::string line(kLineLen, ' ');
        header_line(job, line, line_counter, "name line of instrument " + fmt_int(i));
        int len = lenstr(line, kLineLen);
        if (pass1 && len > kInstNameLen) {
            errmsg(job, line, kInstNameLen + 1, 0,
                   "This instrument name has " + fmt_int(len) + " characters; a name holds at most " +
                       fmt_int(kInstNameLen) + ". Shorten it!");
            stop1(job);
        }
        h.inst_name[i] = line.substr(0, kInstNameLen);
        h.inst_number[i] = i;
    }

    // Clef line.
    std::string clefs(kLineLen, ' ');
    header_line(job, clefs, line_counter, "clef line");
    if (pass1) {
        for (int k = 1; k <= nv; ++k) {
            // Clefs stand side by side from column 1, one per staff. Blank is not in the set, so a
            // line with too few clefs is refused at the first gap.
            if (std::string_view("brnamstf01234567").find(col(clefs, k)) == std::string_view::npos) {
                errmsg(job, clefs, k, 0, "There should be a clef symbol here!");
                stop1(job);
            }
        }
        // Catches a clef line longer than the staff count.
        if (nv + 1 <= kLineLen && col(clefs, nv + 1) != ' ') {
            errmsg(job, clefs, nv + 1, 0, "There should be a blank here!");
            stop1(job);
        }
    }
    // True for the letter only; the digit '0' leaves it false, although ncmidf gives both the same
    // level.
    h.clef1_treble = clefs[0] == 't';
    int staff = 0;
    for (int i = 1; i <= h.noinst; ++i) {
        int n = h.inst_staff_count[i];
        for (int j = 1; j <= n && staff < nv; ++j) {
            ++staff;
            h.clef_chars[staff] = col(clefs, staff);
            // Instruments with 1 and 3 staves produce "&||&".
            h.staff_sep[staff] = j < n ? '|' : '&';
        }
    }

    // Output path line.
    std::string path(kLineLen, ' ');
    header_line(job, path, line_counter, "output path line");
    h.path_line = path.substr(0, 40);
    // The path ends at the first blank, so it cannot contain one; a blank in column 1 gives length
    // 0.
    std::size_t blank = path.find(' ');
    int len = blank == std::string::npos ? kLineLen : static_cast<int>(blank);
    h.path_len = len;
    if (pass1) {
        const char* msg = "Last character of pathname is not \"/\",\":\", or \"\\\"!";
        // Must come before the last character is looked up, which needs a length of at least 1.
        // The limit of 40 matches what path_line keeps.
        if (len == 0 || len > 40) {
            errmsg(job, path, len == 0 ? 1 : 40, 0, msg);
            stop1(job);
        }
        char last = col(path, len);
        if (last != '/' && last != ':' && last != '\\') {
            errmsg(job, path, len, 0, msg);
            stop1(job);
        }
    }
    // The body starts on the next line.
    sc.column = kLineLen;
}

}  // namespace

void g1etset(Job& job, HeaderData& h) {
    read_header(job, h, job.scan1, job.c1omget.line_no, true);
}

// Clearing unit17 first keeps preamble lines of an earlier run from piling up. The line count is
// local, so line_no keeps its pass 1 value.
void getset(Job& job, HeaderData& h) {
    int lines = 0;
    job.unit17.clear();
    read_header(job, h, job.scan2, lines, false);
}

}  // namespace zuv
