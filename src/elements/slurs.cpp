/*
 * Turns the slur and tie entries of the job's slur table into PostScript slur macros. For each
 * note, dopsslur works through the matching entries in table order: a start takes a free slur
 * number, records number, direction and height in its entry and stays there; the end looks that
 * entry up, writes the closing macro, frees the number and clears both. The busy mask and the
 * table must therefore agree. At a line break, linebreakties closes the segments still open and
 * reopens them on the next system, using what the start recorded. Notes must come in playing
 * order, since an end needs its start drawn first.
 */
#include "elements/slurs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "language/ornament_bits.h"
#include "midi/events.h"
#include "pass2/titles.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

// Internal numbers run from 0 to 23, one bit each in slur_busy, so at most 24 slurs can be open at
// once.
constexpr int kSlurNumbers = 24;
constexpr std::uint32_t kAllNumbers = (1u << kSlurNumbers) - 1u;

// The fields that tell which slur of which voice an entry belongs to.
constexpr std::uint32_t kSameSlurMask =
    slurkey::kId.mask() | slurkey::kStaff.mask() | (1u << slurkey::kVoiceBit);

int entry_id(std::uint32_t key) { return igetbits(key, slurkey::kId); }
int entry_staff(std::uint32_t key) { return igetbits(key, slurkey::kStaff); }
int entry_voice_bit(std::uint32_t key) { return btest(key, slurkey::kVoiceBit) ? 1 : 0; }
int entry_note(std::uint32_t key) { return igetbits(key, slurkey::kNote); }

// The number is split over the key: four low bits and a separate fifth bit. Number 19 is stored as
// low bits 3 and high bit 1, and read back as 3 | 16.
int slur_number(std::uint32_t key) {
    return igetbits(key, slurkey::kNumberLow) | ((btest(key, slurkey::kNumberHigh) ? 1 : 0) << 4);
}
void set_slur_number(Job& job, std::uint32_t& key, int n) {
    setbits(job, key, slurkey::kNumberLow, n & 15);
    setbits(job, key, BitField{slurkey::kNumberHigh, 1}, n >> 4);
}

// Internal number n is TeX slur number 23 - n: one digit, or braced.
std::string tex_number(int n) { return istring(23 - n); }

// A tie is marked either by its shape bit or by slur id 1, so both must be tested.
bool is_tie(std::uint32_t key, std::uint32_t shape) { return btest(shape, slurshape::kTie) || entry_id(key) == 1; }
bool is_rest_level(int level) { return level == 0 || level > 60; }

// Curvature given on an entry (stored + 32).
bool curvature(std::uint32_t curve, int& value) {
    // Without the given bit, value is left untouched, so callers can try a second entry with the
    // same variable.
    if (!btest(curve, slurcurve::kGiven)) return false;
    value = igetbits(curve, slurcurve::kValue) - 32;
    return true;
}

// Horizontal offset in tenths of a notehead, written as an argument.
std::string offset_argument(int tenths) { return "{" + fmt_short1(static_cast<float>(tenths) / 10.0f) + "}"; }

// A one-decimal real as the line-break segments write it: a leading "-" and
// the magnitude for a negative value.
std::string signed_short(float x) {
    std::string text;
    if (x < 0) {
        text = "-";
        writflot(-x, text);
    } else {
        writflot(x, text);
    }
    return text;
}

// Stem direction of the note ('u' or 'l').
char note_stem(const Job& job, int voice, int note, int staff, bool in_beam, char beam_dir, int middle) {
    const All& a = job.all;
    // Under a beam the beam's direction overrides the stem rule, as the note's own level no longer
    // decides.
    if (in_beam) return beam_dir;
    return udqq(job, a.note_level[voice][note], middle, a.note_flags_4[voice][note], a.nvmx[staff], voice,
                a.staff_count);
}

