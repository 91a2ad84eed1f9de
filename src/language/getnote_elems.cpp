// The pass-2 readers of the note-attached symbols: slurs and ties, grace
// notes, dynamics, ornaments, figures, literal TeX and user shifts. Each
// stores what the element writers of the bar need later.
#include <cmath>
#include <string_view>

#include "common/bits.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "language/getnote.h"
#include "language/ornament_bits.h"
#include "language/scan2.h"
#include "texout/sink.h"

namespace zuv {

using scan2::next;
using scan2::nint;
using scan2::peek;

namespace {

// Does not return. Callers test their count against the table size before incrementing it, so a
// full table stops the run instead of being written past its last entry. Entries are numbered from
// 1.
[[noreturn]] void capacity(Job& job, std::string_view what) {
    printl_and_stop(job, std::string("Too many ") + std::string(what) + " in one input block for pass 2",
                         pass2_line(job));
}

// After a number read with readnum the scanner stands on the character that
// ended it; this steps back so that the next peek sees that character.
void unread(Job& job, char ch) {
    // For "+3u" the number reader stops on "u"; stepping back to "3" makes the next peek return
    // "u". If the column does not hold ch, nothing moves, so the call does no harm when the
    // scanner has already gone on.
    Scanner& sc = job.scan2;
    if (sc.column >= 1 && col(sc.line, sc.column) == ch) sc.column -= 1;
}

}  // namespace

// Adds one entry, spread over four parallel words that share the index k. The identifier is
// settled first, because it decides whether this symbol opens or closes a slur, and the default
// curvature in turn depends on that. Options are then read in free order until a character that is
// none of them.
void spsslur(Job& job, char symbol, int note, bool main_note, int level) {
    Comslur& s = job.comslur;
    All& a = job.all;
    if (s.slur_count >= kSlurEntries) {
        printl_and_stop(job, "Too many slur and tie symbols waiting for their ends (at most 202)", pass2_line(job));
    }
    int k = ++s.slur_count;
    std::uint32_t& key = s.slur_key[k];
    std::uint32_t& shape = s.slur_shape[k];
    std::uint32_t& curve = s.slur_curve[k];
    std::uint32_t& brk = s.slur_break[k];
    key = shape = curve = brk = 0;
    if (symbol == '{' || symbol == '}') ibset(shape, slurshape::kTie);
    setbits(job, key, slurkey::kStaff, a.iv);
    // A voice numbered above the staff count shares a staff with another one; this bit keeps the
    // slurs of the two apart, since kStaff alone would be equal.
    if (a.ivx > a.staff_count) ibset(key, slurkey::kVoiceBit);
    setbits(job, key, slurkey::kNote, note);

    // The identifier.
    char c = peek(job);
    int id = 0;
    // The character is only peeked here: one that can begin an option, or a blank, is no
    // identifier and stays for the option loop. The identifier is then 1 for "t" and 32 for other
    // symbols. Any other character is consumed and its character code becomes the identifier.
    if (std::string_view("uldtb+-hfnHps ").find(c) != std::string_view::npos) {
        id = symbol == 't' ? 1 : 32;
    } else {
        next(job);
        id = static_cast<unsigned char>(c);
        if (symbol == 't') ibset(shape, slurshape::kTie);
    }
    setbits(job, key, slurkey::kId, id);

    // A start, unless the newest entry with this identifier on this staff and voice is one.
    bool start = true;
    // The note number is left out of the comparison, as the two ends usually lie on different
    // notes. The tie bit is in the shape word and is not compared either, so symbols pair by
    // identifier, staff and voice alone.
    std::uint32_t match_mask = slurkey::kId.mask() | slurkey::kStaff.mask() | (1u << slurkey::kVoiceBit);
    // The search runs backwards and stops at the newest match, so uses of one identifier
    // alternate: the first is a start, the second finds that start and is an end, the third finds
    // the end and is a start again.
    for (int j = k - 1; j >= 1; --j) {
        if ((s.slur_key[j] & match_mask) == (key & match_mask)) {
            start = !btest(s.slur_key[j], slurkey::kStart);
            break;
        }
    }
    if (start) ibset(key, slurkey::kStart);

    auto set_curvature = [&](int value) {
        // The bias of 32 lets negative curvatures fit an unsigned field, and kGiven tells a stored
        // value from an entry without curvature.
        ibset(curve, slurcurve::kGiven);
        setbits(job, curve, slurcurve::kValue, value + 32);
    };
    int d = nint(s.default_curvature);
    // A default of -1 becomes 1, the value of "f"; 1, 2 and 3 become 4, 5 and 6, the values of
    // "h", "H" and "HH". Ends take no default. It is stored before the options are read, as they
    // may give a curvature of their own.
    if (d != 0 && start) set_curvature(d == -1 ? 1 : d + 3);

    int numbers = 0;
    int breaks = 0;
    int voff = 0, hoff = 0;
    char ch = ' ';
    while (true) {
        c = peek(job);
        if (c == 'u' || c == 'l' || c == 'd') {
            next(job);
            // "l" and "d" mean the same: a direction is given and kUp stays clear.
            ibset(key, slurkey::kDirGiven);
            if (c == 'u') ibset(key, slurkey::kUp);
        } else if (c == 't') {
            next(job);
            ibset(shape, slurshape::kTie);
        } else if (c == 'b') {
            next(job);
            ibset(shape, slurshape::kDotted);
        } else if (c == 's') {
            next(job);
            next(job);  // the sign
            // The first "s" fills the kEnd fields, later ones the kNext fields. The vertical part
            // is rounded to a whole number and biased by 32, the optional horizontal part is in
            // tenths and biased by 64: "s+2+1.5" stores 34 and 79.
            int v = nint(scan2::signed_number(job, ch));
            int h = -1;
            if ((ch == '+' || ch == '-') && scan2::starts_number(peek(job))) h = nint(10 * scan2::signed_number(job, ch));
            unread(job, ch);
            bool first = ++breaks == 1;
            setbits(job, brk, first ? slurbreak::kEndV : slurbreak::kNextV, v + 32);
            if (h != -1) setbits(job, brk, first ? slurbreak::kEndH : slurbreak::kNextH, h + 64);
        } else if (c == 'f' || c == 'n' || c == 'h' || c == 'H') {
            next(job);
            int value = c == 'f' ? 1 : c == 'n' ? 2 : c == 'h' ? 4 : 5;
            if (c == 'H' && peek(job) == 'H') {
                next(job);
                value = 6;
            }
            set_curvature(value);
        } else if (c == 'p') {
            next(job);
            char sign = next(job);
            char what = next(job);
            // "p+s" and "p-s" set the adjustment bits for slurs; any other last letter sets those
            // for ties. Each sign has its own bit, so an entry without the option has neither.
            if (what == 's')
                ibset(shape, sign == '+' ? slurshape::kSlurAdjust : slurshape::kNoSlurAdjust);
            else
                ibset(shape, sign == '+' ? slurshape::kTieAdjust : slurshape::kNoTieAdjust);
        } else if (c == '+' || c == '-') {
            next(job);
            // Signed numbers are told apart by their order: vertical offset, horizontal offset,
            // curvature. "+2-1.5+3" gives voff 2, hoff -15 and curvature 3, stored below as 34, 49
            // and 35.
            float x = scan2::signed_number(job, ch);
            ++numbers;
            if (numbers == 1) {
                voff = nint(x);
            } else if (numbers == 2) {
                // Rounds the size and restores the sign afterwards, so that halves go away from
                // zero on both sides: 1.25 gives 13 and -1.25 gives -13.
                int tenths = static_cast<int>(std::fabs(x) * 10 + 0.5f);
                hoff = x < 0 ? -tenths : tenths;
            } else {
                set_curvature(nint(x));
                // A colon after the curvature brings exactly two digits. The continue skips the
                // step back, because the column is then on the second digit, already consumed, and
                // no longer on the character that ended the number.
                if (ch == ':') {
                    ibset(curve, slurcurve::kColonDigits);
                    setbits(job, curve, slurcurve::kDigit1, next(job) - '0');
                    setbits(job, curve, slurcurve::kDigit2, next(job) - '0');
                    continue;
                }
            }
            unread(job, ch);
        } else {
            break;
        }
    }
    // Both offsets are stored even when no number was given, so 32 and 64 stand for zero.
    setbits(job, shape, slurshape::kVOffset, voff + 32);
    setbits(job, shape, slurshape::kHOffset, hoff + 64);
    // The head position is copied from the newest chord entry, so the chord note must be recorded
    // before its slur is read.
    if (!main_note && a.chord_count >= 1) {
        std::uint32_t w1 = a.chord_w1[a.chord_count];
        ibset(shape, slurshape::kChordNote);
        if (btest(w1, chord1::kHeadLeft)) ibset(shape, slurshape::kHeadLeft);
        if (btest(w1, chord1::kHeadRight)) ibset(shape, slurshape::kHeadRight);
    }
    setbits(job, shape, slurshape::kLevel, std::min(std::max(level, 0), 127));
}

// Reads a header of options, which ends at a blank or at the first note letter, and then as many
// notes as the header announced. Nothing is stored until the header is complete, because options
// such as "A" change which main note the group belongs to.
void getgrace(Job& job) {
    Comgrace& g = job.comgrace;
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    if (g.grace_count >= kMaxGraceGroups) capacity(job, "grace groups");
    int k = g.grace_count + 1;
    int notes = 1, flags = 1, up = 1, slur = 0, slash = 0, after = 0;
    float shift = 0;
    char c = next(job);
    while (c != ' ' && !(c >= 'a' && c <= 'g')) {
        // The number reader leaves c on the character after the number, so the loop must go on
        // without reading another; the same holds for "X" below.
        if (scan2::is_digit(c)) {
            float count = 0;
            readnum(job, job.scan2, c, count);
            notes = nint(count);
            continue;
        }
        switch (c) {
            case 'm': flags = next(job) - '0'; break;
            case 'l': up = 0; break;
            case 's': slur = 1; break;
            case 'x': slash = 1; break;
            case 'A': after = 1; break;
            case 'W': after = 2; break;
            case 'X':
                shift = scan2::number(job, c);
                continue;
            default: break;  // "u": stems up is the default
        }
        c = next(job);
    }
    if (notes <= 0) {
        scan2::skip_to_blank(job);
        return;
    }
    g.grace_count = k;
    // A group before its note belongs to n + 1, which has not been read yet; a group after its
    // note belongs to n, the last one read.
    int main = after ? n : n + 1;
    g.grace_voice[k] = v;
    g.grace_main[k] = main;
    // All groups share one flat list of notes; a group is the run of grace_notes entries beginning
    // at grace_first.
    g.grace_first[k] = g.grace_note_count + 1;
    g.grace_notes[k] = notes;
    g.grace_flags_m[k] = flags;
    g.grace_up[k] = up;
    g.grace_slur[k] = slur;
    g.grace_slash[k] = slash;
    g.grace_after[k] = after;
    g.grace_shift[k] = shift;
    ibset(a.note_flags_4[v][main], nf4::kGraceMain);
    // The marks of a group after the note have bits of their own: the
    // accidental and head-shift bits of note_flags_3 mean other things to the
    // chord, beam and note writers.
    if (after == 1) ibset(a.note_flags_2[v][main], nf2::kGraceAfterA);
    if (after == 2) ibset(a.note_flags_2[v][main], nf2::kGraceAfterW);
    if (slur) ibset(a.note_orn[v][main], norn::kGraceSlur);

    // The running level is copied and not written back here: the first grace note is placed
    // relative to it, and each later one relative to the grace note before.
    int reference = a.running_level;
    for (int i = 1; i <= notes; ++i) {
        while (c == ' ') {
            getchar(job, c);
            if (job.scan2.end_of_input) return;
        }
        char letter = c;
        int octave = -1, octave_shift = 0, accid = 0;
        for (c = next(job); c != ' '; c = next(job)) {
            if (c == '+') {
                ++octave_shift;
            } else if (c == '-') {
                --octave_shift;
            } else if (c == 'f' || c == 's' || c == 'n') {
                // One letter gives 1 for flat, 2 for sharp, 3 for natural. A repeated letter adds
                // 4, so "ff" gives 5 and "ss" gives 6.
                accid = accid != 0 ? accid + 4 : (c == 'f' ? 1 : c == 's' ? 2 : 3);
            } else if (scan2::is_digit(c)) {
                octave = c - '0';
            }
        }
        // With an octave digit the level is absolute, otherwise it is the one nearest to the
        // reference. Each "+" or "-" then moves it by seven levels, one octave.
        int level = (octave >= 0 ? ifnolev(job, letter, octave) : nearest_level(job, letter, reference)) +
                    7 * octave_shift;
        if (g.grace_note_count >= kMaxGraceNotes) capacity(job, "grace notes");
        ++g.grace_note_count;
        g.grace_level[g.grace_note_count] = level;
        g.grace_accid[g.grace_note_count] = accid;
        reference = level;
    }
}

// Reads either a quoted text or a named mark, followed by optional offsets. Hairpins use the same
// symbol to open and close, so their state is kept per voice in the two open masks, which outlive
// the call.
void getdyn(Job& job, int voice, int note) {
    static constexpr std::string_view kMarks[] = {"pppp", "ppp", "pp", "p",    "mp", "mf", "f", "fp",
                                                   "sfz",  "ff",  "fff", "ffff", " ",  "<",  ">"};
    Comdyn& d = job.comdyn;
    All& a = job.all;
    // The text key below is note * 16 + voice, which can be taken apart again only while the voice
    // stays below 16.
    if (voice > 15) {
        printl_and_stop(job, "Dynamics can be given only in voices 1 to 15", pass2_line(job));
    }
    if (d.dyn_count >= kMaxDynamics) capacity(job, "dynamics");
    int k = ++d.dyn_count;
    std::uint32_t& w1 = d.dyn_w1[k];
    std::uint32_t& w2 = d.dyn_w2[k];
    w1 = w2 = 0;
    setbits(job, w1, dyn1::kVoice, voice);
    setbits(job, w1, dyn1::kNote, note);
    ibset(a.note_flags_5[voice][note], nf5::kDynamics);
    ibset(a.note_orn[voice][note], norn::kHasOrnament);

    int code = 0;
    char ch = ' ';
    if (peek(job) == '"') {
        next(job);
        std::string text;
        // Characters beyond 128 are read but dropped, so the scanner still reaches the closing
        // quote. The line length bounds the loop if no quote comes.
        for (char c = next(job); c != '"' && job.scan2.column < kLineLen; c = next(job))
            if (text.size() < 128) text += c;
        if (d.dyn_text_count >= kMaxDynTexts) capacity(job, "dynamic texts");
        int t = ++d.dyn_text_count;
        // For note 3 in voice 2 the key is 50. The mark's code stays 0, which no name in kMarks
        // yields.
        d.dyn_text_key[t] = note * 16 + voice;
        d.dyn_text[t] = text;
        // Takes the character after the closing quote, so that an offset can follow a text just as
        // it follows a name.
        ch = next(job);
    } else {
        std::string name;
        for (ch = next(job); ch != ' ' && ch != '-' && ch != '+'; ch = next(job)) name += ch;
        // The code is the place in kMarks counted from 1, so "mf" gives 6; an unknown name leaves
        // 0. A name cannot contain a blank, so code 13 is not reached here and is free for the
        // hairpins below.
        for (int i = 0; i < 15; ++i)
            if (name == kMarks[i]) code = i + 1;
        bool ps = job.comslur.tex_slurs == 0;
        std::uint32_t bit = 1u << voice;
        // The first "<" or ">" in a voice opens the hairpin and the next one of the same kind
        // closes it. With tex_slurs at 0 the codes are 13 for opening "<", 14 for opening ">" and
        // 15 for closing either. Otherwise both kinds open with 13 and close with their own code,
        // 14 or 15.
        if (code == 14 || code == 15) {
            bool cresc = code == 14;
            // A voice can have one hairpin open at a time: the closing code 15 does not say which
            // kind it ends, so the other kind must be closed first.
            if ((cresc && (d.decresc_open & bit)) || (!cresc && (d.cresc_open & bit))) {
                console_empty(job);
                console_line_and_stop(job, "Started one kind of hairpin while other is on", pass2_line(job));
            }
            std::uint32_t& open = cresc ? d.cresc_open : d.decresc_open;
            if (open & bit) {
                if (ps) code = 15;
                open &= ~bit;
            } else {
                code = ps ? (cresc ? 13 : 14) : 13;
                open |= bit;
            }
        }
    }
    setbits(job, w1, dyn1::kCode, code);
    if (ch == '+' || ch == '-') {
        // The vertical offset is rounded and biased by 64, the horizontal one is in tenths and
        // biased by 256: "+2-1.5" stores 66 and 241. The character that ended the first number
        // doubles as the sign of the second.
        int voff = nint(scan2::signed_number(job, ch));
        ibset(w1, dyn1::kVGiven);
        setbits(job, w1, dyn1::kVOffset, voff + 64);
        if (ch == '+' || ch == '-') {
            int hoff = nint(10 * scan2::signed_number(job, ch));
            ibset(w2, dyn2::kHGiven);
            setbits(job, w2, dyn2::kHOffset, hoff + 256);
        }
    }
    scan2::skip_to_blank(job);
}

// Breath and caesura marks and the "o:" switch return early. Other ornaments set a bit in the word
// of their note, and trills and shifts add table entries. The order at the end matters: the shift
// is read before the closing colon that starts repetition.
void getorn(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    bool on_chord = a.last_was_chord && a.chord_count >= 1;
    // After a chord note the ornament goes to the newest chord entry, otherwise to the main note.
    // Being a reference, word passes later bits to the same place.
    std::uint32_t& word = on_chord ? a.chord_w3[a.chord_count] : a.note_orn[v][n];
    char c = next(job);
    if (c == ':') {
        // "o:" turns repeated ornaments off.
        a.rep_orn_on = false;
        // Entry 0 belongs to no note; it holds the ornaments being repeated in this voice.
        a.note_orn[v][0] = 0;
        scan2::skip_to_blank(job);
        return;
    }
    char ch = ' ';
    if (c == 'b' || c == 'c') {
        // Breath and caesura marks have a table of their own.
        Comcb& cb = job.comcb;
        if (cb.cb_count >= kMaxBreaths) capacity(job, "breath and caesura marks");
        int k = ++cb.cb_count;
        std::uint32_t& w = cb.cb_word[k];
        w = static_cast<std::uint32_t>(n * 16 + v) & cbword::kKey.mask();  // the full key is in cb_key
        cb.cb_key[k] = n * 16 + v;
        if (c == 'b') ibset(w, cbword::kBreath);
        // Set on the main note even after a chord note, since the key of this table has no room
        // for a chord position.
        ibset(a.note_orn[v][n], norn::kBreathCaesura);
        // The sign is peeked first and then consumed, because signed_number starts from a column
        // on the sign. "+1+0.5" stores 33 and, in tenths with a bias of 128, 133.
        if (peek(job) == '+' || peek(job) == '-') {
            next(job);
            setbits(job, w, cbword::kVOffset, nint(scan2::signed_number(job, ch)) + 32);
            if ((ch == '+' || ch == '-') && scan2::starts_number(peek(job)))
                setbits(job, w, cbword::kHOffset, nint(10 * scan2::signed_number(job, ch)) + 128);
        }
        scan2::skip_to_blank(job);
        return;
    }
    int bit = 0;
    float trill_len = 1.0f;
    bool trill = false;
    switch (c) {
        case '(': bit = ornbit::kLeftParen; break;
        case 'f':
            bit = ornbit::kFermata;
            if (peek(job) == 'd') {
                next(job);
                bit = ornbit::kFermataDown;
            }
            break;
        case 'T':
            bit = ornbit::kTrill;
            trill = true;
            if (peek(job) == 't') {
                next(job);
                bit = ornbit::kTrillVariant;
            }
            // Without a number the length stays 1. The step back afterwards leaves a following
            // sign or colon for the shift and repeat tests below.
            if (scan2::starts_number(peek(job))) {
                trill_len = scan2::number(job, ch);
                unread(job, ch);
            }
            break;
        case 'e': {
            char which = next(job);
            bit = which == 's'   ? ornbit::kEditSharp
                  : which == 'f' ? ornbit::kEditFlat
                  : which == 'n' ? ornbit::kEditNatural
                                 : ornbit::kEditBracket;
            // An accidental followed by "?" sets two bits, its own and the bracket; "e?" alone
            // sets just the bracket.
            if (which != '?' && peek(job) == '?') {
                next(job);
                ibset(word, ornbit::kEditBracket);
            }
            break;
        }
        case 'g':
            bit = ornbit::kSegno;
            // There is a single segno offset, so each new segno replaces it. A "-" or a digit is
            // taken here as that offset, while a "+" is left for the general shift below.
            job.comtrill.segno_offset = 0;
            if (peek(job) == '-') {
                next(job);
                job.comtrill.segno_offset = nint(scan2::signed_number(job, ch));
                unread(job, ch);
            } else if (scan2::is_digit(peek(job))) {
                job.comtrill.segno_offset = nint(scan2::number(job, ch));
                unread(job, ch);
            }
            break;
        default: {
            // A letter without an ornament falls back to the left parenthesis bit, which keeps bit
            // a valid index for ibset.
            int found = ornament_of_letter(c);
            bit = found < 0 ? ornbit::kLeftParen : found;
            break;
        }
    }
    ibset(word, bit);
    ibset(word, norn::kHasOrnament);
    if (trill) {
        Comtrill& t = job.comtrill;
        if (t.trill_count >= kMaxTrills) capacity(job, "trills");
        ++t.trill_count;
        // Trills are filed under the main note, even when the ornament bit went to a chord note.
        t.trill_voice[t.trill_count] = v;
        t.trill_note[t.trill_count] = n;
        t.trill_len[t.trill_count] = trill_len;
    }
    if (peek(job) == '+' || peek(job) == '-') {
        next(job);
        int vshift = nint(scan2::signed_number(job, ch));
        Comtrill& t = job.comtrill;
        if (t.orn_shift_count >= kMaxOrnShifts) capacity(job, "ornament shifts");
        int k = ++t.orn_shift_count;
        // The word names its ornament by note, voice, chord flag and bit number, so several
        // shifted ornaments on one note stay distinct. "+3-2" stores 35 for the vertical part and
        // -2 as a separate float.
        std::uint32_t& w = t.orn_shift_word[k];
        w = 0;
        setbits(job, w, ornshift::kNote, n);
        setbits(job, w, ornshift::kVoice, v & 15);
        if (on_chord) ibset(w, ornshift::kChordNote);
        setbits(job, w, ornshift::kOrnBit, bit);
        setbits(job, w, ornshift::kVShift, vshift + 32);
        t.orn_shift_h[k] = 0;
        if ((ch == '+' || ch == '-') && scan2::starts_number(peek(job))) {
            ibset(w, ornshift::kHGiven);
            t.orn_shift_h[k] = static_cast<float>(nint(scan2::signed_number(job, ch)));
        }
        ibset(word, norn::kOrnShifted);
        // Gives back the character that ended the number, or the colon test below would look one
        // character too far.
        unread(job, ch);
    }
    if (peek(job) == ':') {
        next(job);
        a.rep_orn_on = true;
        // Just the ornament bits and the general flag are copied for repetition; the word's other
        // bits concern this note alone.
        a.note_orn[v][0] = word & (kOrnamentBits | (1u << norn::kHasOrnament));
    }
    scan2::skip_to_blank(job);
}

// Figures are kept for voice 1 alone; in other voices the symbol is read over. The character in
// first already belongs to the figure, or is the "x" that places it away from the note.
void getfig(Job& job, char first) {
    All& a = job.all;
    Comfig& f = job.comfig;
    int v = a.ivx;
    if (v != 1) {
        scan2::skip_to_blank(job);
        return;
    }
    int n = a.nn[v];
    if (f.fig_count >= kMaxFigures) capacity(job, "figures");
    int k = ++f.fig_count;
    int offset = 0;
    bool on_note = true;
    std::string text;
    char c = first;
    if (first == 'x') {
        // "x" takes two digits, a count and a duration code; the offset is the count times that
        // duration, in 64ths. Such a figure does not mark the note below.
        int m = next(job) - '0';
        int value = next(job) - '0';
        offset = m * ifnodur(job, value, ' ');
        on_note = false;
        c = next(job);
    }
    while (c != ' ' && c != '+') {
        // Text beyond kFigureLen is dropped but still read, so the loop reaches the blank or the
        // "+".
        if (text.size() < static_cast<std::size_t>(kFigureLen)) text += c;
        c = next(job);
    }
    f.fig_offset[k] = 0;
    if (c == '+') {
        char ch = ' ';
        f.fig_offset[k] = nint(scan2::number(job, ch));
        scan2::skip_to_blank(job);
    }
    // Before the first note of the block there is no note start to use, so the voice's current
    // time and bar start stand in. The stored time counts from the start of the bar: a start of 80
    // and an offset of 16 in a bar beginning at 64 give 32.
    int start = n >= 1 ? a.note_start_time[v] : a.voice_time[v];
    int bar_start = n >= 1 ? a.note_bar_start[v] : a.bar_start_time[v];
    f.fig_time[k] = static_cast<float>(start + offset - bar_start);
    f.fig_on_note[k] = on_note ? 1 : 0;
    f.fig_text[k] = padded(text, kFigureLen);
    f.fig_note[k] = n;
    f.fig_done[k] = 0;
    if (on_note && n >= 1) {
        f.fig_mark[n] = 1;
        job.p2bar.note_has_figure[n] = true;
    }
}

// The number of leading backslashes, the first already consumed by the caller, selects the type
// from 1 to 3. Type 1 is stored with its note, while types 2 and 3 are written out directly.
// Whatever the type, the text begins with one backslash.
void littex(Job& job, int note, int voice) {
    Comgrace& g = job.comgrace;
    All& a = job.all;
    // Only the newest entry is compared, so strings merge when no string for another note or voice
    // was stored between them.
    bool merge = g.lit_count >= 1 && g.lit_voice[g.lit_count] == voice && g.lit_note[g.lit_count] == note;
    int type = 1;
    while (type < 3 && peek(job) == '\\') {
        next(job);
        ++type;
    }
    std::string text = "\\";
    while (true) {
        if (job.scan2.column >= kLineLen) break;
        char c = next(job);
        // A backslash followed by a blank ends the string. Otherwise it is kept together with the
        // character after it, so in two backslashes and a blank the second backslash does not
        // count as the start of the ending.
        if (c == '\\') {
            if (peek(job) == ' ') {
                next(job);
                break;
            }
            if (text.size() < static_cast<std::size_t>(kLiteralLen)) text += c;
            c = next(job);
        }
        if (text.size() < static_cast<std::size_t>(kLiteralLen)) text += c;
    }
    int len = static_cast<int>(text.size());
    if (type == 1) {
        ibset(a.note_flags_4[voice][note], nf4::kLiteralTeX);
        if (merge) {
            int k = g.lit_count;
            // The length is summed in full while the text is cut to fit, so an overflow shows in
            // the length: 100 and 40 characters give 140 and stop the run.
            g.lit_len[k] += len;
            g.lit_text[k] = (g.lit_text[k] + text).substr(0, kLiteralLen);
            if (g.lit_len[k] > kLiteralLen) {
                console_empty(job);
                console_line(job, "Merged type-1 TeX strings longer than 128 characters");
                log_line(job, "");
                log_line(job, "Merged type-1 TeX strings longer than 128 characters");
                stop_at_line(job, pass2_line(job));
            }
            return;
        }
        if (g.lit_count >= kMaxLiterals) capacity(job, "literal TeX strings");
        int k = ++g.lit_count;
        g.lit_voice[k] = voice;
        g.lit_note[k] = note;
        g.lit_text[k] = text;
        g.lit_len[k] = len;
    } else if (type == 2) {
        // Written once, in the run that makes the TeX file.
        if (job.comlast.is_last_pass) {
            // The "%" makes TeX ignore the line end, which would otherwise count as a space.
            job.unit16.write(text + "%");
            g.has_type2 = 1;
        }
    } else {
        texline(job, text + "%");
    }
}

// Collects the letters and the number first, in whatever order they come, and decides at the end
// what they mean together. "P" makes this reader ignore the whole symbol.
void getx(Job& job) {
    All& a = job.all;
    int v = a.ivx;
    int n = a.nn[v];
    bool p_flag = false, s_flag = false, colon = false, has_number = false, points = false;
    float value = 0;
    char c = next(job);
    while (c != ' ') {
        if (c == 'P' || c == 'B' || c == 'S' || c == ':') {
            if (c == 'P') p_flag = true;
            if (c == 'S') s_flag = true;
            if (c == ':') colon = true;
            c = next(job);
        } else if (c == '+' || c == '-' || scan2::starts_number(c)) {
            if (c == '+' || c == '-') {
                // Both number readers leave c on the character after the number, so a "p" directly
                // behind it can be tested without reading on.
                value = scan2::signed_number(job, c);
            } else {
                readnum(job, job.scan2, c, value);
            }
            has_number = true;
            if (c == 'p') {
                points = true;
                c = next(job);
            }
        } else {
            c = next(job);
        }
    }
    if (p_flag) return;
    // Without the "p" suffix the number is scaled by the music size: at size 20, a value of 1
    // becomes 6.
    if (has_number && !points) value *= static_cast<float>(job.header2.musicsize) * 0.3f;
    Comudsp& u = job.comudsp;
    if ((s_flag || colon) && has_number) {
        if (u.udsp_count[v] >= kMaxUserShifts) capacity(job, "user shifts");
        // Values queue up per voice in input order. The flag goes on n + 1, the note still to be
        // read; when "S" and ":" come together, "S" picks the flag but the group shift is switched
        // on too.
        u.udsp_value[v][++u.udsp_count[v]] = value;
        ibset(a.note_flags_5[v][n + 1], s_flag ? nf5::kUserShiftNote : nf5::kUserShiftStart);
        if (colon) {
            a.user_shift_on = true;
            u.group_shift_value = value;
        }
    } else if (colon) {
        // A colon without a number closes the group at the last note read; with no note yet in the
        // block there is nothing to flag, but the shift is still switched off.
        if (n >= 1) ibset(a.note_flags_5[v][n], nf5::kUserShiftEnd);
        a.user_shift_on = false;
    } else if (has_number) {
        if (u.bar_space_count >= kMaxBarSpaces) capacity(job, "bar-space shifts");
        // A plain number is stored twice: in the bar's list with the voice's current time, and as
        // the value waiting for this voice's next note, which the flag on n + 1 announces.
        ++u.bar_space_count;
        u.bar_space_value[u.bar_space_count] = value;
        u.bar_space_time[u.bar_space_count] = static_cast<float>(a.voice_time[v]);
        ibset(a.note_orn[v][n + 1], norn::kBarSpaceWaiting);
        u.bar_space_waiting[v] = value;
    }
}

}  // namespace zuv
