/*
 * Stores the outcome of measuring runs as a chain: place, bars and starting state of a system lead
 * to its measure and to the state of the next system. A run fills the tables in a fixed order:
 * note_layout after pass 1, begin_run, at_system_start at each system, then end_run. measures_of
 * answers a whole trial by following the chain from the first system, and at_system_start follows
 * it from the middle of a run. A false from note_layout or end_run means that a result contradicts
 * a stored one.
 */
#include "driver/trial_memo.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "common/job.h"
#include "pass2/system_state.h"

namespace zuv {

namespace {

// The systems the tables hold (with npages 0 the header's nsyst is not a system count).
int system_count(int nsyst) { return std::clamp(nsyst, 0, kMaxSystems); }

std::size_t at(int i) { return static_cast<std::size_t>(i); }

}  // namespace

// Equal hashes do no harm beyond a slower lookup, since the map still compares the whole tuple.
std::size_t TrialMemo::PlaceHash::operator()(const std::tuple<int, int, int, int>& k) const {
    std::uint64_t h = 1469598103934665603ULL;
    for (int v : {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)}) {
        h ^= static_cast<std::uint32_t>(v);
        h *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(h);
}

// The exponent's bits fill the upper half and the scale's the lower, so two keys agree only when
// both floats are bit for bit the same.
std::uint64_t TrialMemo::spacing_key(float exponent, float scale) {
    return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(exponent)) << 32) | std::bit_cast<std::uint32_t>(scale);
}

int TrialMemo::state_id(int s, int before, std::string&& state) {
    // States are compared only within one system number and count of bars before it, but the
    // numbers come from one counter shared by all places.
    auto& met = states_[{s, before}];
    for (const auto& [known, id] : met)
        if (known == state) return id;
    met.emplace_back(std::move(state), state_count_);
    return state_count_++;
}

bool TrialMemo::rest_of(int s, int before, int state, int nsyst, const BarsPerSystem& bars,
                        SystemMeasures& measures) const {
    const int n = system_count(nsyst);
    for (; s <= n; ++s) {
        // With bars 4, 5, 3 the lookups use 0, 4 and 9 bars before; each entry found supplies the
        // state for the next lookup.
        auto it = measured_.find({s, before, bars[s], state});
        if (it == measured_.end()) return false;
        measures[s] = it->second.measure;
        state = it->second.next_state;
        before += bars[s];
    }
    return true;
}

bool TrialMemo::measures_of(int nsyst, const BarsPerSystem& bars, SystemMeasures& measures) const {
    const int n = system_count(nsyst);
    if (!usable() || n < 1) return false;
    int before_last = 0;
    for (int s = 1; s < n; ++s) before_last += bars[s];
    // The last system's layout holds the spacing pass 1 would leave, which in turn gives the state
    // at the first system without running either pass.
    auto last = layouts_.find({n, before_last, bars[n]});
    if (last == layouts_.end()) return false;
    auto entry = entry_states_.find(last->second.spacing_after);
    if (entry == entry_states_.end()) return false;
    // Filled separately because rest_of may fail halfway; the caller's measures change only on
    // success.
    SystemMeasures found{};
    if (!rest_of(1, 0, entry->second, nsyst, bars, found)) return false;
    measures = found;
    return true;
}

bool TrialMemo::note_layout(const Job& job, int nsyst, const BarsPerSystem& bars) {
    const int n = system_count(nsyst);
    const std::vector<std::string>& r = job.unit12.records();
    if (n < 1 || r.size() < 3 * at(n)) {
        give_up();  // a layout of no systems, or one that ends early: nothing to remember
        return true;
    }
    // The systems' records are the last 3 * n. With 20 records and 5 systems, start is 5 and
    // system 2 has indices 8 to 10.
    const std::size_t start = r.size() - 3 * at(n);
    std::vector<std::string> prefix(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(start));
    for (const std::string& flag : job.unit13.records()) prefix.push_back(flag);
    if (!have_prefix_) {
        prefix_ = std::move(prefix);
        have_prefix_ = true;
    } else if (prefix != prefix_) {
        return false;
    }
    int before = 0;
    for (int s = 1; s <= n; ++s) {
        const std::size_t k = start + 3 * at(s - 1);
        Layout layout;
        layout.records = r[k] + '\n' + r[k + 1] + '\n' + r[k + 2];
        if (s == n) layout.spacing_after = spacing_key(job.comeon.space_exponent, job.comeon.space_scale);
        auto [it, fresh] = layouts_.try_emplace({s, before, bars[s]}, layout);
        if (!fresh && (it->second.records != layout.records || it->second.spacing_after != layout.spacing_after))
            return false;
        before += bars[s];
    }
    return true;
}

void TrialMemo::begin_run(std::uint64_t entry_spacing) {
    run_entry_ = entry_spacing;
    run_states_.clear();
    run_ended_early_ = false;
    run_rest_ = {};
}

bool TrialMemo::at_system_start(const Job& job, int nsyst, const BarsPerSystem& bars) {
    const int n = system_count(nsyst);
    const int s = job.p2drv.system_counter;
    // A run that does not start its systems one by one as laid out is not remembered.
    if (s != static_cast<int>(run_states_.size()) + 1 || s > n) {
        // One entry more than there are systems makes end_run see reached > n and store nothing.
        run_states_.assign(at(n) + 1, -1);
        return false;
    }
    int before = 0;
    for (int k = 1; k < s; ++k) before += bars[k];
    const int state = state_id(s, before, system_start_state(job));
    run_states_.push_back(state);
    // When verifying, the run goes on to its end, so that end_run can compare every system.
    if (use_ != TrialMemoUse::use || !usable()) return false;
    run_ended_early_ = rest_of(s, before, state, nsyst, bars, run_rest_);
    return run_ended_early_;
}

bool TrialMemo::end_run(int nsyst, const BarsPerSystem& bars, SystemMeasures& measures) {
    const int n = system_count(nsyst);
    const int reached = static_cast<int>(run_states_.size());
    // A run of 5 systems ended at the start of system 3 has three states: systems 3 to 5 are
    // filled in here, and only 1 and 2 are checked or stored below.
    if (run_ended_early_)
        for (int s = reached; s <= n; ++s) measures[s] = run_rest_[s];
    if (n < 1 || reached > n || (!run_ended_early_ && reached != n)) return true;
    auto [entry, fresh_entry] = entry_states_.try_emplace(run_entry_, run_states_[0]);
    if (!fresh_entry && entry->second != run_states_[0]) return false;
    // Every system the run measured, with the state it handed on.
    const int measured = run_ended_early_ ? reached - 1 : n;
    int before = 0;
    for (int s = 1; s <= measured; ++s) {
        Measured m{measures[s], s < reached ? run_states_[at(s)] : -1};
        auto [it, fresh] = measured_.try_emplace({s, before, bars[s], run_states_[at(s - 1)]}, m);
        // Comparing bits rather than values makes even 0 and -0 count as different.
        if (!fresh && (std::bit_cast<std::uint32_t>(it->second.measure) != std::bit_cast<std::uint32_t>(m.measure) ||
                       it->second.next_state != m.next_state))
            return false;
        before += bars[s];
    }
    return true;
}

}  // namespace zuv
