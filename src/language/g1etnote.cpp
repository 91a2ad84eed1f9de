#include "language/g1etnote.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "input/store.h"
#include "language/macros.h"
#include "language/pass1_util.h"
#include "language/symbols1.h"

namespace zuv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_number_start(char c) { return is_digit(c) || c == '.'; }
bool one_of(std::string_view set, char c) { return c != '\0' && set.find(c) != std::string_view::npos; }
bool is_note_letter(char c) { return c >= 'a' && c <= 'g'; }
int char_code(char c) { return static_cast<unsigned char>(c); }

// Length in 64ths of a duration code; -1 for a code that has none.
int code_length(int code) {
    switch (code) {
        case 9: return 128;
        case 0: return 64;
        case 2: return 32;
        case 4: return 16;
        case 8: return 8;
        case 1: return 4;
        case 3: return 2;
        case 6: return 1;
        default: return -1;
    }
}

// The duration code of a length, or -1 when no code has it.
int code_of_length(int length) {
    for (int code : {9, 0, 2, 4, 8, 1, 3, 6})
        if (code_length(code) == length) return code;
    return -1;
}

int column(const Job& job) { return job.scan1.column; }

// The next character of the current symbol. A symbol never runs on into the
// next line: the end of the line reads as the blank that ends it.
char opt_next(Job& job) {
    if (job.scan1.column >= kLineLen) return ' ';
    return next1(job);
}

char peek_next(const Job& job) { return peek1(job, job.scan1.column + 1); }

// Reads the number whose first character was just read; ch returns the
// character after it, which the caller examines next.
float read_number(Job& job, char& ch) {
    float value = 0;
    readnum(job, job.scan1, ch, value);
    return value;
}

// An illegal character: the error display, the character's code, the stop.
[[noreturn]] void refuse_character(Job& job, int at, std::string_view message) {
    show_err1(job, at, message);
    console_raw(job, ListLine().str("ASCII code:").i(char_code(peek1(job, at))).text());
    stop1(job);
}

// The current bar length; a meter that gives none cannot be counted in.
int bar_length(Job& job) {
    int len = job.c1omget.lenbar;
    if (len <= 0) err1(job, column(job), "Bar length must be positive; check the meter!");
    return len;
}

// Remembers the last non-blank character the symbol just read, for the
// end-of-input check.
void note_last_read(Job& job) {
    int upto = std::min(job.scan1.column, kLineLen);
    int k = lenstr(job.scan1.line, upto);
    if (k > 0) job.c1omget.last_nonblank = col(job.scan1.line, k);
}

// The last stored line is a symbol's text (a title, a heading): the "/" that
// closes the block goes on a line of its own, so that pass 2 takes the text
// as written and then reads the "/". The new line carries the last line's
// number in messages.
void close_after_text_line(Job& job) {
    Inbuff& s = job.inbuff;
    Scanner& sc = job.scan1;
    int k = s.store_line_count;
    if (k + 1 > kMaxStoredLines || static_cast<int>(s.store_text.size()) + 2 > kMaxStoreChars)
        printl_and_stop(job, "The input has no room for the missing \"/\"; end the input with \"/\"");
    s.store_text += " /";
    s.store_line_count = k + 1;
    s.store_line_len[k + 1] = 2;
    s.store_line_origin[k + 1] = s.store_line_origin[k];
    s.store_line_source[k + 1] = s.store_line_source[k];
    s.store_pos += 2;
    s.store_line_next = k + 2;
    job.c1omget.store_char_total += 2;
    job.c1omget.line_no += 1;
    sc.line.assign(kLineLen, ' ');
    sc.line[1] = '/';
    sc.column = 0;
    sc.end_of_input = false;
    job.c1omget.end_of_input = false;
}

// Input ended without a final "/": say so and close the block as if it had one.
void close_last_line(Job& job, char last) {
    console_empty(job);
    console_line(job, "WARNING:");
    std::string text = std::string("Last non-blank character is \"") + last + "\", not \"/,%\"";
    console_line(job, text);
    console_raw(job, ListLine().str("ASCII code:").i(char_code(last)).text());
    log_line(job, "");
    log_line(job, text);
    log_line(job, "ASCII code:  " + fmt_i(char_code(last), 3));

    Inbuff& s = job.inbuff;
    Scanner& sc = job.scan1;
    int k = s.store_line_count;
    if (k >= 1 && job.c1omget.text_line_taken == k) {
        close_after_text_line(job);
        return;
    }
    int len = lenstr(sc.line, kLineLen);
    if (k < 1 || len + 2 > kLineLen || s.store_line_len[k] + 2 > kLineLen ||
        static_cast<int>(s.store_text.size()) + 2 > kMaxStoreChars) {
        printl_and_stop(job, "The last input line has no room for the missing \"/\"; end the input with \"/\"");
    }
    // After the line's last non-blank character, where the current line gets
    // it too (a blank line is stored as one blank).
    int stored = lenstr(s.line_text(k), s.store_line_len[k]);
    s.store_text.insert(static_cast<std::size_t>(s.line_start(k) + stored), " /");
    s.store_line_len[k] += 2;
    s.store_pos += 2;
    job.c1omget.store_char_total += 2;
    sc.line[static_cast<std::size_t>(len)] = ' ';
    sc.line[static_cast<std::size_t>(len + 1)] = '/';
    sc.column = len;
    sc.end_of_input = false;
    job.c1omget.end_of_input = false;
}

