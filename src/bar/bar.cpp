#include "bar/bar.h"

#include <array>
#include <cmath>
#include <vector>

#include "bar/beamgroup.h"
#include "bar/beams.h"
#include "bar/notex.h"
#include "bar/room.h"
#include "bar/voices.h"
#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "elements/accidentals.h"
#include "elements/chords.h"
#include "elements/dynamics.h"
#include "elements/figures.h"
#include "elements/grace.h"
#include "elements/ornaments.h"
#include "elements/slurs.h"
#include "language/ornament_bits.h"
#include "midi/events.h"
#include "pass2/preamble.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"
#include "texout/usertext.h"

namespace zuv {

namespace {

// Room of a repeat inside a bar, in noteheads (the `spfacs` values 14 and 15).
constexpr float kRepeatRoom = 1.32f;
constexpr float kLeftRightRepeatRoom = 2.0f;

// The note spacing of a segment as "\pnotes" takes it: 4 characters.
void append_spacing(std::string& out, float w) {
    if (w > 9.995f) return append_f(out, w, 4, 1);
    if (w > 0.995f) return append_f(out, w, 4, 2);
    int h = static_cast<int>(std::lround(100 * w));
    if (w > 0.095f) {
        out += "0.";
        return append_i(out, h, 2);
    }
    out += "0.0";
    append_i(out, h, 1);
}

int staff_of_voice(Job& job, int v) {
    const All& a = job.all;
    if (v <= a.staff_count) return v;
    for (int iv = 1; iv <= a.staff_count; ++iv)
        if (a.nvmx[iv] == 2 && a.ivmx[iv][2] == v) return iv;
    console_line_and_stop(job, "Trouble finding iv!, ivx,nvmx,ivmx:");
}

// Keyboard rests: a rest of a two-voice staff moved clear of the other voice.
void keyboard_rest(Job& job, int iv, int v, int j) {
    All& a = job.all;
    int level = a.note_level[v][j];
    if (level >= 51 || btest(a.note_flags_4[v][j], nf4::kBlankRest) || btest(a.note_orn[v][j], norn::kRestL)) return;
    int mid = ncmid(job, iv, j);
    int b = a.bar_in_block;
    int first = a.bar_end_note[v][b - 1] + 1, count = a.bar_end_note[v][b];
    int neighbour = 0;
    for (int k = j + 1; k <= count; ++k) {
        if (btest(a.note_flags_4[v][k], nf4::kBlankRest)) break;
        if (!btest(a.note_flags_5[v][k], nf5::kRest)) {
            neighbour = k;
            break;
        }
    }
    if (neighbour == 0)
        for (int k = j - 1; k >= first; --k)
            if (!btest(a.note_flags_5[v][k], nf5::kRest)) {
                neighbour = k;
                break;
            }
    if (neighbour == 0) return;
    int t = a.note_level[v][neighbour] - mid + 4;
    bool upper = v > a.staff_count;
    int other = upper ? a.ivmx[iv][1] : a.ivmx[iv][2];
    float rest_time = a.event_time[igetbits(a.note_flags_2[v][j], nf2::kEventIndex)];
    int z = upper ? -50 : 50;
    for (int k = a.bar_end_note[other][b - 1] + 1; k <= a.bar_end_note[other][b]; ++k) {
        int e = igetbits(a.note_flags_2[other][k], nf2::kEventIndex);
        if (e < 1 || std::fabs(a.event_time[e] - rest_time) >= 0.001f) continue;
        if (btest(a.note_flags_5[other][k], nf5::kRest)) {
            if (a.note_dur[other][k] == a.note_dur[v][j]) return;
        } else {
            z = a.note_level[other][k] - mid + 4;
        }
        break;
    }
    static constexpr int kUpper[8] = {0, 0, 0, 2, 1, 4, 5, 4};
    static constexpr int kLower[8] = {9, 7, 5, 5, 7, 5, 6, 6};
    int dur = a.note_dur[v][j] > 0 ? a.note_dur[v][j] : 1;
    int dl = std::min(7, std::max(0, log2(dur)));
    int y = 0;
    if (upper) {
        int u = kUpper[dl];
        int p = t - u - ((dl == 4 && t >= 9) ? 1 : 0);
        y = std::max(p, z - u + 3);
        if ((y % 2 != 0) && u + y < 10) y -= 1;
    } else {
        int u = kLower[dl];
        int p = t - u + ((dl == 4 && t < 1) ? 2 : 0);
        y = std::min(p, z - u - 3);
        if ((y % 2 != 0) && !(u + y < 0)) y -= 1;
    }
    a.note_level[v][j] = 100 + y;
}

// A header text line ("h") of the block goes above the top staff, once.
void write_heading(Job& job, OutLine& line) {
    Pass2Options& p = job.p2opt;
    for (int k = 1; k <= p.text_line_count; ++k) {
        if (p.text_line_kind[k] != 'h') continue;
        int level = 12 + p.text_line_offset[k];
        std::string text = user_tex_text(trimmed(p.text_line[k]));
        // A volta over this bar prints its label at the heading's height
        // and its line just above; TeX lifts such a heading above both.
        if (p.under_volta) text = "\\zuvabovevolta{" + std::to_string(level - 12) + "}{" + text + "}";
        addstr(job, "\\zcharnote{" + fmt_i_fit(level, 2) + "}{\\bigfont\\kern-30pt " + text + "}", line);
        p.text_line_kind[k] = ' ';
    }
    p.text_line_count = 0;
}

// A literal TeX string attached to note j of voice v: a short one joins the
// line, a long one gets a line of its own.
void write_literal(Job& job, int v, int j, OutLine& line) {
    const Comgrace& g = job.comgrace;
    int k = 1;
    while (k <= g.lit_count && !(g.lit_voice[k] == v && g.lit_note[k] == j))
        ++k;
    if (k > g.lit_count) {
        console_line_and_stop(job, "Problem finding index for literal string");
    }
    const std::string& text = g.lit_text[k];
    if (text.size() <= 40) {
        addstr(job, text, line);
        return;
    }
    end_line(job, line);
    texline(job, text + "%");
}

// A rest that fills its whole bar is centred in the bar (not in the pickup bar,
// not with rest options o or b).
bool centred_rest(const Job& job, int v, int j) {
    const All& a = job.all;
    return a.note_dur[v][j] == a.bar_len_cur && !(job.p2drv.first_block && a.pickup_len != 0 && a.bar_in_block == 1) &&
           !btest(a.note_flags_5[v][j], nf5::kRestO) && !btest(a.note_flags_4[v][j], nf4::kBlankRest);
}

// Stem letter of note j of voice v on staff iv: the current beam's, else the stem rule.
char stem_of(Job& job, const BarLayout& lay, int iv, int v, int j, int mid) {
    const All& a = job.all;
    const VoiceBeam& vb = job.combeam.voice[v];
    int bi = vb.beam_index;
    if (bi >= 1 && bi <= lay.beam_count[v] && j >= a.beam_first[v][bi] && j <= a.beam_last[v][bi])
        return a.beam_dir[v][bi];
    if (bi >= 2 && bi - 1 <= lay.beam_count[v] && j >= a.beam_first[v][bi - 1] &&
        j <= a.beam_last[v][bi - 1])
        return a.beam_dir[v][bi - 1];
    return udqq(job, a.note_level[v][j], mid, a.note_flags_4[v][j], a.nvmx[iv], v, a.staff_count);
}

// What a grace group needs of its main note j of the current voice.
GraceMain grace_main_of(const Job& job, int j, int mid, char stem) {
    const All& a = job.all;
    GraceMain gm;
    gm.note = j;
    gm.middle = mid;
    gm.stem = stem;
    gm.spacing_dur = static_cast<float>(a.note_dur[a.ivx][j]);
    gm.accidental_room = accidental_reach_of(job, a.ivx, j);
    return gm;
}

// The segno over every staff, at the segment whose first note of voice 1 carries it.
void write_segno(Job& job) {
    const All& a = job.all;
    std::string mark = "\\segnoo" + istring(job.comtrill.segno_offset) + "9";
    std::string text = "\\znotes" + mark;
    for (int iv = 2; iv <= a.staff_count; ++iv) text += job.header2.staff_sep[iv - 1] + mark;
    texline(job, text + "\\en%");
}

// Whole-bar rests waiting to be centred in the bar, per voice.
struct CentredRests {
    std::array<bool, kMaxVoices + 1> saved{};
    std::vector<std::string> text;  // by voice; made only in a bar that has such a rest
    std::array<bool, kMaxVoices + 1> fermata{};
    bool any = false;  // some voice has a rest waiting in text
};

// One voice's walk through one spacing segment, and the note it is at. The
// steps of write_note read and advance it.
struct NoteRun {
    Job& job;
    BarLayout& lay;
    OutLine& line;
    CentredRests& centred;
    int segment = 0;
    int staff = 0;
    int staff_voice = 0;        // 1 for the staff's first voice, 2 for its second
    int voice = 0;
    float gap = 0;              // the segment's gap: one note spacing, in 64ths
    bool clef_segment = false;  // some staff changes clef in this segment
    bool figures = false;       // this voice carries the figured bass
    bool first_note = true;     // no note of the voice written in this segment yet
    float cursor = 0;           // the time the voice's text has reached

