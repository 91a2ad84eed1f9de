/*
 * Prepares one bar before it is written: merges the notes of its voices into a list of events in
 * time order, cuts that list into spacing segments, gives the notes their horizontal positions and
 * then chooses the beams of one voice after another. make1bar runs these steps, and their order
 * matters: segments are cut from the events, positions come from the segments, and forced beams
 * find their notes through the event index stored in the note flags. Xtuplets enter the forced
 * beam table while events are being appended. Forced beams are placed first and mark the positions
 * they take, so that findbeam matches its patterns against what is left. Both log their beams
 * through logbeam, which reads the current staff and voice from the job's iv and ivx.
 */
#include "bar/beamgroup.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/bits.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "language/ornament_bits.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

// Position x of a beam group, and positions p..q, as bits of a mask.
std::uint64_t bit(int x) { return std::uint64_t{1} << x; }
// Both ends belong to the mask: span(2, 4) is 31 with its two lowest bits cleared, 28. Shifting 2
// by q instead of 1 by q + 1 keeps the shift in range for q = 63, where the unsigned result wraps
// to all ones.
std::uint64_t span(int p, int q) { return ((std::uint64_t{2} << q) - 1) & ~(bit(p) - 1); }

// Xtuplet notes have fractional lengths, so sums of times differ by rounding; two times closer
// than this count as the same.
constexpr float kTol = 0.001f;

// Beam pattern tables: (first, last) in 32nds of a beam group, E = eighths only.
struct Pattern {
    // Both ends are inclusive, so {0, 15} covers 16 positions, 32 units of a 64th, a half note.
    int first, last;
    bool eighths;
};

// For groups of a half note, 16 positions. findbeam takes the first pattern that fits and removes
// its positions, so the order of entries decides the result: longer spans must stand before the
// shorter ones they contain.
constexpr Pattern kKind1[] = {
    {0, 15, true}, {0, 11, true}, {4, 15, true}, {0, 7, false},   {8, 15, false}, {0, 5, false},
    {2, 7, false}, {8, 13, false}, {10, 15, false}, {0, 3, false}, {4, 7, false},  {8, 11, false},
    {12, 15, false}, {0, 2, false}, {1, 3, false},  {4, 6, false}, {5, 7, false},  {8, 10, false},
    {9, 11, false}, {12, 14, false}, {13, 15, false}, {0, 1, false}, {2, 3, false}, {4, 5, false},
    {6, 7, false}, {8, 9, false},  {10, 11, false}, {12, 13, false}, {14, 15, false}};

// For groups of a dotted half note, 24 positions, again from long to short.
constexpr Pattern kKind2[] = {
    {0, 23, true},   {0, 15, true},   {8, 23, true},   {0, 11, true},   {4, 15, true},
    {8, 19, true},   {12, 23, true},  {0, 7, false},   {8, 15, false},  {16, 23, false},
    {0, 5, false},   {2, 7, false},   {8, 13, false},  {10, 15, false}, {16, 21, false},
    {18, 23, false}, {0, 3, false},   {2, 5, false},   {4, 7, false},   {8, 11, false},
    {10, 13, false}, {12, 15, false}, {16, 19, false}, {18, 21, false}, {20, 23, false},
    {0, 2, false},   {1, 3, false},   {4, 6, false},   {5, 7, false},   {8, 10, false},
    {9, 11, false},  {12, 14, false}, {13, 15, false}, {16, 18, false}, {17, 19, false},
    {20, 22, false}, {21, 23, false}, {0, 1, false},   {2, 3, false},   {4, 5, false},
    {6, 7, false},   {8, 9, false},   {10, 11, false}, {12, 13, false}, {14, 15, false},
    {16, 17, false}, {18, 19, false}, {20, 21, false}, {22, 23, false}};

// For groups of a dotted quarter, 12 positions. No entry is limited to eighths, so mixed values
// may share a beam over the whole group.
constexpr Pattern kKind3[] = {{0, 11, false}, {0, 7, false}, {4, 11, false}, {0, 3, false},
                              {4, 7, false},  {8, 11, false}, {0, 1, false}, {2, 3, false},
                              {4, 5, false},  {6, 7, false},  {8, 9, false},  {10, 11, false}};

// The table holds the last note of each bar, so the first bar of a block reads entry 0. A voice
// with no notes in the bar gets a first note one past its last, which makes its note count 0.
int first_note_of_bar(const All& a, int v) { return a.bar_end_note[v][a.bar_in_block - 1] + 1; }
int last_note_of_bar(const All& a, int v) { return a.bar_end_note[v][a.bar_in_block]; }

bool is_rest(const All& a, int v, int j) { return btest(a.note_flags_5[v][j], nf5::kRest); }

// Per-voice working state of make1bar.
struct VoiceWork {
    int note = 0;          // current note index while merging
    // In 64ths from the start of the bar; 1000 means that the voice has nothing more to merge.
    float next_time = 0;   // start of the voice's next note
    bool in_xtuplet = false;
    float xtup_start = 0;
    // Index in the voice's forced beam table, 0 for none. It stays valid because no other beam is
    // added to this voice until the xtuplet has ended.
    int open_fbeam = 0;    // automatic xtuplet beam waiting for its end time
};

