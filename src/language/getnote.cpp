/*
 * Turns the text of one input block into per-voice arrays of note lengths, levels and flag words
 * held in Job, one symbol per getnote call. getnote skips blanks, sends note letters to read_note
 * and everything else to other_symbol, which picks a handler by the first character. A symbol that
 * belongs to the coming note writes into slot nn+1, and start_note later makes that slot the
 * current one; a symbol about the last note writes into slot nn. The current voice, running level,
 * last length code and pair state live in job.all and carry over between calls. newvoice has to
 * prepare a voice before its notes are read, since most flags are only ever set on top of what the
 * slot holds.
 */
#include "language/getnote.h"

#include <string_view>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "language/header.h"
#include "language/macros.h"
#include "language/ornament_bits.h"
#include "language/scan2.h"
#include "midi/events.h"
#include "midi/getmidi.h"
#include "texout/sink.h"

namespace zuv {

using scan2::next;
using scan2::nint;
using scan2::peek;

namespace {

// The % operator takes the sign of its left operand, so a negative remainder is lifted by b. For a
// positive b the result lies in 0..b-1: floor_mod(-3, 7) gives 4, where plain % gives -3.
int floor_mod(int a, int b) {
    int r = a % b;
    return r < 0 ? r + b : r;
}

// Callers test for a full table before they raise its count, so the count still matches the last
// valid entry when this stops the run. It does not return, which is why no caller has a branch for
// the failed case.
[[noreturn]] void capacity(Job& job, std::string_view what) {
    printl_and_stop(job, std::string("Too many ") + std::string(what) + " in one input block for pass 2",
                         pass2_line(job));
}

bool is_note_letter(char c) { return (c >= 'a' && c <= 'g') || c == 'r'; }

// Voice line of the current voice within its staff: 1 first, 2 second.
int voice_line(const Job& job) { return job.all.ivx > job.all.staff_count ? 2 : 1; }

// Clears a voice's counters, side-list counts and per-note words.
void clear_voice(Job& job, int voice) {
    All& a = job.all;
    a.voice_time[voice] = 0;
    a.nn[voice] = 0;
    a.bar_start_time[voice] = 0;
    a.note_start_time[voice] = 0;
    a.note_bar_start[voice] = 0;
    // This count is shared by the voices, not kept per voice: every voice counts the bars of the
    // block again from 0, so it restarts whenever a voice is cleared.
    a.bar_count_blk = 0;
    a.fbeam_count[voice] = 0;
    a.dot_shift_count[voice] = 0;
    job.comudsp.udsp_count[voice] = 0;
    job.comudsp.bar_space_waiting[voice] = 0;
    // The loop goes one slot past kMaxNotes because symbols standing before a note, or after the
    // last one, write into slot nn+1. Slot 0 is left alone on purpose: note_orn[voice][0] holds
    // the ornament pattern that start_note copies while ornaments repeat.
    for (int j = 1; j <= kMaxNotes + 1; ++j) {
        a.note_flags_1[voice][j] = 0;
        a.note_flags_2[voice][j] = 0;
        a.note_flags_3[voice][j] = 0;
        a.note_flags_4[voice][j] = 0;
        a.note_flags_5[voice][j] = 0;
        a.note_orn[voice][j] = 0;
    }
    a.bar_end_note[voice].fill(0);
    // Figures are kept once for the block, not per voice, so they are cleared with voice 1.
    // Clearing them for a later voice would lose figures already read.
    if (voice == 1) {
        job.comfig.fig_mark.fill(0);
        job.p2bar.note_has_figure.fill(false);
    }
}

// The entry holds the value alone, without a note number. Its place in the list is what ties it to
// the flags on the notes, so values must be added in the same order as the flags are set.
void add_user_shift(Job& job, int voice, float value) {
    Comudsp& u = job.comudsp;
    if (u.udsp_count[voice] >= kMaxUserShifts) capacity(job, "user shifts");
    u.udsp_count[voice] += 1;
    u.udsp_value[voice][u.udsp_count[voice]] = value;
}

// A bar-space shift waiting at the next note moves to the last note read.
void move_waiting_bar_space(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    if (!btest(a.note_orn[v][n + 1], norn::kBarSpaceWaiting)) return;
    // Without this clear the same shift would still stand at the next note as well as at the bar
    // end. It has to happen while ivx and nn still point at the voice that was being read.
    ibclr(a.note_orn[v][n + 1], norn::kBarSpaceWaiting);
    if (n >= 1) ibset(a.note_flags_5[v][n], nf5::kBarSpaceShift);
    add_user_shift(job, v, job.comudsp.bar_space_waiting[v]);
}

// Waiting slur starts take the level of the note just read.
void give_waiting_slurs(Job& job, int level, bool chord_note, std::uint32_t chord_w1) {
    Comslur& s = job.comslur;
    // The waiting slurs are the last slur_waiting entries of the list. With slur_count 5 and
    // slur_waiting 2 the loop visits entries 4 and 5; older slurs already have their level and
    // must not be touched.
    for (int k = s.slur_count - s.slur_waiting + 1; k <= s.slur_count; ++k) {
        if (k < 1) continue;
        // The level is clamped to 0..127 before it goes into the bit field. read_chord_note limits
        // the level it stores in the same way.
        setbits(job, s.slur_shape[k], slurshape::kLevel, std::min(std::max(level, 0), 127));
        if (chord_note) {
            ibset(s.slur_shape[k], slurshape::kChordNote);
            if (btest(chord_w1, chord1::kHeadLeft)) ibset(s.slur_shape[k], slurshape::kHeadLeft);
            if (btest(chord_w1, chord1::kHeadRight)) ibset(s.slur_shape[k], slurshape::kHeadRight);
        }
    }
    s.slur_waiting = 0;
}

// Code of a length in 64ths, or -1 when no code has it.
int code_of_length(Job& job, int len) {
    // The codes run from the longest length (128) down to the shortest (1), all undotted. A length
    // of 64 gives code 0, while 48, a dotted half, matches nothing and gives -1, so the caller
    // must be ready for that answer.
    static constexpr int kCodes[] = {9, 0, 2, 4, 8, 1, 3, 6};
    for (int c : kCodes)
        if (ifnodur(job, c, ' ') == len) return c;
    return -1;
}

// What one note symbol gave besides the bits it set directly.
struct NoteOptions {
    int digits = 0;
    // -1 means that no octave digit was read. note_level_of then takes the level nearest to the
    // previous note; a 0 here would count as a real octave.
    int octave = -1;
    int octave_shift = 0;
    char dot = ' ';
    bool double_dot = false;
    bool multibar = false;
    bool xtuplet = false;
    int xtup_count = 0;
    int doubled = 0;  // the note counts twice in its xtuplet
};

// Accidental shifts after "f", "s", "n" or "A": a vertical shift and, after a
// second sign, a horizontal one. Without the second sign the first sign is an
// octave shift; returns false then, with the scanner back on the sign.
bool accidental_shift(Job& job, std::uint32_t& flags3, char& ch) {
    Scanner& sc = job.scan2;
    int sign_col = sc.column;
    // The scanner stands on the sign when signed_number starts, and afterwards ch is the character
    // behind the number. That is what lets the next test look for a second sign.
    float v = scan2::signed_number(job, ch);
    if ((ch == '+' || ch == '-') && scan2::starts_number(peek(job))) {
        float h = scan2::signed_number(job, ch);
        // Both shifts are stored with an offset so that negative ones fit an unsigned field. For
        // "f+2-1.5" the vertical part becomes 2 + 32 = 34 and the horizontal part (-1.5 + 5.35) *
        // 20 = 77.
        setbits(job, flags3, nf3::kAccVShift, nint(v) + 32);
        setbits(job, flags3, nf3::kAccHShift, nint((h + 5.35f) * 20));
        return true;
    }
    // The number was consumed while looking for a second sign, so the scanner goes back. In "f+3"
    // the "+" then counts as an octave shift and the 3 is read again as a digit. ch must be the
    // sign again too, because the caller tests it to choose up or down.
    sc.column = sign_col;
    ch = col(sc.line, sc.column);
    return false;
}

// The options of a note or rest, up to the blank (or the "." / "," that pairs it).
void note_options(Job& job, bool rest, bool octave_first, NoteOptions& o) {
    All& a = job.all;
    Scanner& sc = job.scan2;
    int v = a.ivx;
    int n = a.nn[v];
    // These references point at the slot of note n, so start_note must already have counted the
    // note. nn does not change while the options are read, which keeps them on the right note.
    std::uint32_t& f1 = a.note_flags_1[v][n];
    std::uint32_t& f2 = a.note_flags_2[v][n];
    std::uint32_t& f3 = a.note_flags_3[v][n];
    std::uint32_t& f4 = a.note_flags_4[v][n];
    std::uint32_t& f5 = a.note_flags_5[v][n];
    std::uint32_t& orn = a.note_orn[v][n];
    char last = ' ';  // the previous option character
    char ch = next(job);
    while (ch != ' ') {
        // Number readers leave ch on the first character after the number. Such cases clear this
        // flag; reading once more at the loop end would skip an option.
        bool advance = true;
        char opt = ch;
        if (scan2::is_digit(ch)) {
            o.digits += 1;
            // A normal note may have a length digit and then an octave digit: "c45" sets length
            // code 4 and octave 5. The partner of a pair and the inner notes of an xtuplet take
            // their length from elsewhere, so their single digit is the octave.
            int max_digits = octave_first ? 1 : 2;
            if (o.digits > max_digits) {
                console_raw(job, ListLine().str(">2 digits in note sym., ivx,nn:").i(v).i(n).text());
                stop1(job);
            }
            // The code is stored in job.all rather than in the options, because later notes
            // without a length digit reuse it.
            if (o.digits == 1 && !octave_first)
                a.last_dur_code = ch - '0';
            else
                o.octave = ch - '0';
        } else {
            switch (ch) {
                case 'd':
                    o.dot = 'd';
                    if (peek(job) == 'd') {
                        next(job);
                        o.double_dot = true;
                        ibset(f4, nf4::kDoubleDot);
                    }
                    // A double dot is shifted as a single one ("dd+1").
                    if ((peek(job) == '+' || peek(job) == '-') &&
                               (scan2::starts_number(peek(job, 2)) || peek(job, 2) == '-')) {
                        // The scanner moves from the "d" onto the sign before the number is read.
                        // In "d+1-2" x is 1 and y is -2; without a second number y stays 0. The
                        // pair goes to the next entry of the voice's dot-shift list, and the flag
                        // on the note is the sign that such an entry exists.
                        next(job);
                        float x = scan2::signed_number(job, ch);
                        float y = 0;
                        if ((ch == '+' || ch == '-') && scan2::starts_number(peek(job))) y = scan2::signed_number(job, ch);
                        ibset(f5, nf5::kDotShifted);
                        if (a.dot_shift_count[v] >= kMaxNotes) capacity(job, "dot shifts");
                        a.dot_shift_count[v] += 1;
                        a.dot_shift_x[v][a.dot_shift_count[v]] = x;
                        a.dot_shift_y[v][a.dot_shift_count[v]] = y;
                        advance = false;
                    }
                    break;
                case 'f':
                case 's':
                case 'n': {
                    int code = ch == 'f' ? 1 : ch == 's' ? 2 : 3;
                    int now = igetbits(f3, nf3::kAccid);
                    // The first sign stores its code, and a repeated sign adds 4 to what is there:
                    // "f" gives 1 and "ff" gives 5, "s" gives 2 and "ss" gives 6.
                    setbits(job, f3, nf3::kAccid, now != 0 ? now + 4 : code);
                    if (peek(job) == 'i') {
                        next(job);
                        ibset(f3, nf3::kOptI);
                    }
                    break;
                }
                case '+':
                case '-':
                    if (rest) {
                        if (scan2::starts_number(peek(job))) {
                            float y = scan2::signed_number(job, ch);
                            // A height given for a rest is stored with 100 added, so "r+2" gives
                            // 102 and "r-4" gives 96. That keeps it apart from the default level
                            // 0, which end_voice lowers when the staff gets a second voice. A sign
                            // without a number does nothing on a rest.
                            a.note_level[v][n] = 100 + nint(y);
                            advance = false;
                        }
                    } else if (std::string_view("fsnA").find(last) != std::string_view::npos &&
                               scan2::starts_number(peek(job)) && accidental_shift(job, f3, ch)) {
                        advance = false;
                    } else {
                        o.octave_shift += ch == '+' ? 1 : -1;
                    }
                    break;
                case '<':
                case '>': {
                    if (scan2::starts_number(peek(job))) {
                        float x = scan2::number(job, ch);
                        // number() has overwritten ch by now, so the direction comes from the copy
                        // in opt. "<1" stores (-1 + 5.35) * 20 = 87 and ">1" stores 127.
                        if (opt == '<') x = -x;
                        setbits(job, f3, nf3::kAccHShift, nint((x + 5.35f) * 20));
                        advance = false;
                    }
                    break;
                }
                case 'u':
                    ibset(f4, nf4::kStemGiven);
                    ibset(f4, nf4::kStemUp);
                    break;
                case 'l':
                    // Down has no bit of its own. A given stem without kStemUp is a stem down, so
                    // kStemUp must be read together with kStemGiven.
                    ibset(f4, nf4::kStemGiven);
                    break;
                case 'a': ibset(f4, nf4::kNoAutoBeam); break;
                case 'e':
                    ibset(f2, nf2::kOptE);
                    ibset(f5, nf5::kHeadLeftE);
                    break;
                case 'r':
                    ibset(f2, nf2::kOptR);
                    ibset(f5, nf5::kHeadRightR);
                    break;
                case 'c':
                    ibset(f5, nf5::kOptC);
                    ibset(orn, norn::kOptC);
                    break;
                case 'o': ibset(f5, nf5::kRestO); break;
                case 'L': ibset(orn, norn::kRestL); break;
                case 'p': ibset(f4, nf4::kWholeBarRest); break;
                case 'b': ibset(f4, nf4::kBlankRest); break;
                case 'i': ibset(f3, nf3::kOptI); break;
                case 'D':
                case 'F':
                    ibset(f3, nf3::kXtupDoubled);
                    if (ch == 'F') ibset(f3, nf3::kXtupF);
                    // The note takes two of the xtuplet's counted places; read_note subtracts this
                    // from the number of notes still to come.
                    o.doubled = 1;
                    break;
                case 'A':
                    if (peek(job) == 'o') {
                        next(job);
                        opt = 'o';  // a sign after "Ao" is no accidental shift
                        ibset(f3, nf3::kAccA_o);
                    } else {
                        ibset(f3, nf3::kAccA_sign);
                    }
                    break;
                case 'S':
                    ibset(f1, nf1::kStemShort);
                    if (peek(job) == ':') {
                        next(job);
                        // "S:" ends the run of shortened stems but still applies to this note, so
                        // the code comes from the note before it. The first note of a block has no
                        // predecessor in the arrays and uses the remembered code instead.
                        int code = n > 1 ? igetbits(a.note_flags_1[v][n - 1], nf1::kStemShortCode)
                                         : a.sticky_shrink_code;
                        setbits(job, f1, nf1::kStemShortCode, code);
                        a.sticky_shrink_on = false;
                    } else {
                        float s = scan2::number(job, ch);
                        // The factor is stored in half steps above 0.5: "S0.5" gives 0, "S1" gives
                        // 1 and "S2" gives 3. With a colon behind the number, start_note gives the
                        // same code to the following notes until "S:" is met; the colon itself is
                        // passed by the normal advance.
                        int code = nint(2 * (s - 0.5f));
                        setbits(job, f1, nf1::kStemShortCode, code);
                        if (ch == ':') {
                            a.sticky_shrink_on = true;
                            a.sticky_shrink_code = code;
                        } else {
                            advance = false;
                        }
                    }
                    break;
                case 'm': {
                    float bars = scan2::number(job, ch);
                    o.multibar = true;
                    // The rest begins in the bar after those already completed, hence the + 1. Its
                    // note gets the length of a single bar in note_duration; the number of bars it
                    // stands for is kept just in mbrest_len.
                    a.mbrest_bar = a.bar_count_blk + 1;
                    a.mbrest_len = nint(bars);
                    advance = false;
                    break;
                }
                case '.':
                case ',':
                    // State 1 is the "." pair and state 3 the "," pair. read_note raises it by one
                    // before it reads the partner, so 2 and 4 mean that the partner is being read.
                    a.pair_state = ch == '.' ? 1 : 3;
                    return;  // the partner note follows at once
                case 'x': {
                    float count = scan2::number(job, ch);
                    o.xtuplet = true;
                    o.xtup_count = nint(count);
                    ibset(f5, nf5::kXtupStart);
                    // Options after the count: D/F doubled, d dotted, n number display.
                    while (ch != ' ') {
                        if (ch == 'D' || ch == 'F') {
                            ibset(f3, nf3::kXtupDoubled);
                            if (ch == 'F') ibset(f3, nf3::kXtupF);
                            o.doubled = 1;
                            ch = next(job);
                        } else if (ch == 'd') {
                            ibset(f3, nf3::kXtupDotted);
                            ch = next(job);
                        } else if (ch == 'n') {
                            ch = next(job);
                            // A bare "n" hides the number. If anything follows it, the number
                            // stays and the letters below change how it is shown.
                            if (ch == ' ') ibset(f4, nf4::kXtupNoNumber);
                            int shifts = 0;
                            while (ch != ' ') {
                                if (ch == 'f') {
                                    ibset(f5, nf5::kXtupOptF);
                                    ch = next(job);
                                } else if (ch == '+' || ch == '-') {
                                    float s = scan2::signed_number(job, ch);
                                    // The first signed number is the vertical shift and any later
                                    // one the horizontal shift, which is kept in tenths. "+2-0.5"
                                    // stores 2 + 16 = 18 and then -5 + 16 = 11.
                                    if (++shifts == 1) {
                                        ibset(f5, nf5::kXtupVShiftGiven);
                                        setbits(job, f5, nf5::kXtupVShift, nint(s) + 16);
                                    } else {
                                        ibset(f5, nf5::kXtupHShiftGiven);
                                        setbits(job, f5, nf5::kXtupHShift, nint(10 * s) + 16);
                                    }
                                } else if (ch == 's') {
                                    // The scanner has to step from the "s" to the sign, where
                                    // signed_number starts. ch is then the character after the
                                    // number, so this branch does not advance again.
                                    next(job);
                                    float k = scan2::signed_number(job, ch);
                                    ibset(f1, nf1::kXtupSlopeGiven);
                                    setbits(job, f1, nf1::kXtupSlope, nint(k) + 16);
                                } else if (scan2::is_digit(ch)) {
                                    float m = 0;
                                    readnum(job, sc, ch, m);
                                    setbits(job, f3, nf3::kXtupNumber, nint(m));
                                } else {
                                    ch = next(job);
                                }
                            }
                        } else {
                            ch = next(job);
                        }
                    }
                    // ch is already the blank that ends the symbol. Leaving the switch instead
                    // would advance once more and read the following symbol as options of this
                    // note.
                    return;
                }
                default:
                    console_raw(job, ListLine().str(std::string("Illegal character in note: ") + ch + ", ivx,nn:")
                                         .i(v)
                                         .i(n)
                                         .text());
                    stop1(job);
            }
        }
        last = opt;
        if (advance) ch = next(job);
    }
}

// The start of every note: the note count and the flags that carry over.
void start_note(Job& job, bool inner_xtup) {
    All& a = job.all;
    int v = a.ivx;
    // The test comes before the increment, so n reaches at most kMaxNotes and slot n + 1 is still
    // one of the slots that clear_voice resets.
    if (a.nn[v] >= kMaxNotes) capacity(job, "notes in one voice");
    a.nn[v] += 1;
    int n = a.nn[v];
    if (a.rep_orn_on) {
        // Inside an xtuplet a note repeats the previous note's ornaments, but
        // not its segno, editorial accidentals or their brackets.
        constexpr std::uint32_t kRepeatedInXtuplet =
            (kOrnamentBits & ~((1u << ornbit::kSegno) | (1u << ornbit::kEditSharp) | (1u << ornbit::kEditFlat) |
                               (1u << ornbit::kEditNatural) | (1u << ornbit::kEditBracket))) |
            (1u << norn::kHasOrnament);
        std::uint32_t pattern = inner_xtup ? (a.note_orn[v][n - 1] & kRepeatedInXtuplet) : a.note_orn[v][0];
        a.note_orn[v][n] |= pattern;
        if (btest(a.note_orn[v][n], ornbit::kTrill) || btest(a.note_orn[v][n], ornbit::kTrillVariant)) {
            // The copied ornament bits do not carry the trill's own data, so a repeated trill
            // needs its own record with voice, note and a starting length of 1.
            Comtrill& t = job.comtrill;
            if (t.trill_count >= kMaxTrills) capacity(job, "trills");
            t.trill_count += 1;
            t.trill_voice[t.trill_count] = v;
            t.trill_note[t.trill_count] = n;
            t.trill_len[t.trill_count] = 1.0f;
        }
    }
    if (a.sticky_shrink_on) {
        ibset(a.note_flags_1[v][n], nf1::kStemShort);
        setbits(job, a.note_flags_1[v][n], nf1::kStemShortCode, a.sticky_shrink_code);
    }
    if (a.fbeam_open) ibset(a.note_flags_2[v][n], nf2::kInForcedBeam);
    // A repeat symbol counts for the block end just when no note of voice 1 follows it. One read
    // in the middle of the block is therefore cancelled here by the next note, while one after the
    // last note survives until end_voice looks at it.
    if (v == 1) a.repeat_at_end = false;
    // From here on a slur symbol that belongs to the last note means this note and no longer a
    // chord note read before it.
    a.last_was_chord = false;
}

// The level of a note from its letter, octave digit and octave shifts.
int note_level_of(Job& job, char letter, const NoteOptions& o) {
    All& a = job.all;
    // With an octave digit the level is absolute. Without one it is the nearest step with that
    // letter, at most three steps from running_level. Octave signs then add or take off 7 steps
    // each.
    int level = o.octave >= 0 ? ifnolev(job, letter, o.octave) : nearest_level(job, letter, a.running_level);
    return level + 7 * o.octave_shift;
}

// Steps 6 and 7: group-shift segments and bar accounting after a note with a duration.
void account_note(Job& job, bool rest) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    // A group shift is cut into segments of equal note length. When the length changes, the
    // segment closes on the previous note, a new one opens here, and the same value is added to
    // the list again, since a start flag has a list entry to go with it. A note that already
    // starts a shift needs no split.
    if (a.user_shift_on && !rest && n > 1 && !btest(a.note_flags_5[v][n], nf5::kUserShiftStart) &&
        a.note_dur[v][n] != a.note_dur[v][n - 1]) {
        ibset(a.note_flags_5[v][n - 1], nf5::kUserShiftEnd);
        ibset(a.note_flags_5[v][n], nf5::kUserShiftStart);
        add_user_shift(job, v, job.comudsp.group_shift_value);
    }
    // The start time and the bar start are saved before voice_time and bar_start_time move on;
    // afterwards they would describe the following note.
    a.note_start_time[v] = a.voice_time[v];
    a.note_bar_start[v] = a.bar_start_time[v];
    a.voice_time[v] += a.note_dur[v][n];
    // Bars are measured from the end of the pickup. With a pickup of 16 and bars of 64, bars end
    // at times 16, 80 and 144. Notes of length 0 are left out, because an xtuplet's early notes
    // leave the time unchanged and would close the same bar again.
    if (a.bar_len_cur > 0 && a.note_dur[v][n] > 0 && (a.voice_time[v] - a.pickup_len) % a.bar_len_cur == 0) {
        if (a.bar_count_blk >= kMaxBlockBars) capacity(job, "bars");
        a.bar_count_blk += 1;
        a.bar_end_note[v][a.bar_count_blk] = n;
        a.bar_start_time[v] = a.voice_time[v];
        // During the pickup bar bar_len_cur is the pickup's length. Once that bar is complete the
        // full bar length takes over for the rest of this voice.
        if (a.first_block && a.pickup_len > 0) a.bar_len_cur = a.lenbar;
    }
}

// The duration of a note by the pair state.
int note_duration(Job& job, const NoteOptions& o, bool whole_bar) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    int prev = n > 1 ? a.note_dur[v][n - 1] : 0;
    // The two notes of a pair share a fixed total. With length code 4 (16 units) the "." pair
    // gives 24 and then 24 / 3 = 8, and the "," pair gives 16 and then 8. The partner's length
    // comes from the note just before it, so that note must already have its duration.
    switch (a.pair_state) {
        case 1: return ifnodur(job, a.last_dur_code, o.dot) * 3 / 2;
        case 2: return prev / 3;
        case 3: return ifnodur(job, a.last_dur_code, o.dot);
        case 4: return prev / 2;
        default: break;
    }
    // The rest fills the current bar, also a pickup bar. If an undotted code has that length, it
    // becomes the code for later notes; for a bar of 48 units no code fits and the old one stays.
    if (whole_bar) {
        int code = code_of_length(job, a.bar_len_cur);
        if (code >= 0) a.last_dur_code = code;
        return a.bar_len_cur;
    }
    if (o.multibar) return a.bar_len_cur;
    int d = ifnodur(job, a.last_dur_code, o.dot);
    // d already includes the first dot, because "dd" also sets o.dot. For code 4 it is 24, and 24
    // * 7 / 6 = 28, which is 16 + 8 + 4.
    return o.double_dot ? d * 7 / 6 : d;
}

