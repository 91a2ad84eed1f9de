// A hand-filled pass-2 block for the bar typesetting tests: staves with a
// treble clef, notes appended voice by voice, one bar at a time.
#pragma once

#include <string>

#include "bar/beamgroup.h"
#include "bar/beams.h"
#include "bar/notex.h"
#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"

namespace zuv::testing {

struct BarJob {
    MemoryIo io;
    Job job{io};
    BarLayout bar;

    explicit BarJob(int staves = 1, int lenbar = 64) {
        All& a = job.all;
        a.staff_count = staves;
        for (int iv = 1; iv <= staves; ++iv) {
            a.nvmx[iv] = 1;
            a.ivmx[iv][1] = iv;
            a.clef_change_count[iv] = 1;
            a.clef_change_mid[iv][1] = 35;
        }
        a.lenbar = lenbar;
        a.bar_len_cur = lenbar;
        a.bar_in_block = 1;
        bar.beam_groups = 2;
        job.p2bar.beam_meter_kind = 1;
        job.p2bar.slope_scale = 1;
    }

    // Gives staff iv a second voice; returns its voice number.
    int add_second_voice(int iv) {
        All& a = job.all;
        int v = a.staff_count + 1;
        a.nvmx[iv] = 2;
        a.ivmx[iv][2] = v;
        return v;
    }

    int note(int v, int dur, int level) {
        All& a = job.all;
        int j = ++a.nn[v];
        a.note_dur[v][j] = dur;
        a.note_level[v][j] = level;
        return j;
    }
    int rest(int v, int dur, int level = 0) {
        int j = note(v, dur, level);
        ibset(job.all.note_flags_5[v][j], nf5::kRest);
        return j;
    }
    // Ends bar `b` of voice v after its last note so far.
    void end_bar(int v, int b = 1) { job.all.bar_end_note[v][b] = job.all.nn[v]; }

    int mult_field(int v, int j) const { return igetbits(job.all.note_flags_1[v][j], nf1::kBeamMult); }

    // Writes the voice's notes of the bar the way the bar assembly calls the
    // beam routines and notex; returns the concatenated text.
    std::string write_voice(int v) {
        All& a = job.all;
        a.ivx = v;
        for (int iv = 1; iv <= a.staff_count; ++iv)
            for (int k = 1; k <= a.nvmx[iv]; ++k)
                if (a.ivmx[iv][k] == v) a.iv = iv;
        job.comoct.octave_state = 0;
        start_bar_beams(job, v);
        VoiceBeam& s = job.combeam.voice[static_cast<std::size_t>(v)];
        std::string text;
        int n1 = a.bar_end_note[v][a.bar_in_block - 1] + 1, n2 = a.bar_end_note[v][a.bar_in_block];
        for (int j = n1; j <= n2; ++j) {
            job.p2bar.cur_event = igetbits(a.note_flags_2[v][j], nf2::kEventIndex);
            bool have_beam = s.beam_index <= bar.beam_count[v];
            bool resumes = have_beam && j > a.beam_first[v][s.beam_index] && j <= a.beam_last[v][s.beam_index] &&
                           btest(a.note_flags_3[v][j], nf3::kBeamContinued);
            if (have_beam && (a.beam_first[v][s.beam_index] == j || resumes)) {
                beamstrt(job, text, bar, 1);
                if (s.note_written) continue;
            }
            have_beam = s.beam_index <= bar.beam_count[v];
            int first = have_beam ? a.beam_first[v][s.beam_index] : 0;
            int last = have_beam ? a.beam_last[v][s.beam_index] : 0;
            if (have_beam && j >= first && j <= last) {
                if (j == last) {
                    beamend(job, text);
                    ++s.beam_index;
                    s.in_xtuplet = 0;
                } else if (j == first) {
                    beamn1(job, text);
                } else {
                    beamid(job, text);
                }
            } else {
                notex(job, text);
            }
        }
        return text;
    }
};

}  // namespace zuv::testing
