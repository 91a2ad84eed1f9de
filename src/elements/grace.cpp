#include "elements/grace.h"

#include <algorithm>
#include <cmath>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "elements/accidentals.h"
#include "elements/slurs.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

constexpr float kClearance = 0.6f;          // units between a group and its main note
constexpr float kStep = 1.0f;               // units from one beamed grace note to the next
constexpr float kAccidentalStep = 0.4f;     // more before a grace note with an accidental
constexpr float kAfterOffsetHeads = 1.5f;   // an after-group starts this many noteheads right of its note

int nearest(float x) { return static_cast<int>(std::lround(x)); }

// The number of a slur as TeX knows it.
std::string tex_slur_number(int n) { return istring(23 - n); }

// A note text that follows a macro name directly needs a blank before a bare letter.
std::string after_macro(Job& job, int level, int middle) {
    std::string note = notefq(job, level, middle);
    addblank(note);
    return note;
}

// Accidental code of a grace note as the accidental macros know it ("nn" is a natural).
int grace_accidental_code(int code) { return code == 7 ? 3 : code; }

[[noreturn]] void too_wide(Job& job) {
    console_line_and_stop(job, "Call Dr. Zam if you really want grace note group > 99 pt");
}

// Distance in units from the group's first note to note i of the group.
float note_offset(const Comgrace& g, int k, int i) {
    float x = 0;
    for (int m = 2; m <= i; ++m) {
        x += kStep;
        if (g.grace_accid[g.grace_first[k] + m - 1] != 0) x += kAccidentalStep;
    }
    return x;
}

struct Beam {
    int slope = 0;
    int start_level = 0;
};

// Least-squares beam over the levels of the group's notes.
Beam fit_beam(const Comgrace& g, int k) {
    int n = g.grace_notes[k];
    float sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 1; i <= n; ++i) {
        float x = note_offset(g, k, i);
        float y = static_cast<float>(g.grace_level[g.grace_first[k] + i - 1]);
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    float fn = static_cast<float>(n);
    float den = fn * sxx - sx * sx;
    Beam b;
    if (den > 0) b.slope = std::clamp(nearest(9 * 0.5f * (fn * sxy - sx * sy) / den), -9, 9);
    b.start_level = nearest((sy - static_cast<float>(b.slope) / 9 * sx) / fn);
    return b;
}

std::string slope_text(int slope) {
    if (slope < 0) return "{-" + std::to_string(-slope) + "}";
    return std::to_string(slope);
}

// The slur from a group before its note starts at the group's first note.
void slur_start(Job& job, int k, const GraceMain& main, TexPieces& text) {
    const Comgrace& g = job.comgrace;
    int n = highest_free_slur(job);
    bool up = g.grace_up[k] != 0;
    int level = g.grace_level[g.grace_first[k]];
    if (job.comslur.tex_slurs == 1) {
        text += (up ? "\\islurd" : "\\isluru") + tex_slur_number(n) + notefq(job, level, main.middle);
        return;
    }
    bool main_stem_down = main.stem == 'l' && main.spacing_dur <= 63;
    text += (up ? "\\isd" : "\\isu") + tex_slur_number(n) + notefq(job, level, main.middle) +
            (up && main_stem_down ? "{-.8}" : "{-.3}");
}

// The slur of a group after its note starts on the main note, with the text
// position at that note, a little right of its head's centre.
void slur_start_at_main(Job& job, int k, const GraceMain& main, TexPieces& text) {
    const Comgrace& g = job.comgrace;
    int n = highest_free_slur(job);
    bool up = g.grace_up[k] != 0;
    int level = job.all.note_level[job.all.ivx][main.note];
    if (job.comslur.tex_slurs == 1)
        text += (up ? "\\islurd" : "\\isluru") + tex_slur_number(n) + notefq(job, level, main.middle);
    else
        text += (up ? "\\isd" : "\\isu") + tex_slur_number(n) + notefq(job, level, main.middle) + "{.3}";
}

// ... and ends at the group's last note.
void slur_end_after(Job& job, int k, const GraceMain& main, TexPieces& text) {
    const Comgrace& g = job.comgrace;
    int last = g.grace_level[g.grace_first[k] + g.grace_notes[k] - 1];
    grace_endslur(job, true, g.grace_up[k] == 0, last, main.middle, text);
}

void accidental(Job& job, int code, int level, int middle, TexPieces& text) {
    if (code == 0) return;
    text += "\\big" + accsym(job, grace_accidental_code(code)) + after_macro(job, level, middle);
}