// Appends note j of voice v, starting at t and lasting d. Calls must come in order of time: the
// segments, the gaps and getsquez2 rely on a sorted list.
void append_event(Job& job, BarLayout& bar, OneBased<VoiceWork, kMaxVoices>& work, int v,
                  int j, float t, float d) {
    All& a = job.all;
    if (a.event_count >= kMaxEvents)
        printl_and_stop(job, "Too many notes in one bar: more than 200 note starts over all voices.");
    int m = ++a.event_count;
    a.event_voice[m] = v;
    a.event_note[m] = j;
    a.event_time[m] = t;
    a.event_dur[m] = d;

    // Xtuplets become automatic forced beams unless a forced beam covers them.
    VoiceWork& w = work[v];
    // The notes of an xtuplet have the written duration 0 except the last, which carries the
    // length of the whole: three notes in a quarter are 0, 0, 16.
    if (a.note_dur[v][j] == 0 && !w.in_xtuplet) {
        w.in_xtuplet = true;
        w.xtup_start = t;
        float note_end = t + d + bar.bar_start_time + kTol;
        bool covered = false;
        // A forced beam covers the xtuplet when it holds the end of the first note. With the bar
        // at 64 and three notes in 16 from t = 16, that end is about 85.33, so a beam from 80 to
        // 96 covers it. The table is sorted by start, which allows the early break.
        for (int k = 1; k <= a.fbeam_count[v]; ++k) {
            if (a.fbeam_start[v][k] > t + bar.bar_start_time + kTol) break;
            if (a.fbeam_start[v][k] < note_end && note_end < a.fbeam_end[v][k]) covered = true;
        }
        // The end of the new beam is not known yet; addfb leaves it at 0 and the branch below
        // fills it in at the xtuplet's last note.
        w.open_fbeam = covered ? 0 : addfb(job, v, bar.bar_start_time + t);
    } else if (a.note_dur[v][j] != 0 && w.in_xtuplet) {
        w.in_xtuplet = false;
        if (w.open_fbeam != 0)
            a.fbeam_end[v][w.open_fbeam] =
                static_cast<float>(a.note_dur[v][j]) + w.xtup_start + bar.bar_start_time;
        w.open_fbeam = 0;
    }

    // A note that needs a spacing segment of its own marks the first event at its time.
    if (btest(a.note_flags_5[v][j], nf5::kBeamJ) || btest(a.note_flags_5[v][j], nf5::kOwnSegment)) {
        // cut_before meets simultaneous events one by one, so the mark has to sit on the first of
        // them; on a later one it would split notes that start together.
        for (int k = 1; k <= m; ++k) {
            if (std::fabs(a.event_time[k] - t) < kTol) {
                ibset(a.note_flags_5[a.event_voice[k]][a.event_note[k]], nf5::kSegmentStart);
                break;
            }
        }
    }
}

// Merges the voices by time. Each voice with notes first puts its opening note at time 0; after
// that the voice whose next note starts earliest gives one note per round.
void build_time_list(Job& job, BarLayout& bar, OneBased<VoiceWork, kMaxVoices>& work) {
    All& a = job.all;
    a.event_count = 0;
    float bar_len = static_cast<float>(a.bar_len_cur);
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        for (int k = 1; k <= a.nvmx[iv]; ++k) {
            int v = a.ivmx[iv][k];
            VoiceWork& w = work[v];
            w.next_time = 1000;
            if (a.bar_note_count[v] <= 0) continue;
            w.note = first_note_of_bar(a, v);
            float d = fnote2(job, v, w.note);
            append_event(job, bar, work, v, w.note, 0, d);
            // A note as long as the bar ends its voice's part in the merge, just as the last note
            // of the bar does.
            bool ends = a.bar_note_count[v] == 1 || std::fabs(d - bar_len) < kTol;
            w.next_time = ends ? 1000 : d;
        }
    }
    for (;;) {
        int best = 0;
        float tmin = 2000;
        for (int iv = 1; iv <= a.staff_count; ++iv) {
            for (int k = 1; k <= a.nvmx[iv]; ++k) {
                int v = a.ivmx[iv][k];
                // The tolerance lets the voice found first win a tie, so notes that start together
                // follow staff order even when an xtuplet's time is off by rounding.
                if (work[v].next_time < tmin - kTol) {
                    tmin = work[v].next_time;
                    best = v;
                }
            }
        }
        if (best == 0 || tmin > 1000 - kTol) break;
        VoiceWork& w = work[best];
        ++w.note;
        float d = fnote2(job, best, w.note);
        append_event(job, bar, work, best, w.note, tmin, d);
        int index_in_bar = w.note - first_note_of_bar(a, best) + 1;
        w.next_time = index_in_bar >= a.bar_note_count[best] ? 1000 : tmin + d;
    }
    for (int m = 1; m < a.event_count; ++m) a.event_gap[m] = a.event_time[m + 1] - a.event_time[m];
    // The last event has no successor to measure a gap to, so its own length stands in.
    if (a.event_count >= 1) {
        int m = a.event_count;
        a.event_gap[m] = fnote2(job, a.event_voice[m], a.event_note[m]);
    }
}

bool same(float x, float y) { return std::fabs(x - y) < kTol; }