// Declared ahead because read_note hands over the symbols that stand between the notes of an
// xtuplet, while the handlers it leads to are defined further down.
void other_symbol(Job& job, char ch, int& block_continues);

// One note or rest (and, for a pair or an xtuplet, the notes that belong to it).
void read_note(Job& job, char letter) {
    All& a = job.all;
    int v = a.ivx;
    bool partner = a.pair_state == 2 || a.pair_state == 4;
    start_note(job, false);
    int n = a.nn[v];
    bool rest = letter == 'r';
    if (rest) {
        ibset(a.note_flags_5[v][n], nf5::kRest);
        // A plain "r" directly after a whole-bar rest is a whole-bar rest too, so "rp r" fills two
        // bars. Any option or digit on the second rest stops this.
        if (peek(job) == ' ' && n > 1 && btest(a.note_flags_4[v][n - 1], nf4::kWholeBarRest))
            ibset(a.note_flags_4[v][n], nf4::kWholeBarRest);
        // The default is set before the options are read so that a height given there replaces it.
        // The first voice of a staff starts at 0 and the second at 2.
        a.note_level[v][n] = voice_line(job) == 1 ? 0 : 2;
    }
    NoteOptions o;
    note_options(job, rest, partner, o);
    if (!rest) {
        a.note_level[v][n] = note_level_of(job, letter, o);
        a.running_level = a.note_level[v][n];
    }
    give_waiting_slurs(job, rest ? 0 : a.note_level[v][n], false, 0);

    if (o.xtuplet) {
        // The xtuplet's notes: all but the last have duration 0; the last
        // carries the whole xtuplet's length.
        int total = ifnodur(job, a.last_dur_code, o.dot);
        // One note has been read already and a doubled one uses two places. For "x3" two notes
        // remain, for "x3D" one.
        int remaining = o.xtup_count - 1 - o.doubled;
        a.note_dur[v][n] = 0;
        int dummy = 1;
        while (remaining > 0) {
            char ch = ' ';
            getchar(job, ch);
            // The input may run out in the middle of the group; without this test the loop would
            // go on asking for characters that do not come.
            if (job.scan2.end_of_input) return;
            if (ch == ' ') continue;
            if (!is_note_letter(ch)) {
                other_symbol(job, ch, dummy);
                continue;
            }
            // The note is counted once its letter has been seen, so symbols between the notes
            // still find slot nn+1 as the coming note.
            start_note(job, true);
            int k = a.nn[v];
            bool inner_rest = ch == 'r';
            if (inner_rest) {
                ibset(a.note_flags_5[v][k], nf5::kRest);
                a.note_level[v][k] = voice_line(job) == 1 ? 0 : 2;
            }
            NoteOptions inner;
            note_options(job, inner_rest, true, inner);
            if (!inner_rest) {
                a.note_level[v][k] = note_level_of(job, ch, inner);
                a.running_level = a.note_level[v][k];
            }
            give_waiting_slurs(job, inner_rest ? 0 : a.note_level[v][k], false, 0);
            a.note_dur[v][k] = 0;
            remaining -= 1 + inner.doubled;
        }
        // The total was worked out before the inner notes and is put on the last of them. "c8x3"
        // gives the lengths 0, 0 and 8. account_note runs once for the whole group, so the time
        // and bar count move a single step of 8.
        a.note_dur[v][a.nn[v]] = total;
        account_note(job, false);
        return;
    }

    bool whole_bar = a.pair_state == 0 && btest(a.note_flags_4[v][n], nf4::kWholeBarRest);
    a.note_dur[v][n] = note_duration(job, o, whole_bar);
    account_note(job, rest);

    if (a.pair_state == 1 || a.pair_state == 3) {
        // The partner is read within the same call, so the caller sees a pair as one symbol. The
        // nested call works with state 2 or 4, takes its length from this note and sets the state
        // back to 0 at its end.
        a.pair_state += 1;
        char ch = ' ';
        do {
            getchar(job, ch);
        } while (ch == ' ' && !job.scan2.end_of_input);
        if (job.scan2.end_of_input) return;
        read_note(job, ch);
        return;
    }
    a.pair_state = 0;
}