// One grace note, stem, flags and slash as the group asks.
void single_note(Job& job, int k, int middle, TexPieces& text) {
    const Comgrace& g = job.comgrace;
    int i = g.grace_first[k];
    int level = g.grace_level[i];
    accidental(job, g.grace_accid[i], level, middle, text);
    char dir = g.grace_up[k] ? 'u' : 'l';
    if (g.grace_slash[k]) {
        text += std::string("\\grc") + dir + after_macro(job, level, middle) + "\\off{-\\noteskip}";
        return;
    }
    int flags = g.grace_flags_m[k];
    text += (flags == 0 ? std::string("\\zq") : "\\zc" + std::string(static_cast<std::size_t>(flags - 1), 'c')) + dir +
            after_macro(job, level, middle);
}

// The beamed notes from the group's first note on, ending where the last one stands.
void beamed_notes(Job& job, int k, int middle, TexPieces& text) {
    const Comgrace& g = job.comgrace;
    int n = g.grace_notes[k];
    char dir = g.grace_up[k] ? 'u' : 'l';
    for (int i = 1; i <= n; ++i) {
        int idx = g.grace_first[k] + i - 1;
        if (i > 1) {
            float step = (note_offset(g, k, i) - note_offset(g, k, i - 1)) * grace_size_unit(job, job.all.iv);
            text += "\\off{" + fmt_short1(step) + "pt}";
        }
        accidental(job, g.grace_accid[idx], g.grace_level[idx], middle, text);
        std::string note = "\\zqb0" + notefq(job, g.grace_level[idx], middle);
        text += i == n ? std::string("\\tb") + dir + "0" + note : note;
    }
}

}  // namespace

int find_grace(const Job& job, int voice, int note, bool after) {
    const Comgrace& g = job.comgrace;
    for (int k = 1; k <= g.grace_count; ++k)
        if (g.grace_voice[k] == voice && g.grace_main[k] == note && (g.grace_after[k] != 0) == after)
            return k;
    return 0;
}

float grace_size_unit(const Job& job, int staff) {
    bool small = staff >= 1 && staff <= kMaxStaves && job.p2opt.small_staff[staff] == '0';
    return job.p2bar.notehead_width_pt * (small ? 1.0f : 0.8f);
}

float grace_left_shift(const Job& job, int k, float accidental_room) {
    const Comgrace& g = job.comgrace;
    int staff = job.all.iv;
    float u = grace_size_unit(job, staff);
    float width = note_offset(g, k, g.grace_notes[k]) + 1.0f;  // the last note's head included
    float shift = (width + kClearance) * u;
    if (accidental_room > 0) shift += std::max(1.0f, accidental_room) * job.p2bar.notehead_width_pt;
    shift += g.grace_shift[k] * job.p2bar.notehead_width_pt;
    return shift;
}

float grace_room_before(const Job& job, int k, float accidental_room) {
    const Comgrace& g = job.comgrace;
    float head = job.p2bar.notehead_width_pt;
    if (head <= 0) return 0;
    float room = grace_left_shift(job, k, accidental_room);
    if (g.grace_accid[g.grace_first[k]] != 0) room += 0.5f * grace_size_unit(job, job.all.iv) + 0.5f * head;
    return room / head;
}

float grace_room_after(const Job& job, int k) {
    const Comgrace& g = job.comgrace;
    float head = job.p2bar.notehead_width_pt;
    if (head <= 0) return 0;
    float u = grace_size_unit(job, job.all.iv) / head;
    float start = kAfterOffsetHeads + (g.grace_notes[k] > 1 ? g.grace_shift[k] : 0.0f);
    return start + (note_offset(g, k, g.grace_notes[k]) + 1.0f) * u;
}