// Does a segment end before event `next` (repeats, key and clef changes, own segments)?
bool cut_before(Job& job, int next, int& cut_end) {
    All& a = job.all;
    int v = a.event_voice[next];
    int j = a.event_note[next];
    if (btest(a.note_flags_5[v][j], nf5::kSegmentStart)) return true;
    if (v == 1) {
        std::uint32_t f4 = a.note_flags_4[v][j];
        if (btest(f4, nf4::kLeftRepeat) || btest(f4, nf4::kRightRepeat) || btest(f4, nf4::kDoubleBar) ||
            btest(f4, nf4::kHeavyDoubleBar) || btest(a.note_flags_2[v][j], nf2::kKeyChange) ||
            btest(a.note_orn[v][j], ornbit::kSegno))
            return true;
    }
    if (btest(a.note_flags_4[v][j], nf4::kBarClefChange)) {
        // The clef-change mark belongs to the first event at that time.
        int k = next - 1;
        while (k >= 1 && a.event_gap[k] <= kTol) --k;
        if (k < 1) return false;
        // The mark is cleared before it is set, since both may be the same event. Moving it to the
        // first event of the new segment also prevents a second cut, as the scan tests the events
        // after that one.
        ibclr(a.note_flags_4[v][j], nf4::kBarClefChange);
        ibset(a.note_flags_4[a.event_voice[k + 1]][a.event_note[k + 1]], nf4::kBarClefChange);
        cut_end = k;
        return true;
    }
    return false;
}

void emit_segment(Job& job, BarLayout& bar, int first, int last, float gap, float squeeze) {
    Comnsp& s = job.comnsp;
    if (s.seg_count >= kMaxSegments)
        printl_and_stop(job, "Too many spacing segments in one bar: more than 80.");
    int n = ++s.seg_count;
    s.seg_gap[n] = gap;
    bar.seg_squeeze[n] = squeeze;
    bar.seg_first[n] = first;
    bar.seg_last[n] = last;
    bar.seg_time[n] = job.all.event_time[first];
}

// Groups successive events with equal gap and equal squeeze. start is the segment's first event, b
// the event being scanned, and end the last event known to belong to it, which has a real gap
// after it. A gap of 0 means that the segment's gap has not been found yet.
void build_segments(Job& job, BarLayout& bar) {
    All& a = job.all;
    job.comnsp.seg_count = 0;
    int ne = a.event_count;
    if (ne == 0) return;
    int start = 1, end = 1, b = 1;
    float gap = 0, squeeze = 1;
    // Scanning resumes right after z, not after b. Simultaneous events passed since z are read
    // again, because they open the next segment.
    auto begin_next = [&](int z) {
        start = z + 1;
        b = z + 1;
        end = z + 1;
        gap = a.event_gap[b];
        squeeze = gap > kTol ? getsquez2(job, b, gap) : 1;
        if (gap <= kTol) gap = 0;
    };
    for (;;) {
        // The last event closes the bar's final segment, with its own length as the gap if none
        // was found before.
        if (b == ne) {
            if (gap == 0) {
                gap = a.event_gap[b];
                squeeze = 1;
            }
            emit_segment(job, bar, start, b, gap, squeeze);
            return;
        }
        // Events with no gap after them share their time with the next one; b steps over them
        // until the gap of the whole chord appears.
        if (gap == 0) {
            gap = a.event_gap[b];
            if (gap > kTol) {
                squeeze = getsquez2(job, b, gap);
                end = b;
            } else {
                gap = 0;
                ++b;
            }
            continue;
        }
        int cut_end = end;
        if (cut_before(job, b + 1, cut_end)) {
            emit_segment(job, bar, start, cut_end, gap, squeeze);
            begin_next(cut_end);
            continue;
        }
        float next_gap = a.event_gap[b + 1];
        // end stays behind while b passes the first notes of a chord. If the chord's gap turns out
        // to differ, the cut falls before the whole chord and not inside it.
        if (next_gap <= kTol) {
            ++b;
            continue;
        }
        // Four eighths alone have gap 8 and squeeze 1 and form one segment; a following pair of
        // sixteenths has gap 4 and starts another.
        if (!same(next_gap, gap) || !same(getsquez2(job, b + 1, gap), squeeze)) {
            emit_segment(job, bar, start, end, gap, squeeze);
            begin_next(end);
            continue;
        }
        ++b;
        end = b;
    }
}

// x is the position of the current time and w the width of one gap in the current segment. x moves
// on after an event with a real gap, so notes that start together get the same position.
void place_notes(Job& job, BarLayout& bar) {
    All& a = job.all;
    float x = 0, w = 0;
    int s = 1;
    for (int m = 1; m <= a.event_count; ++m) {
        if (s <= job.comnsp.seg_count && m == bar.seg_first[s]) {
            float sq = bar.seg_squeeze[s];
            // gap / squeeze is the shortest length sounding through the gap. Its width is scaled
            // back by the squeeze, so a gap of half that length takes half the note's width.
            w = sq * feon2(job, job.comnsp.seg_gap[s] / sq);
        } else if (m > 1 && a.event_gap[m - 1] > kTol) {
            x += w;
        }
        int v = a.event_voice[m], j = a.event_note[m];
        a.note_xpos[v][j] = x;
        job.comeskz2.beam_xpos[v][j] = x;
        // The gap after a segment's last event still has this segment's width, so it is added
        // here, before the next segment replaces w.
        if (s <= job.comnsp.seg_count && m == bar.seg_last[s]) {
            x += w;
            ++s;
        }
    }
}

// Start time of a note within the bar, from its event.
float note_start(const All& a, int v, int j) {
    // Valid once make1bar has stored the event indexes. An index outside the event list gives time
    // 0.
    int e = igetbits(a.note_flags_2[v][j], nf2::kEventIndex);
    return e >= 1 && e <= a.event_count ? a.event_time[e] : 0.0f;
}
float note_length(const All& a, int v, int j) {
    int e = igetbits(a.note_flags_2[v][j], nf2::kEventIndex);
    return e >= 1 && e <= a.event_count ? a.event_dur[e] : 0.0f;
}