// Skips blanks to the first character of the next symbol; false at the end of the input.
bool next_symbol_start(Job& job, char& ch) {
    while (true) {
        ch = ' ';
        g1etchar(job, ch);
        if (job.scan1.end_of_input) {
            char last = job.c1omget.last_nonblank;
            if (last == ' ') {
                // Nothing read in the body yet: the last character is the header's.
                int k = lenstr(job.scan1.line, kLineLen);
                last = k > 0 ? col(job.scan1.line, k) : '/';
            }
            if (last == '/' || last == '%') return false;
            close_last_line(job, last);
            continue;
        }
        if (ch != ' ') return true;
    }
}

// A new voice of the block: no notes, time 0; in the first block it begins
// with the pickup bar when there is one.
void start_voice(Job& job, int v) {
    C1omget& g = job.c1omget;
    clear_voice1(job, v);
    g.block_bar_count = 0;
    g.mbrest_in_voice = false;
    g.shift_bar_ended = false;
    g.pickup_bar_open = g.first_block && g.pickup_len > 0;
    if (g.pickup_bar_open) g.lenbar = g.pickup_len;
}

// One more note or rest in the current voice; returns its index.
int begin_note(Job& job, bool rest, int at) {
    C1omget& g = job.c1omget;
    A1ll& a = job.a1ll;
    int v = g.ivx;
    if (a.nn[v] >= kMaxNotes) err1(job, at, ">200 notes in line of music. Use smaller blocks!");
    int i = ++a.nn[v];
    a.note_dur[v][i] = 0;
    a.note_is_rest[v][i] = rest;
    a.pass1_flags[v][i] = 0;
    g.clef_waiting = false;
    return i;
}

// Bar accounting after a note (or a whole xtuplet) of duration dur.
void account_note(Job& job, int dur, bool check_beam) {
    C1omget& g = job.c1omget;
    A1ll& a = job.a1ll;
    int v = g.ivx;
    int at = column(job);
    if (check_beam && g.forced_beam_open && dur >= 16) err1(job, at, "Unbeamable thing in forced beam!");
    int len = bar_length(job);
    int before = a.voice_time[v];
    int after = before + dur;
    a.voice_time[v] = after;
    bool ended = after % len == 0;
    if (!ended && before / len != after / len) err1(job, at, "This note spans a bar line!");
    // A note that ends on a bar line must also have started in that bar.
    if (ended && !g.pickup_bar_open && before < after - len) err1(job, at, "This note spans a bar line!");
    if (ended) {
        if (g.block_bar_count >= kMaxBlockBars) err1(job, at, "Cannot have more than 15 bars in an input block!");
        g.block_bar_count += 1;
        a.block_note_count[v][g.block_bar_count] = a.nn[v];
        if (g.pickup_bar_open) {
            if (after != g.pickup_len) err1(job, at, "Pickup bar length disagrees with mtrnum0!");
            g.lenbar = g.full_bar_length;
            a.voice_time[v] = 0;
            g.pickup_bar_open = false;
        }
    }
    if (!ended && g.shift_bar_ended && g.user_shift_on) err1(job, at, "Bar ended with user-defined shift still on!");
    if (ended && g.user_shift_on) g.shift_bar_ended = true;
}

// What the options of a note or rest symbol said.
struct NoteSymbol {
    int start_col = 0;
    bool rest = false;
    bool partner = false;     // second note of a dotted pair
    bool bare = false;        // "r" with nothing after it
    int ndig = 0;
    int code = 0;
    bool octave_given = false;
    bool octave_shift = false;
    bool octave_warned = false;
    int octave = -1;          // the octave digit, -1 when none is given
    int octave_shifts = 0;    // "+" and "-" that move the note by octaves
    int accidental = 0;       // the accidental code its letters add up to
    int dots = 0;
    bool whole_bar = false;   // "p"
    bool multibar = false;
    int pair = 0;             // 1 for ".", 3 for ","
    bool xtuplet = false;
    int xtuplet_count = 0;
    bool doubled = false;
    bool dotted_in_xtuplet = false;
};

void octave_warning(Job& job, NoteSymbol& n) {
    if (!n.octave_given || !n.octave_shift || n.octave_warned) return;
    n.octave_warned = true;
    console_empty(job);
    console_line(job, "*********WARNING*********");
    warn1(job, column(job), "Before version 1.2, +/- was ignored if octave was!");
    console_line(job, "explicitly specified.  May need to edit old editions");
}

// A digit of a note: the duration code, then the octave.
void note_digit(Job& job, NoteSymbol& n, char ch) {
    int at = column(job);
    n.ndig += 1;
    if (n.ndig == 1) {
        int code = ch - '0';
        if (code_length(code) < 0) {
            console_empty(job);
            console_raw(job, ListLine().str("You entered an invalid note-length value:").i(code).text());
            stop_at_line(job, job.c1omget.line_no);
        }
        n.code = code;
        job.c1omget.last_dur_code = code;
    } else if (n.rest) {
        err1(job, at, "Only one digit allowed after rest symbol \"r\"!");
    } else if (n.ndig == 2) {
        n.octave_given = true;
        n.octave = ch - '0';
        octave_warning(job, n);
    } else {
        err1(job, at, ">2 digits in note symbol!");
    }
}