    // The note being written.
    int note = 0;
    float time = 0;
    // A note set beside the other voice's head: what belongs to its head is
    // written between this pair of position moves (both empty when not moved).
    float beside = 0;
    std::string move_on{}, move_back{};
    // What the writers in front of the note need of its head.
    int middle = 0;
    bool rest = false;
    bool beamed = false;  // the note lies inside the voice's current beam
    char beam_dir = 'u';
    bool chord = false;   // a note (not a rest) with chord notes
    char stem = 'u';      // the beam's direction under a beam, else the stem rule
};

VoiceBeam& beam_of(NoteRun& r) { return r.job.combeam.voice[r.voice]; }

// Whether the run's note lies inside the voice's current beam.
bool in_current_beam(NoteRun& r) {
    const All& a = r.job.all;
    int bi = beam_of(r).beam_index;
    return bi <= r.lay.beam_count[r.voice] && r.note >= a.beam_first[r.voice][bi] &&
           r.note <= a.beam_last[r.voice][bi];
}

// Text written at the note with option e moves left, with option r right:
// whether the note has one of them, and the text wrapped in its move.
bool moved_by_option(std::uint32_t f2) { return btest(f2, nf2::kOptE) || btest(f2, nf2::kOptR); }
std::string offset_by_option(std::uint32_t f2, const std::string& text) {
    if (btest(f2, nf2::kOptE)) return "\\loff{" + text + "}";
    if (btest(f2, nf2::kOptR)) return "\\roff{" + text + "}";
    return text;
}

void set_octave_state(NoteRun& r) {
    if (!r.first_note) return;
    r.job.comoct.octave_state = ncmid(r.job, r.staff, r.note) == 23 ? -2 : 0;
    r.first_note = false;
}

void write_figures_before(NoteRun& r) {
    if (r.figures) figures_before(r.job, r.time, r.cursor, r.gap, r.line);
}

// Every note spacing before the note's time that the voice leaves empty gets a skip.
void skip_to_note(NoteRun& r) {
    while (r.cursor + 0.001f < r.time) {
        addstr(r.job, "\\sk", r.line);
        r.cursor += r.gap;
    }
}

void write_figure_at_note(NoteRun& r) {
    if (r.figures) figure_at_note(r.job, r.time, r.line);
}

void write_clef_change(NoteRun& r) {
    std::uint32_t f4 = r.job.all.note_flags_4[r.voice][r.note];
    if (!r.clef_segment || !btest(f4, nf4::kClefChange)) return;
    std::string macro;
    int clef = 0, len = 0;
    clefsym(f4, macro, len, clef);
    addstr(r.job, macro, r.line);
}

void write_literal_tex(NoteRun& r) {
    if (btest(r.job.all.note_flags_4[r.voice][r.note], nf4::kLiteralTeX)) write_literal(r.job, r.voice, r.note, r.line);
}

void set_position_moves(NoteRun& r) {
    r.beside = voice_shift(r.job.all, r.voice, r.note);
    if (r.beside > 0) {
        r.move_on = zuvshift_text(r.beside);
        r.move_back = zuvshift_text(-r.beside);
    } else {
        r.move_on.clear();
        r.move_back.clear();
    }
}

// Opens the voice's next beam when it starts here, or resumes a beam continued
// after a closing bracket. True when the opening text holds the note itself.
bool start_beam(NoteRun& r) {
    Job& job = r.job;
    const All& a = job.all;
    int v = r.voice, j = r.note;
    VoiceBeam& vb = beam_of(r);
    std::uint32_t f2 = a.note_flags_2[v][j];
    bool have_beam = vb.beam_index <= r.lay.beam_count[v];
    bool resumes = have_beam && j > a.beam_first[v][vb.beam_index] && j <= a.beam_last[v][vb.beam_index] &&
                   btest(a.note_flags_3[v][j], nf3::kBeamContinued);
    if (!have_beam || !(a.beam_first[v][vb.beam_index] == j || resumes)) return false;
    std::string open;
    beamstrt(job, open, r.lay, r.segment);
    bool written_by_start = vb.note_written;
    if (!written_by_start && moved_by_option(f2)) open = offset_by_option(f2, open);
    if (open.empty()) return written_by_start;
    // One piece: the line never breaks between the moves and the beam's opening.
    if (r.beside > 0)
        addstr(job, r.move_on + open + r.move_back, r.line);
    else
        addstr(job, open, r.line);
    return written_by_start;
}

void look_at_head(NoteRun& r) {
    Job& job = r.job;
    const All& a = job.all;
    int v = r.voice, j = r.note;
    r.middle = ncmid(job, r.staff, j);
    r.rest = btest(a.note_flags_5[v][j], nf5::kRest);
    r.beamed = in_current_beam(r);
    r.beam_dir = r.beamed ? a.beam_dir[v][beam_of(r).beam_index] : 'u';
    r.chord = !r.rest && btest(a.note_flags_2[v][j], nf2::kHasChord);
    r.stem = r.beamed ? r.beam_dir
                      : udqq(job, a.note_level[v][j], r.middle, a.note_flags_4[v][j], a.nvmx[r.staff], v, a.staff_count);
}

void prepare_chord(NoteRun& r) {
    if (r.chord) precrd(r.job, r.note, r.stem);
}

void write_slurs(NoteRun& r) {
    Job& job = r.job;
    if (!btest(job.all.note_flags_4[r.voice][r.note], nf4::kSlur)) return;
    check_tex_slurs(job);
    int slur_level = 0;
    if (r.beside > 0) addstr(job, r.move_on, r.line);
    dopsslur(job, r.note, r.staff, r.staff_voice, r.beamed, r.beam_dir, r.middle, fnote2(job, r.voice, r.note), r.line,
             slur_level);
    if (r.beside > 0) addstr(job, r.move_back, r.line);
}

void write_grace_before(NoteRun& r) {
    Job& job = r.job;
    if (!btest(job.all.note_flags_4[r.voice][r.note], nf4::kGraceMain)) return;
    int k = find_grace(job, r.voice, r.note, false);
    if (k == 0) return;
    TexPieces pieces;
    float room_after = 0;
    GraceMain gm = grace_main_of(job, r.note, r.middle, r.stem);
    dograce(job, gm, GracePlace::BeforeNote, pieces, room_after);
    grace_slur_to_main(job, k, gm, pieces);
    pieces.add_to(job, r.line);
}

void write_dynamics(NoteRun& r) { main_note_dynamics(r.job, r.note, r.middle, r.beamed, r.line); }

// The chord notes are the first thing written beside the other voice's head:
// the move there stays until the note is written.
void write_chord_notes(NoteRun& r) {
    if (r.beside > 0) addstr(r.job, r.move_on, r.line);
    if (!r.chord) return;
    std::string heads;
    docrd(r.job, r.note, r.middle, r.stem, heads);
    if (!heads.empty()) addstr(r.job, heads, r.line);
}

void write_ornaments(NoteRun& r) {
    if (!(r.rest && centred_rest(r.job, r.voice, r.note))) main_note_ornaments(r.job, r.note, r.middle, r.beamed, r.line);
}

void write_accidental(NoteRun& r) {
    if (r.rest) return;
    std::string accidental;
    main_note_accidental(r.job, r.note, r.middle, accidental);
    if (!accidental.empty()) addstr(r.job, accidental, r.line);
}

// A shortened stem is set before its note and set back before the voice's next note.
void write_stem_length(NoteRun& r) {
    Job& job = r.job;
    std::uint32_t f1 = job.all.note_flags_1[r.voice][r.note];
    bool& reset = job.barasm.stem_reset[r.voice];
    if (btest(f1, nf1::kStemShort)) {
        float shorten = static_cast<float>(igetbits(f1, nf1::kStemShortCode)) / 2 + 0.5f;
        addstr(job, "\\stemlength{" + fmt_f(std::max(0.0f, 4.66f - shorten), 4, 2) + "}", r.line);
        reset = true;
    } else if (reset) {
        addstr(job, "\\stemlength{4.66}", r.line);
        reset = false;
    }
}

// The note macro: inside a beam the beam's, else notex's. A rest that fills
// the bar is kept to be centred after the segments; false then, and the
// voice's cursor has passed the whole bar.
bool write_note_macro(NoteRun& r) {
    Job& job = r.job;
    All& a = job.all;
    int v = r.voice, j = r.note;
    VoiceBeam& vb = beam_of(r);
    bool in_beam = in_current_beam(r);
    std::string note;
    if (in_beam) {
        int bi = vb.beam_index;
        if (j == a.beam_last[v][bi]) {
            beamend(job, note);
            vb.beam_index += 1;
            if (!btest(a.note_flags_3[v][j], nf3::kBeamClosedContinued)) vb.in_xtuplet = 0;
        } else if (j == a.beam_first[v][bi]) {
            beamn1(job, note);
        } else {
            beamid(job, note);
        }
    } else {
        bool rest = btest(a.note_flags_5[v][j], nf5::kRest);
        bool centred = rest && centred_rest(job, v, j);
        if (rest && job.p2opt.kbdrests && a.nvmx[r.staff] == 2 && vb.xtup_state == 0) keyboard_rest(job, r.staff, v, j);
        notex(job, note);
        if (centred) {
            r.centred.saved[v] = true;
            r.centred.any = true;
            if (r.centred.text.empty()) r.centred.text.resize(kMaxVoices + 1);
            r.centred.text[static_cast<std::size_t>(v)] = note;
            r.centred.fermata[v] = btest(a.note_orn[v][j], ornbit::kFermata);
            r.lay.voice_bar_mark[v] = 1;
            r.cursor += static_cast<float>(a.bar_len_cur);
            return false;
        }
    }
    if (!note.empty()) {
        if (!in_beam && moved_by_option(a.note_flags_2[v][j])) note = offset_by_option(a.note_flags_2[v][j], note);
        addstr(job, note, r.line);
    }
    return true;
}

void move_back_from_beside(NoteRun& r) {
    if (r.beside > 0) addstr(r.job, r.move_back, r.line);
}

void write_grace_after(NoteRun& r) {
    Job& job = r.job;
    int v = r.voice, j = r.note;
    if (!btest(job.all.note_flags_4[v][j], nf4::kGraceMain)) return;
    int k = find_grace(job, v, j, true);
    if (k == 0 || !grace_follows_note(job, k, j)) return;
    int mid = ncmid(job, r.staff, j);
    TexPieces pieces;
    float room_after = 0;
    dograce(job, grace_main_of(job, j, mid, stem_of(job, r.lay, r.staff, v, j, mid)), GracePlace::AfterNote, pieces,
            room_after);
    pieces.add_to(job, r.line);
}

// Writes event e, a note of the run's voice, and what belongs to it, in
// the order TeX must read them.
void write_note(NoteRun& r, int e) {
    Job& job = r.job;
    r.note = job.all.event_note[e];
    r.time = job.all.event_time[e];
    job.p2bar.cur_event = e;
    // The note letters' octave state, at the voice's first note of the segment.
    set_octave_state(r);
    // Figures that float before the note.
    write_figures_before(r);
    // Skips up to the note's time.
    skip_to_note(r);
    // A user shift that begins at this note.
    putshft(job, r.note, true, r.line);
    // Added space waiting before the note.
    write_asks(job, r.segment, r.voice, r.time, r.line);
    // A figure standing at the note.
    write_figure_at_note(r);
    // The clef this staff changes to at the note.
    write_clef_change(r);
    // Literal TeX attached to the note.
    write_literal_tex(r);
    // An arpeggio that ends at the note.
    main_note_arpeggio(job, r.note, r.line);
    // The moves beside the other voice's head, when the note is set there.
    set_position_moves(r);
    // The beam that starts here; when its opening wrote the note, only the
    // note's MIDI events are left.
    if (start_beam(r)) {
        midi_note(job, r.voice, r.note);
        r.cursor += r.gap;
        return;
    }
    // What the writers in front of the note need of its head.
    look_at_head(r);
    // The chord's extremes and head order.
    prepare_chord(r);
    // Slurs and ties that start or end at the note.
    write_slurs(r);
    // A grace group before the note.
    write_grace_before(r);
    // Dynamics under the note.
    write_dynamics(r);
    // The chord notes, beside the other voice's head when the note is.
    write_chord_notes(r);
    // MIDI events of the note and its chord notes, or of the rest, after its
    // ties were drawn.
    midi_note(job, r.voice, r.note);
    // A breath or caesura mark.
    main_note_breath(job, r.note, r.line);
    // Ornaments (none over a rest that is centred in the bar).
    write_ornaments(r);
    // The note's accidental.
    write_accidental(r);
    // A shifted dot.
    main_note_dot_shift(job, r.note, r.line);
    // A shortened stem, or the normal length back after one.
    write_stem_length(r);
    // The note itself; a whole-bar rest to be centred ends the note here.
    if (!write_note_macro(r)) return;
    // Back from beside the other voice's head.
    move_back_from_beside(r);
    // The user shift that ends at this note.
    putshft(job, r.note, false, r.line);
    // A grace group drawn right after the note.
    write_grace_after(r);
    // Every note macro advances the voice by one note spacing.
    r.cursor += r.gap;
}

// The staves that change clef in the segment of events first..last: their
// clefs change at its start.
void change_clefs(Job& job, int first, int last) {
    const All& a = job.all;
    for (int e = first; e <= last; ++e) {
        int v = a.event_voice[e], n = a.event_note[e];
        if (btest(a.note_flags_4[v][n], nf4::kClefChange)) {
            int clef = 0, len = 0;
            std::string macro;
            clefsym(a.note_flags_4[v][n], macro, len, clef);
            wsclef(job, staff_of_voice(job, v), job.header2.noinst, job.header2.clef_chars, clef);
        }
    }
    texline(job, "\\zuvnewclefs");
}

// A repeat or double bar inside the bar, before the segment it starts.
void write_mid_bar_line(Job& job, std::uint32_t ff4) {
    bool l = btest(ff4, nf4::kLeftRepeat), rr = btest(ff4, nf4::kRightRepeat);
    bool dbl = btest(ff4, nf4::kDoubleBar), heavy = btest(ff4, nf4::kHeavyDoubleBar);
    if (l || rr || dbl) {
        // A repeat inside the bar takes room that the system's spacing measure gives up.
        float& room = job.p2drv.fixed_space_pt;
        float notehead = job.p2drv.space_unit_pt;
        texline(job, "\\advance\\barno-1%");
        if (l && rr) {
            texline(job, "\\leftrightrepeat");
            room += kLeftRightRepeatRoom * notehead;
        } else if (l) {
            texline(job, "\\leftrepeat");
            room += kRepeatRoom * notehead;
        } else if (rr) {
            texline(job, "\\rightrepeat");
            room += kRepeatRoom * notehead;
        } else {
            texline(job, "\\doublebar");
        }
    } else if (heavy) {
        console_line_and_stop(job, "Unexpected mid-bar repeat command R*");
    }
}

void write_mid_bar_key(Job& job) {
    int key = job.all.key;
    texline(job, "\\generalsignature{" + std::string(key < 0 ? "-" : "") + std::to_string(std::abs(key) % 10) + "}%");
    texline(job, "\\zchangecontext\\addspace{-.5\\afterruleskip}%");
}

// The run's voice through its segment: the separator before it, then its notes.
void write_voice_in_segment(NoteRun& r, int first, int last) {
    Job& job = r.job;
    All& a = job.all;
    int s = r.segment;
    a.ivx = r.voice;
    a.iv = r.staff;
    if (r.staff_voice == 2)
        addstr(job, "\\nextvoice", r.line);
    else if (r.staff >= 2)
        addstr(job, std::string(1, job.header2.staff_sep[r.staff - 1]), r.line);
    if (r.voice == a.staff_count && r.staff_voice == 1) write_heading(job, r.line);
    r.cursor = r.lay.seg_time[s];
    for (int e = first; e <= last; ++e)
        if (a.event_voice[e] == r.voice) write_note(r, e);
    if (r.figures)
        figures_before(job, s < job.comnsp.seg_count ? r.lay.seg_time[s + 1] : 1e6f, r.cursor,
                       r.gap, r.line);
}

// Segment s: what stands before its notes group, then the group with every
// staff and voice.
void write_segment(Job& job, BarLayout& lay, int s, OutLine& line, CentredRests& centred) {
    const All& a = job.all;
    int first = lay.seg_first[s];
    int last = lay.seg_last[s];
    int fv = a.event_voice[first];
    int fn = a.event_note[first];
    std::uint32_t ff4 = a.note_flags_4[fv][fn];
    if (fv == 1 && btest(a.note_orn[fv][fn], ornbit::kSegno)) write_segno(job);
    bool clef_segment = btest(ff4, nf4::kBarClefChange);
    if (clef_segment) change_clefs(job, first, last);
    if (s >= 2 && fv == 1) {
        write_mid_bar_line(job, ff4);
        if (btest(a.note_flags_2[fv][fn], nf2::kKeyChange)) write_mid_bar_key(job);
    }
    float w = segment_width(job, lay, s) * job.p2bar.elastic_scale;
    line.text.assign("\\pnotes{");
    append_spacing(line.text, w);
    line.text += '}';
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
            NoteRun r{job, lay, line, centred};
            r.segment = s;
            r.staff = iv;
            r.staff_voice = jv;
            r.voice = a.ivmx[iv][jv];
            r.gap = job.comnsp.seg_gap[s];
            r.clef_segment = clef_segment;
            r.figures = r.voice == 1 && job.p2bar.has_figures;
            write_voice_in_segment(r, first, last);
        }
    }
    addstr(job, "\\en", line);
    end_line(job, line);
}