// Called before logbeam, which writes to the slot that the new count names; the limit is checked
// before that slot is used.
void raise_beam_count(Job& job, BarLayout& bar, int v) {
    if (bar.beam_count[v] >= kMaxBeamsPerVoice)
        printl_and_stop(job, "Too many beams in one voice of a bar: more than 9.");
    ++bar.beam_count[v];
}

// p1..p2 and group_len are in 32nds, counted from the start of the bar. Groups are numbered from
// 1: with 16 positions to a group, p = 20 is position 4 of group 2. Positions before the bar or
// past the last group are passed over, and a beam across a boundary marks both groups.
void exclude_positions(std::vector<GroupPositions>& excluded, int group_len, int p1, int p2) {
    if (group_len <= 0) return;
    for (int p = p1; p <= p2; ++p) {
        if (p < 0) continue;
        std::size_t g = static_cast<std::size_t>(p / group_len + 1);
        int local = p % group_len;
        if (g < excluded.size() && local < kGroupPositions) excluded[g] |= bit(local);
    }
}

// A forced beam that ends on rests ends on the last note before them: the rests
// are written after the beam as rests of their own. The rest that ends an
// xtuplet stays, since it carries the whole xtuplet's length, and so does a
// rest where "]-[" closes the beam and a piece goes on from its line. A "]j"
// end moves to the new last note.
int drop_trailing_rests(All& a, int v, int first, int last) {
    int end = last;
    // A duration of 0 on the note before means that this rest ends an xtuplet. The first note is
    // kept even if it is a rest, so the range does not become empty.
    while (end > first && is_rest(a, v, end) && a.note_dur[v][end] > 0 && a.note_dur[v][end - 1] > 0 &&
           !btest(a.note_flags_3[v][end], nf3::kBeamClosedContinued) &&
           !btest(a.note_flags_3[v][end - 1], nf3::kBeamClosedContinued))
        --end;
    if (end != last && btest(a.note_flags_5[v][last], nf5::kBeamEndJ)) {
        ibclr(a.note_flags_5[v][last], nf5::kBeamEndJ);
        ibset(a.note_flags_5[v][end], nf5::kBeamEndJ);
    }
    return end;
}

// A piece after "]-[" that begins with rests goes on from the line of the
// piece before at its first note; the rests before it stand outside the beam.
// Returns that note (first itself when it is none of these), 0 when the piece
// is only rests.
int skip_rests_of_continued_piece(All& a, int v, int first, int last) {
    if (!btest(a.note_flags_3[v][first], nf3::kBeamContinued) || !is_rest(a, v, first)) return first;
    // The mark is cleared before a note is looked for, so a piece made up of rests loses it too.
    ibclr(a.note_flags_3[v][first], nf3::kBeamContinued);
    for (int j = first + 1; j <= last; ++j) {
        if (is_rest(a, v, j)) continue;
        ibset(a.note_flags_3[v][j], nf3::kBeamContinued);
        return j;
    }
    return 0;
}

// The only note (not a rest) of first..last, else 0.
int lone_note(const All& a, int v, int first, int last) {
    int found = 0;
    for (int j = first; j <= last; ++j) {
        if (is_rest(a, v, j)) continue;
        // A second note gives the same answer as no note at all: the caller asks whether there is
        // exactly one.
        if (found != 0) return 0;
        found = j;
    }
    return found;
}

// A forced beam's direction (u, l, or f: against the pitch) that is left with
// one note is that note's stem, unless the note has its own.
void give_lone_note_the_beam_stem(Job& job, int v, int j, char kind) {
    All& a = job.all;
    std::uint32_t& f4 = a.note_flags_4[v][j];
    if (btest(f4, nf4::kStemGiven) || (kind != 'u' && kind != 'l' && kind != 'f')) return;
    char dir = kind;
    // ncmid is given the current staff, so a.iv must be set before this call.
    if (kind == 'f') dir = ulfq(job, a.note_level[v][j], ncmid(job, a.iv, j)) == 'u' ? 'l' : 'u';
    // A stem down is expressed by kStemGiven without kStemUp, so it needs no second flag.
    ibset(f4, nf4::kStemGiven);
    if (dir == 'u') ibset(f4, nf4::kStemUp);
}

