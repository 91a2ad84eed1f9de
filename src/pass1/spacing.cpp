/*
 * Turns the notes of one bar into spacing entries (gap duration, squeeze, count) and later picks
 * the spacing of a whole system from them. makeabar merges the voices into a time list in a1ll,
 * cuts it into runs of equal gaps and files these through catspace in c1omnotes, with the shortest
 * unsqueezed gap in linecom. system_exponent then reads the entries of a range of bars, so
 * makeabar must have run for them first. It leaves exponent and scale in comeon, where feon picks
 * them up.
 */
#include "pass1/spacing.h"

#include <cmath>
#include <string>

#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "language/pass1_state.h"

namespace zuv {

namespace {

// The printed number of the bar being spaced, for messages.
int printed_bar(const Job& job) { return job.c1omget.ibarcnt - job.c1omget.bar_number_offset; }

// Voices of the bar in merge order: staves in order, then the voices of each staff.
template <class F>
void for_each_voice(const Job& job, F&& f) {
    const A1ll& a = job.a1ll;
    for (int iv = 1; iv <= job.c1omget.staff_count; ++iv)
        for (int j = 1; j <= a.nvmx[iv]; ++j) f(a.ivmx[iv][j]);
}

void append_event(Job& job, int voice, int note, float time, float dur) {
    A1ll& a = job.a1ll;
    // Events are 1-based, so slot kMaxEvents is still usable; the test must come before the
    // increment.
    if (a.event_count == kMaxEvents) {
        printl_and_stop(job, "Bar " + fmt_int(printed_bar(job)) + " has more than " + fmt_int(kMaxEvents) +
                        " note starts over all its voices; please split its voices.", job.c1omget.line_no);
    }
    int m = ++a.event_count;
    a.event_voice[m] = voice;
    a.event_note[m] = note;
    a.event_time[m] = time;
    a.event_dur[m] = dur;
}

// Time list of the bar: the note starts of all voices, merged by start time.
void build_time_list(Job& job) {
    A1ll& a = job.a1ll;
    const float lenbar = static_cast<float>(job.c1omget.lenbar);
    const int bb = a.block_bar;
    // next_time holds the start of a voice's next unplaced note, with 1000 meaning the voice is
    // finished; note_index is the note placed last.
    OneBased<float, kMaxVoices> next_time{};
    OneBased<int, kMaxVoices> note_index{};

    a.event_count = 0;
    for_each_voice(job, [&](int v) {
        // block_note_count is a running total over the bars of the block: totals 5 and 9 give bar
        // 2 four notes.
        a.bar_note_count[v] = a.block_note_count[v][bb] -
                                  (bb > 1 ? a.block_note_count[v][bb - 1] : 0);
    });
    for_each_voice(job, [&](int v) {
        next_time[v] = 1000;
        if (a.bar_note_count[v] < 1) return;  // a voice without notes has nothing to place
        float d = fnote(job, v, 1);
        append_event(job, v, 1, 0, d);
        note_index[v] = 1;
        // A whole-bar note, or the voice's only note, ends the voice.
        next_time[v] = (same(d, lenbar) || a.bar_note_count[v] == 1) ? 1000 : d;
    });
    // Repeatedly places the earliest waiting note. The strict comparison lets the first voice in
    // merge order win a tie, and the loop ends once every voice stands at 1000.
    for (;;) {
        int best = 0;
        float best_time = 0;
        for_each_voice(job, [&](int v) {
            if (best == 0 || next_time[v] < best_time) {
                best = v;
                best_time = next_time[v];
            }
        });
        if (best == 0 || best_time > 999) break;
        int i = ++note_index[best];
        float d = fnote(job, best, i);
        append_event(job, best, i, best_time, d);
        next_time[best] = i >= a.bar_note_count[best] ? 1000 : best_time + d;
    }
    // Simultaneous events get gap 0. The last event has no successor, so its own duration serves:
    // starts 0, 0, 16 with a last note of 48 give gaps 0, 16, 48.
    for (int m = 1; m < a.event_count; ++m)
        a.event_gap[m] = a.event_time[m + 1] - a.event_time[m];
    if (a.event_count > 0) a.event_gap[a.event_count] = a.event_dur[a.event_count];
}

// Adds a segment of events first..last with gap G and squeeze S to the bar.
void emit_segment(Job& job, int first, int last, float G, float S) {
    const A1ll& a = job.a1ll;
    float t_next = last == a.event_count ? static_cast<float>(job.c1omget.lenbar)
                                         : a.event_time[last + 1];
    // G must not be zero here. Rounding absorbs float error from xtuplet times: a run from 0 to 32
    // with G = 16 counts 2 gaps.
    int n = static_cast<int>(std::lround((t_next - a.event_time[first]) / G));
    // f1eon(G * S) equals S * f1eon(G / S), the form system_exponent sums, so both measure the
    // same width at exponent 0.
    job.linecom.bar_elemskips += static_cast<float>(n) * f1eon(G * S);
    catspace(job, G, S, n);
    // Squeezed gaps don't lower the minimum; a bar with no unsqueezed gap keeps the initial 1000.
    float& min_dur = job.linecom.bar_min_dur[job.c1omget.ibarcnt];
    if (same(S, 1.0f) && G < min_dur) min_dur = G;
}

}  // namespace

float fnote(Job& job, const NoteDurRow& dur, const NoteFlagRow& flags, int i) {
    const int D = dur[i];
    if (D > 0 && (i == 1 || dur[i - 1] != 0)) return static_cast<float>(D);

    // Inside an xtuplet: p is the note before it, q its last note.
    int j0 = D > 0 ? i - 1 : i;
    // p stays 0 when the xtuplet opens the bar, which keeps q - p equal to its number of notes.
    int p = 0;
    for (int j = j0; j >= 1; --j) {
        if (dur[j] > 0) {
            p = j;
            break;
        }
    }
    int q = 0;
    for (int j = i; j <= kMaxNotes; ++j) {
        if (dur[j] > 0) {
            q = j;
            break;
        }
    }
    if (q == 0) {
        printl_and_stop(job, "Program error in fnote, send source to Dr. Zam");
    }
    int doubled = 0;
    for (int j = p + 1; j <= q; ++j)
        if (btest(flags[j], kXtupletDoubled)) ++doubled;
    // A doubled note takes two shares. Durations 0, 32 with the first note doubled give 32 / 3 =
    // 10.67 per share, so the notes last 21.33 and 10.67.
    float unit = static_cast<float>(dur[q]) / static_cast<float>(q - p + doubled);
    if (btest(flags[i], kXtupletDoubled)) return 2 * unit;
    // A dotted note and its successor take 1.5 + 0.5 = 2 shares, so the divisor needs no
    // correction.
    if (btest(flags[i], kXtupletDotted)) return 1.5f * unit;
    if (i > 1 && btest(flags[i - 1], kXtupletDotted)) return 0.5f * unit;
    return unit;
}

float fnote(Job& job, int voice, int note) {
    return fnote(job, job.a1ll.note_dur[voice], job.a1ll.pass1_flags[voice], note);
}

void catspace(Job& job, float d, float s, int n) {
    C1omnotes& c = job.c1omnotes;
    const int bar = job.c1omget.ibarcnt;
    const int first = c.bar_space_start[bar];
    // A reference to the next bar's start: advancing it below both closes this entry and keeps the
    // bars' ranges contiguous. It must equal first before the bar's first entry is added.
    int& end = c.bar_space_start[bar + 1];
    for (int k = first; k < end; ++k) {
        if (same(c.space_dur[k], d) && same(c.space_squeeze[k], s)) {
            c.space_count[k] += n;
            return;
        }
    }
    if (end > kMaxSpaceEntries) {
        printl_and_stop(job, "The score needs more than " + fmt_int(kMaxSpaceEntries) +
                        " spacing entries (bar " + fmt_int(printed_bar(job)) +
                        "); please split it into shorter pieces.", job.c1omget.line_no);
    }
    c.space_count[end] = n;
    c.space_dur[end] = d;
    c.space_squeeze[end] = s;
    ++end;
}

void makeabar(Job& job) {
    const A1ll& a = job.a1ll;
    job.linecom.bar_elemskips = 0;
    job.linecom.bar_min_dur[job.c1omget.ibarcnt] = 1000;
    build_time_list(job);
    const int last = a.event_count;
    // A bar without notes keeps zero width, minimum 1000 and no entries.
    if (last == 0) return;

    // Cut the events into segments of equal, non-zero gaps with equal squeeze.
    const auto gap = [&](int m) { return a.event_gap[m]; };
    const auto squeeze = [&](int m, float G) { return getsquez(a, m, last, G); };
    // start..end is the current segment and b the event reached; b may run ahead of end across
    // zero gaps. G = 0 means no gap has been found yet. Notes 16, 16, 32 in a bar of 64 yield two
    // gaps of 16, then one of 32.
    int start = 1, end = 1, b = 1;
    float G = 0, S = 1;
    for (;;) {
        if (b == last) {
            if (G < kTolerance) {
                G = gap(b);
                S = 1;
            }
            emit_segment(job, start, b, G, S);
            return;
        }
        if (G < kTolerance) {
            G = gap(b);
            if (G >= kTolerance) {
                // Example: voice one has 24, 8 and voice two 16, 16. The gap from 16 to 24 is 8,
                // the shortest note sounding at its end is 16, so the squeeze is 0.5.
                S = squeeze(b, G);
                end = b;
            } else {
                ++b;  // simultaneous starts
            }
            continue;
        }
        float next_gap = gap(b + 1);
        if (next_gap < kTolerance) {
            ++b;
            continue;
        }
        if (same(next_gap, G) && same(squeeze(b + 1, G), S)) {
            end = ++b;
            continue;
        }
        emit_segment(job, start, end, G, S);
        start = end + 1;
        // The new segment may open with simultaneous starts; G is then 0 and the search above
        // moves on to the first real gap.
        G = gap(start);
        if (G > kTolerance) S = squeeze(start, G);
        end = start;
        b = start;
    }
}

// Iterates on e until R * feon(tmin) = F + T, where T is the width of all entries in units. With R
// = W / wmin this makes the shortest gap exactly wmin points wide.
float findeonk(Job& job, int first_entry, int last_entry, float R, float F, float tmin, float tmax,
               float guess) {
    Comeon& c = job.comeon;
    const C1omnotes& s = job.c1omnotes;
    float e = guess;
    int steps = 0;
    for (;;) {
        // feon reads both values from comeon, so each trial must be stored before the sums. The
        // scale keeps the longest gap at its natural f1eon(tmax) whatever e is.
        c.space_exponent = e;
        c.space_scale = std::pow(f1eon(tmax), e);
        float T = 0, D = 0;
        for (int k = first_entry; k <= last_entry; ++k) {
            float ns = static_cast<float>(s.space_count[k]) * s.space_squeeze[k];
            float ck = s.space_dur[k] / s.space_squeeze[k];
            T += ns * feon(c, ck);
            D += ns * std::log(tmax / ck) * std::sqrt(std::pow(tmax / ck, e) * ck / 2.0f);
        }
        float G = R * std::log(tmax / tmin) * std::sqrt(std::pow(tmax / tmin, e) * tmin / 2.0f) - D;
        ++steps;
        // Gives up on a slope too flat to divide by, an exponent outside 0 to 1, or more than 100
        // steps; quiet suppresses just the message.
        if (std::fabs(G) < kTolerance || std::fabs(e - 0.5f) > 0.5f || steps > 100) {
            if (!job.p1.quiet) printl(job, "Error in findeonk.  Please send source to Dr. Zam");
            c.space_exponent = 0;
            c.space_scale = 1;
            return 0;
        }
        // G is twice the derivative of the condition: each step is half a Newton step.
        float delta = (R * feon(c, tmin) - F - T) / G;
        if (std::fabs(delta) < 0.1f * kTolerance) return e;
        e -= delta;
    }
}

// Keeps exponent 0 if the shortest gap is wide enough that way; otherwise raises the exponent,
// which evens out short and long gaps, up to 0.9.
SystemSpacing system_exponent(Job& job, int first_bar, int last_bar, float width_pt, float key_units,
                              float min_gap) {
    const C1omnotes& s = job.c1omnotes;
    const Pass1Layout& p = job.p1;
    Comeon& c = job.comeon;
    const float W = width_pt, A = key_units;
    const float N = static_cast<float>(last_bar - first_bar + 1);
    const float fixed_units = N * p.bar_extra_skips + A;

    float E0 = 0, tmin = 1000, tmax = 0;
    int M = 0;
    for (int b = first_bar; b <= last_bar; ++b) {
        E0 += p.bar_width[b];
        tmin = std::fmin(tmin, job.linecom.bar_min_dur[b]);
    }
    // Entries of successive bars are contiguous, so one index range covers the system.
    const int first_entry = s.bar_space_start[first_bar];
    const int last_entry = s.bar_space_start[last_bar + 1] - 1;
    for (int k = first_entry; k <= last_entry; ++k) {
        tmax = std::fmax(tmax, s.space_dur[k]);
        M += s.space_count[k];
    }

    // One notehead plus min_gap noteheads: music size 20 and min_gap 0.5 give 9 points.
    const float wmin = static_cast<float>(job.c1omget.musicsize) * 0.3f * (1 + min_gap);
    const float wnat = W * f1eon(tmin) / (A + E0);
    SystemSpacing out;
    if (wnat >= wmin) {
        c.space_exponent = 0;
        c.space_scale = 1;
        out.units = E0 - N * p.bar_extra_skips;
    } else {
        // Width of the shortest gap at exponent 1, where all gaps are equally wide, counting them
        // as unsqueezed.
        const float wmax = W / (static_cast<float>(M) + fixed_units / f1eon(tmax));
        float e = 0.9f;
        if (wmax > wmin) {
            // The first guess interpolates linearly: wnat 4, wmin 5 and wmax 8 give 0.25.
            e = findeonk(job, first_entry, last_entry, W / wmin, fixed_units, tmin, tmax,
                         (wmin - wnat) / (wmax - wnat));
            if (e > 0.9f) e = 0.9f;
        }
        // Stored again because the cap may have changed e, or findeonk may not have run; the sum
        // below needs a matching pair.
        c.space_exponent = e;
        c.space_scale = std::pow(f1eon(tmax), e);
        float U = 0;
        for (int k = first_entry; k <= last_entry; ++k)
            U += static_cast<float>(s.space_count[k]) * s.space_squeeze[k] *
                 feon(c, s.space_dur[k] / s.space_squeeze[k]);
        out.units = U;
    }
    out.points_per_unit = W / (fixed_units + out.units);
    return out;
}

}  // namespace zuv
