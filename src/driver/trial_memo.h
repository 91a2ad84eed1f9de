// What the layout optimiser remembers of its measuring runs. A trial only
// moves one bar between two systems; the systems before the first of the two
// keep their bars, and the others mostly take bars that earlier trials of the
// iteration gave them already. The measure of a system depends on its place
// (its number), its bars and the state the measuring run carries into it
// (pass2/system_state): when all three are as in an earlier run, so is the
// measure, and so is the state carried on into the next system. A trial whose
// every system is known that way takes its measures from here and runs
// neither pass; it still counts as a call of pass 2.
//
// Pass 1 gives each system its layout record from its number and bars alone
// (the records before the systems and the flag file are the same for every
// trial); every run of pass 1 is checked against that, and every measuring
// run against what is remembered. Anything unexpected, or a run that writes
// to the console or the log, and nothing more is taken from here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/limits.h"
#include "driver/optimiser_records.h"
#include "language/header.h"
#include "pass1/zuva.h"
#include "pass2/zuvb.h"

namespace zuv {

struct Job;

class TrialMemo {
public:
    explicit TrialMemo(TrialMemoUse use) : use_(use) {}

    bool usable() const { return use_ != TrialMemoUse::off && !given_up_; }
    TrialMemoUse use() const { return use_; }
    // Nothing more is taken from the memo from now on.
    void give_up() { given_up_ = true; }

    // The measures of the systems of a trial, when every one is known.
    bool measures_of(int nsyst, const BarsPerSystem& bars, SystemMeasures& measures) const;

    // After pass 1 of a trial: its layout records. False when they are not
    // those of an earlier trial for the same systems (a layout the memo
    // cannot follow makes it give up).
    bool note_layout(const Job& job, int nsyst, const BarsPerSystem& bars);

    // A measuring run of the trial's bars, which starts with the spacing
    // exponent and scale pass 1 left (as spacing_key gives them).
    void begin_run(std::uint64_t entry_spacing);
    // At the start of each system of the run: true when the measures of this
    // system and the rest are known from here on (the run can end).
    bool at_system_start(const Job& job, int nsyst, const BarsPerSystem& bars);
    // After the run: the measures of the systems it did not reach come from
    // the memo. False when the run went another way than remembered.
    bool end_run(int nsyst, const BarsPerSystem& bars, SystemMeasures& measures);

    // The spacing exponent and scale that pass 1 leaves for pass 2, as one key.
    static std::uint64_t spacing_key(float exponent, float scale);

private:
    // A system by its number, the bars before it and its own bars.
    using Place = std::tuple<int, int, int>;
    struct Layout {
        std::string records;         // its three hand-over records
        std::uint64_t spacing_after = 0;  // exponent and scale pass 1 leaves after it
    };
    struct Measured {
        float measure = 0;
        int next_state = -1;  // the state carried into the next system; -1 after the last
    };
    struct PlaceHash {
        std::size_t operator()(const std::tuple<int, int, int, int>& k) const;
    };

    // The number of a state met at the start of system s after `before` bars.
    int state_id(int s, int before, std::string&& state);
    // The measures of systems s.. of a trial whose system s starts in state
    // `state`, when every one of them is known.
    bool rest_of(int s, int before, int state, int nsyst, const BarsPerSystem& bars, SystemMeasures& measures) const;

    TrialMemoUse use_;
    bool given_up_ = false;
    bool have_prefix_ = false;
    std::vector<std::string> prefix_;  // hand-over records before the systems, then the flag file
    std::map<Place, Layout> layouts_;
    std::map<std::pair<int, int>, std::vector<std::pair<std::string, int>>> states_;  // by system and bars before
    int state_count_ = 0;
    std::map<std::uint64_t, int> entry_states_;  // state at the first system, by the spacing pass 2 starts with
    std::unordered_map<std::tuple<int, int, int, int>, Measured, PlaceHash> measured_;  // place and state

    // The run going on: its entry spacing, the states it met at its system
    // starts, and the measures of the systems it left to the memo.
    std::uint64_t run_entry_ = 0;
    std::vector<int> run_states_;
    bool run_ended_early_ = false;
    SystemMeasures run_rest_{};
};

}  // namespace zuv