// Turns the forced beams that start in this bar into logged beams of voice v. It needs the event
// indexes and a table sorted by start, since the loop stops at the first beam that starts in a
// later bar.
void place_forced_beams(Job& job, BarLayout& bar, int v, std::vector<GroupPositions>& excluded) {
    All& a = job.all;
    float bar_end = bar.bar_start_time + static_cast<float>(a.bar_len_cur);
    int n1 = first_note_of_bar(a, v), n2 = last_note_of_bar(a, v);
    int group_len = a.bar_len_cur / bar.beam_groups / 2;
    int placed = 0;
    for (int k = 1; k <= a.fbeam_count[v]; ++k) {
        if (!(a.fbeam_start[v][k] < bar_end - kTol)) break;
        // Counted before the beam is examined, so one that is skipped below also leaves the table
        // and is not tried again in the next bar.
        placed = k;
        // The tolerance is added before truncating, so that a time of 15.9999 becomes 16 and not
        // 15.
        int t1 = static_cast<int>(a.fbeam_start[v][k] - bar.bar_start_time + kTol);
        int t2 = static_cast<int>(a.fbeam_end[v][k] - bar.bar_start_time + kTol);
        int first = 0, last = 0;
        for (int j = n1; j <= n2 && first == 0; ++j)
            if (static_cast<int>(note_start(a, v, j) + kTol) == t1) first = j;
        if (first != 0)
            for (int j = first; j <= n2 && last == 0; ++j)
                if (std::fabs(note_start(a, v, j) + note_length(a, v, j) - static_cast<float>(t2)) < kTol)
                    last = j;
        if (first == 0 || last == 0) {
            // The beam's ends are not note boundaries: report it and skip the beam.
            console_empty(job);
            console_line(job, "Timing problem w/ forced beams");
            log_line(job, "");
            log_line(job, "Timing problem w/ forced beams");
            continue;
        }
        // The end time is exclusive, so the last 32nd starts at t2 - 2: a beam from 16 to 32 takes
        // positions 8 to 15. This is done before any rests are cut away or the beam is dropped, so
        // findbeam puts no beam of its own in the range.
        exclude_positions(excluded, group_len, t1 / 2, (t2 - 2) / 2);
        int beam_start = skip_rests_of_continued_piece(a, v, first, last);
        if (beam_start == 0) continue;  // a piece of rests only: no beam
        int beam_end = drop_trailing_rests(a, v, beam_start, last);
        if (beam_start != first || beam_end != last) {
            first = beam_start;
            last = beam_end;
            int lone = lone_note(a, v, first, last);
            if (lone != 0 && a.note_dur[v][lone] > 0) {  // not an xtuplet's note
                give_lone_note_the_beam_stem(job, v, lone, a.fbeam_kind[v][k]);
                // One note and no leading rest: it is no beam but a single note
                // with its flag, unless a piece goes on from its line after "]-[".
                if (lone == first && !btest(a.note_flags_3[v][last], nf3::kBeamClosedContinued)) continue;
            }
        }
        raise_beam_count(job, bar, v);
        // logbeam reads the beam's direction from the table entry with this index. The reset to 0
        // below makes the beams logged by findbeam choose their own direction.
        a.fbeam_index = k;
        logbeam(job, bar.beam_count[v], first, last);
        a.fbeam_index = 0;
        // Adjustments stored on a leading rest are copied to the other notes of the beam, so they
        // can also be read from its first real note.
        if (is_rest(a, v, first)) {
            int adj = igetbits(a.note_flags_2[v][first], nf2::kBeamAdjs);
            int extra = igetbits(a.note_flags_4[v][first], nf4::kRestBeamCopy);
            for (int j = first + 1; j <= last; ++j) {
                setbits(job, a.note_flags_2[v][j], nf2::kBeamAdjs, adj);
                setbits(job, a.note_flags_4[v][j], nf4::kRestBeamCopy, extra);
            }
        }
    }
    // Forced beams placed in this bar leave the table.
    if (placed > 0) {
        int left = a.fbeam_count[v] - placed;
        // Times in the table count from the start of the block, so the entries that remain for
        // later bars move down unchanged.
        for (int k = 1; k <= left; ++k) {
            a.fbeam_start[v][k] = a.fbeam_start[v][k + placed];
            a.fbeam_end[v][k] = a.fbeam_end[v][k + placed];
            a.fbeam_kind[v][k] = a.fbeam_kind[v][k + placed];
        }
        a.fbeam_count[v] = left;
    }
}

// Stores the multiplicity field: 8 + the number of beam lines.
void set_mult_field(Job& job, int v, int j, int field) {
    if (field < 0) field = 0;
    if (field > 15) field = 15;
    setbits(job, job.all.note_flags_1[v][j], nf1::kBeamMult, field);
}

}  // namespace

// Width of a gap of t 64ths. At t = 2 it equals space_scale whatever the exponent. With exponent 0
// it grows with the square root, so t = 8 gives twice the scale; with exponent 1 every gap is
// equally wide.
float feon2(const Job& job, float t) {
    float e = job.comeon.space_exponent;
    return std::pow(std::sqrt(t / 2.0f), 1.0f - e) * job.comeon.space_scale;
}

// Length of a note in 64ths, xtuplets included. For an xtuplet note it finds p, the last note
// before the xtuplet (0 if there is none), and q, the note carrying the total length, and divides
// that length among the notes between. Written durations 16, 0, 0, 16 give each of the last three
// 16 / 3, about 5.33.
float fnote2(Job& job, int voice, int note) {
    const All& a = job.all;
    const auto& dur = a.note_dur[voice];
    int d = dur[note];
    if (d > 0 && (note == 1 || dur[note - 1] != 0)) return static_cast<float>(d);
    // The xtuplet's last note has a duration of its own, so the backward search must start before
    // it or it would be taken for p.
    int j0 = d <= 0 ? note : note - 1;
    int p = 0;
    for (int j = j0; j >= 1; --j) {
        if (dur[j] > 0) {
            p = j;
            break;
        }
    }
    int q = 0;
    for (int j = note; j <= kMaxNotes; ++j) {
        if (dur[j] > 0) {
            q = j;
            break;
        }
    }
    if (q == 0) {
        console_line_and_stop(job, "Program error in fnote, send source to Dr. Zam");
    }
    const auto& f3 = a.note_flags_3[voice];
    int doubled = 0;
    for (int j = p + 1; j <= q; ++j)
        if (btest(f3[j], nf3::kXtupDoubled)) ++doubled;
    // A doubled note counts as two units: three notes in 16 with one doubled have a unit of 4 and
    // last 8, 4 and 4. A dotted note takes 1.5 units and leaves 0.5 to its successor, so the total
    // is kept.
    float unit = static_cast<float>(dur[q]) / static_cast<float>(q - p + doubled);
    if (btest(f3[note], nf3::kXtupDoubled)) return 2 * unit;
    if (btest(f3[note], nf3::kXtupDotted)) return 1.5f * unit;
    if (note > 1 && btest(f3[note - 1], nf3::kXtupDotted)) return 0.5f * unit;
    return unit;
}

