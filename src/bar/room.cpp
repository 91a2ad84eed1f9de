#include "bar/room.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "bar/bar.h"
#include "bar/beamgroup.h"
#include "bar/voices.h"
#include "common/bits.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "elements/accidentals.h"
#include "elements/chords.h"
#include "elements/grace.h"
#include "pass2/added_room.h"
#include "pass2/finalcopy.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

constexpr float kTol = 0.001f;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Ink of the glyphs beside a note's origin, in noteheads (musix fonts).
constexpr float kHeadRight = 1.05f;        // black and half heads
constexpr float kWholeHeadRight = 1.25f;
constexpr float kBreveRight = 1.37f;
constexpr float kRestRight = 1.1f;
constexpr float kDotRight = 1.64f;         // a dot's right edge
constexpr float kDoubleDotRight = 2.14f;
constexpr float kArpeggioReach = 1.01f;    // the arpeggio sign stands left of the chord
constexpr float kClefReach = 2.3f;         // a small clef drawn before the note

// Notes are measured when the room they have at the system's spacing from
// pass 1 could fall short at the least spacing that added room may bring the
// system down to (the rest have room at any spacing the system can get).
// Two bare heads side by side are measured only when nearly touching: the
// system's spacing is kept from shrinking below what the others need.
constexpr float kRoomMargin = 1.0f / kCrowdedShare;
constexpr float kBareHeadMargin = 1.05f;

int staff_of(const Job& job, int v) {
    const All& a = job.all;
    if (v <= a.staff_count) return v;
    for (int iv = 1; iv <= a.staff_count; ++iv)
        if (a.nvmx[iv] == 2 && a.ivmx[iv][2] == v) return iv;
    return 1;
}

// The stored horizontal shift of an accidental field, in noteheads (0: none).
float stored_shift(int field) { return field == 0 ? 0.0f : static_cast<float>(field) / 20.0f - 5.35f; }

// Whether an accidental is drawn with the full-size glyph in a segment whose
// note spacing is `noteskip` noteheads.
bool full_size(bool asked_big, float noteskip) { return asked_big || noteskip > kSpfacs[spf::kWideAccidentals]; }

int record_voice(std::uint32_t w1) { return chord_voice(w1); }
int record_note(std::uint32_t w1) { return igetbits(w1, chord1::kMainNote); }

bool centred_whole_rest(const Job& job, int v, int j) {
    const All& a = job.all;
    return btest(a.note_flags_5[v][j], nf5::kRest) && a.note_dur[v][j] == a.bar_len_cur &&
           !(job.p2drv.first_block && a.pickup_len != 0 && a.bar_in_block == 1) &&
           !btest(a.note_flags_5[v][j], nf5::kRestO) && !btest(a.note_flags_4[v][j], nf4::kBlankRest);
}

// How far left of its origin note j of voice v reaches, in noteheads.
// (width: segment_width() of the note's segment.)
float left_reach(Job& job, const BarLayout& lay, float width, int iv, int v, int j, bool clef_segment) {
    All& a = job.all;
    if (btest(a.note_flags_5[v][j], nf5::kRest)) return 0;
    float noteskip =
        job.p2bar.notehead_width_pt > 0 ? width * job.p2bar.points_per_unit / job.p2bar.notehead_width_pt : 0;
    float reach = 0;
    float head_shift = btest(a.note_flags_2[v][j], nf2::kOptE) ? kSpfacs[spf::kShiftedHead] : 0.0f;
    reach = std::max(reach, head_shift);
    float accidentals = 0;
    bool chord = btest(a.note_flags_2[v][j], nf2::kHasChord);
    bool arpeggio = btest(a.note_orn[v][j], norn::kArpeggio);
    // A chord's accidentals are placed first; the main note's may move too.
    if (chord) {
        a.ivx = v;
        a.iv = iv;
        precrd(job, j, stem_in_bar(job, lay, iv, v, j));
    }
    std::uint32_t f3 = a.note_flags_3[v][j];
    int code = igetbits(f3, nf3::kAccid);
    if (code != 0 && !btest(f3, nf3::kOptI)) {
        AccGlyph g{code, full_size(btest(f3, nf3::kBigAccid), noteskip), btest(a.note_flags_5[v][j], nf5::kOptC)};
        accidentals = accidental_reach(g) - stored_shift(igetbits(f3, nf3::kAccHShift));
    }
    if (chord) {
        const ChordState& c = job.chord;
        if (btest(f3, nf3::kHeadLeft)) reach = std::max(reach, kSpfacs[spf::kShiftedHead]);
        for (int k = c.chord_first; k <= c.chord_last && k >= 1; ++k) {
            std::uint32_t w1 = a.chord_w1[k];
            std::uint32_t w2 = a.chord_w2[k];
            if (btest(w1, chord1::kHeadLeft)) reach = std::max(reach, kSpfacs[spf::kShiftedHead]);
            arpeggio = arpeggio || btest(w1, chord1::kArpeggio);
            if (!btest(w1, chord1::kHasAccid) || btest(w1, chord1::kAccidHidden)) continue;
            int rc = igetbits(w1, chord1::kAccid) + (btest(w1, chord1::kAccidDoubled) ? 4 : 0);
            AccGlyph g{rc, full_size(chord_accidental_big(job), noteskip), btest(w1, chord1::kOptC)};
            accidentals = std::max(accidentals, accidental_reach(g) - stored_shift(igetbits(w2, chord2::kAccHShift)));
        }
    }
    reach = std::max(reach, accidentals);
    if (arpeggio) reach = std::max(reach, kArpeggioReach + accidentals);
    if (btest(a.note_flags_4[v][j], nf4::kGraceMain)) {
        a.ivx = v;
        a.iv = iv;
        int k = find_grace(job, v, j, false);
        if (k != 0) reach = std::max(reach, grace_room_before(job, k, accidental_reach_of(job, v, j)));
    }
    if (clef_segment && btest(a.note_flags_4[v][j], nf4::kClefChange)) reach = std::max(reach, kClefReach + reach);
    // A note set beside the other voice's head reaches that much less far
    // left of the time's place (its accidentals are stored relative to it).
    return std::max(0.0f, reach - voice_shift(job.all, v, j));
}