// Grace groups written after a voice's last note of the bar (option W).
// They are drawn left of the next bar line, after the start-of-bar space
// that makes room for them.
void keep_bar_end_graces(Job& job, BarLayout& lay) {
    All& a = job.all;
    BarAssembly& asmb = job.barasm;
    asmb.left_edge.fill(0);
    for (int iv = 1; iv <= a.staff_count; ++iv)
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
            int v = a.ivmx[iv][jv];
            int j = a.bar_end_note[v][a.bar_in_block];
            int k = j > 0 ? find_grace(job, v, j, true) : 0;
            if (k == 0 || job.comgrace.grace_after[k] != 2) continue;
            a.ivx = v;
            a.iv = iv;
            BarEndGrace group;
            group.staff = iv;
            group.opening = "\\znotes";
            for (int s2 = 2; s2 <= iv; ++s2) group.opening += job.header2.staff_sep[s2 - 1];
            if (jv == 2) group.opening += "\\nextvoice";
            int mid = ncmid(job, iv, j);
            job.comoct.octave_state = mid == 23 ? -2 : 0;
            TexPieces pieces;
            float room_after = 0;
            GraceMain gm = grace_main_of(job, j, mid, 'u');
            dograce(job, gm, GracePlace::BarEnd, pieces, room_after);
            group.pieces = std::move(pieces.items);
            group.room = bar_end_room(job, lay, iv, v, j, grace_left_shift(job, k, 0));
            asmb.bar_end_graces.push_back(std::move(group));
        }
}