// Chord note "z": a record of the chord-note table.
void read_chord_note(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    if (a.chord_count >= kMaxChordNotes) capacity(job, "chord notes");
    // This has to be asked before kHasChord is set below. The first chord note starts the chord's
    // lowest and highest level from the main note; later ones widen that range.
    bool first_of_chord = !btest(a.note_flags_2[v][n], nf2::kHasChord);
    a.chord_count += 1;
    int k = a.chord_count;
    std::uint32_t& w1 = a.chord_w1[k];
    std::uint32_t& w2 = a.chord_w2[k];
    // The three words are cleared first because the options below only add bits to them. Words 1
    // and 2 are references into the table, so every change lands in the record itself.
    w1 = 0;
    w2 = 0;
    a.chord_w3[k] = 0;
    setbits(job, w1, chord1::kMainNote, n);
    set_chord_voice(w1, v);
    ibset(a.note_flags_2[v][n], nf2::kHasChord);
    if (first_of_chord) a.chord_low_level = a.chord_high_level = a.note_level[v][n];

    char letter = next(job);
    int octave = -1;
    int shift = 0;
    char last = ' ';
    char ch = next(job);
    while (ch != ' ') {
        bool advance = true;
        char opt = ch;
        if (scan2::is_digit(ch)) {
            octave = ch - '0';
        } else {
            switch (ch) {
                case 'f':
                case 's':
                case 'n':
                    // A second accidental sign sets a bit of its own here and leaves the code
                    // unchanged, unlike a main note, where the repetition is added into the code.
                    if (btest(w1, chord1::kHasAccid)) {
                        ibset(w1, chord1::kAccidDoubled);
                    } else {
                        ibset(w1, chord1::kHasAccid);
                        setbits(job, w1, chord1::kAccid, ch == 'f' ? 1 : ch == 's' ? 2 : 3);
                    }
                    break;
                case '+':
                case '-':
                    // A signed number directly after "d" shifts the dot, and after an accidental
                    // sign it shifts the accidental. One number is enough here: "f+3" is a
                    // vertical shift of 3, while on a main note the same text means an octave
                    // shift and octave 3.
                    if (std::string_view("dsfnA").find(last) != std::string_view::npos &&
                        scan2::starts_number(peek(job))) {
                        float x = scan2::signed_number(job, ch);
                        float y = 0;
                        if ((ch == '+' || ch == '-') && scan2::starts_number(peek(job))) y = scan2::signed_number(job, ch);
                        if (last == 'd') {
                            ibset(w1, chord1::kDotShift);
                            // Dot shifts are stored in tenths with 64 added, so "d+1.5-2" stores
                            // 79 and 44.
                            setbits(job, w2, chord2::kDotShiftX, nint(10 * x) + 64);
                            setbits(job, w2, chord2::kDotShiftY, nint(10 * y) + 64);
                        } else {
                            setbits(job, w2, chord2::kAccVShift, nint(x) + 32);
                            // A horizontal shift of 0 leaves the field empty instead of storing
                            // 107, so a shift set by "<" or ">" before it is kept.
                            if (y != 0) setbits(job, w2, chord2::kAccHShift, nint((y + 5.35f) * 20));
                        }
                        advance = false;
                    } else {
                        shift += ch == '+' ? 1 : -1;
                    }
                    break;
                case '<':
                case '>': {
                    float x = scan2::number(job, ch);
                    if (opt == '<') x = -x;
                    setbits(job, w2, chord2::kAccHShift, nint((x + 5.35f) * 20));
                    advance = false;
                    break;
                }
                case 'r':
                    ibset(w1, chord1::kHeadRight);
                    ibset(a.note_flags_5[v][n], nf5::kHeadRightR);
                    break;
                case 'e':
                    ibset(w1, chord1::kHeadLeft);
                    ibset(a.note_flags_5[v][n], nf5::kHeadLeftE);
                    break;
                case 'i': ibset(w1, chord1::kAccidHidden); break;
                case 'A': ibset(w1, chord1::kOptA); break;
                case 'c':
                    ibset(w1, chord1::kOptC);
                    ibset(a.note_orn[v][n], norn::kOptC);
                    break;
                default: break;  // "d" only marks a following dot shift
            }
        }
        last = opt;
        if (advance) ch = next(job);
    }
    int level = (octave >= 0 ? ifnolev(job, letter, octave) : nearest_level(job, letter, a.running_level)) + 7 * shift;
    setbits(job, w1, chord1::kLevel, std::min(std::max(level, 0), 127));
    // The next note or chord note without an octave digit is placed relative to this chord note,
    // not to the main note. The unclamped level is used for that.
    a.running_level = level;
    a.last_was_chord = true;
    a.last_chord_level = level;
    a.chord_low_level = std::min(a.chord_low_level, level);
    a.chord_high_level = std::max(a.chord_high_level, level);
    // This comes after the options because waiting slurs also take over the head-side bits of w1.
    give_waiting_slurs(job, level, true, w1);
}