// How far right of its origin note j of voice v reaches, in noteheads.
float right_reach(Job& job, int iv, int v, int j) {
    All& a = job.all;
    if (btest(a.note_flags_5[v][j], nf5::kRest)) {
        if (btest(a.note_flags_4[v][j], nf4::kBlankRest) || centred_whole_rest(job, v, j)) return 0;
        return kRestRight;
    }
    int dur = a.note_dur[v][j];
    float reach = dur >= 128 ? kBreveRight : (dur >= 64 ? kWholeHeadRight : kHeadRight);
    bool right_heads = btest(a.note_flags_2[v][j], nf2::kOptR) || btest(a.note_flags_3[v][j], nf3::kHeadRight);
    if (btest(a.note_flags_2[v][j], nf2::kHasChord)) {
        for (int k = 1; k <= a.chord_count; ++k) {
            std::uint32_t w1 = a.chord_w1[k];
            if (record_voice(w1) == v && record_note(w1) == j && btest(w1, chord1::kHeadRight)) right_heads = true;
        }
    }
    float shift = right_heads ? kSpfacs[spf::kShiftedHead] : 0.0f;
    reach += shift;
    // Dots moved past the other voice's head.
    float dots = shift + voice_dots_shift(job.all, v, j);
    if (btest(a.note_flags_4[v][j], nf4::kDoubleDot))
        reach = std::max(reach, kDoubleDotRight + dots);
    else if (isdotted(job, v, j))
        reach = std::max(reach, kDotRight + dots);
    if (btest(a.note_flags_4[v][j], nf4::kGraceMain)) {
        a.ivx = v;
        a.iv = iv;
        int k = find_grace(job, v, j, true);
        if (k != 0 && grace_follows_note(job, k, j)) reach = std::max(reach, grace_room_after(job, k));
    }
    return reach + voice_shift(job.all, v, j);
}

// The note before each staff's next note in the bar: its start and reach.
struct StaffPrevious {
    float time = -1;  // < 0: the bar line
    float reach = 0;
    bool beside = false;  // a head set beside the other voice's, or dots moved past it
};

}  // namespace

void ask_start_space(Job& job, float avail, float needed) {
    BarAssembly& b = job.barasm;
    float m = job.p2bar.points_per_unit;
    if (needed * kRoomMargin <= avail * m) return;
    if (b.start_space_requested && needed - avail * m <= b.start_space_points - b.start_space_units * m) return;
    b.start_space_requested = true;
    b.start_space_units = avail;
    b.start_space_points = needed;
}

char stem_in_bar(Job& job, const BarLayout& lay, int iv, int v, int j) {
    const All& a = job.all;
    for (int bi = 1; bi <= lay.beam_count[v] && bi <= kMaxBeamsPerVoice; ++bi)
        if (j >= a.beam_first[v][bi] && j <= a.beam_last[v][bi]) return a.beam_dir[v][bi];
    return udqq(job, a.note_level[v][j], ncmid(job, iv, j), a.note_flags_4[v][j], a.nvmx[iv], v, a.staff_count);
}

float segment_width(const Job& job, const BarLayout& lay, int s) {
    float sq = lay.seg_squeeze[s];
    if (sq <= 0) return 0;
    return sq * feon2(job, job.comnsp.seg_gap[s] / sq);
}