// Ratio of a gap to the shortest note sounding through it, 1 when that note fills the gap. Two
// eighths against three notes in a quarter: the gap from 5.33 to 8 is 2.67, the shortest note
// across it lasts 5.33, and the result is 0.5.
float getsquez2(const Job& job, int event, float gap) {
    const All& a = job.all;
    float t = a.event_time[event];
    float shortest = 1000;
    for (int m = 1; m <= a.event_count; ++m) {
        // The events are in order of time, so those after this one start too late to count.
        if (a.event_time[m] > t + kTol) break;
        if (a.event_time[m] + a.event_dur[m] > t + gap - kTol) shortest = std::min(shortest, a.event_dur[m]);
    }
    return gap / shortest;
}

// Chooses the pattern table and the number of beam groups. 4/4 gives kind 1 with 2 groups, 3/4
// kind 2 with 1 group, and 6/8 kind 3 with 2 groups. 1/4 divides to 0 and is raised to 1, because
// the bar length is later divided by this number.
void setmeter(int& meter_num, int meter_den, int& beam_meter_kind, int& beam_groups) {
    if (meter_den == 4) {
        if (meter_num % 3 != 0) {
            beam_meter_kind = 1;
            beam_groups = meter_num / 2;
        } else {
            beam_meter_kind = 2;
            beam_groups = meter_num / 3;
        }
    } else if (meter_den == 2) {
        beam_meter_kind = 1;
        beam_groups = meter_num == 3 ? 3 : meter_num;
    } else {
        beam_meter_kind = 3;
        beam_groups = meter_num / 3;
    }
    if (beam_groups < 1) beam_groups = 1;
    // The numerator comes back as 0, so a caller that still needs it must keep a copy.
    meter_num = 0;
}

// Inserts a beam of kind 'x', with no direction given, and returns its index. The table stays
// sorted by start, which the loops that break early depend on; a beam with an equal start goes
// after those already there. The caller fills in the end.
int addfb(Job& job, int voice, float start) {
    All& a = job.all;
    if (a.fbeam_count[voice] >= kMaxForcedBeams)
        printl_and_stop(job, "Too many forced beams waiting in one voice: more than 40.");
    int n = ++a.fbeam_count[voice];
    int k = n;
    while (k > 1 && a.fbeam_start[voice][k - 1] > start) {
        a.fbeam_start[voice][k] = a.fbeam_start[voice][k - 1];
        a.fbeam_end[voice][k] = a.fbeam_end[voice][k - 1];
        a.fbeam_kind[voice][k] = a.fbeam_kind[voice][k - 1];
        --k;
    }
    a.fbeam_start[voice][k] = start;
    a.fbeam_end[voice][k] = 0;
    a.fbeam_kind[voice][k] = 'x';
    return k;
}

// Stores a beam of notes first..last for voice a.ivx, sets the number of beam lines on its notes
// and picks its direction. n must be the voice's new beam count, since slot n is the free one that
// sorting shifts into.
void logbeam(Job& job, int n, int first, int last) {
    All& a = job.all;
    int v = a.ivx;
    // Keep the beam list sorted by first note.
    int k = n;
    while (k > 1 && a.beam_first[v][k - 1] >= first) {
        a.beam_first[v][k] = a.beam_first[v][k - 1];
        a.beam_last[v][k] = a.beam_last[v][k - 1];
        a.beam_dir[v][k] = a.beam_dir[v][k - 1];
        --k;
    }
    a.beam_first[v][k] = first;
    a.beam_last[v][k] = last;

    int level_sum = 0, notes = 0;
    bool in_xtup = false;
    int xtup_first = 0;
    for (int j = first; j <= last; ++j) {
        std::uint32_t f4 = a.note_flags_4[v][j];
        int dur = a.note_dur[v][j];
        bool explicit_mult = btest(f4, nf4::kForcedMultGiven);
        if (explicit_mult) set_mult_field(job, v, j, 8 + igetbits(f4, nf4::kForcedMult));
        if (in_xtup) {
            // The line count of an xtuplet needs its total length, so its notes wait until the
            // last one, which carries it.
            if (dur > 0) {
                int count = j - xtup_first + 1;
                for (int i = xtup_first; i <= j; ++i)
                    if (btest(a.note_flags_3[v][i], nf3::kXtupDoubled)) ++count;
                // Three notes in 16 give about 11.94, so base is 11 - 2 = 9, one beam line. Five
                // notes in 16 give about 12.64 and base 10, two lines.
                double x = (0.952 * std::log(static_cast<double>(count)) - std::log(dur / 2.0)) / 0.69315 + 13.429;
                int base = static_cast<int>(x) - 2;
                for (int i = xtup_first; i <= j; ++i) {
                    if (btest(a.note_flags_4[v][i], nf4::kForcedMultGiven)) continue;
                    std::uint32_t f3 = a.note_flags_3[v][i];
                    int field = base;
                    // A doubled note lasts two units and so has one line less. kXtupF adds a line
                    // to the note that has it and to the note after it.
                    if (btest(f3, nf3::kXtupDoubled)) --field;
                    if (btest(f3, nf3::kXtupF) || (i > 1 && btest(a.note_flags_3[v][i - 1], nf3::kXtupF))) ++field;
                    set_mult_field(job, v, i, field);
                }
                in_xtup = false;
            }
        } else if (dur == 0) {
            in_xtup = true;
            xtup_first = j;
        } else if (!explicit_mult) {
            // An eighth (8) gives 12 - 3 = 9, one line; a sixteenth (4) gives 10, two lines.
            set_mult_field(job, v, j, 12 - log2(dur));
        }
        if (!is_rest(a, v, j)) {
            level_sum += a.note_level[v][j];
            ++notes;
        }
    }

    // Stem direction.
    int iv = a.iv;
    auto pitch_based = [&]() {
        int middle = ncmid(job, iv, first);
        // Rests are left out of the average. A beam without notes is judged as if it lay on the
        // middle level, which also avoids dividing by 0.
        int average = notes > 0 ? level_sum / notes : middle;
        return ulfq(job, average, middle);
    };
    char dir;
    // Outside place_forced_beams the index is 0 and the kind becomes 'x', which leaves the
    // direction to the rules below.
    char kind = a.fbeam_index != 0 ? a.fbeam_kind[v][a.fbeam_index] : 'x';
    if (kind != 'x' && kind != ' ' && kind != '\0') {
        if (kind == 'f') {
            dir = pitch_based() == 'u' ? 'l' : 'u';
        } else {
            dir = kind;
        }
    } else if (a.nvmx[iv] == 2) {
        dir = v > a.staff_count ? 'u' : 'l';
    } else {
        dir = pitch_based();
    }
    a.beam_dir[v][k] = dir;
}