// "/": the end of a voice.
void end_voice(Job& job, int& block_continues) {
    All& a = job.all;
    // This and the saved level below must come before ivx and iv change, since both refer to the
    // voice that is ending. The saved level lets the same line of the staff go on from its last
    // pitch in the next block.
    move_waiting_bar_space(job);
    a.saved_level[a.iv][voice_line(job)] = a.running_level;
    if (a.ivx == 1) {
        // The bar line that ends the block is taken from voice 1. If its last repeat symbol was
        // followed by another note, repeat_at_end is false and the plain letter 'E' is used.
        a.bar_end_letter = a.repeat_at_end ? a.repeat_letter : 'E';
        a.bar_end_left_repeat = a.repeat_at_end && a.repeat_left;
        // A "V" after the voice's last note stands at the next block's first bar.
        const std::uint32_t f4 = a.note_flags_4[1][a.nn[1] + 1];
        a.bar_end_volta = 0;
        for (int b : {nf4::kVoltaStart, nf4::kVoltaEnd, nf4::kVoltaBoxed})
            if (btest(f4, b)) ibset(a.bar_end_volta, b);
        a.bar_end_volta_label = btest(f4, nf4::kVoltaStart) ? a.volta_text[a.volta_count] : std::string();
    }
    // The character behind the slash has to be looked at before skip_line drops the rest of the
    // line. "//" opens the second voice of the same staff; a single "/" goes on to the next staff
    // or ends the block.
    char after = peek(job);
    scan2::skip_line(job);
    if (after == '/') {
        // The staff's second voice.
        a.two_voice_staves += 1;
        // Second voices are numbered after all first voices in the order they appear. With three
        // staves the first one becomes voice 4, and voice_line relies on this when it compares ivx
        // with staff_count.
        int voice = a.staff_count + a.two_voice_staves;
        if (voice > kMaxVoices) {
            console_raw(job, " Cannot have more than" + fmt_i(kMaxVoices, 3) + " lines of music at once");
            stop1(job);
        }
        a.ivx = voice;
        a.nvmx[a.iv] = 2;
        a.ivmx[a.iv][2] = voice;
        clear_voice(job, voice);
        int first = a.ivmx[a.iv][1];
        // Rests of the first voice that still have the default level 0 move to -4 now that the
        // staff holds two voices. Rests with a given height have other values and stay where they
        // are.
        for (int j = 1; j <= a.nn[first]; ++j)
            if (btest(a.note_flags_5[first][j], nf5::kRest) && a.note_level[first][j] == 0) a.note_level[first][j] = -4;
        a.running_level = a.saved_level[a.iv][2];
    } else if (a.iv >= a.staff_count) {
        block_continues = 0;
        return;
    } else {
        a.iv += 1;
        a.ivx = a.iv;
        // newvoice may have cleared this count long before, and the voice just finished has raised
        // it since. The new voice needs it at 0 to number its own bars.
        a.bar_count_blk = 0;
        a.running_level = a.saved_level[a.iv][1];
    }
    // account_note switched to the full bar length when the previous voice completed the pickup,
    // so the next voice must start with the pickup length again.
    if (a.first_block && a.pickup_len > 0) a.bar_len_cur = a.pickup_len;
}