// "d", "dd", and a dot shift "d+x" or "d+x+y". Returns the character after the option.
char note_dot(Job& job, NoteSymbol& n) {
    // Pass 2 keeps a double dot once it has seen "dd": a later "d" adds none.
    n.dots = std::max(n.dots, 1);
    if (peek_next(job) == 'd') {
        opt_next(job);
        n.dots = 2;
    }
    // The first number of a dot shift may itself be negative ("d+-1").
    char sign = peek_next(job);
    char first = peek1(job, column(job) + 2);
    if ((sign == '+' || sign == '-') && (is_number_start(first) || first == '-')) {
        opt_next(job);
        char ch = opt_next(job);
        read_number(job, ch);
        if (ch == '+' || ch == '-') {
            ch = opt_next(job);
            if (!is_number_start(ch)) err1(job, column(job), "Expected number after 2nd +/- (shift dot)!");
            read_number(job, ch);
        }
        return ch;
    }
    return opt_next(job);
}

// The option before the column at: the note's own letter is none, and the
// "i" after an accidental letter is skipped, as pass 2 skips it.
char option_before(const Job& job, const NoteSymbol& n, int at) {
    int k = at - 1;
    if (k > n.start_col + 1 && peek1(job, k) == 'i' && one_of("fsn", peek1(job, k - 1))) k -= 1;
    return k > n.start_col ? peek1(job, k) : ' ';
}

// "<" or ">" after an accidental: its horizontal shift.
char accidental_hshift(Job& job, const NoteSymbol& n, char sign) {
    int at = column(job);
    if (!one_of("fsnA", option_before(job, n, at)))
        err1(job, at - 1, "Expected \"f\", \"s\", \"n\" or \"A\" before \"<\" or \">\"!");
    char ch = opt_next(job);
    if (!is_number_start(ch)) err1(job, column(job), "Expected number after </> (accidental shift)!");
    float x = read_number(job, ch);
    if (sign == '<') x = -x;
    if (x < -5.35f || x > 1.0f) err1(job, column(job) - 1, "Horizontal accidental shift must be >-5.35 and <1.0!");
    return ch;
}

// "+" or "-" in a note: an accidental's shift, a rest's position or an octave shift.
char note_sign(Job& job, NoteSymbol& n) {
    int at = column(job);
    if (n.rest) {
        if (is_digit(peek_next(job))) {
            char ch = opt_next(job);
            read_number(job, ch);
            return ch;
        }
        n.octave_shift = true;
        return opt_next(job);
    }
    if (one_of("fsnA", option_before(job, n, at)) && is_digit(peek_next(job))) {
        char ch = opt_next(job);
        float v = read_number(job, ch);
        if (v > 30.5f) err1(job, column(job) - 1, "Vertical accidental shift must be less than 31!");
        if (ch == '+' || ch == '-') {
            char sign = ch;
            ch = opt_next(job);
            if (!is_number_start(ch)) err1(job, column(job), "Expected 2nd number of accidental shift)!");
            float x = read_number(job, ch);
            if (sign == '-') x = -x;
            if (x < -5.35f || x > 1.0f)
                err1(job, column(job) - 1, "Horiz. accidental shift must be >-5.35 and <1.0!");
            return ch;
        }
        // Without a second number it is no accidental shift: the sign shifts
        // the octave and the digits are read again as the note's digits.
        job.scan1.column = at;
    }
    n.octave_shift = true;
    n.octave_shifts += peek1(job, at) == '+' ? 1 : -1;
    octave_warning(job, n);
    return opt_next(job);
}

// "S": stem shortening, optionally sticky; "S:" turns the sticky mode off.
char note_stem(Job& job) {
    C1omget& g = job.c1omget;
    char ch = opt_next(job);
    if (is_number_start(ch)) {
        float v = read_number(job, ch);
        if (v < 0.5f || v > 4.0f) err1(job, column(job) - 1, "Stemlength shortening must be from .5 to 4!");
        if (ch == ':') {
            if (g.sticky_shrink_on) err1(job, column(job), "Turned on sticky stemshrinks when already on!");
            g.sticky_shrink_on = true;
            ch = opt_next(job);
        }
        return ch;
    }
    if (ch == ':') {
        if (!g.sticky_shrink_on) err1(job, column(job), "Turned off sticky stemshrinks without turning on!");
        g.sticky_shrink_on = false;
        return opt_next(job);
    }
    err1(job, column(job), "There must be a number or colon here!");
}

// "rm" and the number of bars.
void note_multibar(Job& job, NoteSymbol& n) {
    C1omget& g = job.c1omget;
    A1ll& a = job.a1ll;
    int at = column(job);
    if (a.voice_time[g.ivx] % bar_length(job) != 0) err1(job, at, "Multibar rest must start at beginning of bar!");
    if (g.mbrest_in_voice) err1(job, at, "Multibar rest only OK at one time per block!");
    char ch = opt_next(job);
    if (ch < '1' || ch > '9') err1(job, column(job), "Expected an integer after \"rm\"!");
    int bars = static_cast<int>(std::lround(read_number(job, ch)));
    if (g.staff_count > 1 && g.ivx > 1 && bars != g.mbrest_len)
        err1(job, column(job), "Must enter same multi-bar rest in every voice!");
    if (ch != ' ') err1(job, column(job), "Illegal character after \"rm\"!");
    n.multibar = true;
    g.mbrest_in_voice = true;
    if (g.ivx == 1) {
        g.mbrest_seen = true;
        g.mbrest_len = bars;
        g.mbrest_bar = g.block_bar_count + 1;
    } else if (g.staff_count > 1 && g.mbrest_bar != g.block_bar_count + 1) {
        g.mbrest_mismatch = 1;
    }
}