int dograce(Job& job, const GraceMain& main, GracePlace place, TexPieces& text, float& space_after_pt) {
    All& a = job.all;
    const Comgrace& g = job.comgrace;
    space_after_pt = 0;
    int k = find_grace(job, a.ivx, main.note, place != GracePlace::BeforeNote);
    if (k == 0) {
        console_line_and_stop(job, "Problem finding grace index in dograce");
    }
    float u = grace_size_unit(job, a.iv);
    bool after = place != GracePlace::BeforeNote;

    // A slur from the main note to a group after it starts at the main note,
    // before the group moves away from it (a group at the bar end is too far
    // from its note for one).
    bool after_slur = place == GracePlace::AfterNote && g.grace_slur[k] != 0;
    TexPieces slur_from_main;
    if (after_slur) slur_start_at_main(job, k, main, slur_from_main);

    // The note letters of the group count their octaves from the staff's own
    // start; TeX is told of the change when the letters so far had moved it.
    // A new "\znotes" group at the bar end starts afresh anyway.
    int& octave = job.comoct.octave_state;
    int fresh = main.middle == 23 ? -2 : 0;
    int before_group = place == GracePlace::BarEnd ? fresh : octave;
    std::string correction;
    if (before_group != fresh) correction = "\\advance\\transpose" + fmt_int(7 * (fresh - before_group)) + " ";
    octave = fresh;

    bool before_slur = !after && g.grace_slur[k] != 0;
    // Only a group before its note keeps clear of the note's accidental.
    float clear_accidental = place == GracePlace::BeforeNote ? main.accidental_room : 0.0f;

    if (g.grace_notes[k] == 1) {
        // Inside a TeX group: the octave marks written in it end with it.
        TexPieces body;
        body += correction;
        if (place == GracePlace::AfterNote) {
            // \gaft steps back to the main note itself; only a slur from
            // the main note needs the position there first.
            if (!slur_from_main.items.empty()) {
                text += "\\bsk";
                for (std::string& piece : slur_from_main.items) text += std::move(piece);
                text += "\\sk";
            }
            text += "\\gaft{1.5}{";
            int i = g.grace_first[k];
            space_after_pt = (1.3333f + (g.grace_accid[i] != 0 ? 0.5f : 0.0f)) * u;
        } else {
            int s = nearest(grace_left_shift(job, k, clear_accidental));
            if (s > 99) too_wide(job);
            text += "\\shlft" + (s >= 0 && s < 10 ? std::to_string(s) + "{" : "{" + fmt_i(s, 2) + "}{");
        }
        if (before_slur) slur_start(job, k, main, body);
        single_note(job, k, main.middle, body);
        if (after_slur) slur_end_after(job, k, main, body);
        for (std::string& piece : body.items) text += std::move(piece);
        text += "}";
        octave = before_group;
        return k;
    }

    Beam beam = fit_beam(g, k);
    float span = note_offset(g, k, g.grace_notes[k]) * u;  // first to last note
    float start = 0;  // the group's first note relative to the main note (or the bar line)
    if (place == GracePlace::AfterNote) {
        start = kAfterOffsetHeads * job.p2bar.notehead_width_pt + g.grace_shift[k] * job.p2bar.notehead_width_pt;
        if (start > 99.9f) too_wide(job);
        text += "\\bsk";
        for (std::string& piece : slur_from_main.items) text += std::move(piece);
        text += correction;
        text += "\\settiny\\off{" + fmt_f(start, 4, 1) + "pt}";
    } else {
        float shift = grace_left_shift(job, k, clear_accidental);
        if (shift > 99.9f) too_wide(job);
        start = -shift;
        text += correction;
        text += "\\settiny\\off{-" + fmt_f(shift, 4, 1) + "pt}";
    }
    char dir = g.grace_up[k] ? 'u' : 'l';
    int extra = std::max(0, g.grace_flags_m[k] - 1);
    text += "\\ib" + std::string(static_cast<std::size_t>(extra), 'b') + dir + "0" +
            notefq(job, beam.start_level, main.middle) + slope_text(beam.slope);
    if (before_slur) slur_start(job, k, main, text);
    beamed_notes(job, k, main.middle, text);
    if (after_slur) slur_end_after(job, k, main, text);
    // Back to where the group started from: the main note, or the bar line.
    text += "\\off{" + fmt_short1(-(start + span)) + "pt}";
    text += "\\resetsize";
    if (place == GracePlace::AfterNote) text += "\\sk";
    return k;
}

void grace_endslur(Job& job, bool main_stem_up, bool grace_stems_down, int level, int middle, TexPieces& text) {
    // The slur writer's end macro, taken as one piece (it is far shorter than a line).
    OutLine piece;
    endslur(job, main_stem_up, grace_stems_down, level, job.comslur.slur_current, middle, piece);
    text += piece.text;
}

void grace_slur_to_main(Job& job, int k, const GraceMain& main, TexPieces& text) {
    const Comgrace& g = job.comgrace;
    if (k < 1 || k > g.grace_count || g.grace_after[k] != 0 || g.grace_slur[k] == 0) return;
    int level = job.all.note_level[job.all.ivx][main.note];
    grace_endslur(job, main.stem == 'u' || main.spacing_dur > 63, g.grace_up[k] == 0, level, main.middle, text);
    job.comslur.slur_busy &= ~(1u << job.comslur.slur_current);
}

}  // namespace zuv