// Beams what the forced beams left free. The bar's notes become items of whole 32nds, the items of
// each beam group become bit masks, and the patterns of the meter are tried on those masks in
// table order. excluded must already hold the forced beams' positions.
void findbeam(Job& job, BarLayout& bar, const std::vector<GroupPositions>& excluded) {
    All& a = job.all;
    int v = a.ivx;
    int n1 = first_note_of_bar(a, v), n2 = last_note_of_bar(a, v);

    // Note start times within the bar, from the written durations (only
    // n1..n2 are filled or read).
    OneBased<int, kMaxNotes + 1> start;
    int time = 0;
    for (int j = n1; j <= n2; ++j) {
        start[j] = time;
        time += a.note_dur[v][j];
    }

    // One unit for matching: a single note, a whole xtuplet, or a note merged with a 64th. start
    // and dur are in 64ths, first and last are note numbers.
    struct Item {
        int start, dur, first, last;
        bool beamable;
    };
    OneBased<Item, kGroupPositions> items;  // 1..count are filled
    int count = 0;
    auto add_item = [&](int s, int d, int f, int l) {
        if (count >= kGroupPositions)
            printl_and_stop(job, "Too many notes to beam in one voice of a bar: more than 48.");
        // Quarters and longer carry no beam. For an xtuplet, d is the total length and the rest
        // and flag tests look at its first note.
        bool beamable = d < 16 && !is_rest(a, v, f) && !btest(a.note_flags_4[v][f], nf4::kNoAutoBeam);
        items[++count] = Item{s, d, f, l, beamable};
    };
    for (int j = n1; j <= n2;) {
        int d = a.note_dur[v][j];
        int s = start[j];
        if (d == 0) {
            int k = j;
            while (k < n2 && a.note_dur[v][k] == 0) ++k;
            add_item(s, a.note_dur[v][k], j, k);
            j = k + 1;
        } else if (d == 1 && s % 2 == 0 && j < n2 && a.note_dur[v][j + 1] > 0) {
            add_item(s, a.note_dur[v][j + 1] + 1, j, j + 1);
            j += 2;
        } else if (d == 1 && s % 2 == 1 && count > 0) {
            // A 64th on an odd time lengthens the item before it. The item's last note is left
            // alone; the beam is extended to the 64th when it is logged.
            items[count].dur += 1;
            ++j;
        } else {
            add_item(s, d, j, j);
            ++j;
        }
    }

    const Pattern* patterns = kKind1;
    int pattern_count = static_cast<int>(std::size(kKind1));
    if (job.p2bar.beam_meter_kind == 2) {
        patterns = kKind2;
        pattern_count = static_cast<int>(std::size(kKind2));
    } else if (job.p2bar.beam_meter_kind == 3) {
        patterns = kKind3;
        pattern_count = static_cast<int>(std::size(kKind3));
    }

    // In 64ths here, unlike the group length in place_forced_beams, which is in 32nds.
    int group_len = a.bar_len_cur / bar.beam_groups;
    int next_item = 1;
    for (int g = 1; g <= bar.beam_groups; ++g) {
        int group_start = (g - 1) * group_len;
        int group_end = g * group_len;
        // Positions of the group as bit masks: covered by a beamable note,
        // where such a note starts, where it ends.
        std::uint64_t covered = 0, starts = 0, ends = 0;
        std::array<int, kGroupPositions> note_at_start{}, note_at_end{};
        while (next_item <= count) {
            const Item& it = items[next_item];
            // An item belongs to the group in which its last 32nd starts. next_item runs on from
            // group to group, so each item is looked at once.
            if (!(it.start + it.dur - 2 < group_end)) break;
            // A note with no beamable item beside it cannot share a beam and stays out of the
            // masks.
            bool neighbour = (next_item > 1 && items[next_item - 1].beamable) ||
                             (next_item < count && items[next_item + 1].beamable);
            if (it.beamable && neighbour) {
                int p = (it.start - group_start) / 2;
                int q = (it.start + it.dur - 2 - group_start) / 2;
                // A single 64th at time 2 would give p = 1 and q = 0; it still occupies one
                // position.
                if (q < p) q = p;
                // p is negative for an item that began in the group before, and shifting by it
                // would be undefined. The search then ends for this voice, later groups included;
                // beams already logged stay.
                if (p < 0 || q >= kGroupPositions) return;
                starts |= bit(p);
                ends |= bit(q);
                covered |= span(p, q);
                note_at_start[static_cast<std::size_t>(p)] = it.first;
                note_at_end[static_cast<std::size_t>(q)] = it.last;
            }
            ++next_item;
        }
        if (covered == 0) continue;
        if (static_cast<std::size_t>(g) < excluded.size()) {
            const std::uint64_t out = excluded[static_cast<std::size_t>(g)];
            covered &= ~out;
            starts &= ~out;
            ends &= ~out;
        }
        for (int pi = 0; pi < pattern_count && covered != 0; ++pi) {
            int pa = patterns[pi].first, pb = patterns[pi].last;
            // A note must start at the pattern's first position, one must end at its last, and
            // beamable notes must fill all between, so no beam cuts through a note or spans a
            // rest.
            bool fits = (starts & bit(pa)) != 0 && (ends & bit(pb)) != 0 && (covered & span(pa, pb)) == span(pa, pb);
            if (!fits) continue;
            int first = note_at_start[static_cast<std::size_t>(pa)];
            int last = note_at_end[static_cast<std::size_t>(pb)];
            if (first == last) continue;
            if (patterns[pi].eighths) {
                bool all_eighths = true;
                for (int j = first; j <= last; ++j)
                    if (a.note_dur[v][j] != 8) all_eighths = false;
                if (!all_eighths) {
                    // Two eighths and four sixteenths fit {0, 15} but are not all eighths. The
                    // eighths add up to 16, so the beam is cut to them and the sixteenths are left
                    // for a later pattern. A sum over 16 means a note crosses the quarter, and
                    // shorter patterns are tried instead.
                    if (pb - pa + 1 != 16) continue;
                    // Cut a half-note pattern to its first quarter when the notes fill it exactly.
                    int sum = 0, j = first;
                    for (; j <= n2 && sum < 16; ++j) sum += a.note_dur[v][j];
                    if (sum < 16) {
                        console_line(job, "Problem in findbeam, please call Dr. Zam");
                        continue;
                    }
                    if (sum > 16) continue;
                    last = j - 1;
                    // pb shrinks with the beam, so that the positions of the second quarter are
                    // not cleared below.
                    pb = pa + 7;
                    if (first == last) continue;
                }
            }
            // A merged 64th after the last note joins the beam.
            int end_time = start[last] + a.note_dur[v][last];
            if (end_time % 2 != 0 && last < n2) ++last;
            raise_beam_count(job, bar, v);
            logbeam(job, bar.beam_count[v], first, last);
            // Positions once beamed are taken out of the masks, or a shorter pattern further down
            // would beam the same notes again.
            covered &= ~span(pa, pb);
            starts &= ~span(pa, pb);
            ends &= ~span(pa, pb);
        }
    }
}