// Levels added to a slur that would otherwise cross a staccato or tenuto mark
// on the side of the note away from the stem.
int clearance(std::uint32_t orn, char stem, char dir, int note_level, int middle) {
    if (!btest(orn, ornbit::kStaccato) && !btest(orn, ornbit::kTenuto)) return 0;
    bool away_from_stem = (stem != 'u' && dir == 'u') || (stem == 'u' && dir == 'd');
    if (!away_from_stem) return 0;
    int step = dir == 'u' ? 1 : -1;
    bool near_middle = dir == 'u' ? note_level <= middle + 2 : note_level >= middle - 2;
    // Two levels are one line-to-line step. With middle 35, stem up and a slur below, a note on 35
    // moves the slur by -2, one on 34 by -1, and one on 31, too far below the middle line, by -1
    // again.
    if (near_middle && (middle - note_level) % 2 == 0) step *= 2;
    return step;
}

// Horizontal correction, in tenths, of a slur on a chord note whose head
// sits beside the stem.
int chord_side(const Job& job, std::uint32_t flags2, std::uint32_t shape, int level, char dir) {
    // Results are tenths of a notehead: a displaced head moves the slur a full notehead (10) to
    // its side. The outermost head on the slur's own side, lowest for a slur below or highest for
    // one above, needs just 2.
    if (!btest(flags2, nf2::kHasChord)) return 0;
    if (btest(shape, slurshape::kHeadLeft)) return level == job.chord.chord_low_level && dir == 'd' ? -2 : -10;
    if (btest(shape, slurshape::kHeadRight)) return level == job.chord.chord_high_level && dir == 'u' ? 2 : 10;
    return 0;
}

// The entry is on the main note or on the chord's highest head.
bool on_top_head(const Job& job, std::uint32_t shape, int level) {
    return !btest(shape, slurshape::kChordNote) || level == job.chord.chord_high_level;
}

// Rules in order of priority: a direction given by the user, then the voice on a two-voice staff
// (the voice numbered above staff_count curves up), then the position of the slur's own level in a
// chord, then the side opposite the beam, or udfq for an unbeamed note.
char start_direction(const Job& job, std::uint32_t key, int voice, int staff, int note_level, int level, bool in_beam,
                     char beam_dir, int middle, std::uint32_t flags2) {
    const All& a = job.all;
    if (btest(key, slurkey::kDirGiven)) return btest(key, slurkey::kUp) ? 'u' : 'd';
    if (a.nvmx[staff] == 2) return voice > a.staff_count ? 'u' : 'd';
    char dir = 'd';
    if (!in_beam)
        dir = udfq(job, note_level, middle);
    else if (beam_dir != 'u')
        dir = 'u';
    if (btest(flags2, nf2::kHasChord)) dir = level > middle ? 'u' : 'd';
    return dir;
}

// Takes the number highest_free_slur finds and marks it busy; draw_end clears the bit again.
int allocate_number(Job& job) {
    int n = highest_free_slur(job);
    ibset(job.comslur.slur_busy, n);
    return n;
}

// Narrower than is_tie: the tie shape bit alone does not join MIDI notes, the id must be 1 or 32.
bool midi_tie_candidate(const Job& job, std::uint32_t key) {
    int id = entry_id(key);
    return job.commidi.midi_on != 0 && (id == 1 || id == 32);
}

// A zero key marks a deleted entry. Survivors slide down in order, which keeps a start ahead of
// its end: with slots 2 and 3 of 4 deleted, slot 4 moves to 2, slots 3 and 4 are zeroed and the
// count becomes 2.
void compact_table(Comslur& s) {
    int kept = 0;
    for (int k = 1; k <= s.slur_count; ++k) {
        if (s.slur_key[k] == 0) continue;
        ++kept;
        s.slur_key[kept] = s.slur_key[k];
        s.slur_shape[kept] = s.slur_shape[k];
        s.slur_curve[kept] = s.slur_curve[k];
        s.slur_break[kept] = s.slur_break[k];
    }
    for (int k = kept + 1; k <= s.slur_count; ++k) s.slur_key[k] = s.slur_shape[k] = s.slur_curve[k] = s.slur_break[k] = 0;
    s.slur_count = kept;
}

