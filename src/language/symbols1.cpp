/*
 * Checks the pass-1 symbols for bars, meters, keys, layout, texts, ornaments, slurs, beams,
 * figures, graces, dynamics, shifts and literal TeX. Each checker starts with job.scan1.column on
 * the first character of its symbol, walks on with nextc or number, and stops the run through err1
 * at the column it objects to. What it learns goes into the running state in job.c1omget or the
 * layout tables in job.p1; many arguments are checked for spelling and range and then dropped.
 * Some flags tie symbols together: Ap must come before a slur, and beams, group shifts and
 * repeated ornaments must be opened before they are closed.
 */
#include "language/symbols1.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/format.h"
#include "common/io.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "input/include.h"
#include "input/store.h"
#include "language/pass1_util.h"
#include "midi/getmidi.h"

namespace zuv {

namespace {

constexpr std::string_view kClefCodes = "tsmanrbf01234567";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_digit19(char c) { return c >= '1' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_clef(char c) { return c != ' ' && kClefCodes.find(c) != std::string_view::npos; }
// A blank matches only when the set lists it, which is how callers accept the end of a symbol
// along with its other characters.
bool one_of(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// Returned by reference, so assigning to it moves the scanner; setting it to kLineLen drops the
// rest of the line.
int& column(Job& job) { return job.scan1.column; }

// The next character of the symbol. A symbol never runs on into the next
// input line: at the end of the line this reads a blank and fetches nothing.
char nextc(Job& job) {
    if (job.scan1.column >= kLineLen) return ' ';
    return next1(job);
}

// A number whose first character ch is at the column; ch becomes the character after it.
float number(Job& job, char& ch) {
    float v = 0;
    readnum(job, job.scan1, ch, v);
    return v;
}

// Numbers arrive as floats even where a whole one is meant; lround takes halves away from zero, so
// 2.5 becomes 3.
int rounded(float v) { return static_cast<int>(std::lround(v)); }

// The largest page height or line width taken, in points.
constexpr float kMaxPageSizePt = 16000;
// TeX's largest dimension is just below 16384 points; a note shift at
// or above it, written in points, stops TeX.
constexpr float kMaxNoteShiftPoints = 16384;

// The column of the line pass 1 is reading, kept for a later error display.
InputPlace here(Job& job, int col) { return InputPlace{job.c1omget.line_no, col, bar_number1(job)}; }

// Column of the last character of the number just read.
int number_end(const Job& job) {
    // After number the scanner normally stands one past the last digit, so the end is one column
    // back. If a digit or point is still under the scanner, it did not get past the number and its
    // own column is the end.
    char c = peek1(job, job.scan1.column);
    return (is_digit(c) || c == '.') ? job.scan1.column : job.scan1.column - 1;
}

// A symbol part ended at ch: a blank ends the symbol; any other character
// starts the next symbol and is left for the next read.
void end_symbol(Job& job, char ch) {
    // Stepping back one column makes the next read deliver ch again, so "W3" can be followed
    // directly by another symbol. A blank needs no step back, since it belongs to the symbol it
    // ends.
    if (ch != ' ' && job.scan1.column > 0) job.scan1.column -= 1;
}

// Voice 1 of staff 1 before its first note of the block.
bool at_block_start(const Job& job) {
    const C1omget& g = job.c1omget;
    return g.ivx == 1 && g.iv == 1 && job.a1ll.nn[1] == 0;
}

// The first block, before any bar has ended.
bool at_top_of_first_block(const Job& job) {
    const C1omget& g = job.c1omget;
    return g.first_block && g.ibarcnt == 0 && g.block_bar_count == 0;
}

// The index (from 1 over the whole piece) of the bar the current voice is in;
// block_bar_count counts the bars the current voice has completed.
int current_bar(const Job& job) {
    // Unlike bar_number1 this does not subtract bar_number_offset: with an offset of 1 for a
    // pickup, the first bar has index 1 here but is shown as bar 0 in messages. Tables must be
    // indexed with this value, not with the displayed one.
    const C1omget& g = job.c1omget;
    return g.ibarcnt + g.block_bar_count + 1;
}

// The current bar as an index into the per-bar tables, refused beyond their size.
int bar_slot(Job& job, int col) {
    // g1et_minspace and g1etx write to their tables straight through this result, so the limit has
    // to be tested before the index is handed back.
    int bar = current_bar(job);
    if (bar > kMaxBars) err1(job, col, "Cannot have more than 3999 bars!");
    return bar;
}

// A bar length of zero or less makes every position count as a bar line, and that test must come
// first because it also keeps the remainder from dividing by zero. With lenbar 64, a voice time of
// 128 is on a bar line and 96 is 32 into a bar.
bool on_bar_line(const Job& job) {
    const C1omget& g = job.c1omget;
    return g.lenbar <= 0 || job.a1ll.voice_time[g.ivx] % g.lenbar == 0;
}

// The whole next input line is the text of the symbol; reading goes on after it.
void take_text_line(Job& job, int symbol_col) {
    // The symbol's line is copied first because next1 replaces scan1.line with the text line.
    // Moving to kLineLen beforehand makes next1 fetch a new line rather than the next character.
    // If the input ends instead, the copy is put back so that the error display shows the symbol
    // and symbol_col points into the right line.
    std::string symbol_line = job.scan1.line;
    column(job) = kLineLen;
    next1(job);
    if (job.scan1.end_of_input) {
        job.scan1.end_of_input = false;
        job.scan1.line = symbol_line;
        err1(job, symbol_col, "The text line this symbol needs is missing at the end of the input!");
    }
    // store_line_next is already past the line just fetched, hence the 1 taken off. The text stays
    // in scan1.line for the caller, as g1et_title needs it to measure the length, while the column
    // at the line's end makes the next read start on the line after it.
    job.c1omget.text_line_taken = job.inbuff.store_line_next - 1;
    column(job) = kLineLen;
}

// Length in 64ths of a meter denominator: a duration code, or 16, 32, 64.
int meter_beat(Job& job, int den) {
    // A whole note is 64, so a denominator of 4 gives 16 and 9 gives 128, two whole notes. The
    // single digits are duration codes, not plain numbers: 1 is a sixteenth (4), 3 a thirty-second
    // (2) and 6 a sixty-fourth (1), the same as 16, 32 and 64 written out.
    switch (den) {
        case 9: return 128;
        case 0: return 64;
        case 2: return 32;
        case 4: return 16;
        case 8: return 8;
        case 1: case 16: return 4;
        case 3: case 32: return 2;
        case 6: case 64: return 1;
        default:
            console_empty(job);
            console_raw(job, ListLine().str("You entered an invalid note-length value:").i(den).text());
            stop1(job);
    }
}

// A position in a closing quote search: the column of the next double quote
// after col on the current line, or 0.
int closing_quote(const Job& job, int col) {
    for (int k = col + 1; k <= kLineLen; ++k)
        if (peek1(job, k) == '"') return k;
    return 0;
}

// An instrument-list number: a digit 1-9, or ":" "1" and a digit 0-2 for 10-12.
int list_number(Job& job, std::string_view bad_start) {
    // The caller must stand one column before the number. On return the scanner is on the number's
    // last character, so the next nextc gives whatever follows; ":12" returns 12 with the scanner
    // on the 2.
    char c = nextc(job);
    if (is_digit19(c)) return c - '0';
    if (c != ':') err1(job, column(job), bad_start);
    c = nextc(job);
    if (c != '1') err1(job, column(job), "Only permissible character here is \"1\"!");
    c = nextc(job);
    if (c < '0' || c > '2') err1(job, column(job), "Only permissible characters here are \"0\", \"1\", or \"2\"!");
    return 10 + (c - '0');
}

// "n" of a movement break: the instruments of the new movement and a clef per staff.
void new_instrument_list(Job& job) {
    const C1omget& g = job.c1omget;
    // The clefs can be counted only after the instruments are known, because an instrument may
    // have several staves. In "n212bt" the count is 2, the instruments are 1 and 2 and, with one
    // staff each, the two clefs are b and t.
    int count = list_number(job, "New noinst must come here!");
    int staves = 0;
    for (int k = 1; k <= count; ++k) {
        int inst = list_number(job, "Must enter inst. # from orig. list here!");
        // Both limits are tested before inst is used as an index into inst_staff_count: the number
        // must name an instrument of the piece and lie inside the table.
        if (inst > g.noinst || inst > kMaxInstruments)
            err1(job, column(job), "Must enter inst. # from orig. list here!");
        staves += job.header1.inst_staff_count[inst];
    }
    for (int s = 1; s <= staves; ++s)
        if (!is_clef(nextc(job))) err1(job, column(job), "Must have t,s,m,a,n,r,b,f or 1-7 as clef symbol here!");
    Pass1Layout& p1 = job.p1;
    // g1et_linebreak has just made the entry at line_break_count and filled it from the entry
    // before, so this overwrites an inherited value and later breaks inherit the new one. For
    // system 1 no entry is added and the current slot is changed instead. The gap count is one
    // less than the staves, and 0 when there are none.
    p1.section_staff_gaps[p1.line_break_count] = std::max(staves, 1) - 1;
}

// "M" after the system number: a movement break starting system `system`.
void movement_break(Job& job, int system, int lcol, char& ch) {
    // An indentation of 0 stands for "not given" until the options have been read. The loop leaves
    // only on a blank and hands it back through ch, so that the closing test in g1et_linebreak
    // passes.
    float indent = 0;
    InputPlace indent_place;
    ch = nextc(job);
    while (ch != ' ') {
        switch (ch) {
            case '+': {
                ch = nextc(job);
                if (!is_digit19(ch)) err1(job, column(job), "Integer required here!");
                // The column is saved before number moves the scanner, so an error points at the
                // start of the number and not behind it.
                int start = column(job);
                // The TeX file holds the parameter in two digits.
                if (number(job, ch) > 99) err1(job, start, "Movement break parameter cannot exceed 99!");
                break;
            }
            case 'c': ch = nextc(job); break;
            case 'i': {
                ch = nextc(job);
                if (ch != '.' && !is_digit19(ch)) err1(job, column(job), "Decimal number required here!");
                int start = column(job);
                // The place is recorded while the scanner is still on this line; it is stored with
                // the movement so that a later message about the indentation can point back here.
                indent_place = here(job, start);
                indent = number(job, ch);
                if (indent >= 1)
                    err1(job, start, "The indentation is a fraction of the line width: 0 or more and less than 1!");
                break;
            }
            case 'r':
                if (!is_sign(nextc(job)))
                    err1(job, column(job), "Must have \"+\" or \"-\" after \"r\" as movement break option!");
                ch = nextc(job);
                break;
            case 'n':
                new_instrument_list(job);
                ch = nextc(job);
                break;
            default: err1(job, column(job), "Illegal character after Movement break symbol!");
        }
    }
    Pass1Layout& p1 = job.p1;
    if (p1.movement_count >= kMaxMovements) err1(job, lcol, "Cannot have more than 30 movements!");
    // Anything below 0.001, which covers both no "i" option and "i0", takes over the indentation
    // of the previous movement, or first_indent for the first break. The place is copied with it,
    // so a later message points at the symbol that really gave the value.
    if (indent < 0.001f) {
        const bool earlier = p1.movement_count > 0;
        indent = earlier ? p1.movement_indent[p1.movement_count] : p1.first_indent;
        indent_place = earlier ? p1.movement_indent_place[p1.movement_count] : p1.indent_place;
    }
    // The movement tables count from 1, so the counter is raised before use and doubles as the
    // index of the newest entry. The limit was tested above, before this step could go past the
    // end.
    int k = ++p1.movement_count;
    p1.movement_system[k] = system;
    p1.movement_indent[k] = indent;
    p1.movement_indent_place[k] = indent_place;
}

// The question asked when a line break meets npages 0; anything but "y" stops.
void confirm_line_break_without_pages(Job& job, int system) {
    console_empty(job);
    console_raw(job, ListLine().str("WARNING! You forced a line break at line").i(system)
                         .str(" but npage = 0.  Continue?").text());
    int answer = job.io.read_char();
    if (answer != 'y' && answer != 'Y') stop1(job);
}

// "AN": a part-file name for an instrument; the rest of the line is consumed.
void part_file_name(Job& job) {
    // The scanner is on the "N", so column 2 means that the "A" is the first character of the line
    // and that no other option stands between the two.
    if (column(job) != 2) err1(job, column(job), "\"AN\" must start in column 1!");
    char c = nextc(job);
    if (!is_digit19(c)) err1(job, column(job), "\"AN\" must be followed by inst. #, then quote!");
    // The second digit is peeked at and consumed only if it makes 10, 11 or 12. After a plain 1
    // the scanner stays put, so that the read below finds the quote.
    if (c == '1' && one_of("012", peek1(job, column(job) + 1))) nextc(job);
    c = nextc(job);
    if (c != '"') err1(job, column(job), "\"AN\" must be followed by inst. #, then quote!");
    if (closing_quote(job, column(job)) == 0) err1(job, column(job), "In \"AN\", file name must be in quotes!");
    // Only the presence of a closing quote was checked; neither the file name nor anything after
    // it is stored or read further here.
    column(job) = kLineLen;
}

// "Ap" (PostScript slurs) and its own options; returns the first character that is none of them.
char postscript_slur_options(Job& job) {
    // Set as soon as the "p" is met, since g1et_slur refuses each slur or tie until this flag is
    // on. The character returned goes back into the loop of g1et_options, so "Aplr" takes l as a
    // slur option and then r as an ordinary one.
    job.c1omget.ps_slurs = true;
    char c = nextc(job);
    while (true) {
        if (c == 'l' || c == 'h') {
            c = nextc(job);
        } else if (is_sign(c)) {
            if (!one_of("shtc", nextc(job))) err1(job, column(job), "Only letters allowed here are \"s\",\"h\",\"t\",\"c\"!");
            c = nextc(job);
        } else {
            return c;
        }
    }
}

// A signed number of a slur option: the sign has been read; returns its magnitude.
float slur_number(Job& job, char& c) {
    // Entered with the scanner on the sign. On return c is the character after the number, often
    // the sign of the next one, so callers can chain numbers without another read. The sign itself
    // is dropped because the range tests look at magnitude only.
    c = nextc(job);
    if (!is_digit(c) && c != '.') err1(job, column(job), "Expected a number here!");
    return std::fabs(number(job, c));
}

}  // namespace

// ---------------------------------------------------------------- "|"

void g1et_barline(Job& job) {
    // The marker does not end a bar; it confirms that the lengths read so far in this voice fill
    // whole bars. A group shift opened by "X" with a number and a colon must be closed before it.
    // A following blank is consumed only if there is one, so a symbol written directly after "|"
    // is still read.
    int c = column(job);
    if (!on_bar_line(job)) err1(job, c, "Bar line marker out of place!");
    if (job.c1omget.user_shift_on) err1(job, c, "Bar ended with user-defined shift still on!");
    if (peek1(job, c + 1) == ' ') nextc(job);
}

// ---------------------------------------------------------------- "m"

void g1et_meter(Job& job) {
    C1omget& g = job.c1omget;
    int mcol = column(job);
    if (!at_block_start(job)) {
        // show_err1 is used instead of err1 because err1 would stop before the voice number could
        // be printed.
        show_err1(job, mcol, "Meter change only OK in voice 1, at start of block!");
        console_raw(job, ListLine().str("voice number is").i(g.ivx).text());
        stop1(job);
    }
    // A value of -99 from readmeter marks a number that could not be read, so it is tested before
    // the checks for zero and negative numerators; otherwise it would be reported as a negative
    // meter.
    int num = 0, den = 0;
    readmeter(job, job.scan1, num, den);
    if (num == -99 || den == -99)
        err1(job, column(job), "Expected timing meter and printed meter after \"m\"!");
    if (num == 0) err1(job, column(job) - 1, "Digit 0 not allowed here!");
    if (num < 0) err1(job, column(job) - 1, "Timing meter numerator must be positive!");
    // The length is in 64ths: 3 over 4 gives 3 * 16 = 48, 6 over 8 gives 6 * 8 = 48, and 2 over 2
    // gives 64.
    int len = den == 2 ? num * 32 : num * meter_beat(job, den);
    // The printed meter is read only to check that it is there; bar length depends on the timing
    // meter alone.
    int pnum = 0, pden = 0;
    readmeter(job, job.scan1, pnum, pden);
    if (pnum == -99 || pden == -99)
        err1(job, column(job), "Expected timing meter and printed meter after \"m\"!");

    // This takes the meter's length even inside a pickup, when lenbar still holds the shorter bar,
    // so the two can differ until the pickup is over.
    g.full_bar_length = len;
    // A meter at the head of a pickup keeps the pickup bar's own length.
    if (!g.pickup_bar_open) g.lenbar = len;
    g.block_starts_with_meter = true;
}

// ---------------------------------------------------------------- "K"

void g1et_key(Job& job) {
    C1omget& g = job.c1omget;
    Pass1Layout& p1 = job.p1;
    // The symbol is a sign and a number of steps, then a sign and a number of sharps or flats.
    // "K+0-3" leaves the pitch alone and changes to three flats (-3); "K-2+2" transposes down two
    // steps with a signature of two sharps.
    int kcol = column(job);
    char s1 = nextc(job);
    if (!is_sign(s1)) err1(job, column(job), "\"K\" (transpose or key change) must be followed by \"+,-\"!");
    char ch = nextc(job);
    if (!is_digit(ch)) err1(job, column(job), "Expected a number here!");
    int n1 = rounded(number(job, ch));
    if (!is_sign(ch)) err1(job, column(job), "1st number after \"K\" must be followed by \"+,-\"!");
    char s2 = ch;
    ch = nextc(job);
    if (!is_digit(ch)) err1(job, column(job), "Expected a number here!");
    int n2 = rounded(number(job, ch));
    int last = number_end(job);
    end_symbol(job, ch);
    int key = s2 == '-' ? -n2 : n2;

    if (n1 == 0) {
        // A key change; "K-0" is read the same way, as a shift of zero steps is no transposition.
        if (g.key_change_seen) err1(job, kcol, "Only one key change allowed per input block!");
        // The transposition's key_offset is added first and the range is tested on the sum, as
        // that is the signature stored. With an initial key of -1, "K+1+1" sets the offset to 1 -
        // (-1) = 2, and a later "K+0-3" becomes -1.
        key += g.key_offset;
        if (key < -7 || key > 7) err1(job, last, "Key signature cannot have more than 7 sharps or flats!");
        if (p1.key_change_count >= kMaxBars) err1(job, kcol, "Too many key changes!");
        g.key_change_seen = true;
        // A change inside bar 4 is filed under bar 5 with the midbar flag 1, while one on the bar
        // line between the two is filed under bar 5 with the flag 0. The flag is therefore needed
        // to tell them apart.
        bool midbar = !on_bar_line(job);
        int k = ++p1.key_change_count;
        p1.key_change_bar[k] = current_bar(job) + (midbar ? 1 : 0);
        p1.key_change_sig[k] = key;
        p1.key_change_midbar[k] = midbar ? 1 : 0;
        return;
    }
    if (!at_top_of_first_block(job)) err1(job, kcol, "Transposition must be at top of first input block!");
    if (key < -7 || key > 7) err1(job, last, "Key signature cannot have more than 7 sharps or flats!");
    g.transposition = s1 == '-' ? -n1 : n1;
    // The offset is measured from the initial key, so each later key change in the piece can be
    // moved by the same amount. If an entry for a key change already exists, entry 1 is given the
    // new signature too, which keeps it in step with the transposition.
    g.key_offset = key - p1.initial_key;
    if (p1.key_change_count >= 1) p1.key_change_sig[1] = key;
}

// ---------------------------------------------------------------- "C"

void g1et_clef(Job& job) {
    // The clef code is a single character and is checked but not kept; what pass 1 remembers is
    // only that a clef is waiting.
    char c = nextc(job);
    if (!is_clef(c)) err1(job, column(job), "Must have t,s,m,a,n,r,b,f or 1-7 after C!");
    job.c1omget.clef_waiting = true;
}

// ---------------------------------------------------------------- "R"

void g1et_repeat(Job& job) {
    // The symbol is only checked: any run of the listed letters up to a blank is accepted, and
    // nothing is recorded.
    if (job.c1omget.ivx != 1) err1(job, column(job), "Repeats can only go in voice 1!");
    for (char c = nextc(job); c != ' '; c = nextc(job))
        if (!one_of("lrdDbz", c)) err1(job, column(job), "Illegal character after \"R\" (repeat/double bar)!");
}

// ---------------------------------------------------------------- "V"

void g1et_volta(Job& job) {
    C1omget& g = job.c1omget;
    int vcol = column(job);
    if (g.ivx != 1) err1(job, vcol, "Voltas are only allowed in voice #1!");
    // Pass 2 keeps the texts of at most this many voltas of a block.
    if (++g.volta_count > kMaxVoltasPerBlock) err1(job, vcol, "Cannot have more than 10 voltas in one input block!");
    // The volta's text is passed over unchecked up to the next blank, so it cannot itself contain
    // one.
    while (nextc(job) != ' ') {
    }
    // The flag is still off at the first volta, so the warning begins with the second. It does not
    // stop the run, unlike going over the limit above.
    if (g.volta_seen) {
        console_empty(job);
        printl(job, "*******WARNING********");
        // The "!" only marks where the shown text ends.
        warn1(job, vcol, "There is more than one volta in this input block.!");
        printl(job, "This may work in a score, but WILL NOT work in parts.");
        printl(job, "Safest to have only 1 volta per block, at the start of the block");
    }
    g.volta_seen = true;
}

// ---------------------------------------------------------------- "L"

void g1et_linebreak(Job& job) {
    C1omget& g = job.c1omget;
    Pass1Layout& p1 = job.p1;
    int lcol = column(job);
    char ch = nextc(job);
    if (!is_digit19(ch)) err1(job, column(job), "Need integer to define forced line break!");
    int system = rounded(number(job, ch));
    // Systems must strictly increase. last_line_break is also updated for system 1, which gets no
    // table entry, so a second "L1" is refused as well.
    if (system <= g.last_line_break) err1(job, column(job) - 1, "You already forced a line break at a later line!");
    if (g.npages > 0) {
        if (system > g.nsyst) err1(job, column(job), "Forced line break at line num > nsyst!");
        if (ch != ' ' && ch != 'P' && ch != 'M') err1(job, column(job), "Must have \" \", \"P\", or \"M\" here!");
    } else {
        confirm_line_break_without_pages(job, system);
    }
    // System 1 always begins the piece; only later systems are recorded.
    if (system > 1) {
        if (p1.line_break_count >= kMaxLineBreaks) err1(job, lcol, "Cannot have more than 40 forced line breaks!");
        int k = ++p1.line_break_count;
        // The break belongs to the bar the voice is in now: after four completed bars it is stored
        // for bar 5, which then starts the new system.
        p1.line_break_bar[k] = current_bar(job);
        p1.line_break_system[k] = system;
        // Each break starts with the staff gaps of the one before it. The entry has to exist
        // before movement_break runs, because its "n" option overwrites this value.
        p1.section_staff_gaps[k] = p1.section_staff_gaps[k - 1];
    }
    g.last_line_break = system;

    // "P" and "M" are tested one after the other and not as alternatives, so "L5P2M" forces both a
    // page and a movement: reading the page number leaves ch on the "M".
    if (ch == 'P') {
        ch = nextc(job);
        if (!is_digit19(ch)) err1(job, column(job), "Need integer to define forced page break!");
        int page = rounded(number(job, ch));
        if (page > g.npages) err1(job, column(job), "Forced page break at page num > npages!");
        // Page 1 always begins the piece, so a forced page is at least 2.
        if (page <= std::max(g.last_page_break, 1)) err1(job, column(job), "Forced page break numbers must increase!");
        if (p1.page_break_count >= kMaxPageBreaks) err1(job, lcol, "Cannot have more than 18 forced page breaks!");
        int k = ++p1.page_break_count;
        p1.page_break_page[k] = page;
        p1.page_break_system[k] = system;
        g.last_page_break = page;
    }
    if (ch == 'M') movement_break(job, system, lcol, ch);
    if (ch != ' ') err1(job, column(job), "Illegal character in linebreak symbol!");
}

// ---------------------------------------------------------------- "P"

void g1et_pagenum(Job& job) {
    // Only the position and the spelling are checked here; no page number or text is stored.
    if (!at_block_start(job)) err1(job, column(job), "Only allowed at beginning of block!");
    char ch = nextc(job);
    while (ch != ' ') {
        if (is_digit(ch) || ch == 'l' || ch == 'r') {
            ch = nextc(job);
        } else if (ch == 'c') {
            ch = nextc(job);
            if (ch == '"') {
                int open = column(job);
                // Quoted text may contain blanks, so the scanner jumps to the closing quote and
                // goes on behind it. Without quotes the text ends at the first blank.
                int close = closing_quote(job, open);
                if (close == 0) err1(job, open, "Missing close quote after page number command (P)!");
                column(job) = close;
                ch = nextc(job);
            } else {
                // A word up to the next blank.
                while (ch != ' ') ch = nextc(job);
            }
        } else {
            err1(job, column(job), "Only \"l\",\"r\",\"c\" or digit allowed after \"P\"!");
        }
    }
}

// ---------------------------------------------------------------- "T"

void g1et_title(Job& job) {
    int tcol = column(job);
    char c = nextc(job);
    // Each title line has its own bit, so the set of lines seen can be read from one number: "Ti"
    // and "Tc" together give 1 + 4 = 5. Giving the same line twice leaves the bit set.
    int bit = c == 'i' ? 0 : c == 't' ? 1 : c == 'c' ? 2 : -1;
    if (bit < 0) err1(job, column(job), "Must put \"i\", \"t\", or \"c\" after \"T\"!");
    job.p1.title_lines |= 1 << bit;
    // The line under the scanner changes here, so tcol had to be saved before, and the length test
    // below measures the text and not the symbol. Its error column is the first one that no longer
    // fits.
    take_text_line(job, tcol);
    // The title text goes into the TeX file whole or not at all.
    int len = lenstr(job.scan1.line, kLineLen);
    if (len > kTitleLen)
        err1(job, kTitleLen + 1, "This title has " + fmt_int(len) + " characters; a title holds at most " +
                                     fmt_int(kTitleLen) + ". Shorten it!");
}

// ---------------------------------------------------------------- "h", "l", "w"

void g1et_sizetext(Job& job) {
    // Two kinds of symbol share these letters, and the character after the letter decides: a digit
    // or point makes it a size, anything else a text line. Sizes belong at the top of the piece,
    // whereas text lines may open any block.
    int lcol = column(job);
    char letter = peek1(job, lcol);
    char c = nextc(job);
    if (!is_digit(c) && c != '.' && !is_sign(c) && c != ' ')
        err1(job, column(job), "Illegal character after \"l\", \"w\", or \"h\"!");
    if (is_digit(c) || c == '.') {
        if (!at_top_of_first_block(job)) err1(job, lcol, "Symbol must go at top of first input block!");
        float size = number(job, c);
        float points = 0;
        // Sizes are turned into points at 72 to the inch and 25.4 millimetres to the inch: "w7.5i"
        // gives 540 and "h254m" gives 720. A number without a unit is already in points.
        switch (c) {
            case ' ': case 'p': points = size; break;
            case 'i': points = size * 72; break;
            case 'm': points = size / 25.4f * 72; break;
            default: err1(job, column(job), "Illegal unit; must be \"p\",\"i\",or\"m\"!");
        }
        // Adding a half and cutting off the fraction rounds to the nearest point. The limits are
        // tested on the rounded value, so 0.5 becomes 1 and passes while 0.4 becomes 0 and is
        // refused.
        float whole = static_cast<float>(static_cast<int>(points + 0.5f));
        // TeX writes no page of 0 points and none beyond its largest dimension
        // (16383.99 points, the page's head and foot lines included).
        if (whole < 1 || whole > kMaxPageSizePt)
            err1(job, lcol, letter == 'h' ? "Page height must be from 1 to 16000 points!"
                                          : "Line width must be from 1 to 16000 points!");
        // "l" and "w" both set the line width. Only the width keeps its place for a later message.
        if (letter == 'h') {
            job.p1.vsize_pt = whole;
        } else {
            job.p1.hsize_pt = whole;
            job.p1.width_place = here(job, lcol);
        }
        return;
    }
    // A header ("h") or lyric ("l") text line.
    if (letter == 'w') err1(job, column(job), "Symbol \"w\" (width) must be followed by a digit!");
    if (letter == 'l' && c != ' ') err1(job, column(job), "\"+\" or \"-\" not permitted here!");
    // The number after "h+" or "h-" is checked for a leading digit and then dropped.
    if (letter == 'h' && c != ' ') {
        c = nextc(job);
        if (!is_digit(c)) err1(job, column(job), "There must be a digit here!");
        number(job, c);
    }
    if (lcol != 1) err1(job, lcol, "\"h\" or \"l\" must be first character in line!");
    // Pass 2 takes the text line only before the block's first note.
    if (job.c1omget.ivx > 1 || job.a1ll.nn[1] != 0)
        err1(job, lcol, letter == 'h' ? "You entered \"h\" not at beginning of block!"
                                      : "You entered \"l\" not at beginning of block!");
    if (letter == 'h') job.p1.heading_flag = true;
    // This comes after the position checks because it replaces the current line; an error shown
    // later would no longer display the symbol.
    take_text_line(job, lcol);
}

// ---------------------------------------------------------------- "S"

void g1et_systems(Job& job) {
    C1omget& g = job.c1omget;
    int scol = column(job);
    if (!at_top_of_first_block(job)) err1(job, scol, "\"S\" can only be in first input block!");
    char ch = nextc(job);
    if (!is_digit19(ch)) err1(job, column(job), "A digit must follow \"S\"!");
    int nsyst = rounded(number(job, ch));
    // Pages and music size start from the values in force, so "S12" alone keeps both. The "P" and
    // "m" parts may come in either order, and if one is repeated the last value counts.
    int npages = g.npages;
    int musicsize = g.musicsize;
    while (ch != ' ') {
        if (ch != 'P' && ch != 'm') err1(job, column(job), "Illegal character in \"S\" symbol!");
        char which = ch;
        ch = nextc(job);
        if (!is_digit19(ch)) err1(job, column(job), "Must have a number here!");
        int v = rounded(number(job, ch));
        (which == 'P' ? npages : musicsize) = v;
    }
    // The number of systems is held to the table size only when a page count is given; with npages
    // 0 it passes at any size. The page count is compared after the whole symbol is read, since
    // "P" may have changed it.
    if (npages > 0 && nsyst > kMaxSystems) err1(job, column(job), "Cannot have more than 125 systems!");
    if (npages > nsyst) err1(job, column(job), "Number of pages cannot exceed number of systems!");
    job.p1.systems_place = here(job, scol);
    g.nsyst = nsyst;
    g.npages = npages;
    g.musicsize = musicsize;
    // A notehead is taken as 0.3 of the music size, so size 20 gives 6 points. g1etx uses the same
    // factor to turn shifts given in noteheads into points.
    job.p1.notehead_width = static_cast<float>(musicsize) * 0.3f;
}

// ---------------------------------------------------------------- "W"

void g1et_minspace(Job& job) {
    char ch = nextc(job);
    if (ch != '.' && !is_digit(ch)) err1(job, column(job), "Expected a number to start here!");
    int start = column(job);
    float v = number(job, ch);
    // A second "W" in the same bar replaces the first value, while the spaces that g1etx adds to a
    // bar accumulate.
    job.p1.bar_min_space[bar_slot(job, start)] = v;
    end_symbol(job, ch);
}

// ---------------------------------------------------------------- "A"

void g1et_options(Job& job) {
    C1omget& g = job.c1omget;
    // Options can be chained, as in "Abe", so each case must leave c on the first character after
    // its own option; otherwise the loop would read an argument as a new option. "N" and "R"
    // return at once because they use up the line.
    char c = nextc(job);
    while (c != ' ') {
        switch (c) {
            case 'v':
                // The letter is a switch, so giving it twice in the first block cancels it. In
                // later blocks it is accepted without changing the flag.
                if (g.first_block) g.keep_interstaff = !g.keep_interstaff;
                c = nextc(job);
                break;
            // These options take no argument and change nothing in pass 1; they are accepted so
            // that the letters after them can be checked.
            case 'r': case 'b': case 's': case 'd': case 'e': case 'K':
                c = nextc(job);
                break;
            case 'o':
                g.ao_flag = true;
                c = nextc(job);
                break;
            case 'I': case 'a': case 'i': {
                // A second variable holds the character being read because c must still tell the
                // three options apart once the number is in. The value of "a" is only checked
                // here.
                char n = nextc(job);
                if (!is_digit(n) && n != '.') err1(job, column(job), "Expected a number here!");
                float v = number(job, n);
                if (c == 'i') job.p1.page_vfactor = v;
                // "AI" in the first block scales the first page's staff
                // spacing; met later, pass 2 applies it to the next page.
                if (c == 'I' && g.first_block) job.p1.first_page_vfactor = v;
                c = n;
                break;
            }
            case 'T':
                // The options end here; the rest of the symbol is not read.
                g.xtuplet_defs = true;
                while (c != ' ') c = nextc(job);
                break;
            case 'S':
                // Exactly one character per staff is read, so staff_count must already be known:
                // with three staves "AS-0-" is complete, and a fourth character would be taken as
                // the next option.
                for (int s = 1; s <= g.staff_count; ++s) {
                    char e = nextc(job);
                    if (e != '-' && e != '0') err1(job, column(job), "The only legal entries after \"AS\" are \"-,0\"!");
                }
                c = nextc(job);
                break;
            case 'p': c = postscript_slur_options(job); break;
            case 'N': part_file_name(job); return;
            case 'R': {
                int r = column(job);
                // The column counts from 1 and the string from 0, so a substring starting at r
                // begins just behind the "R". The whole rest of the line is passed on, which is
                // why nothing after it can be another option.
                getzuvmod(job, 0, job.scan1.line.substr(static_cast<std::size_t>(r)));
                column(job) = kLineLen;
                return;
            }
            default: err1(job, column(job), "After \"A\" must follow one of the letters abdeiINprRsST!");
        }
    }
}

// ---------------------------------------------------------------- "I"

void g1et_midi(Job& job) {
    if (!at_block_start(job)) err1(job, column(job), "MIDI stuff only allowed at start of block!");
    // midi_on is set by any "I" symbol in the right place, before the rest of the symbol is handed
    // to getmidi.
    job.commidi.midi_on = 1;
    getmidi(job, true);
}

// ---------------------------------------------------------------- "o"

void g1et_ornament(Job& job) {
    C1omget& g = job.c1omget;
    if (job.a1ll.nn[g.ivx] == 0)
        err1(job, column(job), "\"o\" must be in same input block, after affected note!");
    char c = nextc(job);
    if (!one_of("(stmgx+Tupf._)e:>^bc", c) || c == ' ') err1(job, column(job), "Illegal ornament!");
    // A colon right after the "o" ends a repeated ornament, while a colon after an ornament letter
    // starts one. "o.:" must thus come before "o:", and rep_orn_on refuses a second start or an
    // end without a start.
    if (c == ':') {
        if (nextc(job) != ' ') err1(job, column(job), "Expected blank after \"o:\"!");
        if (!g.rep_orn_on) err1(job, column(job), "Turned off repeated ornaments before they were on!");
        g.rep_orn_on = false;
        return;
    }
    // Each case handles what is special to its ornament and leaves c on the first character behind
    // it. The shared tail then sees a sign for a shift, a colon for a repeat, or a blank.
    switch (c) {
        case 'T':
            // Whatever follows "T" is passed over unchecked, signs and numbers included, so the
            // shared tail meets only a blank or a colon.
            do c = nextc(job);
            while (c != ' ' && c != ':');
            break;
        case 'e':
            if (!one_of("sfn?", nextc(job)))
                err1(job, column(job), "Illegal character after \"e\" in edit. accid. symbol!");
            // A question mark may stand alone or follow the accidental, so "oe?" and "oes?" both
            // pass.
            c = nextc(job);
            if (c == '?') c = nextc(job);
            break;
        case 'f':
            c = nextc(job);
            if (!one_of(" d+-:", c)) err1(job, column(job), "Illegal character after \"f\" in fermata ornament symbol!");
            if (c == 'd') c = nextc(job);
            break;
        case 'g':
            if (g.segno_seen) err1(job, column(job), "Sorry, only one \"segno\" per input block!");
            if (g.ivx != 1) err1(job, column(job), "segno can only be in voice 1!");
            // The segno reads its own signed number and returns without using the shared tail. The
            // flag is set only after the whole symbol has been accepted.
            for (c = nextc(job); c != ' '; c = nextc(job))
                if (c != '-' && (c < '0' || c > ':')) err1(job, column(job), "Illegal character in segno ornament symbol!");
            g.segno_seen = true;
            return;
        default: c = nextc(job); break;
    }
    if (!one_of("+- :", c)) err1(job, column(job), "Illegal character in ornament symbol!");
    if (is_sign(c)) {
        // The first number must begin with a digit, while the second, after another sign, may also
        // begin with a point. The colon is tested after each number because a shifted ornament
        // cannot be repeated.
        c = nextc(job);
        if (!is_digit(c)) err1(job, column(job), "There should be an integer here!");
        number(job, c);
        if (c == ':') err1(job, column(job), "Cannot shift AND repeat an ornament!");
        if (is_sign(c)) {
            c = nextc(job);
            if (c != '.' && !is_digit(c)) err1(job, column(job), "There should be a number here!");
            number(job, c);
            if (c == ':') err1(job, column(job), "Cannot shift AND repeat an ornament!");
        }
        end_symbol(job, c);
        return;
    }
    if (c == ':') {
        if (nextc(job) != ' ') err1(job, column(job), "\":\" must be followed by blank in \"o: \"!");
        if (g.rep_orn_on) err1(job, column(job), "Turned on repeated ornaments but already on!");
        g.rep_orn_on = true;
    }
}

// ---------------------------------------------------------------- slurs and ties

void g1et_slur(Job& job) {
    const C1omget& g = job.c1omget;
    int scol = column(job);
    char kind = peek1(job, scol);
    // Ties and slurs share this reader; the kind matters because ties refuse the reshaping options
    // "f", "h" and "H" and the option "t".
    bool tie = kind == 't' || kind == '{' || kind == '}';
    bool ps = g.ps_slurs;
    // Slurs and ties are drawn only as PostScript slurs, which the option
    // Ap selects: refuse the first one that comes before it.
    if (!ps) err1(job, scol, "Slurs and ties need Ap at the start of the first block!");
    int numbers = 0;
    char c = nextc(job);
    while (c != ' ') {
        int at = column(job);
        if (tie && c == 't') err1(job, at, "Cannot use \"t\" as an option on a tie!");
        // "H" has to be tested before the test for IDs, which would otherwise take it as a
        // capital-letter ID. One or two of them in a row are accepted.
        if (c == 'H') {
            if (ps && tie) err1(job, at, "Cannot reshape postscript ties this way!");
            c = nextc(job);
            if (c == 'H') c = nextc(job);
            continue;
        }
        if (is_digit(c) || (c >= 'A' && c <= 'Z')) {
            // An ID can stand only directly after the slur character. Digits of signed numbers do
            // not reach this test, since slur_number consumes them together with their sign.
            if (at != scol + 1) err1(job, at, "Slur ID must be second character in slur symbol!");
            if (tie && !ps) err1(job, at, "Slur ID not allowed on non-postscript tie!");
            c = nextc(job);
            continue;
        }
        switch (c) {
            case 'u': case 'd': case 'l': case 't': case 'b': case 'n':
                c = nextc(job);
                break;
            case 'f': case 'h':
                if (ps && tie) err1(job, at, "Cannot reshape postscript ties this way!");
                c = nextc(job);
                break;
            case 'p':
                if (!ps) err1(job, at, "Must use postscript slurs (\"Ap\") to use this option!");
                if (!is_sign(nextc(job))) err1(job, column(job), "Expected \"+\" or \"-\" here!");
                c = nextc(job);
                if (c != 's' && c != 't') err1(job, column(job), "Expected \"s\" or \"t\" here!");
                c = nextc(job);
                break;
            // The numbers are told apart by order alone: height, then horizontal shift, then
            // midheight. slur_number leaves c on the next sign, so the outer loop comes straight
            // back here, and "s+3-1.2+4" is read in three rounds with numbers going from 1 to 3.
            case '+': case '-': {
                if (tie && !ps) err1(job, at, "\"+|-\" for slur height only allowed in \"s\"-slurs!");
                if (numbers == 3) err1(job, at, "Illegal character in slur symbol!");
                float v = slur_number(job, c);
                ++numbers;
                // The limits fit the slur table's bit fields: 6 bits with 32 added hold -32 to 31,
                // and a shift of 6.3 is 63 tenths, which fits 7 bits with 64 added.
                if (numbers == 1 && v > 30) err1(job, number_end(job), "Magnitude of slur height adjustment cannot exceed 30!");
                if (numbers == 2 && v > 6.3f) err1(job, number_end(job), "Slur horiz shift must be in the range (-6.3,6.3)!");
                if (numbers == 3) {
                    if (v > 31) err1(job, number_end(job), "Slur midheight must be in the range (-31,31)!");
                    if (c == ':') {
                        // The two curve digits are possible only after the third number, as in
                        // "s+0+0+4:25". Each has 3 bits in the slur table, hence the range 0 to 7.
                        for (int k = 0; k < 2; ++k)
                            if (c = nextc(job); c < '0' || c > '7')
                                err1(job, column(job), "Slur curve parameter must be in range (0,7)!");
                        c = nextc(job);
                    }
                }
                break;
            }
            case 's': {
                if (!ps) err1(job, at, "May not use linebreak slur options with font-based slurs!");
                if (!is_sign(nextc(job))) err1(job, column(job), "This character must be \"+\" or \"-\"!");
                if (slur_number(job, c) > 30) err1(job, number_end(job), "Magnitude of slur height adjustment cannot exceed 30!");
                // The second number is optional, and slur_number is called only if a sign follows
                // the first. These numbers do not add to the counter, so the option leaves the
                // slur's own three numbers available.
                if (is_sign(c) && slur_number(job, c) > 6.3f)
                    err1(job, number_end(job), "Slur horiz shift must be in range (-6.3,6.3)!");
                break;
            }
            default: err1(job, at, "Illegal character in slur symbol!");
        }
    }
}

// ---------------------------------------------------------------- "[", "]"

void g1et_beam_start(Job& job) {
    C1omget& g = job.c1omget;
    int bcol = column(job);
    if (g.forced_beam_open) err1(job, bcol, "Started forced beam while another was open!");
    char c = nextc(job);
    while (c != ' ') {
        if (one_of("uljhf:", c)) {
            c = nextc(job);
        } else if (is_sign(c)) {
            c = nextc(job);
            if (!is_digit(c) && c != '.') err1(job, column(job), "Expected a number here!");
            number(job, c);
        } else if (c == 'm') {
            c = nextc(job);
            // The multiplicity is one digit, so c is moved past it and further options may follow
            // directly.
            if (c < '1' || c > '4') err1(job, column(job), "Forced multiplicity for a beam must be 1, 2, 3, or 4!");
            c = nextc(job);
        } else if (is_digit(c)) {
            // A bare digit is shown as a warning because more lines of explanation have to follow,
            // but the last call ends the run. It must not come back: c has not moved on, and the
            // loop would meet the same digit again.
            warn1(job, column(job), "After \"[\", digits must now be preceeded by \"+\" or \"-\"!");
            console_line(job, "You will have to edit older sources to meet this rqmt,");
            console_line(job, "but it was needed to allow 2-digit height adjustments.");
            console_line_and_stop(job, "Sorry for the inconvenience.  --The Management");
        } else {
            err1(job, column(job), "Illegal character after [!");
        }
    }
    // Opened only after the whole symbol is accepted. It stays set until g1et_beam_end closes the
    // beam.
    g.forced_beam_open = true;
}

void g1et_beam_end(Job& job) {
    C1omget& g = job.c1omget;
    if (!g.forced_beam_open) err1(job, column(job), "Forced beam stop with no corresponding start!");
    char c = nextc(job);
    if (c == '-') {
        // "]-[": the beam ends and a new one starts at once.
        if (nextc(job) != '[' || nextc(job) != ' ') err1(job, column(job), "Only sequence allowed here is \"[ \"!");
        // Leaving here and in the case below without clearing forced_beam_open is deliberate: the
        // old beam ends but a new one is open at once, so the next "]" still finds its start.
        return;
    }
    if (c == '[') {
        if (nextc(job) != ' ') err1(job, column(job), "This character must be a blank!");
        return;
    }
    // "]j" closes the beam just as "]" does and clears the flag below.
    if (c == 'j') {
        if (nextc(job) != ' ') err1(job, column(job), "This character must be a blank!");
    } else if (c != ' ') {
        err1(job, column(job), "\"]\" must be followed by blank, \"j\", \"-\", or \"[\"!");
    }
    g.forced_beam_open = false;
}

// ---------------------------------------------------------------- figures

void g1et_figure(Job& job) {
    C1omget& g = job.c1omget;
    // A figure has no letter of its own, so the character under the scanner is already its first,
    // and checking starts there and not one column later.
    int fcol = column(job);
    char c = peek1(job, fcol);
    bool floating = c == 'x';
    if (job.a1ll.nn[g.ivx] == 0 && !(floating && g.figure_switch))
        err1(job, fcol, "Cannot put figure before first note in block!");
    if (floating) {
        // A floating figure needs a count, a length code and at least one character of the figure
        // itself: "x146" is count 1, code 4, figure 6. The error column is held to kLineLen
        // because the symbol may start too near the end of the line.
        for (int k = fcol + 1; k <= fcol + 3; ++k)
            if (k > kLineLen || peek1(job, k) == ' ')
                err1(job, std::min(k, kLineLen), "Cannot have a blank here in floating figure!");
        // Pass 2 reads the two characters after "x" as a count and a note-length code.
        if (!is_digit(peek1(job, fcol + 1))) err1(job, fcol + 1, "A digit must follow \"x\" in a floating figure!");
        if (!one_of("90248136", peek1(job, fcol + 2)))
            err1(job, fcol + 2, "Expected a note-length code (9, 0, 2, 4, 8, 1, 3 or 6) here!");
    }
    while (c != ' ') {
        // The offset must be the last part, so the loop ends here. Its digits are consumed by
        // number and are not mistaken for part of the figure.
        if (c == '+') {
            c = nextc(job);
            if (!is_digit19(c)) err1(job, column(job), "Integer for vertical offset expected here!");
            number(job, c);
            if (c != ' ') err1(job, column(job), "Vertical offset must terminate figure!");
            break;
        }
        if (!one_of("0123456789#-nx_.:", c)) err1(job, column(job), "Illegal character in figure!");
        c = nextc(job);
    }
    // With the switch off, figures still have to be spelled correctly but leave no mark on the
    // block or the piece.
    if (g.figure_switch) {
        g.figures_in_block = true;
        job.p1.figure_flag = true;
    }
}

// ---------------------------------------------------------------- "G"

void g1et_grace(Job& job) {
    int count = 1;
    // Note letters a to g end the options, so an option letter cannot be one of them. If no count
    // is given the group has one note.
    char c = nextc(job);
    // Options, up to the first grace note or a blank.
    while (c != ' ' && (c < 'a' || c > 'g')) {
        if (is_digit(c)) {
            // Pass 2 reads the whole run of digits as the count.
            count = 0;
            while (is_digit(c)) {
                // The cap at 100 keeps a long run of digits from overflowing while still failing
                // the test for more than 9: after "123" the count is 100, and a further digit
                // brings it back to 100.
                count = std::min(10 * count + (c - '0'), 100);
                c = nextc(job);
            }
            if (count > 9) err1(job, column(job) - 1, "A grace-note group can have at most 9 notes!");
        } else if (one_of("AWulxs", c)) {
            c = nextc(job);
        } else if (c == 'm') {
            c = nextc(job);
            if (c < '0' || c > '4') err1(job, column(job), "A digit less than 5 must follow \"m\" in a grace note!");
            c = nextc(job);
        } else if (c == 'X') {
            c = nextc(job);
            if (!is_digit(c) && c != '.') err1(job, column(job), "A number must follow \"X\" in a grace note!");
            number(job, c);
        } else {
            err1(job, column(job), "In grace, expected \"a\"-\"g\"!");
        }
    }
    // running_level is copied and not changed, so the grace notes do not alter the level that the
    // voice's next main note starts from in this function.
    int reference = job.c1omget.running_level;
    for (int k = 1; k <= count; ++k) {
        // Blanks before a grace note are skipped, also to the next line.
        while (c == ' ') {
            // next1 is used here because, unlike nextc, it goes on to the next input line. It can
            // therefore meet the end of the input, and the flag must be tested or the loop could
            // go on reading blanks.
            c = next1(job);
            if (job.scan1.end_of_input) {
                job.scan1.end_of_input = false;
                err1(job, column(job), "In grace, expected \"a\"-\"g\"!");
            }
        }
        if (c < 'a' || c > 'g') err1(job, column(job), "In grace, expected \"a\"-\"g\"!");
        char letter = c;
        int letter_col = column(job);
        bool octave = false;
        int octave_digit = -1, octave_shifts = 0, accidental = 0;
        // Marks may come in any order up to the blank that ends the note. Only one octave digit is
        // allowed, while signs add up: "++" is two octaves up and "+-" cancels out.
        for (c = nextc(job); c != ' '; c = nextc(job)) {
            if (c >= '1' && c <= '7') {
                if (octave) err1(job, column(job), "Only one of \"+-1234567\" allowed here in grace!");
                octave = true;
                octave_digit = c - '0';
            } else if (c == '+' || c == '-') {
                octave_shifts += c == '+' ? 1 : -1;
            } else if (one_of("nfs", c)) {
                accidental = add_accidental1(job, accidental, c, column(job));
            } else {
                err1(job, column(job), "Illegal character after note name in grace!");
            }
        }
        // Each grace note is taken nearest to the one before it; the first to
        // the voice's last note.
        reference = level1(job, letter, octave_digit, octave_shifts, reference);
        // The check runs before the level serves as the reference for the next note, and its error
        // points at the letter, not at the marks behind it.
        check_level1(job, reference, letter_col);
    }
}

// ---------------------------------------------------------------- "D"

// A hairpin mark opens or closes a hairpin of its voice; pass 2 cannot start
// one kind while the other is open.
void hairpin(Job& job, int dcol, bool cresc) {
    C1omget& g = job.c1omget;
    // One bit per voice; checkdyn has already refused voices above 15, so the shift stays well
    // inside the word.
    const std::uint32_t bit = 1u << g.ivx;
    // The same mark opens and closes: the first "D<" of a voice sets its bit and the second clears
    // it. The opposite kind is refused only while the bit of this voice is set, so other voices
    // may have any hairpin open.
    if ((cresc ? g.decresc_open : g.cresc_open) & bit) err1(job, dcol, "Started one kind of hairpin while other is on!");
    (cresc ? g.cresc_open : g.decresc_open) ^= bit;
}

void checkdyn(Job& job) {
    int dcol = column(job);
    // Pass 2 keeps the dynamics of a voice in bits of a 16-bit field.
    if (job.c1omget.ivx > 15) err1(job, dcol, "Dynamics can be given only in voices 1 to 15!");
    char c = nextc(job);
    // Quoted text may contain blanks and signs that would end a plain mark, so its closing quote
    // is searched for directly and its content is not checked.
    if (c == '"') {
        int open = column(job);
        int close = closing_quote(job, open);
        if (close == 0) err1(job, open, "Dynamic text must be terminated with double quote!");
        column(job) = close;
        c = nextc(job);
        if (!one_of("-+ ", c)) err1(job, column(job), "Expected \"-\", \"+\", or blank here!");
    } else {
        std::string mark;
        // The column of the last mark character is remembered because the loop stops one further
        // on; errors about the mark then point at the mark itself. It starts at the "D" in case
        // the mark is empty.
        int last = dcol;
        while (!one_of("-+ ", c)) {
            mark.push_back(c);
            last = column(job);
            c = nextc(job);
        }
        if (mark.empty() || mark.size() > 4) err1(job, last, "Wrong length for dynamic mark!");
        static constexpr std::string_view kMarks[] = {"pppp", "ppp", "pp", "p", "mp",  "mf", "f",
                                                      "fp",   "sfz", "ff", "fff", "ffff", "<", ">"};
        if (std::find(std::begin(kMarks), std::end(kMarks), mark) == std::end(kMarks))
            err1(job, last, "Illegal dynamic mark!");
        if (mark == "<" || mark == ">") hairpin(job, dcol, mark == "<");
    }
    // A blank here completes the symbol. A sign starts the vertical offset, and a second sign
    // after that starts the horizontal one, so the horizontal offset cannot be given alone.
    if (!is_sign(c)) return;
    c = nextc(job);
    if (!is_digit(c)) err1(job, column(job), "Expected integer here for vertical offset!");
    // The offset is stored in 7 bits with 64 added, so after rounding its size may be at most 63.
    if (std::lround(number(job, c)) >= 64) err1(job, number_end(job), "Vertical offset for dynamic mark must be (-63,63)!");
    if (!one_of("+- ", c)) err1(job, column(job), "Expected \"+\", \"-\", or blank here!");
    if (!is_sign(c)) return;
    c = nextc(job);
    if (!is_digit(c) && c != '.') err1(job, column(job), "Expected number here for horizontal offset!");
    // The horizontal offset is kept in tenths in 9 bits with 256 added: 25.5 gives 255 and passes,
    // 25.6 gives 256 and is refused.
    if (std::lround(std::fabs(number(job, c)) * 10) >= 256)
        err1(job, number_end(job), "Horizontal offset for dynamic mark must be (-25.5,25.5)!");
    if (c != ' ') err1(job, column(job), "There should be a blank here!");
}

// ---------------------------------------------------------------- "X"

void g1etx(Job& job) {
    C1omget& g = job.c1omget;
    int symbol_col = column(job);
    bool parts_only = false, both = false, single = false, colon = false, have_number = false, points = false;
    float value = 0;
    char c = nextc(job);
    while (c != ' ') {
        // The four option characters share one path through a pointer to their flag, which makes a
        // repeated one easy to refuse. Any other character gives a null pointer and falls through
        // to the number test.
        bool* flag = c == 'P' ? &parts_only : c == 'B' ? &both : c == 'S' ? &single : c == ':' ? &colon : nullptr;
        if (flag) {
            if (*flag) err1(job, column(job), "Only one allowed per symbol!");
            *flag = true;
            c = nextc(job);
        } else if (is_sign(c) || is_digit(c) || c == '.') {
            if (have_number) err1(job, column(job), "Only one allowed per symbol!");
            float sign = 1;
            if (is_sign(c)) {
                sign = c == '-' ? -1.0f : 1.0f;
                c = nextc(job);
                if (!is_digit(c) && c != '.') err1(job, column(job), "Expected a number here!");
            }
            // number leaves c on the character behind the digits, so a "p" is taken as the unit
            // only when it follows directly.
            value = sign * number(job, c);
            have_number = true;
            if (c == 'p') {
                points = true;
                c = nextc(job);
            }
        } else {
            err1(job, column(job), "Not allowed in \"X\" symbol!");
        }
    }
    // Combinations can be judged only now, since options and number may come in any order. The
    // scanner is on the closing blank, and that is where these errors point.
    int at = column(job);
    if ((parts_only && both) || (single && colon)) err1(job, at, "Cannot have both \"P\" and \"B\" or \"S\" and \":\"!");
    if (!have_number && !colon) err1(job, at, "Must have either a number or a colon in \"X\" symbol!");
    // This covers the shifts of a single note or a group; a shift for parts only is not tested.
    // Without "p" the value is in noteheads: with music size 20, 2 gives 2 * 20 * 0.3 = 12 points.
    if (have_number && !parts_only && (single || colon)) {
        // The shift is written in points with one decimal as a TeX dimension,
        // which must stay below 16384 points.
        float pts = points ? value : value * static_cast<float>(g.musicsize) * 0.3f;
        // The value is rounded to one decimal as it will be written before it is compared:
        // 16383.96 would be written as 16384.0 and is refused, while 16383.94 becomes 16383.9 and
        // passes.
        if (std::floor(std::fabs(pts) * 10.0f + 0.5f) / 10.0f >= kMaxNoteShiftPoints)
            err1(job, symbol_col, "A note shift must be less than 16384 points!");
    }
    // A colon with a number opens a group shift and a colon alone closes it. Groups cannot be
    // nested, and g1et_barline refuses a bar line while one is open.
    if (colon) {
        if (have_number) {
            if (g.user_shift_on) err1(job, at, "Started a group shift without stopping prior one!");
            g.user_shift_on = true;
        } else {
            if (!g.user_shift_on) err1(job, at, "Ended a group shift without starting one!");
            g.user_shift_on = false;
        }
    } else if (!parts_only && !single) {
        float pts = points ? value : value * static_cast<float>(g.musicsize) * 0.3f;
        // Without "S" or a colon the symbol is space in the bar itself. It is added and not
        // assigned, so several such symbols in one bar, also from different voices, sum up; a
        // symbol for parts only adds nothing.
        job.p1.bar_fixed_space[bar_slot(job, at)] += pts;
    }
}

// ---------------------------------------------------------------- "?"

void g1et_arpeggio(Job& job) {
    // A bare "?" is complete. Otherwise a "-" and a number must follow, as in "?-1.5"; the value
    // is only checked here.
    char c = nextc(job);
    if (c == ' ') return;
    if (c != '-') err1(job, column(job), "Expecting \"-\"!");
    c = nextc(job);
    if (!is_digit(c) && c != '.') err1(job, column(job), "Expecting number!");
    number(job, c);
    end_symbol(job, c);
}

// ---------------------------------------------------------------- "\"

void chklit(Job& job) {
    // Entered on the first backslash, whose column is kept for the error when no end is found. The
    // loop below passes over the further leading backslashes, so that up to three of them are not
    // mistaken for the end of the string.
    int start = column(job);
    int backslashes = 1;
    while (column(job) < kLineLen && peek1(job, column(job) + 1) == '\\') {
        next1(job);
        if (++backslashes == 4) err1(job, column(job), "Literal TeX string cannot start with 4 backslashes!");
    }
    // The string ends at a backslash followed by a blank (the line's end
    // counts as one). A backslash followed by anything else is a pair that
    // stays in the text, as pass 2 copies it: "\\" is TeX's own control
    // symbol, so "\\ " does not end the string.
    int kept_pair = 0;  // the column of a "\\ " passed over, if any
    for (int k = column(job) + 1; k <= kLineLen; ++k) {
        if (peek1(job, k) != '\\') continue;
        if (k == kLineLen || peek1(job, k + 1) == ' ') {
            column(job) = std::min(k + 1, kLineLen);
            return;
        }
        // The first double backslash with a blank behind it is remembered, since it may have been
        // meant as the end. It only selects a more precise message if the search finds no real
        // end.
        if (peek1(job, k + 1) == '\\' && peek1(job, k + 2) == ' ' && kept_pair == 0) kept_pair = k + 1;
        k += 1;
    }
    if (kept_pair > 0)
        err1(job, kept_pair, "In a TeX string \"\\\\\" is a pair; a single backslash and a blank end the string!");
    err1(job, start, "TeX string must have <129 char, end with backslash!");
}

}  // namespace zuv