namespace {

// segment_width() of every segment of a bar, worked out once for all its
// notes (each is a power).
using SegmentWidths = OneBased<float, kMaxSegments>;

// eskb4() with the segments' widths from `widths` when given.
float room_since(Job& job, const BarLayout& lay, const SegmentWidths* widths, int s, float t_prev, float t_now,
                 float first_default) {
    if (t_prev < 0) return first_default;
    float room = 0;
    float upper = t_now;
    for (int k = s;; --k) {
        if (k < 1) {
            console_line_and_stop(job, "Problem in eskb4.  Send files to Dr. Zam");
        }
        float start = lay.seg_time[k];
        float lower = std::max(start, t_prev);
        float gap = job.comnsp.seg_gap[k];
        if (gap > 0 && upper > lower)
            room += (upper - lower) / gap * (widths ? (*widths)[k] : segment_width(job, lay, k));
        if (start <= t_prev + kTol) break;
        upper = start;
    }
    return room;
}

}  // namespace

float eskb4(Job& job, const BarLayout& lay, int s, float t_prev, float t_now, float first_default) {
    return room_since(job, lay, nullptr, s, t_prev, t_now, first_default);
}

void adjusteskz(Job& job, const BarLayout& lay, int s, float time, float units) {
    All& a = job.all;
    int first = lay.seg_first[s];
    for (int e = first; e <= a.event_count; ++e) {
        if (a.event_time[e] < time - kTol) continue;
        job.comeskz2.beam_xpos[a.event_voice[e]][a.event_note[e]] += units;
    }
}