// What one call of dopsslur works on.
struct NoteContext {
    // voice is the index into the voice arrays, voice_in_staff the position within the staff,
    // counted from 1.
    int voice, note, staff, voice_in_staff;
    bool in_beam;
    char beam_dir;
    int middle;
    float spacing_dur;
    int note_level;
    std::uint32_t flags2, flags3, orn;
    char stem;
    bool top_voice;        // last voice of the top staff
};

void draw_start(Job& job, NoteContext& c, int k, OutLine& line, int& out_level) {
    Comslur& s = job.comslur;
    Comsln& t = job.comsln;
    std::uint32_t& key = s.slur_key[k];
    std::uint32_t shape = s.slur_shape[k];
    // Offsets are stored with a bias so that negative values fit the bit fields: 32 for levels, 64
    // for tenths of a notehead. A stored 30 in the vertical field means two levels down.
    int v = igetbits(shape, slurshape::kVOffset) - 32;
    int h = igetbits(shape, slurshape::kHOffset) - 64;
    int level = igetbits(shape, slurshape::kLevel);
    bool tie = is_tie(key, shape);

    char dir = start_direction(job, key, c.voice, c.staff, c.note_level, level, c.in_beam, c.beam_dir, c.middle,
                               c.flags2);
    // A rest has no usable pitch, so the slur starts two levels from the middle line on the side
    // it curves to. This has to follow the choice of direction.
    if (is_rest_level(level)) level = c.middle + (dir == 'u' ? 2 : -2);
    // The chosen direction is kept in the key, because draw_end and linebreakties read it from
    // there and do not work it out again.
    if (dir == 'u') ibset(key, slurkey::kUp);
    v += clearance(c.orn, c.stem, dir, c.note_level, c.middle);

    int n = allocate_number(job);
    set_slur_number(job, key, n);

    // A slur above an up-stem note moves right towards the stem, 0.8 notehead for a slur and 0.2
    // for a tie. Durations of 63 and more are left alone.
    if (c.stem == 'u' && dir == 'u' && c.spacing_dur < 63) h += tie ? 2 : 8;
    h += chord_side(job, c.flags2, shape, level, dir);

    std::string text;
    if (btest(shape, slurshape::kDotted)) text += "\\dotted";
    if (tie) text += std::string("\\tieforis") + dir;
    if (btest(shape, slurshape::kSlurAdjust))
        text += "\\sluradjust";
    else if (btest(shape, slurshape::kNoSlurAdjust))
        text += "\\nosluradjust";
    else if (btest(shape, slurshape::kTieAdjust))
        text += "\\tieadjust";
    else if (btest(shape, slurshape::kNoTieAdjust))
        text += "\\notieadjust";
    text += (h == 0 ? std::string("\\islur") : std::string("\\is")) + dir;
    text += tex_number(n);
    // level stays free of the offsets because the chord tests and the MIDI tie below need the
    // note's own level; drawn is the height on paper.
    int drawn = level + v;
    text += notefq(job, drawn, c.middle);
    if (h != 0) text += offset_argument(h);
    addstr(job, text, line);
    out_level = drawn;

    std::uint32_t& curve = s.slur_curve[k];
    // Stored for an end on a rest and for line-break segments, which have no note of their own to
    // take a height from. The clamp bounds what goes into the bit fields.
    setbits(job, curve, slurcurve::kStartLevel, std::clamp(drawn, 0, 255));
    setbits(job, curve, slurcurve::kStartMid, std::clamp(c.middle, 0, 255));
    // A zero note index marks the start as drawn: dopsslur no longer matches it to a later note,
    // and linebreakties recognises an open slur by it.
    setbits(job, key, slurkey::kNote, 0);

    // Remembers the highest open upward slur over the top voice of the top staff, with its id so
    // that the matching end can clear it.
    if (dir == 'u' && on_top_head(job, shape, level) && c.top_voice && drawn > t.top_slur_level) {
        t.top_slur_level = drawn;
        t.top_slur_id = entry_id(key);
    }

    if (midi_tie_candidate(job, key)) midi_tie_start(job, c.voice, level);
}

