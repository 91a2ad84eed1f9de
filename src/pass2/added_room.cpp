#include "pass2/added_room.h"

#include <algorithm>
#include <cmath>

namespace zuv {

namespace {

constexpr float kTimeTolerance = 0.001f;

// The entries with their needs, laid out flat: the needs of entry e are
// need_begin[e] .. need_begin[e + 1] - 1, and each need knows the first
// entry that lies after the note before it (entries run in bar and time
// order, so those between a note and the one before it are a run ending just
// before the note's own entry). The settling below calls room_at hundreds of
// times per system, so it allocates nothing.
struct Problem {
    std::size_t count = 0;
    std::vector<std::size_t> need_begin;
    std::vector<float> needed, avail;
    std::vector<std::size_t> first_between;
    float free_pt, units;
    mutable std::vector<float> sum_before;  // sum of points[0..i)

    Problem(const std::vector<AddedRoomEntry>& e, float free, float u) : count(e.size()), free_pt(free), units(u) {
        need_begin.reserve(count + 1);
        for (std::size_t i = 0; i < count; ++i) {
            need_begin.push_back(needed.size());
            for (const RoomNeed& n : e[i].needs) {
                std::size_t k = i;
                while (k > 0 && e[k - 1].bar == e[i].bar && e[k - 1].time > n.from_time + kTimeTolerance) --k;
                needed.push_back(n.needed_pt);
                avail.push_back(n.avail_units);
                first_between.push_back(k);
            }
        }
        need_begin.push_back(needed.size());
        sum_before.assign(count + 1, 0.0f);
        own_needs_only = needed.size() == count;
        for (std::size_t i = 0; i < count && own_needs_only; ++i) own_needs_only = first_between[i] == i;
    }
    // Every entry has one need, of a note whose note before it lies before
    // the entry before (the common case): no entry lies between them.
    bool own_needs_only = false;

    // The room of every entry at measure m, every need scaled by `scale`;
    // returns their sum.
    float room_at(float m, float scale, std::vector<float>& points) const {
        points.resize(count);
        float sum = 0;  // sum_before[e]
        if (own_needs_only) {
            // The same arithmetic with the one need in line: the sum of the
            // entries between the note before and this one is sum - sum.
            for (std::size_t e = 0; e < count; ++e) {
                float given = avail[e] * m + sum - sum;
                float room = std::max(0.0f, scale * needed[e] - given);
                points[e] = room;
                sum = sum + room;
            }
            return sum;
        }
        for (std::size_t e = 0; e < count; ++e) {
            float room = 0;
            for (std::size_t k = need_begin[e]; k < need_begin[e + 1]; ++k) {
                float given = avail[k] * m + sum - sum_before[first_between[k]];
                room = std::max(room, scale * needed[k] - given);
            }
            points[e] = room;
            sum = sum + room;
            sum_before[e + 1] = sum;
        }
        return sum;
    }

    // Follows the measure down from the unchanged one until the added room
    // it needs and the room the line leaves agree; false when it falls below
    // `floor`.
    bool settle(float scale, float floor, float& m, std::vector<float>& points) const {
        m = free_pt / units;
        for (int step = 0; step < 400; ++step) {
            float next = (free_pt - room_at(m, scale, points)) / units;
            if (next < floor) return false;
            bool done = std::fabs(next - m) <= 1e-5f * m;
            m = next;
            if (done) break;
        }
        room_at(m, scale, points);
        return true;
    }
};

}  // namespace

SettledRoom settle_added_room(const std::vector<AddedRoomEntry>& entries, float free_pt, float units,
                              float least_measure) {
    SettledRoom r;
    if (units <= 0) return r;
    float plain = free_pt / units;
    r.measure = plain;
    if (entries.empty() || plain <= 0) {
        r.points.assign(entries.size(), 0.0f);
        return r;
    }
    Problem p(entries, free_pt, units);
    float floor = std::max(kCrowdedShare * plain, std::min(least_measure, plain));
    if (p.settle(1.0f, floor, r.measure, r.points)) return r;
    // Over-full: the largest share of every need that still settles above
    // the floor (found by halving), and at least nothing added.
    r.overfull = true;
    // The settling is a function of the share alone: once the halving lands
    // on a share already tried (lo and hi are neighbours as floats), every
    // step left would try it again and change nothing, and the settling of
    // lo need not be run again for its measure.
    float lo = 0, hi = 1;  // hi: the settling failed there
    float lo_measure = 0;  // where the settling of lo ended
    bool lo_settled = false;
    std::vector<float> points;
    for (int step = 0; step < 30; ++step) {
        float mid = 0.5f * (lo + hi);
        if (mid == hi || (mid == lo && lo_settled)) break;
        float m = 0;
        if (p.settle(mid, floor, m, points)) {
            lo = mid;
            lo_measure = m;
            lo_settled = true;
        } else {
            hi = mid;
        }
    }
    if (lo_settled) {
        r.measure = lo_measure;
        p.room_at(lo_measure, lo, r.points);
    } else if (!p.settle(lo, floor, r.measure, r.points)) {
        r.measure = plain;
        r.points.assign(entries.size(), 0.0f);
    }
    return r;
}

}  // namespace zuv