// "n" after the xtuplet count: how the number is shown.
void xtuplet_number_options(Job& job) {
    int shifts = 0;
    char ch = opt_next(job);
    while (ch != ' ') {
        int at = column(job);
        if (ch == 'f') {
            ch = opt_next(job);
        } else if (ch == '+' || ch == '-') {
            if (++shifts > 2) err1(job, at, "Only 2 shifts are allowed after \"n\" in xtup!");
            ch = opt_next(job);
            if (!is_number_start(ch)) err1(job, column(job), "This character should be a digit or \".\"!");
            float v = read_number(job, ch);
            if (v > (shifts == 1 ? 15.1f : 1.51f))
                err1(job, column(job) - 1, "Shift number after \"n\" in xtup is out of range!");
        } else if (ch == 's') {
            ch = opt_next(job);
            if (ch != '+' && ch != '-')
                err1(job, column(job), "For slope adjustment, this character must be \"+\" or \"-\"!");
            ch = opt_next(job);
            if (!is_digit(ch)) err1(job, column(job), "This character should be a digit!");
            if (read_number(job, ch) >= 16) err1(job, column(job) - 1, "Slope adjustment cannot exceed 15!");
        } else if (is_digit(ch)) {
            if (read_number(job, ch) >= 16)
                err1(job, column(job) - 1, "Alternate xtup number after \"n\" must be <16!");
        } else {
            err1(job, at, "Illegal character after \"n\" in xtup!");
        }
    }
}

// "x" on a note: the count and the options after it, up to the blank.
void xtuplet_start(Job& job, NoteSymbol& n) {
    char ch = opt_next(job);
    if (ch < '1' || ch > '9') err1(job, column(job), "First char after \"x\" in xtuplet must be \"1\"-\"9\"!");
    int count = static_cast<int>(std::lround(read_number(job, ch)));
    if (count > 99) err1(job, column(job) - 1, "Xtuplet cannot have more than 99 notes!");
    n.xtuplet = true;
    n.xtuplet_count = count;
    while (ch != ' ') {
        if (ch == 'D' || ch == 'F') {
            n.doubled = true;
            ch = opt_next(job);
        } else if (ch == 'd') {
            n.dotted_in_xtuplet = true;
            ch = opt_next(job);
        } else if (ch == 'n') {
            xtuplet_number_options(job);
            ch = ' ';
        } else {
            err1(job, column(job), "Only legal characters here are \" \",\"D\",\"F\",\"n\"!");
        }
    }
}

// The options of a note or rest, up to the blank (or the "." / "," of a pair).
void note_options(Job& job, NoteSymbol& n) {
    char ch = opt_next(job);
    n.bare = n.rest && ch == ' ';
    while (ch != ' ') {
        int at = column(job);
        if (is_digit(ch)) {
            note_digit(job, n, ch);
            ch = opt_next(job);
            continue;
        }
        switch (ch) {
            case 'd':
                ch = note_dot(job, n);
                break;
            case 'f':
            case 's':
            case 'n':
                n.accidental = add_accidental1(job, n.accidental, ch, at);
                if (peek_next(job) == ch) {
                    opt_next(job);
                    n.accidental = add_accidental1(job, n.accidental, ch, column(job));
                }
                if (peek_next(job) == 'i') opt_next(job);
                ch = opt_next(job);
                break;
            case '<':
            case '>':
                ch = accidental_hshift(job, n, ch);
                break;
            case '+':
            case '-':
                ch = note_sign(job, n);
                break;
            case 'u':
            case 'l':
            case 'a':
            case 'r':
            case 'e':
            case 'c':
                ch = opt_next(job);
                break;
            case 'D':
            case 'F':
                // Pass 2 marks the note doubled wherever "D" or "F" stands, so
                // an xtuplet counts its first note twice also before the "x".
                n.doubled = true;
                ch = opt_next(job);
                break;
            case 'S':
                ch = note_stem(job);
                break;
            case '.':
            case ',':
                if (n.partner) refuse_character(job, at, "Illegal character!");
                n.pair = ch == '.' ? 1 : 3;
                return;
            case 'b':
                if (!n.rest) err1(job, at, "You entered \"b\"; I expected \"rb\"!");
                if (n.ndig == 2) warn1(job, at, "You entered \"r\" & \"b\" with two numbers!");
                ch = opt_next(job);
                break;
            case 'p':
                if (!n.rest) err1(job, at, "The option \"p\" only works with \"r\" (rest)!");
                n.whole_bar = true;
                ch = opt_next(job);
                break;
            case 'o':
            case 'L':
                if (!n.rest) err1(job, at, "\"o\",\"L\" options only legal for rest, not note!");
                ch = opt_next(job);
                break;
            case 'm':
                if (!n.rest || n.partner) refuse_character(job, at, "Illegal character!");
                note_multibar(job, n);
                return;
            case 'A':
                ch = opt_next(job);
                if (ch == 'o')
                    ch = opt_next(job);
                else if (!one_of("+-<>", ch))
                    err1(job, column(job), "\"o\",+\",\"-\",\"<\",\">\" are the only legal options here!");
                break;
            case 'x':
                if (n.partner) refuse_character(job, at, "Illegal character!");
                xtuplet_start(job, n);
                return;
            default:
                refuse_character(job, at, "Illegal character!");
        }
    }
}

