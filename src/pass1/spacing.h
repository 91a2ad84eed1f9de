// Horizontal spacing: the spacing function, note durations inside xtuplets,
// the time list and spacing entries of a bar, and the spacing exponent of a
// system. Pass 2 uses the same function and squeeze factors.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "common/limits.h"
#include "common/one_based.h"
#include "pass1/layout.h"

namespace zuv {

struct Job;

// Shared record `comtol`: times, durations and factors closer than this are equal.
constexpr float kTolerance = 0.001f;

inline bool same(float a, float b) { return std::fabs(a - b) < kTolerance; }

// Base spacing function: the square root of t/2.
inline float f1eon(float t) { return std::sqrt(t / 2.0f); }

// Spacing function of the current system: f1eon(t)^(1-e) * k.
inline float feon(const Comeon& c, float t) {
    return std::pow(std::sqrt(t / 2.0f), 1.0f - c.space_exponent) * c.space_scale;
}

using NoteDurRow = OneBased<int, kMaxNotes + 1>;  // a voice's row of the note tables
using NoteFlagRow = OneBased<std::uint32_t, kMaxNotes + 1>;

// Duration of note i (1-based within the bar) of one voice, resolving
// xtuplets: every xtuplet note but the last holds 0, the last the whole
// xtuplet's duration. flags carries the doubled (bit 18) and dotted (bit 27)
// marks. Stops the run when no note with a duration follows.
float fnote(Job& job, const NoteDurRow& dur, const NoteFlagRow& flags, int i);
// The same for the pass-1 note data of a voice.
float fnote(Job& job, int voice, int note);

// Squeeze factor of the gap of duration gap that begins at event `event` of a
// time list holding events 1..last_event (a record with event_time and
// event_dur): the gap over the shortest note that still sounds at its end.
template <class TimeList>
float getsquez(const TimeList& t, int event, int last_event, float gap) {
    float start = t.event_time[event];
    float shortest = 1000;
    for (int m = 1; m <= last_event; ++m) {
        if (t.event_time[m] > start + kTolerance) break;
        if (t.event_time[m] + t.event_dur[m] > start + gap - kTolerance)
            shortest = std::fmin(shortest, t.event_dur[m]);
    }
    return gap / shortest;
}

// Adds n gaps of duration d and squeeze s to the entries of bar ibarcnt.
void catspace(Job& job, float d, float s, int n);

// Builds the time list and the spacing entries of bar ibarcnt from the notes
// 1..n of each voice (block bar a1ll.block_bar, length c1omget.lenbar) and
// leaves its natural width in linecom.bar_elemskips.
void makeabar(Job& job);

// Solves for the exponent that gives the shortest gap (tmin) exactly its
// least width: R is the available width over that least width, F the fixed
// units. Stores e and k in comeon; falls back to e = 0, k = 1 with a message
// when the iteration fails.
float findeonk(Job& job, int first_entry, int last_entry, float R, float F, float tmin, float tmax,
               float guess);

// The spacing chosen for one system.
struct SystemSpacing {
    float units = 0;            // width of the system's gaps in spacing units
    float points_per_unit = 0;
};

// Chooses comeon's exponent and scale for bars first_bar..last_bar with
// width_pt points for their notes, key allowance key_units and minimum-gap
// setting min_gap (noteheads).
SystemSpacing system_exponent(Job& job, int first_bar, int last_bar, float width_pt, float key_units,
                              float min_gap);

}  // namespace zuv