void room_in_front(Job& job, BarLayout& lay) {
    All& a = job.all;
    BarAssembly& b = job.barasm;
    // Emptied in place: the tables keep their room from bar to bar.
    b.asks.count = 0;
    b.asks.time.clear();
    b.asks.space.clear();
    b.asks.extra.clear();
    b.asks.space_sum = b.asks.extra_sum = 0;
    for (BarRoomEntry& entry : b.room_entries) b.spare_needs.give(std::move(entry.needs));
    b.room_entries.clear();
    b.ask_next.fill(0);
    float head = job.p2bar.notehead_width_pt;
    float m = job.p2bar.points_per_unit;
    if (head <= 0 || m <= 0) return;
    SystemRoom& sys = job.p2drv.room;
    float clear = kSpfacs[spf::kInkClear];

    // Every note start of the bar with what its notes need: the needs of a
    // group are needs[first] .. needs[end - 1], in one table for the bar.
    // Each event of the bar's time list gives at most one group and one
    // need, so the tables are as long as that list can be: on the stack,
    // and left unset until filled, a bar's tables cost nothing to set up.
    struct Group {
        int segment;
        float time;
        std::size_t first, end;
    };
    struct Need {
        RoomNeed room() const { return RoomNeed{needed_pt, avail_units, from_time}; }
        float needed_pt, avail_units, from_time;  // as in RoomNeed
        bool bare;                                // a bare head after a bare head
    };
    std::array<Group, kMaxEvents> groups;
    std::array<Need, kMaxEvents> needs;
    std::size_t group_count = 0, need_count = 0;
    OneBased<StaffPrevious, kMaxStaves> previous{};
    SegmentWidths widths;
    for (int s = 1; s <= job.comnsp.seg_count; ++s) widths[s] = segment_width(job, lay, s);
    int save_ivx = a.ivx, save_iv = a.iv;
    for (int s = 1; s <= job.comnsp.seg_count; ++s) {
        int first = lay.seg_first[s], last = lay.seg_last[s];
        int fv = a.event_voice[first], fn = a.event_note[first];
        bool clef_segment = btest(a.note_flags_4[fv][fn], nf4::kBarClefChange);
        for (int e = first; e <= last;) {
            float t = a.event_time[e];
            int group_end = e;
            while (group_end + 1 <= last && std::fabs(a.event_time[group_end + 1] - t) < kTol) ++group_end;
            Group group{s, t, need_count, 0};
            OneBased<float, kMaxStaves> reach_now{};
            OneBased<bool, kMaxStaves> started{};
            OneBased<bool, kMaxStaves> beside{};
            for (int g = e; g <= group_end; ++g) {
                int v = a.event_voice[g], j = a.event_note[g];
                int iv = staff_of(job, v);
                if (btest(a.note_flags_4[v][j], nf4::kBlankRest) || centred_whole_rest(job, v, j)) continue;
                job.p2bar.cur_event = g;
                float reach = left_reach(job, lay, widths[s], iv, v, j, clef_segment);
                const StaffPrevious& p = previous[iv];
                Need& need = needs[need_count++];
                need.from_time = p.time;
                need.needed_pt = (p.time < 0 ? kSpfacs[spf::kBarLineClear] + reach : p.reach + clear + reach) * head;
                need.avail_units = room_since(job, lay, &widths, s, p.time, t, job.p2drv.after_rule_skip_pt);
                need.bare = reach == 0 && p.reach <= kWholeHeadRight;
                reach_now[iv] = std::max(reach_now[iv], right_reach(job, iv, v, j));
                started[iv] = true;
                if (voice_shift(job.all, v, j) > 0 || voice_dots_shift(job.all, v, j) > 0) beside[iv] = true;
            }
            for (int iv = 1; iv <= a.staff_count; ++iv)
                if (started[iv]) previous[iv] = StaffPrevious{t, reach_now[iv], beside[iv]};
            group.end = need_count;
            groups[group_count++] = group;
            e = group_end + 1;
        }
    }
    a.ivx = save_ivx;
    a.iv = save_iv;

    // A staff's last notes set beside each other must stay clear of the next bar line.
    for (int iv = 1; iv <= a.staff_count; ++iv) {
        const StaffPrevious& p = previous[iv];
        if (!p.beside) continue;
        float avail = eskb4(job, lay, job.comnsp.seg_count, p.time, static_cast<float>(a.bar_len_cur), 0);
        ask_start_space(job, avail, (p.reach + kSpfacs[spf::kBarLineClear]) * head);
    }

    // Once the system lacks room somewhere its spacing will shrink, and bare
    // heads are measured with the same margin as the rest.
    for (std::size_t k = 0; k < need_count; ++k)
        if (!needs[k].bare && needs[k].needed_pt > needs[k].avail_units * m) sys.crowded = true;
    for (std::size_t gi = 0; gi < group_count; ++gi) {
        const Group& g = groups[gi];
        BarRoomEntry entry;
        entry.segment = g.segment;
        entry.time = g.time;
        entry.needs = b.spare_needs.take();
        for (std::size_t k = g.first; k < g.end; ++k) {
            const Need& need = needs[k];
            float margin = need.bare && !sys.crowded ? kBareHeadMargin : kRoomMargin;
            if (need.needed_pt * margin > need.avail_units * m)
                entry.needs.push_back(need.room());
            else if (need.bare && need.avail_units > 0)
                sys.least_measure = std::max(sys.least_measure, need.needed_pt / need.avail_units);
        }
        if (entry.needs.empty()) {
            b.spare_needs.give(std::move(entry.needs));
            continue;
        }
        // The room it takes at the spacing pass 1 foresaw, after the room of
        // the entries since the note before.
        float room = 0;
        for (const RoomNeed& n : entry.needs) {
            float given = n.avail_units * m;
            for (const BarRoomEntry& other : b.room_entries)
                if (other.time > n.from_time + kTol) given += other.predicted_pt;
            room = std::max(room, n.needed_pt - given);
        }
        entry.predicted_pt = room;
        addask(job, b.asks, g.time, room, 0, 0, 0, {}, {});
        if (room > 0) adjusteskz(job, lay, g.segment, g.time, room / m);
        b.room_entries.push_back(std::move(entry));
    }
    // The system keeps the bar's entries, in time order, for its end.
    for (BarRoomEntry& entry : b.room_entries) {
        entry.system_entry = static_cast<int>(sys.entries.size());
        sys.add(job.p2drv.bar_counter, entry.time, entry.needs);
    }
}

BarEndNeed bar_end_room(Job& job, const BarLayout& lay, int iv, int v, int j, float shift_pt) {
    All& a = job.all;
    BarAssembly& b = job.barasm;
    float head = job.p2bar.notehead_width_pt;
    float m = job.p2bar.points_per_unit;
    if (head <= 0 || m <= 0 || job.comnsp.seg_count < 1) return {};
    int e = igetbits(a.note_flags_2[v][j], nf2::kEventIndex);
    float t = a.event_time[e];
    float avail = eskb4(job, lay, job.comnsp.seg_count, t, static_cast<float>(a.bar_len_cur), 0);
    float needed = (right_reach(job, iv, v, j) + kSpfacs[spf::kInkClear]) * head + shift_pt;
    b.left_edge[v] = shift_pt / head;
    ask_start_space(job, avail, needed);
    return {avail, needed};
}

void write_asks(Job& job, int s, int v, float t, OutLine& line) {
    BarAssembly& b = job.barasm;
    int& next = b.ask_next[v];
    int count = static_cast<int>(b.room_entries.size());
    while (next < count && b.room_entries[at(next)].segment < s) ++next;
    while (next < count && b.room_entries[at(next)].segment == s && b.room_entries[at(next)].time <= t + kTol) {
        addstr(job, kAskPlaceholder, line);
        job.p2drv.room.placeholders.push_back(b.room_entries[at(next)].system_entry);
        ++next;
    }
}

}  // namespace zuv
