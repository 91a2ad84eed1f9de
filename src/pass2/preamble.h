// The preamble of the TeX file (banner, macro packages, page and staff
// dimensions, instruments, key, meter, spacing, the lines that open the
// music) and the clef helpers that clef changes use.
#pragma once

#include <cstdint>
#include <string>

#include "common/limits.h"
#include "common/one_based.h"

namespace zuv {

struct Job;

using ClefChars = OneBased<char, kMaxStaves + 1>;  // as HeaderData::clef_chars

// Writes the preamble to the TeX text stream (only in the writing run). Sets
// large_interstaff and p2bar.effective_interstaff in every run, and
// p2tex.inst_name_len in the writing run. Instrument staves and names come
// from job.header2, the other inputs from job.p2tex.
void topfile(Job& job, const std::string& job_name, int job_len, int staff_count, const ClefChars& clef_chars,
             int noinst, int musicsize, float interstaff, int print_meter_num, int print_meter_den,
             int& large_interstaff, float after_rule_skip_pt, int tex_slurs);

// Writes the \generalmeter line of a printed meter (nothing for denominator 0).
void wgmeter(Job& job, int num, int den);

// MusiXTeX clef number of a clef character, -1 for none.
int numclef(char clef);

// Records a clef change of a staff in clef_chars and writes the \setclef line
// of the instrument that owns the staff.
void wsclef(Job& job, int staff, int noinst, ClefChars& clef_chars, int clef);

// The inline clef-change macro of a note whose flag word carries a clef change.
void clefsym(std::uint32_t flags4, std::string& text, int& len, int& clef);

}  // namespace zuv
