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
        // Mostly one need per entry: room for that many at once.
        need_begin.reserve(count + 1);
        needed.reserve(count);
        avail.reserve(count);
        first_between.reserve(count);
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

    // room_at's sum alone, when every entry has one need of its own (the
    // same arithmetic, without storing the rooms). At share 1 the need is
    // taken as it is: x * 1 is x, bit for bit.
    float sum_at(float m, float scale) const {
        float sum = 0;
        if (scale == 1.0f) {
            for (std::size_t e = 0; e < count; ++e) {
                float given = avail[e] * m + sum - sum;
                sum = sum + std::max(0.0f, needed[e] - given);
            }
            return sum;
        }
        for (std::size_t e = 0; e < count; ++e) {
            float given = avail[e] * m + sum - sum;
            sum = sum + std::max(0.0f, scale * needed[e] - given);
        }
        return sum;
    }

    // Follows the measure down from the unchanged one until the added room
    // it needs and the room the line leaves agree; false when it falls below
    // `floor`.
    bool settle(float scale, float floor, float& m, std::vector<float>& points) const {
        m = free_pt / units;
        for (int step = 0; step < 400; ++step) {
            float rooms = own_needs_only ? sum_at(m, scale) : room_at(m, scale, points);
            float next = (free_pt - rooms) / units;
            if (next < floor) return false;
            bool done = std::fabs(next - m) <= 1e-5f * m;
            m = next;
            if (done) break;
        }
        room_at(m, scale, points);
        return true;
    }

    // When every entry has one need of its own: the share of the needs
    // whose settling would end, in exact arithmetic, at measure m_fixed (the
    // rooms the needs take there add up to what the line leaves there); 1
    // when even the full needs take less, 0 when the line leaves nothing.
    // The rooms grow with the share, piece by piece in straight lines, more
    // steeply as more entries take room: Newton's steps from share 1 come
    // down to it from above, a piece at a time. taking_units: the spacing
    // units of the entries that take room there.
    double share_fixed_at(double m_fixed, double& taking_units) const {
        double left = free_pt - static_cast<double>(units) * m_fixed;
        double share = 1;
        for (int step = 0; step < 100; ++step) {
            double rooms = 0, slope = 0;
            taking_units = 0;
            for (std::size_t e = 0; e < count; ++e) {
                double room = share * needed[e] - static_cast<double>(avail[e]) * m_fixed;
                if (room <= 0) continue;
                rooms += room;
                slope += needed[e];
                taking_units += avail[e];
            }
            if (rooms <= left || slope <= 0) return left <= 0 ? 0 : share;
            double next = share - (rooms - left) / slope;
            if (!(next < share)) break;
            share = std::max(0.0, next);
        }
        return share;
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

// The halving of (lo, hi) has ended when its next share is one already
// tried: hi (failed), or lo once lo has settled (lo and hi are neighbours
// as floats). The settling is a function of the share alone, so every step
// left would change nothing.
bool halving_ends(float mid, float lo, float hi, bool lo_settled) { return mid == hi || (mid == lo && lo_settled); }

// Where an over-full system's shares are likely to settle, when every
// entry has one need of its own: below the share whose settling would end,
// in exact arithmetic, a little above the floor they settle, and above the
// one whose settling would end well below it they fail. Between, the steps
// of the settling decide: it stops once a step moves the measure by at most
// 1e-5 of it, and its steps shrink by the share of the spacing units that
// take room, so a share whose end lies that little below the floor may
// still settle. The guess only chooses which shares are settled side by
// side; the halving goes its own way whatever they turn out to be.
struct ShareGuess {
    bool known = false;
    float settles_below = 0, fails_above = 1;
    // +1: likely settles, -1: likely fails, 0: either.
    int likely(float share) const {
        if (!known) return 0;
        return share < settles_below ? 1 : (share > fails_above ? -1 : 0);
    }
};

ShareGuess guess_shares(const Problem& p, float floor) {
    ShareGuess g;
    double taking = 0;
    p.share_fixed_at(floor, taking);
    double keeps = taking / static_cast<double>(p.units);  // how much of a step the next one keeps
    if (!(keeps >= 0 && keeps < 0.99)) return g;
    double below = 1e-5 / (1 - keeps);  // the distance below the floor where the steps stop
    double unused = 0;
    g.settles_below = static_cast<float>(p.share_fixed_at(floor * (1 + 3e-6), unused));
    g.fails_above = static_cast<float>(p.share_fixed_at(floor * (1 - below), unused));
    g.known = g.settles_below > 0 && g.fails_above < 1;
    return g;
}

// Chooses up to `lanes` shares the halving from (lo, hi) may try within its
// `steps_left` halvings: the most likely to be needed first (by the guess;
// level by level where it knows nothing), each found as the halving before
// it would find it. Returns how many.
int pick_shares(float lo, float hi, bool lo_settled, int steps_left, const ShareGuess& guess, float* share,
                int lanes) {
    struct Node {
        float lo, hi;
        bool lo_settled;
        int depth;
        float chance;  // of the halving coming to it
    };
    constexpr int kMaxNodes = 64;
    Node nodes[kMaxNodes];
    int node_count = 0, picked = 0;
    nodes[node_count++] = Node{lo, hi, lo_settled, 0, 1.0f};
    while (picked < lanes && node_count > 0) {
        int best = 0;
        for (int k = 1; k < node_count; ++k)
            if (nodes[k].chance > nodes[best].chance) best = k;
        Node n = nodes[best];
        for (int k = best; k + 1 < node_count; ++k) nodes[k] = nodes[k + 1];
        --node_count;
        float mid = 0.5f * (n.lo + n.hi);
        if (n.depth >= steps_left || halving_ends(mid, n.lo, n.hi, n.lo_settled)) continue;
        share[picked++] = mid;
        int likely = guess.likely(mid);
        float settles = likely > 0 ? 1.0f : (likely < 0 ? 0.0f : 0.5f);
        if (settles < 1 && node_count < kMaxNodes)
            nodes[node_count++] = Node{n.lo, mid, n.lo_settled, n.depth + 1, n.chance * (1 - settles)};
        if (settles > 0 && node_count < kMaxNodes)
            nodes[node_count++] = Node{mid, n.hi, true, n.depth + 1, n.chance * settles};
    }
    return picked;
}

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
    // Once the halving ends (halving_ends), the settling of lo need not be
    // run again for its measure.
    float lo = 0, hi = 1;  // hi: the settling failed there
    float lo_measure = 0;  // where the settling of lo ended
    bool lo_settled = false;
    constexpr int kHalvings = 30;
    if (!p.own_needs_only) {
        std::vector<float> points;
        for (int step = 0; step < kHalvings; ++step) {
            float mid = 0.5f * (lo + hi);
            if (halving_ends(mid, lo, hi, lo_settled)) break;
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
        // Several halvings at a time: shares the halving may try are
        // settled side by side, and their outcomes lead it as far as they
        // reach (the outcome depends on the share alone, so the halving goes
        // step for step as one share at a time). Once the guess of where
        // shares settle proves wrong, the shares are picked level by level.
        constexpr int kLanes = 16;
        float share[kLanes], measure[kLanes];
        bool ok[kLanes];
        ShareGuess guess = guess_shares(p, floor);
        int done = 0;
        while (done < kHalvings) {
            float mid = 0.5f * (lo + hi);
            if (halving_ends(mid, lo, hi, lo_settled)) break;
            int picked = pick_shares(lo, hi, lo_settled, kHalvings - done, guess, share, kLanes);
            for (int c = picked; c < kLanes; ++c) share[c] = 0;  // unused lanes
            if (picked <= kLaneCount)
                p.settle_own_needs<kLaneCount>(share, floor, ok, measure);
            else if (picked <= 2 * kLaneCount)
                p.settle_own_needs<2 * kLaneCount>(share, floor, ok, measure);
            else
                p.settle_own_needs<kLanes>(share, floor, ok, measure);
            while (done < kHalvings) {
                mid = 0.5f * (lo + hi);
                if (halving_ends(mid, lo, hi, lo_settled)) break;
                int c = 0;
                while (c < picked && share[c] != mid) ++c;
                if (c == picked) break;  // not settled in this round
                if (guess.likely(mid) == (ok[c] ? -1 : 1)) guess.known = false;
                if (ok[c]) {
                    lo = mid;
                    lo_measure = measure[c];
                    lo_settled = true;
                } else {
                    hi = mid;
                }
                ++done;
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