void write_multibar_rest(Job& job) {
    All& a = job.all;
    std::string text = "\\def\\atnextbar{\\znotes";
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        if (iv >= 2) text += job.header2.staff_sep[iv - 1];
        text += "\\mbrest" + istring(a.mbrest_len) + istring(static_cast<int>(std::lround(a.mbrest_start_space))) + "0";
    }
    texline(job, text + "\\en}%");
    a.mbrest_start_space = 0;
    if (a.mbrest_len >= 2) texline(job, "\\advance\\barno" + fmt_int(a.mbrest_len - 1) + "%");
}

void write_centred_rests(Job& job, const CentredRests& centred) {
    const All& a = job.all;
    std::string text = "\\def\\atnextbar{\\znotes";
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        if (iv >= 2) text += job.header2.staff_sep[iv - 1];
        text += "\\centerbar{";
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
            int v = a.ivmx[iv][jv];
            if (!centred.saved[v]) continue;
            std::string rest = centred.text[static_cast<std::size_t>(v)];
            if (rest.size() >= 11 && rest[10] != 'p' &&
                (rest.rfind("\\liftpause", 0) == 0 || rest.rfind("\\liftPAuse", 0) == 0))
                rest[9] = 'c';
            if (centred.fermata[v]) text += "\\loffset{.39}{\\fermataup7}";
            text += rest;
        }
        text += "}";
    }
    texline(job, text + "\\en}%");
}

}  // namespace