void draw_end(Job& job, NoteContext& c, int k, OutLine& line, int& out_level) {
    Comslur& s = job.comslur;
    Comsln& t = job.comsln;
    std::uint32_t key = s.slur_key[k];
    std::uint32_t shape = s.slur_shape[k];
    int v = igetbits(shape, slurshape::kVOffset) - 32;
    int h = igetbits(shape, slurshape::kHOffset) - 64;
    int level = igetbits(shape, slurshape::kLevel);
    bool tie = is_tie(key, shape);

    int start = 0;
    // Searches backwards for the nearest earlier entry with the same id, staff and voice bit, so a
    // start must stand before its end in the table. Without one the run stops, as number and
    // direction would be unknown.
    for (int j = k - 1; j >= 1; --j) {
        if (s.slur_key[j] != 0 && (s.slur_key[j] & kSameSlurMask) == (key & kSameSlurMask)) {
            start = j;
            break;
        }
    }
    if (start == 0) {
        console_line_and_stop(job, "Bad place in doslur");
    }
    int n = slur_number(s.slur_key[start]);
    s.slur_current = n;
    char dir = btest(s.slur_key[start], slurkey::kUp) ? 'u' : 'd';
    // An end on a rest (or outside the staff's levels) stays at the start's height.
    if (level < 3 || level > 60) level = igetbits(s.slur_curve[start], slurcurve::kStartLevel);

    int c_value = 0;
    // A curvature on the end wins over one on the start. The macro goes out ahead of the slur end,
    // with the sign dropped and the size capped: -9 is written as 6.
    if (curvature(s.slur_curve[k], c_value) || curvature(s.slur_curve[start], c_value))
        addstr(job, "\\psforts" + std::to_string(std::min(std::abs(c_value), 6)), line);

    // Mirror of the start's correction: a slur below a down-stem note ends further left, by 0.8
    // notehead, or 0.3 for a tie.
    if (c.stem != 'u' && dir == 'd' && c.spacing_dur < 63) h -= tie ? 3 : 8;
    h += chord_side(job, c.flags2, shape, level, dir);

    std::string text = tie ? "\\tieforts" : "";
    text += h == 0 ? "\\tslur" : "\\ts";
    text += tex_number(n);
    v += clearance(c.orn, c.stem, dir, c.note_level, c.middle);
    int drawn = level + v;
    // A tie ends at its start's height: the tie-end macro drops the level,
    // and with it its octave marks.
    text += tie ? notefq_local(job, drawn, c.middle) : notefq(job, drawn, c.middle);
    if (h != 0) text += offset_argument(h);
    addstr(job, text, line);

    // out_level is set for upward slurs on the top head only; other ends leave whatever an earlier
    // entry of this note reported.
    if (dir == 'u' && on_top_head(job, shape, level)) {
        if (c.top_voice && t.top_slur_level != 0 && t.top_slur_id == entry_id(key)) t.top_slur_level = 0;
        out_level = drawn;
    }

    if (midi_tie_candidate(job, key)) midi_tie_end(job, c.voice, level, igetbits(c.flags3, nf3::kAccid) != 0);

    // From here the number can be reused, even by a start later in the table on the same note. The
    // two entries are just zeroed, since dopsslur is still looping over the indices; it compacts
    // afterwards.
    ibclr(s.slur_busy, n);
    s.slur_key[k] = s.slur_shape[k] = s.slur_curve[k] = s.slur_break[k] = 0;
    s.slur_key[start] = s.slur_shape[start] = s.slur_curve[start] = s.slur_break[start] = 0;
}

}  // namespace