// The duration of a note outside pairs and xtuplets.
int plain_duration(Job& job, NoteSymbol& n) {
    C1omget& g = job.c1omget;
    int v = g.ivx;
    int i = job.a1ll.nn[v];
    if (n.bare && i > 1 && job.a1ll.note_is_rest[v][i - 1] && g.last_was_bar_rest[v]) n.whole_bar = true;
    if (n.multibar) return bar_length(job);
    if (n.whole_bar) {
        int code = code_of_length(bar_length(job));
        if (code >= 0) g.last_dur_code = code;
        return g.lenbar;
    }
    int len = code_length(n.code);
    if (n.dots >= 1) len = 3 * len / 2;
    if (n.dots == 2) len = len * 7 / 6;
    return len;
}

// The length a pair's first note is based on: its code, dotted if written so.
int pair_base(const NoteSymbol& n) {
    int len = code_length(n.code);
    return n.dots >= 1 ? 3 * len / 2 : len;
}

// The level of a note just read becomes the reference of the next one; a
// level no staff can show is refused at the note's letter.
void settle_level(Job& job, char letter, const NoteSymbol& n) {
    C1omget& g = job.c1omget;
    int level = level1(job, letter, n.octave, n.octave_shifts, g.running_level);
    check_level1(job, level, n.start_col);
    g.running_level = level;
}

// Reads a note or rest symbol whose letter was just read.
void read_note_symbol(Job& job, NoteSymbol& n, char letter, bool partner) {
    n.start_col = column(job);
    n.rest = letter == 'r';
    n.partner = partner;
    n.code = job.c1omget.last_dur_code;
    if (partner) n.ndig = 1;  // a partner's first digit is its octave
    begin_note(job, n.rest, n.start_col);
    note_options(job, n);
    if (!n.rest) settle_level(job, letter, n);
}

void finish_plain_note(Job& job, int dur, bool whole_bar) {
    C1omget& g = job.c1omget;
    A1ll& a = job.a1ll;
    int v = g.ivx;
    a.note_dur[v][a.nn[v]] = dur;
    g.last_was_bar_rest[v] = whole_bar;
    account_note(job, dur, true);
}

void read_chord_note(Job& job);
void read_xtuplet(Job& job, const NoteSymbol& first, int first_dur);

// A note or rest symbol at block level, with its partner or its xtuplet.
void read_note(Job& job, char letter) {
    NoteSymbol n;
    read_note_symbol(job, n, letter, false);
    if (n.xtuplet) {
        // An xtuplet lasts its first note's code, dotted if written so.
        read_xtuplet(job, n, pair_base(n));
        return;
    }
    if (n.pair == 0) {
        int dur = plain_duration(job, n);
        finish_plain_note(job, dur, n.whole_bar);
        return;
    }
    int base = pair_base(n);
    int first = n.pair == 1 ? 3 * base / 2 : base;
    int second = n.pair == 1 ? first / 3 : first / 2;
    finish_plain_note(job, first, false);
    char c = ' ';
    if (!next_symbol_start(job, c)) err1(job, column(job), "Expected note name or \"r\" here!");
    if (!is_note_letter(c) && c != 'r') err1(job, column(job), "Expected note name or \"r\" here!");
    if (second <= 0) err1(job, column(job), "A 64th note cannot start a dotted pair!");
    NoteSymbol partner;
    read_note_symbol(job, partner, c, true);
    finish_plain_note(job, second, false);
}

// The options of an inner xtuplet note, up to the blank.
void xtuplet_note_options(Job& job, NoteSymbol& n) {
    char ch = opt_next(job);
    int digits = 0;
    while (ch != ' ') {
        int at = column(job);
        if (ch >= '2' && ch <= '8') {
            // Pass 2 reads one digit, the octave, on an inner note.
            if (++digits > 1) err1(job, at, "Only one octave digit allowed on an xtuplet note!");
            n.octave = ch - '0';
            ch = opt_next(job);
        } else if (one_of("ulcb", ch)) {
            ch = opt_next(job);
        } else if (one_of("sfn", ch)) {
            n.accidental = add_accidental1(job, n.accidental, ch, at);
            if (peek_next(job) == 'i') opt_next(job);
            ch = opt_next(job);
        } else if (ch == '+' || ch == '-') {
            // Pass 2 takes a sign after an accidental for its shift, any
            // other for an octave shift and the digit after it for the octave.
            bool octave_shift = !one_of("fsnA", option_before(job, n, at));
            if (octave_shift) n.octave_shifts += ch == '+' ? 1 : -1;
            if (is_digit(peek_next(job))) {
                ch = opt_next(job);
                float v = read_number(job, ch);
                if (octave_shift && v >= 0 && v <= 9) n.octave = static_cast<int>(v);
            } else {
                ch = opt_next(job);
            }
        } else if (ch == '<' || ch == '>') {
            ch = opt_next(job);
            if (!is_number_start(ch)) err1(job, column(job), "Expected number after </> (accidental shift)!");
            read_number(job, ch);
        } else if (ch == 'D' || ch == 'F') {
            n.doubled = true;
            ch = opt_next(job);
        } else if (ch == 'd') {
            n.dotted_in_xtuplet = true;
            ch = opt_next(job);
        } else {
            err1(job, at, "Illegal option on xtuplet note!");
        }
    }
}