// "%": a comment; the TeX-comment form is copied to the TeX text.
void comment(Job& job) {
    Scanner& sc = job.scan2;
    const std::string& line = sc.line;
    // Columns count from 1 but the string from 0, so line[1] is the character right after the "%".
    // A line such as "% 12" that starts in column 1 is copied; "%12" is dropped.
    if (sc.column == 1 && line[1] == ' ' && std::string_view("bB1234567890").find(line[2]) != std::string_view::npos)
        texline(job, trimmed(line));
    scan2::skip_line(job);
}

// Bar length of a meter change. The denominators 16, 32 and 64 are the note
// values they name, as pass 1 reads them; the others are duration codes.
int meter_bar_length(Job& job, int num, int den) {
    // Lengths are in 64ths: 4/4 gives 4 * 16 = 64, 6/8 gives 6 * 8 = 48 and 3/16 gives 3 * 4 = 12.
    // The larger denominators are handled here because ifnodur has no such codes and would stop
    // the run.
    if (den == 2) return num * 32;
    if (den == 16 || den == 32 || den == 64) return num * (64 / den);
    return num * ifnodur(job, den, ' ');
}

// "m": a new timing meter and printed meter.
void meter_change(Job& job) {
    All& a = job.all;
    // One meter holds for all voices, so it must be known before the first note of voice 1 is
    // counted into a bar.
    if (!(a.ivx == 1 && a.nn[1] == 0))
        console_line_and_stop(job, "You entered \"m\" not at beginning of block", pass2_line(job));
    int num = 0, den = 0, pnum = 0, pden = 0;
    // Two meters follow each other: the first sets the bar length, the second is the one to print.
    // They may differ, so their order in the input matters.
    readmeter(job, job.scan2, num, den);
    readmeter(job, job.scan2, pnum, pden);
    a.meter_num = num;
    a.meter_den = den;
    a.print_meter_num = pnum;
    a.print_meter_den = pden;
    a.lenbar = meter_bar_length(job, num, den);
    scan2::skip_to_blank(job);
    // The opening meter is the MIDI file's first; with a pickup, the pickup
    // bar stays as it is and its end brings the new meter.
    if (job.p2drv.first_block) {
        if (a.pickup_len == 0) a.bar_len_cur = a.lenbar;
        return;
    }
    // account_note subtracts pickup_len when it looks for bar ends. A value left from the opening
    // would move the bar ends of this block.
    a.bar_len_cur = a.lenbar;
    a.pickup_len = 0;
    midi_meter_change(job);
}

// The note of voice 1 that carries a key change written in another voice at
// block time t: the first one starting at t or later (voice 1 is read first,
// and a key change is for the whole score). `start` gets that note's time.
int voice1_note_at(const All& a, int t, int& start) {
    start = 0;
    int j = 1;
    while (j <= a.nn[1] && start < t) start += a.note_dur[1][j++];
    return j;
}

// "K": a key change or a transposition.
void key_symbol(Job& job) {
    All& a = job.all;
    // The first number chooses the meaning: 0 makes the second number a new key, anything else is
    // a transposition by that many steps, with the second number as the key that results.
    char ch = next(job);  // sign of the first number
    float first = scan2::signed_number(job, ch);
    float second = scan2::signed_number(job, ch);
    int n1 = nint(first);
    int n2 = nint(second);
    if (n1 == 0 && job.p2drv.first_block && a.voice_time[a.ivx] == 0) {
        // The key the piece opens in: the preamble and the MIDI file start in it.
        a.key = n2 + a.key_offset;
    } else if (n1 == 0) {
        // Voice 1's note at that time carries it, also inside a bar: the bar
        // start and bar assembly look for it there. When voice 1 holds a note
        // across that time, the change moves to its next note, on the page
        // and in the MIDI file alike.
        int n = a.nn[1] + 1;
        // In voice 1 the change belongs to the note still to come, which starts at the present
        // time. For another voice both values are replaced by the matching place in voice 1, which
        // has been read to its end by then.
        int time = a.voice_time[a.ivx];
        if (a.ivx != 1) n = voice1_note_at(a, a.voice_time[a.ivx], time);
        // The MIDI file takes the new key from this point of the block on.
        a.key_before_change = a.key;
        // The old key is kept just above, before a.key is overwritten, because the part of the
        // block before this time still uses it.
        a.key_change_time = time;
        a.key = n2 + a.key_offset;
        ibset(a.note_flags_2[1][n], nf2::kKeyChange);
    } else {
        a.transposition = n1;
        // Later key changes get this offset added. With a header key of 0 and a transposition to
        // key 2 the offset is 2, so a later "K+0+1" sets key 3.
        a.key_offset = n2 - job.header2.key;
        a.key = n2;
    }
    scan2::skip_to_blank(job);
}

// Clef code 0..7 of a clef character (letters "tsmanrbf" or digits).
int clef_code(char c) {
    // The code is the letter's place in the string: "t" is 0, "s" is 1 and "f" is 7. Any other
    // character that is not a digit from 0 to 7 also gives 0.
    std::size_t p = std::string_view("tsmanrbf").find(c);
    if (p != std::string_view::npos) return static_cast<int>(p);
    return c >= '0' && c <= '7' ? c - '0' : 0;
}

