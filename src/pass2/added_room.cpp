#include "pass2/added_room.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace zuv {

namespace {

constexpr float kTimeTolerance = 0.001f;

// Four settlings' values side by side in one vector register: the compiler
// does each operation on all four lanes in one instruction, each lane
// rounded exactly as the same operation on one float.
typedef float Lanes __attribute__((vector_size(16)));
constexpr int kLaneCount = 4;

// The lanes of four floats in a row, and back.
inline Lanes load_lanes(const float* f) {
    Lanes v;
    std::memcpy(&v, f, sizeof v);
    return v;
}
inline void store_lanes(Lanes v, float* f) { std::memcpy(f, &v, sizeof v); }

// std::max(0.0f, x) of every lane: x where x > 0, else +0.
inline Lanes positive_part(Lanes x) {
#ifdef __SSE__
    return _mm_max_ps(x, Lanes{});  // x > 0 ? x : 0, in one instruction
#else
    const Lanes zero = {};
    return zero < x ? x : zero;
#endif
}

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

    // settle() for K shares at once (K a multiple of kLaneCount), step for
    // step as it goes, when every entry has one need of its own
    // (own_needs_only); without the points. Each step walks the entries once
    // for all of them, kLaneCount shares to a vector: their running sums,
    // each waiting on the entry before, are worked out side by side instead
    // of one after the other. ok[c]: share c settles above the floor; m[c]:
    // where its settling ends.
    template <int K>
    void settle_own_needs(const float* scale, float floor, bool* ok, float* m) const {
        static_assert(K % kLaneCount == 0);
        constexpr int kVectors = K / kLaneCount;
        Lanes share[kVectors];
        for (int v = 0; v < kVectors; ++v) share[v] = load_lanes(scale + v * kLaneCount);
        bool running[K];
        for (int c = 0; c < K; ++c) {
            m[c] = free_pt / units;
            running[c] = true;
            ok[c] = false;
        }
        for (int step = 0; step < 400; ++step) {
            bool any = false;
            for (int c = 0; c < K; ++c) any = any || running[c];
            if (!any) return;
            Lanes measure[kVectors], sum[kVectors];
            for (int v = 0; v < kVectors; ++v) {
                measure[v] = load_lanes(m + v * kLaneCount);
                sum[v] = Lanes{};
            }
            for (std::size_t e = 0; e < count; ++e) {
                const float a = avail[e], need = needed[e];
                for (int v = 0; v < kVectors; ++v) {
                    Lanes given = a * measure[v] + sum[v] - sum[v];
                    Lanes room = positive_part(share[v] * need - given);
                    sum[v] = sum[v] + room;
                }
            }
            float sums[K];
            for (int v = 0; v < kVectors; ++v) store_lanes(sum[v], sums + v * kLaneCount);
            for (int c = 0; c < K; ++c) {
                if (!running[c]) continue;
                float next = (free_pt - sums[c]) / units;
                if (next < floor) {
                    running[c] = false;
                    continue;
                }
                bool done = std::fabs(next - m[c]) <= 1e-5f * m[c];
                m[c] = next;
                if (done) {
                    running[c] = false;
                    ok[c] = true;
                }
            }
        }
        for (int c = 0; c < K; ++c)
            if (running[c]) ok[c] = true;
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
    constexpr int kHalvings = 30;
    if (!p.own_needs_only) {
        std::vector<float> points;
        for (int step = 0; step < kHalvings; ++step) {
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
    } else {
        // Three halvings at a time: the seven shares they can try (each
        // found as the halving before it would find it) are settled side by
        // side, and their outcomes lead the way the three went. The eighth
        // lane of the two vectors settles share 0, unused.
        constexpr int kLevels = 3, kNodes = 7, kLanes = 8;
        float node_lo[kNodes], node_hi[kNodes], share[kLanes] = {}, measure[kLanes];
        bool ok[kLanes];
        for (int done = 0; done < kHalvings; done += kLevels) {
            float mid = 0.5f * (lo + hi);
            if (mid == hi || (mid == lo && lo_settled)) break;
            node_lo[0] = lo;
            node_hi[0] = hi;
            for (int i = 0; i < kNodes; ++i) {
                share[i] = 0.5f * (node_lo[i] + node_hi[i]);
                if (2 * i + 2 < kNodes) {
                    node_lo[2 * i + 1] = node_lo[i];  // fails: hi becomes the share
                    node_hi[2 * i + 1] = share[i];
                    node_lo[2 * i + 2] = share[i];  // settles: lo becomes the share
                    node_hi[2 * i + 2] = node_hi[i];
                }
            }
            p.settle_own_needs<kLanes>(share, floor, ok, measure);
            for (int i = 0, level = 0; level < kLevels && done + level < kHalvings; ++level) {
                if (ok[i]) {
                    lo = share[i];
                    lo_measure = measure[i];
                    lo_settled = true;
                    i = 2 * i + 2;
                } else {
                    hi = share[i];
                    i = 2 * i + 1;
                }
            }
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