// A figure between the notes of an xtuplet.
void xtuplet_figure(Job& job, char ch, int inner_notes) {
    C1omget& g = job.c1omget;
    if (inner_notes > 0) err1(job, column(job), "Figure in xtup only allowed on 1st note!");
    if (ch == 'x') err1(job, column(job), "No floating figures in xtuplets!");
    if (g.figure_switch) g.figures_in_block = true;
    ch = opt_next(job);
    while (ch != ' ') {
        if (one_of("0123456789#-n_.:", ch)) {
            ch = opt_next(job);
        } else if (ch == '+') {
            ch = opt_next(job);
            if (!is_digit(ch)) err1(job, column(job), "Illegal character in figure in xtuplet!");
            read_number(job, ch);
            if (ch != ' ') err1(job, column(job), "Illegal character in figure in xtuplet!");
        } else {
            err1(job, column(job), "Illegal character in figure in xtuplet!");
        }
    }
}

// A symbol between the notes of an xtuplet (ch just read).
void xtuplet_between(Job& job, char ch, int inner_notes) {
    int at = column(job);
    switch (ch) {
        case 'o': {
            char kind = peek_next(job);
            if (kind == 'f' || kind == 'g') err1(job, at + 1, "Fermata or segno not allowed in xtuplet!");
            g1et_ornament(job);
            return;
        }
        case 's':
        case 't':
        case '(':
        case ')':
        case '{':
        case '}':
            g1et_slur(job);
            return;
        case 'G': g1et_grace(job); return;
        case '\\': chklit(job); return;
        case '?': g1et_arpeggio(job); return;
        case 'D': checkdyn(job); return;
        case 'X': g1etx(job); return;
        case 'z': read_chord_note(job); return;
        case '%':
            if (at != 1) err1(job, at, "Comment must have \"%\" in column 1!");
            job.scan1.column = kLineLen;
            job.c1omget.last_nonblank = '%';
            return;
        case ']':
            if (peek1(job, at + 1) == '[' && peek1(job, at + 2) == ' ') {
                g1et_beam_end(job);
                return;
            }
            err1(job, at, "In xtup, this character is not allowed!");
        case 'M': err1(job, at, "Macros not yet allowed in xtuplets!");
        default:
            if (is_digit(ch) || one_of("#-n_x", ch)) {
                xtuplet_figure(job, ch, inner_notes);
                return;
            }
            err1(job, at, "In xtup, this character is not allowed!");
    }
}

void mark_xtuplet_note(Job& job, const NoteSymbol& n) {
    A1ll& a = job.a1ll;
    int v = job.c1omget.ivx;
    std::uint32_t& flags = a.pass1_flags[v][a.nn[v]];
    if (n.doubled) ibset(flags, kXtupletDoubled);
    if (n.dotted_in_xtuplet) ibset(flags, kXtupletDotted);
}

// The notes of an xtuplet after its first one: every note but the last holds
// duration 0, the last the duration of the whole xtuplet.
void read_xtuplet(Job& job, const NoteSymbol& first, int total) {
    C1omget& g = job.c1omget;
    A1ll& a = job.a1ll;
    int v = g.ivx;
    mark_xtuplet_note(job, first);
    g.last_was_bar_rest[v] = false;
    int units = first.doubled ? 2 : 1;
    int inner_notes = 0;
    bool last_is_rest = first.rest;
    int last_col = first.start_col;
    while (units < first.xtuplet_count) {
        char ch = ' ';
        if (!next_symbol_start(job, ch)) err1(job, column(job), "Input ended inside an xtuplet!");
        if (is_note_letter(ch) || ch == 'r') {
            NoteSymbol n;
            n.start_col = column(job);
            n.rest = ch == 'r';
            begin_note(job, n.rest, n.start_col);
            xtuplet_note_options(job, n);
            if (!n.rest) settle_level(job, ch, n);
            mark_xtuplet_note(job, n);
            units += n.doubled ? 2 : 1;
            inner_notes += 1;
            last_is_rest = n.rest;
            last_col = n.start_col;
        } else {
            xtuplet_between(job, ch, inner_notes);
        }
        if (!g.user_shift_on) g.shift_bar_ended = false;
        note_last_read(job);
    }
    if (last_is_rest) err1(job, last_col, "Sorry, ZUV cannot end an xtuplet with a rest!");
    if (total <= 0) err1(job, column(job), "Bar length must be positive; check the meter!");
    a.note_dur[v][a.nn[v]] = total;
    account_note(job, total, false);
}