// Returns the number without reserving it. Since TeX numbers count the other way, the first slur
// gets 23, TeX number 0, and the next 22, TeX number 1. The run stops when all 24 are busy.
int highest_free_slur(Job& job) {
    Comslur& s = job.comslur;
    std::uint32_t free = ~s.slur_busy & kAllNumbers;
    if (free == 0) {
        console_empty(job);
        log_line(job, "");
        printl_and_stop(job, "You defined the twentyfifth slur, one too many!", pass2_line(job));
    }
    int n = kSlurNumbers - 1;
    while (!btest(free, n)) --n;
    s.slur_current = n;
    return n;
}

// Returns only when tex_slurs is 0; any other setting ends the run with a message.
void check_tex_slurs(Job& job) {
    if (job.comslur.tex_slurs == 0) return;
    console_empty(job);
    console_line(job, "This version of ZUV only supports Type K postscript slurs");
    console_line_and_stop(job, "Please enter Ap into the header of your ZUV input file");
}

// Default slur side for an unbeamed note: below the middle line gives 'd', on or above it 'u'. The
// exception is a note on the middle line when middle is 23 and mid_line_stem_up is set, which
// gives 'd'.
char udfq(const Job& job, int level, int middle) {
    if (level < middle || (level == middle && middle == 23 && job.combc.mid_line_stem_up != 0)) return 'd';
    return 'u';
}

void dopsslur(Job& job, int note, int staff, int voice_in_staff, bool in_beam, char beam_dir, int middle,
              float spacing_dur, OutLine& line, int& out_level) {
    All& a = job.all;
    Comslur& s = job.comslur;
    // Stays 0 when no entry of this note reports a height. With several entries, the last one to
    // report wins.
    out_level = 0;
    midi_ties_new_note(job);

    int voice = a.ivmx[staff][voice_in_staff];
    NoteContext c{};
    c.voice = voice;
    c.note = note;
    c.staff = staff;
    c.voice_in_staff = voice_in_staff;
    c.in_beam = in_beam;
    c.beam_dir = beam_dir;
    c.middle = middle;
    c.spacing_dur = spacing_dur;
    c.note_level = a.note_level[voice][note];
    c.flags2 = a.note_flags_2[voice][note];
    c.flags3 = a.note_flags_3[voice][note];
    c.orn = a.note_orn[voice][note];
    c.stem = note_stem(job, voice, note, staff, in_beam, beam_dir, middle);
    c.top_voice = staff == a.staff_count && voice_in_staff == a.nvmx[staff];

    // The key holds the voice as one bit, 0 for the first voice of the staff and 1 for the second.
    int voice_bit = voice_in_staff - 1;
    for (int k = 1; k <= s.slur_count; ++k) {
        std::uint32_t key = s.slur_key[k];
        if (key == 0 || entry_staff(key) != staff || entry_voice_bit(key) != voice_bit || entry_note(key) != note)
            continue;
        if (btest(key, slurkey::kStart))
            draw_start(job, c, k, line, out_level);
        else
            draw_end(job, c, k, line, out_level);
    }
    compact_table(s);
}

// slur_number is the internal number, converted here. The function neither touches the table nor
// frees the number. The end shifts left only if the main stem is down and the grace stems are not.
void endslur(Job& job, bool stem_up, bool grace_stems_down, int level, int slur_number, int middle, OutLine& line) {
    bool shifted = !stem_up && !grace_stems_down;
    std::string text = shifted ? "\\ts" : "\\tslur";
    text += tex_number(slur_number);
    text += notefq(job, level, middle);
    if (shifted) text += job.comslur.tex_slurs == 1 ? "{-.6}" : "{-.8}";
    addstr(job, text, line);
}