// "C": a clef change at the next note of the voice.
void clef_change(Job& job) {
    All& a = job.all;
    char c = next(job);
    int v = a.ivx;
    int staff = a.iv;
    int n = a.nn[v] + 1;
    ibset(a.note_flags_4[v][n], nf4::kClefChange);
    setbits(job, a.note_flags_4[v][n], nf4::kClefNumber, clef_code(c));
    if (a.voice_time[v] == a.bar_start_time[v]) {
        // At a bar start voice 1's first note of the bar announces it.
        int first = a.bar_end_note[1][a.bar_count_blk] + 1;
        // The bar begins after the note that ended the previous one. Before the first bar end the
        // index is 0, whose entry clear_voice set to 0, so the mark falls on note 1.
        ibset(a.note_flags_4[1][first], nf4::kBarClefChange);
    } else {
        // Inside a bar the note itself marks it; beam grouping moves the mark to
        // the first event at its time and starts a spacing segment there.
        ibset(a.note_flags_4[v][n], nf4::kBarClefChange);
    }
    // The limit is 10 entries per staff and newvoice has used the first for the clef in force at
    // time 0, so nine changes fit into a block.
    if (a.clef_change_count[staff] >= 10) capacity(job, "clef changes on one staff");
    int k = ++a.clef_change_count[staff];
    a.clef_change_time[staff][k] = static_cast<float>(a.voice_time[v]);
    a.clef_change_mid[staff][k] = ncmidf(c);
    scan2::skip_to_blank(job);
}

// "R": repeats and double bars on the next note of voice 1.
void repeat_symbol(Job& job) {
    All& a = job.all;
    // Voice 1 is used whichever voice is being read, because the marks of a bar line are kept on
    // that voice's notes.
    int n = a.nn[1] + 1;
    std::uint32_t& f4 = a.note_flags_4[1][n];
    a.repeat_letter = 'E';
    a.repeat_left = false;
    for (char c = next(job); c != ' '; c = next(job)) {
        switch (c) {
            case 'l':
                ibset(f4, nf4::kLeftRepeat);
                a.repeat_left = true;
                break;
            case 'r': ibset(f4, nf4::kRightRepeat); break;
            case 'd': ibset(f4, nf4::kDoubleBar); break;
            case 'D': ibset(f4, nf4::kHeavyDoubleBar); break;
            case 'b': ibset(f4, nf4::kRepeatOptB); break;
            case 'z': ibset(a.note_orn[1][n], norn::kZalaligne); break;
            default: break;
        }
        // The last letter other than "l" decides the bar line kept for the block end, and the left
        // repeat is remembered separately. "Rlr" gives letter 'r' with a left repeat, "Rl" gives
        // 'E' with one.
        if (c != 'l') a.repeat_letter = c;
    }
    a.repeat_at_end = true;
}

// "V": a volta. A volta that is open ends here (boxed, except "Vx", which
// only ends it); any text but "x" starts a new one with that label.
void volta_symbol(Job& job) {
    All& a = job.all;
    int n = a.nn[1] + 1;
    std::uint32_t& f4 = a.note_flags_4[1][n];
    std::string text;
    for (char c = next(job); c != ' '; c = next(job)) text += c;
    if (a.volta_open_reading && btest(f4, nf4::kVoltaStart)) {
        // The open volta starts at this same note and so holds nothing: this
        // volta takes its place (and "Vx" just drops it).
        a.volta_count -= 1;
        ibclr(f4, nf4::kVoltaStart);
        a.volta_open_reading = false;
    }
    if (a.volta_open_reading) {
        ibset(f4, nf4::kVoltaEnd);
        if (text != "x") ibset(f4, nf4::kVoltaBoxed);
        a.volta_open_reading = false;
    }
    if (text == "x") return;
    ibset(f4, nf4::kVoltaStart);
    if (a.volta_count >= kMaxVoltasPerBlock) capacity(job, "voltas");
    a.volta_text[++a.volta_count] = padded(text, kVoltaTextLen);
    // newvoice resets volta_count but not this flag, so a volta opened in one block can be closed
    // by a symbol in a later one.
    a.volta_open_reading = true;
}

// The next whole input line (for titles and text lines); reading goes on after it.
std::string next_text_line(Job& job) {
    Scanner& sc = job.scan2;
    // Placing the column at the line's end makes the next getchar fetch a new line. It is set
    // there again afterwards, or the text would be parsed as music. At the end of the input the
    // result is a blank line.
    sc.column = kLineLen;
    char ch = ' ';
    getchar(job, ch);
    std::string line = sc.end_of_input ? std::string(kLineLen, ' ') : sc.line;
    sc.column = kLineLen;
    return line;
}

// Reads a small count in the movement-break form: a digit, or ":" "1" and a digit (10..12).
int movement_count(Job& job) {
    char c = next(job);
    if (c == ':') {
        // The "1" after the colon is passed over and the digit behind it is added to 10, so ":12"
        // gives 12.
        next(job);
        return 10 + (next(job) - '0');
    }
    return c - '0';
}

// "L": forced line break, page break and movement break.
void linebreak_symbol(Job& job) {
    Pass2Options& p = job.p2opt;
    char ch = ' ';
    p.forced_system = nint(scan2::number(job, ch));
    while (ch != ' ') {
        if (ch == 'P') {
            p.forced_page = nint(scan2::number(job, ch));
        } else if (ch == 'M') {
            // Every movement break of a block acts at its own system: one read
            // while an earlier one of this block still waits queues behind it.
            // A request left from an earlier block is replaced.
            const bool queue = p.movement_pending != 0 && p.movement_read_at == job.p2drv.bar_counter;
            const MovementRequest waiting = p.movement;
            if (!queue) p.movement_later.clear();
            p.movement_read_at = job.p2drv.bar_counter;
            p.movement_pending = 1;
            // The instrument list and the clefs are not reset with these fields. Without an "n"
            // option they keep the values of the request that was here before.
            p.movement.system = p.forced_system;
            p.movement.param = 0;
            p.movement.indent = -1;
            p.movement.continue_bars = 0;
            p.movement.rename = 0;
            ch = next(job);
            while (ch != ' ') {
                if (ch == '+') {
                    p.movement.param = nint(scan2::number(job, ch));
                } else if (ch == 'c') {
                    p.movement.continue_bars = 1;
                    ch = next(job);
                } else if (ch == 'i') {
                    p.movement.indent = scan2::number(job, ch);
                } else if (ch == 'r') {
                    p.movement.rename = next(job) == '+' ? 1 : -1;
                    ch = next(job);
                } else if (ch == 'n') {
                    int k = std::min(movement_count(job), kMaxInstruments);
                    p.movement.noinst = k;
                    int staves = 0;
                    // One number is read per instrument, and the staves of those instruments are
                    // added up, because one clef character per staff follows directly. Instruments
                    // with one and two staves make the loop below read three clefs.
                    for (int i = 1; i <= k; ++i) {
                        p.movement.inst[i] = movement_count(job);
                        int inst = p.movement.inst[i];
                        if (inst >= 1 && inst <= kMaxInstruments) staves += job.header2.inst_staff_count[inst];
                    }
                    p.movement.clefs.clear();
                    for (int s = 0; s < staves; ++s) p.movement.clefs += next(job);
                    ch = next(job);
                } else {
                    ch = next(job);
                }
            }
            if (queue) {
                // p.movement served as the place to build the new request. It now goes to the back
                // of the queue and the one that was waiting is put back in front.
                p.movement_later.push_back(p.movement);
                p.movement = waiting;
            }
            return;
        } else {
            ch = next(job);
        }
    }
}

// "P": page-number settings.
void pagenum_symbol(Job& job) {
    Pass2Options& p = job.p2opt;
    p.pagenum_given = 1;
    char ch = next(job);
    while (ch != ' ') {
        if (scan2::is_digit(ch)) {
            float v = 0;
            readnum(job, job.scan2, ch, v);
            p.pagenum_first = nint(v);
            // readnum has already left ch on the next character, so the advance at the loop end
            // must be skipped.
            continue;
        }
        if (ch == 'l' || ch == 'r') {
            p.pagenum_side = ch;
        } else if (ch == 'c') {
            p.pagenum_text.clear();
            if (peek(job) == '"') {
                next(job);
                // The column limit stops a text without a closing quote at the end of its line.
                // Text without quotes ends at the first blank instead.
                for (char c = next(job); c != '"' && job.scan2.column < kLineLen; c = next(job)) p.pagenum_text += c;
            } else {
                while (peek(job) != ' ') p.pagenum_text += next(job);
            }
        }
        ch = next(job);
    }
}

// "T": a title text, the whole next line.
void title_symbol(Job& job) {
    Comtitl& t = job.comtitl;
    char kind = next(job);
    int offset = 0;
    if (kind == 't' && (peek(job) == '+' || peek(job) == '-')) {
        char ch = next(job);
        offset = nint(scan2::signed_number(job, ch));
    }
    // The kind and the offset must have been read by now, since this leaves the current line;
    // whatever else stood on it is dropped.
    std::string text = padded(next_text_line(job), 120);
    t.title_pending = 1;
    if (kind == 'i') {
        t.title_inst_text = text;
    } else if (kind == 't') {
        t.title_text = text;
        t.title_level = offset + t.title_offset_default;
    } else {
        t.title_composer_text = text;
    }
}