// "z": a chord note added to the preceding main note.
void read_chord_note(Job& job) {
    C1omget& g = job.c1omget;
    int at = column(job);
    if (job.a1ll.nn[g.ivx] < 1) err1(job, at, "A chord note must follow a note of the same voice and block!");
    if (g.chord_note_count >= kMaxChordNotes) err1(job, at, "Too many chord notes in one input block!");
    g.chord_note_count += 1;
    char ch = opt_next(job);
    if (!is_note_letter(ch)) err1(job, column(job), "Expected chord note name here!");
    NoteSymbol n;
    n.start_col = column(job);
    char letter = ch;
    ch = opt_next(job);
    while (ch != ' ') {
        int c = column(job);
        if (one_of("drec", ch) || (ch >= '1' && ch <= '8')) {
            if (is_digit(ch)) n.octave = ch - '0';
            ch = opt_next(job);
        } else if (one_of("fsn", ch)) {
            // Pass 2 keeps a chord note's first letter and adds 4 for any
            // further one: after a natural that is no accidental.
            if (n.accidental == 3) err1(job, c, "A natural cannot be doubled or followed by another accidental!");
            if (n.accidental == 0) n.accidental = add_accidental1(job, 0, ch, c);
            if (peek_next(job) == 'i') opt_next(job);
            ch = opt_next(job);
        } else if (ch == 'A') {
            if (!one_of("fsn", peek1(job, c - 1))) err1(job, c, "Must have \"f,s,n\" before \"A\" in chord note!");
            ch = opt_next(job);
        } else if (ch == '<' || ch == '>') {
            if (!one_of("fsnA", peek1(job, c - 1)))
                err1(job, c - 1, "Must have \"f,s,n,A\" before \"<\" or \">\"!");
            ch = opt_next(job);
            if (!is_number_start(ch)) err1(job, column(job), "Expected a number to start here for accidental shift!");
            read_number(job, ch);
        } else if (ch == '+' || ch == '-') {
            if (is_number_start(peek_next(job))) {
                // Both messages point at the character after the one examined.
                if (!one_of("dsfnA", peek1(job, c - 1)))
                    err1(job, c + 1, "Number after +/- must follow \"d,s,f,n,A\"!");
                // Pass 2 reads a sign right after the letter as an octave
                // shift and a digit after it as the octave.
                bool after_letter = c - 1 == n.start_col;
                if (after_letter) n.octave_shifts += ch == '+' ? 1 : -1;
                ch = opt_next(job);
                if (ch == '.' && !is_digit(peek_next(job)))
                    err1(job, column(job) + 1, "\".\" here must be followed by a digit!");
                float v = read_number(job, ch);
                if (after_letter && v >= 0 && v <= 9 && v == std::floor(v)) n.octave = static_cast<int>(v);
                if (ch == '+' || ch == '-') {
                    ch = opt_next(job);
                    if (!is_number_start(ch)) err1(job, column(job), "Expected a number here!");
                    read_number(job, ch);
                }
            } else {
                n.octave_shifts += ch == '+' ? 1 : -1;
                ch = opt_next(job);  // an octave shift
            }
        } else {
            err1(job, c, "Illegal character in chord note!");
        }
    }
    settle_level(job, letter, n);
}

// "/": the end of a voice, with the checks of everything still open.
void end_voice(Job& job, int& block_continues) {
    C1omget& g = job.c1omget;
    A1ll& a = job.a1ll;
    int at = column(job);
    g.last_nonblank = '/';
    if (g.rep_orn_on) {
        warn1(job, at, "WARNING: Block ended with repeated ornament still on!");
        g.rep_orn_on = false;
    }
    if (g.sticky_shrink_on) {
        warn1(job, at, "WARNING: Block ended with sticky stemshrink still on!");
        g.sticky_shrink_on = false;
    }
    if (g.forced_beam_open) err1(job, at, "Block ended with forced beam open!");
    if (g.user_shift_on) err1(job, at, "Bar ended with user-defined shift still on!");
    if (g.clef_waiting) err1(job, at, "May not enter clef at end of input block!");
    int len = bar_length(job);
    int v = g.ivx;
    if (a.voice_time[v] % len != 0) {
        show_err1(job, at, "Block duration not divisible by lenbar!");
        console_raw(job, ListLine().str("lenbar is ").i(len).text());
        stop1(job);
    }
    if (v != 1 && a.voice_time[v] != a.voice_time[1]) {
        console_empty(job);
        console_raw(job, ListLine()
                             .str("# of bars in voice 1, current voice:")
                             .i(a.voice_time[1] / len)
                             .i(a.voice_time[v] / len)
                             .text());
        err1(job, at, "Block duration not equal to voice 1!");
    }
    if (g.staff_count > 1 && v != 1 && g.mbrest_len > 0 && !g.mbrest_in_voice) g.mbrest_mismatch = 1;

    g.saved_level[g.iv][v > g.staff_count ? 2 : 1] = g.running_level;

    char next = peek1(job, at + 1);
    job.scan1.column = kLineLen;  // the rest of the line is ignored
    if (next == '/') {
        if (a.nvmx[g.iv] == 2) err1(job, at + 1, "A staff can have only two voices!");
        int second_voices = 0;
        for (int s = 1; s <= g.staff_count; ++s)
            if (a.nvmx[s] == 2) ++second_voices;
        int voice = g.staff_count + 1 + second_voices;
        if (voice > kMaxVoices) {
            console_raw(job, " Cannot have more than" + fmt_i(kMaxVoices, 3) + " lines of music at once");
            stop1(job);
        }
        a.nvmx[g.iv] = 2;
        a.ivmx[g.iv][2] = voice;
        g.ivx = voice;
        if (job.commidi.midi_on) job.commidi.staff_two_voices[g.iv] = 1;
        start_voice(job, voice);
        g.running_level = g.saved_level[g.iv][2];
        return;
    }
    if (g.iv >= g.staff_count) {
        block_continues = 0;
        return;
    }
    g.iv += 1;
    g.ivx = g.iv;
    start_voice(job, g.ivx);
    g.running_level = g.saved_level[g.iv][1];
}

