// Beam grouping and stems: before a bar is written, make1bar builds the
// pass-2 time list of all voices, cuts it into spacing segments, places every
// note horizontally, turns xtuplets into forced beams, places the forced beams
// of the bar and finds the automatic beams of each voice. Every beam is
// recorded by logbeam, which also sets each note's beam multiplicity and the
// beam's stem direction.
//
// The time list lives in job.all (event_*, event_count). Its event_note
// entries are note indices of the block (the voice's notes of bar b are
// bar_end_note[v][b-1]+1 .. bar_end_note[v][b]), so they index the note
// arrays directly.
#pragma once

#include <cstdint>
#include <vector>

#include "bar/bar_records.h"
#include "common/limits.h"

namespace zuv {

struct Job;

// Prepares the current bar (job.all.bar_in_block) of the block for writing.
void make1bar(Job& job, BarLayout& bar);

// The beam meter kind (1 half-note groups, 2 dotted-half groups, 3 dotted-
// quarter groups) and the beam groups per bar of a meter; clears meter_num,
// which marks a pending meter change.
void setmeter(int& meter_num, int meter_den, int& beam_meter_kind, int& beam_groups);

// Inserts an automatic xtuplet beam (kind "x") starting at `start` (64ths
// within the block) into the voice's forced-beam table, sorted by start;
// returns its index. The end time is filled in later.
int addfb(Job& job, int voice, float start);

// Positions (in 32nds from a beam group's start) of one beam group, as the
// bits 0..47 of a mask.
constexpr int kGroupPositions = 48;
using GroupPositions = std::uint64_t;

// Automatic beams of the current voice job.all.ivx (staff job.all.iv);
// excluded[g] marks the positions of group g (1-based) taken by forced beams.
void findbeam(Job& job, BarLayout& bar, const std::vector<GroupPositions>& excluded);

// Records beam n of the current voice from note `first` to note `last`:
// keeps the list sorted, sets multiplicities and the stem direction.
void logbeam(Job& job, int n, int first, int last);

// Pass-2 twins of the horizontal spacing functions, on the pass-2 note store.
// Duration of a note as a real, resolving xtuplets (note index of the block).
float fnote2(Job& job, int voice, int note);
// Squeeze factor of the gap of duration gap that begins at event `event`.
float getsquez2(const Job& job, int event, float gap);
// Spacing function of the current system: sqrt(t/2)^(1-e) * k (job.comeon).
float feon2(const Job& job, float t);

}  // namespace zuv