// Call it twice per break with the same flag: pass 0 closes each open slur at the end of the old
// system, pass 1 reopens it on the new one, and the flag flips after each call. Numbers stay busy
// throughout, so the real end still finds its slur.
void linebreakties(Job& job, int& pass_flag) {
    Comslur& s = job.comslur;
    int pass = pass_flag;
    for (int n = 0; n < kSlurNumbers; ++n) {
        if (!btest(s.slur_busy, n)) continue;
        // Only a start already drawn (note index cleared) carries a number.
        int k = 0;
        for (int j = 1; j <= s.slur_count; ++j) {
            std::uint32_t key = s.slur_key[j];
            if (btest(key, slurkey::kStart) && entry_note(key) == 0 && slur_number(key) == n) {
                k = j;
                break;
            }
        }
        if (k == 0) continue;
        std::uint32_t key = s.slur_key[k];
        std::uint32_t& curve = s.slur_curve[k];
        std::uint32_t brk = s.slur_break[k];
        bool tie = is_tie(key, s.slur_shape[k]);
        char dir = btest(key, slurkey::kUp) ? 'u' : 'd';
        int staff = entry_staff(key);

        int level = igetbits(curve, slurcurve::kStartLevel);
        // A zero field means no adjustment was given; otherwise the bias comes off, so a vertical
        // 35 raises the segment by 3. The change stays local, so both passes begin from the
        // recorded start level.
        int vfield = igetbits(brk, pass == 0 ? slurbreak::kEndV : slurbreak::kNextV);
        if (vfield != 0) level += vfield - 32;
        int hfield = igetbits(brk, pass == 0 ? slurbreak::kEndH : slurbreak::kNextH);
        int h = hfield != 0 ? hfield - 64 : 0;

        std::string text = "\\znotes";
        // Steps past the lower staves, and to the second voice if needed, so the macro lands on
        // the slur's own staff.
        for (int st = 1; st < staff && st <= kMaxStaves; ++st) text += job.header2.staff_sep[st];
        if (entry_voice_bit(key) == 1) text += "\\nextvoice";
        if (pass == 0)
            text += "\\roffset{" + signed_short(static_cast<float>(h) / 10.0f - 0.4f) + "}{";
        else
            text += "\\off{-\\afterruleskip}";
        if (pass == 1 && tie) text += std::string("\\tieforis") + dir;
        int c_value = 0;
        if (curvature(curve, c_value)) {
            // A digit is all the curvature macro reads: values outside 0-9
            // are drawn as the slur ends within a system draw them.
            int digit = c_value >= 0 && c_value <= 9 ? c_value : std::min(std::abs(c_value), 6);
            text += "\\psforts" + std::to_string(digit);
            // Uses the start's curvature up: neither the next pass nor the final end will apply it
            // again.
            ibclr(curve, slurcurve::kGiven);
        }
        if (pass == 1)
            text += std::string("\\is") + dir;
        else
            text += tie ? "\\ttie" : "\\tslur";
        text += tex_number(n);
        // \ttie takes just the number, so a tie closed at the break gets no height argument.
        if (!(pass == 0 && tie)) {
            int middle = igetbits(curve, slurcurve::kStartMid);
            // The segment does not follow the notes of the line, so the octave state is set from
            // the clef's middle line before notefq writes the pitch.
            job.comoct.octave_state = middle == 23 ? -2 : 0;
            text += "{" + notefq(job, level, middle) + "}";
        }
        if (pass == 1) {
            // With no user offset a reopened slur starts 0.7 notehead to the left, a tie 1.2. The
            // closing \off undoes the \afterruleskip shift made at the front.
            text += "{" + signed_short(static_cast<float>(h - (tie ? 12 : 7)) / 10.0f) + "}";
            text += "\\off{\\afterruleskip}";
        } else {
            text += "}";
        }
        text += "\\en%";
        texline(job, text);
    }
    pass_flag = 1 - pass_flag;
}

}  // namespace zuv