// Any symbol handled by the block, layout, option and note-attached checks.
bool dispatch_symbol(Job& job, char ch) {
    switch (ch) {
        case '|': g1et_barline(job); return true;
        case 'm': g1et_meter(job); return true;
        case 'K': g1et_key(job); return true;
        case 'C': g1et_clef(job); return true;
        case 'R': g1et_repeat(job); return true;
        case 'V': g1et_volta(job); return true;
        case 'L': g1et_linebreak(job); return true;
        case 'P': g1et_pagenum(job); return true;
        case 'T': g1et_title(job); return true;
        case 'h':
        case 'l':
        case 'w': g1et_sizetext(job); return true;
        case 'S': g1et_systems(job); return true;
        case 'W': g1et_minspace(job); return true;
        case 'A': g1et_options(job); return true;
        case 'I': g1et_midi(job); return true;
        case 'o': g1et_ornament(job); return true;
        case 's':
        case 't':
        case '(':
        case ')':
        case '{':
        case '}': g1et_slur(job); return true;
        case '[': g1et_beam_start(job); return true;
        case ']': g1et_beam_end(job); return true;
        case 'G': g1et_grace(job); return true;
        case 'D': checkdyn(job); return true;
        case 'X': g1etx(job); return true;
        case '?': g1et_arpeggio(job); return true;
        case '\\': chklit(job); return true;
        default:
            if (is_digit(ch) || one_of("#-nx_", ch)) {
                g1et_figure(job);
                return true;
            }
            return false;
    }
}

// A symbol ends at a blank or at the end of its line: pass 2 skips whatever
// follows a symbol up to the blank, so nothing may stand there. The column is
// at the symbol's blank or at its last character.
void require_blank_after(Job& job) {
    int c = job.scan1.column;
    if (c < 1 || c >= kLineLen || col(job.scan1.line, c) == ' ') return;
    if (peek1(job, c + 1) != ' ') err1(job, c + 1, "There should be a blank here!");
}

}  // namespace

void g1etnote(Job& job, int& block_continues) {
    C1omget& g = job.c1omget;
    char ch = ' ';
    if (!next_symbol_start(job, ch)) {
        g.end_of_input = true;
        return;
    }
    g.block_has_content = true;
    int at = column(job);
    if (is_note_letter(ch) || ch == 'r') {
        read_note(job, ch);
    } else if (ch == 'z') {
        read_chord_note(job);
    } else if (ch == '/') {
        end_voice(job, block_continues);
        return;
    } else if (ch == '%') {
        if (at != 1) refuse_character(job, at, "This character is not allowed here!");
        job.scan1.column = kLineLen;
        g.last_nonblank = '%';
        return;
    } else if (ch == 'M') {
        setmac(job);
        if (job.commac.macro_playing) {
            // Playback starts with the next character; what was read ends at the saved column.
            int k = lenstr(job.commac.macro_saved_line, job.commac.macro_saved_col);
            if (k > 0) g.last_nonblank = col(job.commac.macro_saved_line, k);
            return;
        }
    } else if (ch == 'B') {
        // Pass 2 reads the bass-clef middle-line switch; nothing to check here.
        require_blank_after(job);
    } else if (ch == 'F') {
        g.figure_switch = false;
        require_blank_after(job);
    } else if (!dispatch_symbol(job, ch)) {
        refuse_character(job, at, "This character is not allowed here!");
    } else {
        require_blank_after(job);
    }
    if (!g.user_shift_on) g.shift_bar_ended = false;
    note_last_read(job);
}

namespace {

// The counts, time and bar-rest mark of voice v, without its note tables.
void clear_voice_counts1(Job& job, int v) {
    job.a1ll.nn[v] = 0;
    job.a1ll.voice_time[v] = 0;
    job.c1omget.last_was_bar_rest[v] = false;
}

}  // namespace

void clear_voice1(Job& job, int v) {
    A1ll& a = job.a1ll;
    clear_voice_counts1(job, v);
    a.note_dur[v].fill(0);
    a.note_is_rest[v].fill(false);
    a.pass1_flags[v].fill(0);
    a.block_note_count[v].fill(0);
    a.voices_in_use = std::max(a.voices_in_use, v);
}

void clear_voices1(Job& job) {
    A1ll& a = job.a1ll;
    // The note tables of the voices above voices_in_use are still clear: a
    // voice gets notes only after clear_voice1, or as voice 1 of a block.
    int written = std::max(a.voices_in_use, 1);
    for (int v = 1; v <= kMaxVoices; ++v) {
        if (v <= written)
            clear_voice1(job, v);
        else
            clear_voice_counts1(job, v);
    }
    a.voices_in_use = 1;
}

}  // namespace zuv