void make1bar(Job& job, BarLayout& bar) {
    All& a = job.all;
    if (bar.beam_groups < 1) bar.beam_groups = 1;

    // Bar start within the block.
    int bar_end = a.bar_in_block * a.lenbar + a.pickup_len;
    if (a.pickup_len > 0) bar_end -= a.lenbar;
    bar.bar_start_time = static_cast<float>(bar_end - a.bar_len_cur);

    OneBased<VoiceWork, kMaxVoices> work{};
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        for (int k = 1; k <= a.nvmx[iv]; ++k) {
            int v = a.ivmx[iv][k];
            a.bar_note_count[v] = last_note_of_bar(a, v) - first_note_of_bar(a, v) + 1;
            bar.voice_bar_mark[v] = 0;
        }
    }

    build_time_list(job, bar, work);
    build_segments(job, bar);
    // The forced beams find their notes by start and end time through this index, so it has to be
    // stored before any beam is placed.
    for (int m = 1; m <= a.event_count; ++m) {
        setbits(job, a.note_flags_2[a.event_voice[m]][a.event_note[m]], nf2::kEventIndex, m);
    }
    place_notes(job, bar);

    for (int iv = 1; iv <= a.staff_count; ++iv) {
        for (int k = 1; k <= a.nvmx[iv]; ++k) {
            int v = a.ivmx[iv][k];
            // The beam routines called below read the staff and voice from these two fields.
            a.iv = iv;
            a.ivx = v;
            bar.beam_count[v] = 0;
            std::vector<GroupPositions>& excluded = job.barasm.excluded_positions;
            // Group numbers start at 1, so entry 0 is unused. The vector is cleared for each
            // voice, because forced beams block positions in their own voice alone.
            excluded.assign(static_cast<std::size_t>(bar.beam_groups + 1), 0);
            if (a.bar_note_count[v] <= 0) continue;
            place_forced_beams(job, bar, v, excluded);
            findbeam(job, bar, excluded);
        }
    }
}

}  // namespace zuv
