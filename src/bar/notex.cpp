/*
 * Builds the MusiXTeX macro for one unbeamed note or rest and appends it to the caller's string. A
 * rest becomes text from its flags, duration and level, and the work ends there. A note first gets
 * its stem letter and pitch; its duration then picks the macro name, with the dot letters between
 * stem letter and pitch. The stem letter is handed back to the entry point, which uses it to
 * measure how deep voice 1 reaches towards the figures. Staff and voice come from the shared job
 * state, so they must be set before the call.
 */
#include "bar/notex.h"

#include <cmath>
#include <cstdlib>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The result can equal n: 32 gives 32, and 56 gives 32 too.
int largest_power_below(int n) {
    int p = 1;
    while (p * 2 <= n) p *= 2;
    return p;
}

// "p" for a dotted duration, "pp" when the dots make up more than half.
std::string rest_dots(int m) {
    std::string s;
    if (!power_of_two(m)) {
        s += "p";
        // Compares m with one and a half times its base value: 48 gives 96 > 96, false, so one
        // "p"; 56 gives 112 > 96, so "pp".
        if (2 * m > 3 * largest_power_below(m)) s += "p";
    }
    return s;
}

std::string rest_text(const All& a, int v, int j) {
    std::uint32_t f4 = a.note_flags_4[v][j];
    if (btest(f4, nf4::kBlankRest)) return "\\sk";
    int level = a.note_level[v][j];
    // Wraps the level into an offset around zero: 4 and 104 both give 4, while 95 gives 115 % 100
    // - 20 = -5.
    int o = (level + 20) % 100 - 20;
    // A whole-bar rest is drawn as 64 whatever its real duration, so the bar length does not
    // change the symbol.
    int m = btest(f4, nf4::kWholeBarRest) ? 64 : a.note_dur[v][j];
    if (m <= 28) {
        std::string base = m >= 15 ? "\\qp" : m >= 8 ? "\\ds" : m >= 4 ? "\\qs" : m >= 2 ? "\\hs" : "\\qqs";
        std::string dots = rest_dots(m);
        std::string rest = base + dots;
        if (o == 0) return rest;
        int mag = std::abs(o);
        std::string text = o > 0 ? "\\raise" : "\\lower";
        text += mag <= 9 ? std::to_string(mag) : fmt_i(mag, 2);
        text += "\\internote";
        // TeX's \raise and \lower move a single box, so a dotted rest is wrapped in one \hbox to
        // keep its dots level with it.
        text += dots.empty() ? rest : "\\hbox{" + rest + "}";
        return text;
    }
    if (o == 0) {
        std::string base;
        if (m <= 56) {
            base = "\\hpause";
        } else if (m <= 112) {
            bool centred = btest(f4, nf4::kWholeBarRest) && !btest(a.note_flags_5[v][j], nf5::kRestO);
            base = centred ? "\\pausc" : "\\pause";
        } else {
            base = "\\PAuse";
        }
        return base + rest_dots(m);
    }
    std::string base;
    // These macro names already carry their dots, so rest_dots is not used here.
    switch (m) {
        case 32: base = "\\lifthpause"; break;
        case 48: base = "\\lifthpausep"; break;
        case 56: base = "\\lifthpausepp"; break;
        case 64: base = "\\liftpause"; break;
        case 96: base = "\\liftpausep"; break;
        case 112: base = "\\liftpausepp"; break;
        case 128: base = "\\liftPAuse"; break;
        default: base = "\\liftPAusep"; break;
    }
    // The division truncates towards zero, so 5 gives 2 and -3 gives -1. TeX takes one token as an
    // unbraced argument, hence braces around a negative or two-digit number.
    int t = o / 2;
    return base + (t >= 0 && t <= 9 ? std::to_string(t) : "{" + std::to_string(t) + "}");
}