// "h", "l", "w": a page size (settled by pass 1) or a header or lyric text line.
void size_or_text_symbol(Job& job, char letter) {
    All& a = job.all;
    char c = peek(job);
    if (letter == 'w' || scan2::starts_number(c)) {
        next(job);
        scan2::skip_to_blank(job);
        return;
    }
    // A number or "w" has returned above, so what remains is a text line. It is accepted just
    // before the first note of voice 1.
    if (!(a.ivx == 1 && a.nn[1] == 0))
        console_line_and_stop(job,
                              letter == 'h' ? "You entered \"h\" not at beginning of block"
                                            : "You entered \"l\" not at beginning of block",
                              pass2_line(job));
    int offset = 0;
    if (c == '+' || c == '-') {
        char ch = next(job);
        offset = nint(scan2::signed_number(job, ch));
    }
    Pass2Options& p = job.p2opt;
    std::string text = next_text_line(job);
    if (p.text_line_count >= kMaxTextLines) capacity(job, "header and lyric lines");
    int k = ++p.text_line_count;
    p.text_line_kind[k] = letter;
    p.text_line_offset[k] = offset;
    p.text_line[k] = text;
}

// "A": global options.
void options_symbol(Job& job) {
    Pass2Options& p = job.p2opt;
    char ch = next(job);
    while (ch != ' ') {
        bool advance = true;
        switch (ch) {
            case 'r': p.rel_accidentals = 1; break;
            case 'b': p.option_b = 1; break;
            case 's': p.option_s = 1; break;
            case 'd': p.option_d = 1; break;
            case 'e': p.equal_spacing = 1; break;
            case 'K': p.kbdrests = 1 - p.kbdrests; break;
            case 'I':
            case 'a':
            case 'i': {
                // The number starts right after the letter, as pass 1 reads it.
                char which = ch;
                // The letter was copied first because number() overwrites ch with the character
                // after the number.
                float v = scan2::number(job, ch);
                if (which == 'I') p.option_I = v;
                if (which == 'a') p.option_a = v;
                if (which == 'i') p.option_i = v;
                if (which == 'I' && !job.p2drv.first_block && v > 0) {
                    p.interstaff_scale_num = v;
                    // The order of the letters matters after the first block. "Ai2I3" gives the
                    // ratio 3 to 2, while "AI3i2" divides by the value option_i had before this
                    // symbol, or by 1 if that was not positive.
                    p.interstaff_scale_den = p.option_i > 0 ? p.option_i : 1;
                }
                advance = false;
                break;
            }
            case 'o': p.option_o = 1; break;
            case 'v':
                p.large_spacing = 1 - p.large_spacing;
                if (job.all.first_block) job.p2tex.keep_interstaff = !job.p2tex.keep_interstaff;
                break;
            case 'T':
                job.p2bar.xtuplet_defs = true;
                scan2::skip_to_blank(job);
                return;
            case 'S':
                // One character is taken for each staff from staff 1 up, and blanks are not
                // skipped, so the characters must follow the "S" directly.
                for (int s = 1; s <= job.all.staff_count && s <= kMaxStaves; ++s) p.small_staff[s] = next(job);
                break;
            case 'p':
                p.ps_slurs = 1;
                job.comslur.tex_slurs = 0;
                while (true) {
                    char c = peek(job);
                    if (c == 'l') {
                        p.ps_linebreak = 1;
                    } else if (c == 'h') {
                        p.ps_header = 1;
                    } else if (c == '+' || c == '-') {
                        int sign = c == '+' ? 1 : -1;
                        // This steps onto the sign so that peek shows the letter after it. The
                        // shared step at the loop end then consumes the letter, whether or not it
                        // matched. In "p+s-t" the slur setting becomes 1 and the tie setting -1.
                        next(job);
                        char what = peek(job);
                        if (what == 's') p.ps_slur_adjust = sign;
                        if (what == 't') p.ps_tie_adjust = sign;
                        if (what == 'h') p.ps_h_option = sign;
                        if (what == 'c') p.ps_c_option = sign;
                    } else {
                        break;
                    }
                    next(job);
                }
                break;
            case 'N':
            case 'R':
                // Part-file names are for other tools; include files were inserted by pass 1.
                scan2::skip_line(job);
                return;
            default: break;
        }
        if (advance) ch = next(job);
    }
}

// "M": macro commands, with the same bookkeeping as pass 1 and no checks.
void macro_symbol(Job& job) {
    Scanner& sc = job.scan2;
    Commac& m = job.commac;
    char kind = next(job);
    if (kind == ' ') return;  // the end marker of a recording
    char ch = ' ';
    int n = nint(scan2::number(job, ch));
    // The number is used as a bit position and as a table index, so values outside 1..kMaxMacros
    // end the command here.
    if (n < 1 || n > kMaxMacros) return;
    m.macro_id = n;
    if (kind == 'R' || kind == 'S') m.macro_recorded_mask |= 1u << n;
    if (kind == 'R') {
        mrec1(job, sc.line, sc.column);
    } else if (kind == 'S') {
        int start = sc.column;
        int found = mrec1(job, sc.line, start);
        // The recording may run over several lines. Stored lines are fed in until mrec1 reports
        // its end, and found then counts from the start of the latest line, which is why start
        // goes back to 0.
        while (m.macro_recording) {
            if (job.inbuff.store_line_next > job.inbuff.store_line_count) {
                sc.end_of_input = true;
                return;
            }
            getbuf(job, sc.line);
            start = 0;
            found = mrec1(job, sc.line, start);
        }
        sc.column = std::min(start + found + 1, kLineLen);
    } else if (kind == 'P') {
        // The place after the command is kept so that reading can resume there. Moving the column
        // to the line's end makes the next read fetch a line, which macro_play_line sets to the
        // macro's first.
        m.macro_saved_col = sc.column;
        m.macro_saved_line = sc.line;
        sc.column = kLineLen;
        job.c1ommac.macro_play_line = job.c1ommac.macro_start_line[n];
        m.macro_playing = 1;
    }
}

// "?": an arpeggio mark on the last note or its last chord note.
void arpeggio_symbol(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    // If the last note has a chord, the newest chord record belongs to it, because chord notes are
    // added directly after their main note. The mark then goes to that record instead of the note.
    if (btest(a.note_flags_2[v][n], nf2::kHasChord) && a.chord_count >= 1)
        ibset(a.chord_w1[a.chord_count], chord1::kArpeggio);
    else
        ibset(a.note_orn[v][n], norn::kArpeggio);
    if (peek(job) == '-') {
        next(job);
        char ch = ' ';
        float shift = scan2::signed_number(job, ch);
        Comarp& r = job.comarp;
        if (r.arp_shift_count >= kMaxArpShifts) capacity(job, "arpeggio shifts");
        ++r.arp_shift_count;
        r.arp_shift_voice[r.arp_shift_count] = v;
        r.arp_shift_note[r.arp_shift_count] = n;
        r.arp_shift[r.arp_shift_count] = shift;
    }
    scan2::skip_to_blank(job);
}

// "[": a forced beam starts at the next note.
void beam_start(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v] + 1;
    if (a.fbeam_count[v] >= kMaxForcedBeams) capacity(job, "forced beams");
    int k = ++a.fbeam_count[v];
    // The beam starts at the voice's present time, which is where the next note will begin. The
    // end stays 0 until beam_end fills it in, and fbeam_open makes start_note flag the notes in
    // between.
    a.fbeam_start[v][k] = static_cast<float>(a.voice_time[v]);
    a.fbeam_end[v][k] = 0;
    a.fbeam_kind[v][k] = ' ';
    a.fbeam_flags[v][k] = 0;
    a.fbeam_open = true;
    int adjustments = 0;
    char ch = next(job);
    while (ch != ' ') {
        bool advance = true;
        switch (ch) {
            case 'u':
            case 'l':
            case 'f': a.fbeam_kind[v][k] = ch; break;  // "f": the other way than the pitch would give
            case ':': a.fbeam_flags[v][k] |= 1 << fbeamopt::kColon; break;
            case 'j':
                a.fbeam_flags[v][k] |= 1 << fbeamopt::kJ;
                ibset(a.note_flags_5[v][n], nf5::kBeamJ);
                break;
            case 'h':
                a.fbeam_flags[v][k] |= 1 << fbeamopt::kH;
                ibset(a.note_flags_4[v][n], nf4::kBeamH);
                break;
            case 'm': {
                char d = next(job);
                ibset(a.note_flags_4[v][n], nf4::kForcedMultGiven);
                setbits(job, a.note_flags_4[v][n], nf4::kForcedMult, d - '0');
                break;
            }
            case '+':
            case '-': {
                int adj = nint(scan2::signed_number(job, ch));
                // The first signed number goes to one field and a second to the other, both with
                // 30 added: "+3-2" stores 33 and 28.
                setbits(job, a.note_flags_2[v][n], ++adjustments == 1 ? nf2::kBeamAdj1 : nf2::kBeamAdj2, adj + 30);
                advance = false;
                break;
            }
            default: break;
        }
        if (advance) ch = next(job);
    }
}