bool grace_follows_note(const Job& job, int k, int j) {
    const All& a = job.all;
    int after = job.comgrace.grace_after[k];
    int last = a.bar_end_note[job.comgrace.grace_voice[k]][a.bar_in_block];
    return after == 1 || (after == 2 && j != last);
}

std::vector<std::string> bar_end_grace_lines(const BarEndGrace& g, float clear_heads) {
    std::vector<std::string> pieces;
    if (clear_heads > 0) pieces.push_back(zuvshift_text(-clear_heads));
    pieces.insert(pieces.end(), g.pieces.begin(), g.pieces.end());
    if (clear_heads > 0) pieces.push_back(zuvshift_text(clear_heads));
    pieces.push_back("\\en");
    std::vector<std::string> lines;
    std::string line = g.opening;
    for (const std::string& piece : pieces) {
        if (line.size() + piece.size() > 72) {
            lines.push_back(line + "%");
            line.clear();
        }
        line += piece;
    }
    lines.push_back(line + "%");
    return lines;
}

void make2bar(Job& job, BarLayout& lay) {
    All& a = job.all;
    CentredRests centred;
    for (int iv = 1; iv <= a.staff_count; ++iv)
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) start_bar_beams(job, a.ivmx[iv][jv]);
    start_bar_arpeggios(job);
    arrange_voices(job, lay);
    room_in_front(job, lay);
    // The bar's output line keeps its memory from bar to bar.
    OutLine& line = job.barasm.line;
    line.text.clear();
    line.text.reserve(128);  // a line of 72 characters and a piece that passes them, without regrowing
    for (int s = 1; s <= job.comnsp.seg_count; ++s) write_segment(job, lay, s, line, centred);
    keep_bar_end_graces(job, lay);
    if (a.mbrest_bar == a.bar_in_block && a.mbrest_bar > 0)
        write_multibar_rest(job);
    else if (centred.any)
        write_centred_rests(job, centred);
    midi_bar_end(job);
    // Durations of each voice's last note are kept for the next block.
    if (a.bar_in_block == a.bar_count_blk)
        for (int v = 1; v <= kMaxVoices; ++v)
            if (a.nn[v] > 0) job.barasm.last_dur[v] = a.note_dur[v][a.nn[v]];
}

}  // namespace zuv