// The note macro of note j of voice v appended to text; dir is its stem letter.
void append_note_text(Job& job, int v, int j, int middle, char& dir, std::string& text) {
    All& a = job.all;
    int level = a.note_level[v][j];
    int dur = a.note_dur[v][j];
    std::uint32_t f3 = a.note_flags_3[v][j];
    int stem_level = level;
    if (btest(f3, nf3::kHeadRight)) stem_level -= 1;
    else if (btest(f3, nf3::kHeadLeft)) stem_level += 1;
    dir = udqq(job, stem_level, middle, a.note_flags_4[v][j], a.nvmx[a.iv], a.ivx, a.staff_count);
    // A main note that changed places with a chord note of a second is drawn
    // at that note's level (the chord note then takes the main note's).
    std::string pitch = notefq(job, stem_level, middle);
    addblank(pitch);
    if (power_of_two(dur)) {
        // Whole notes and breves have no stem letter.
        switch (dur) {
            case 1: text += "\\cccc"; break;
            case 2: text += "\\ccc"; break;
            case 4: text += "\\cc"; break;
            case 8: text += "\\c"; break;
            case 16: text += "\\q"; break;
            case 32: text += "\\h"; break;
            case 64: text += "\\wh"; break;
            default: text += "\\breve"; break;
        }
        if (dur <= 32) text += dir;
        text += pitch;
        return;
    }
    // Durations that are not powers of two: each limit is one and a half times a plain value, so
    // 24 and 28 both fall under "\q".
    if (dur < 6) {
        text += "\\ccc";
        text += dir;
        // Marks the job as using musixpoi, the MusiXTeX extension with dotted macros for these
        // short notes.
        job.p2bar.uses_musixpoi = true;
    } else if (dur < 12) {
        text += "\\cc";
        text += dir;
        job.p2bar.uses_musixpoi = true;
    } else if (dur < 24) {
        text += "\\c";
        text += dir;
    } else if (dur < 48) {
        text += "\\q";
        text += dir;
    } else if (dur < 96) {
        text += "\\h";
        text += dir;
    } else if (dur < 192) {
        text += "\\wh";
    } else {
        text += "\\breve";
    }
    // The variant takes precedence over a double dot. The number of dots comes from the flag, not
    // from the duration as it does for rests.
    bool variant_m = btest(a.note_orn[v][j], norn::kDotVariantM);
    text += variant_m ? "m" : btest(a.note_flags_4[v][j], nf4::kDoubleDot) ? "pp" : "p";
    text += pitch;
    if (variant_m) {
        // In a longer pitch such as "{'c}" the letter stands just before the closing brace, hence
        // the second-to-last character.
        char letter = pitch.size() == 2 ? pitch[1] : pitch[pitch.size() - 2];
        if (pitch.size() == 2) {
            text += '{';
            text += letter;
            text += '}';
        } else {
            text += letter;
        }
    }
}

}  // namespace

void notex_note(Job& job, int note, std::string& text) {
    All& a = job.all;
    int v = a.ivx;
    int middle = ncmid(job, a.iv, note);
    if (btest(a.note_flags_5[v][note], nf5::kRest)) {
        text += rest_text(a, v, note);
        return;
    }
    char dir = 'u';
    append_note_text(job, v, note, middle, dir, text);

    // How far the bass reaches below staff 1, for the figures under it.
    if (v == 1 && job.p2bar.has_figures && job.p2bar.note_has_figure[note]) {
        float lowest = static_cast<float>(a.note_level[v][note]);
        // A downward stem extends the reach: level 20 with a stem length of 7 and a middle of 23
        // gives a drop of 23 - 13 = 10. The maximum is kept, so a higher note cannot reduce it.
        if (dir == 'l') lowest -= job.p2bar.stem_length;
        int middle1 = ncmid(job, 1, note);
        int drop = static_cast<int>(std::lround(static_cast<float>(middle1) - lowest));
        job.p2bar.figure_drop = std::max(job.p2bar.figure_drop, drop);
    }
}

void notex(Job& job, std::string& text) {
    int e = job.p2bar.cur_event;
    notex_note(job, job.all.event_note[e], text);
}

}  // namespace zuv