// "]": the forced beam ends at the last note (or ends and restarts).
void beam_end(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    int k = a.fbeam_count[v];
    // voice_time has already passed the last note, so it is the beam's end time. For a restart the
    // new entry begins at this same time.
    if (k >= 1) a.fbeam_end[v][k] = static_cast<float>(a.voice_time[v]);
    char c = next(job);
    auto restart = [&]() {
        if (a.fbeam_count[v] >= kMaxForcedBeams) capacity(job, "forced beams");
        int j = ++a.fbeam_count[v];
        a.fbeam_start[v][j] = static_cast<float>(a.voice_time[v]);
        a.fbeam_end[v][j] = 0;
        a.fbeam_kind[v][j] = ' ';
        a.fbeam_flags[v][j] = 0;
    };
    if (c == '[') {
        // In both restart forms fbeam_open stays true, so the notes that follow are still flagged
        // as inside a forced beam. The closing form below is the one that clears it.
        ibset(a.note_flags_4[v][n], nf4::kBeamEndRestart);
        restart();
    } else if (c == '-') {
        next(job);  // the "["
        ibset(a.note_flags_3[v][n], nf3::kBeamClosedContinued);
        ibset(a.note_flags_3[v][n + 1], nf3::kBeamContinued);
        restart();
    } else {
        if (c == 'j') ibset(a.note_flags_5[v][n], nf5::kBeamEndJ);
        a.fbeam_open = false;
    }
    scan2::skip_to_blank(job);
}

// A slur or tie symbol: on the next note for "(" and "{", else on the last one.
void slur_symbol(Job& job, char symbol) {
    All& a = job.all;
    int v = a.ivx;
    // "(" and "{" come before their note, so its level is unknown: spsslur gets 0 and slur_waiting
    // goes up, and give_waiting_slurs fills in the level when the note is read. The other symbols
    // follow their note and use its level, or that of the chord note read last.
    bool on_next = symbol == '(' || symbol == '{';
    int n = a.nn[v] + (on_next ? 1 : 0);
    ibset(a.note_flags_4[v][n], nf4::kSlur);
    if (symbol == '{' || symbol == '}' || symbol == 't') ibset(a.note_flags_4[v][n], nf4::kTie);
    bool main_note = on_next || !a.last_was_chord;
    int level = on_next ? 0 : main_note ? a.note_level[v][n] : a.last_chord_level;
    spsslur(job, symbol, n, main_note, level);
    if (on_next) job.comslur.slur_waiting += 1;
}

void other_symbol(Job& job, char ch, int& block_continues) {
    All& a = job.all;
    switch (ch) {
        case '%': comment(job); return;
        case 'z': read_chord_note(job); return;
        case 'G': getgrace(job); return;
        case '/': end_voice(job, block_continues); return;
        case '|':
            move_waiting_bar_space(job);
            scan2::skip_to_blank(job);
            return;
        case 'o': getorn(job); return;
        case 's':
        case 't':
        case '(':
        case ')':
        case '{':
        case '}': slur_symbol(job, ch); return;
        case '[': beam_start(job); return;
        case ']': beam_end(job); return;
        case 'D': getdyn(job, a.ivx, a.nn[a.ivx]); return;
        case 'X': getx(job); return;
        case '?': arpeggio_symbol(job); return;
        // Literal TeX text belongs to the coming note and so gets nn + 1, while a dynamic mark
        // above gets the note already read.
        case '\\': littex(job, a.nn[a.ivx] + 1, a.ivx); return;
        case 'm': meter_change(job); return;
        case 'K': key_symbol(job); return;
        case 'C': clef_change(job); return;
        case 'R': repeat_symbol(job); return;
        case 'V': volta_symbol(job); return;
        case 'L': linebreak_symbol(job); return;
        case 'P': pagenum_symbol(job); return;
        case 'T': title_symbol(job); return;
        case 'h':
        case 'l':
        case 'w': size_or_text_symbol(job, ch); return;
        case 'A': options_symbol(job); return;
        case 'B':
            job.combc.mid_line_stem_up = 1 - job.combc.mid_line_stem_up;
            scan2::skip_to_blank(job);
            return;
        case 'I': getmidi(job, false); return;
        case 'M': macro_symbol(job); return;
        case 'W': {
            char c = ' ';
            job.p2opt.min_space = scan2::number(job, c);
            scan2::skip_to_blank(job);
            return;
        }
        default: break;
    }
    // A symbol that begins with a digit or one of these signs is a figure; lengths and octaves
    // come after a note letter and are taken in note_options. The letters here are free because no
    // case above uses them.
    if (scan2::is_digit(ch) || std::string_view("#-nx_").find(ch) != std::string_view::npos) {
        getfig(job, ch);
        return;
    }
    // "S", "F" and anything pass 1 let through: nothing for pass 2.
    scan2::skip_to_blank(job);
}

}  // namespace

// Lengths count in 64ths of a whole note: code 0 is 64, code 4 is 16 and code 6 is 1. A dot adds
// half, so code 4 with 'd' gives 24. An unknown code stops the run.
int ifnodur(Job& job, int code, char dot) {
    int len = 0;
    switch (code) {
        case 9: len = 128; break;
        case 0: len = 64; break;
        case 2: len = 32; break;
        case 4: len = 16; break;
        case 8: len = 8; break;
        case 1: len = 4; break;
        case 3: len = 2; break;
        case 6: len = 1; break;
        default:
            console_line_and_stop(job, "You entered an invalid note value", pass2_line(job));
    }
    return dot == 'd' ? len * 3 / 2 : len;
}

// The step within the octave counts from c: "c" is 99 - 92 = 7, which becomes 0, and "b" becomes
// 6. So c4 is 0 + 28 + 1 = 29 and b4 is 35. A transposition moves the result by whole steps.
int letter_level(char letter, int octave, int transposition) {
    return floor_mod(static_cast<unsigned char>(letter) - 92, 7) + 7 * octave + 1 + transposition;
}

// The octave 10 is arbitrary, since just the remainder by 7 counts. The result is within three
// steps of the reference. From c4 at 29, "b" has l = 77, (77 - 29 + 3) mod 7 = 2, and 29 + 2 - 3 =
// 28, the b just below.
int nearest_letter_level(char letter, int reference, int transposition) {
    int l = letter_level(letter, 10, transposition);
    return reference + floor_mod(l - reference + 3, 7) - 3;
}

int ifnolev(const Job& job, char letter, int octave) { return letter_level(letter, octave, job.all.transposition); }

int nearest_level(const Job& job, char letter, int reference) {
    return nearest_letter_level(letter, reference, job.all.transposition);
}

void newvoice(Job& job, int voice, char clef, bool clef_change) {
    All& a = job.all;
    a.nvmx[voice] = 1;
    a.ivmx[voice][1] = voice;
    clear_voice(job, voice);
    // The previous block's last clef is looked up before the count is set back to 1. It becomes
    // the clef at time 0 of the new block, unless this is the first block, the caller asks for the
    // given clef, or the staff has none yet.
    int old = std::max(1, std::min(a.clef_change_count[voice], 10));
    int mid = (a.first_block || clef_change || a.clef_change_count[voice] == 0) ? ncmidf(clef)
                                                                                : a.clef_change_mid[voice][old];
    a.clef_change_count[voice] = 1;
    a.clef_change_time[voice][1] = 0;
    a.clef_change_mid[voice][1] = mid;
    if (a.first_block) {
        // Without an earlier note a voice starts from its staff's middle line.
        if (a.saved_level[voice][1] == 0) a.saved_level[voice][1] = mid;
        if (a.saved_level[voice][2] == 0) a.saved_level[voice][2] = mid;
    }
    if (voice == 1) {
        // Preparing voice 1 also sets the reading position back to the first staff. running_level
        // is taken from saved_level, so it must come after the first-block defaults above.
        a.iv = 1;
        a.ivx = 1;
        a.two_voice_staves = 0;
        a.running_level = a.saved_level[1][1];
        a.volta_count = 0;
        a.bar_count_blk = 0;
        a.mbrest_bar = 0;
        a.mbrest_len = 0;
    }
}

void getnote(Job& job, int& block_continues) {
    char ch = ' ';
    do {
        getchar(job, ch);
        // At the end of the input the call returns without touching block_continues, so a caller
        // has to look at end_of_input as well.
        if (job.scan2.end_of_input) return;
    } while (ch == ' ');
    if (is_note_letter(ch)) {
        read_note(job, ch);
        return;
    }
    other_symbol(job, ch, block_continues);
}

}  // namespace zuv
