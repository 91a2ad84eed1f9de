#include "driver/optimiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "common/format.h"
#include "common/job.h"
#include "driver/diagnostics.h"
#include "driver/trial_memo.h"
#include "pass1/kept_parse.h"
#include "pass1/zuva.h"
#include "pass2/zuvb.h"

namespace zuv {

namespace {

// The systems the tables hold: with npages 0 the header's nsyst counts bars
// per system, not systems, and may exceed the tables until pass 1 refuses it.
int table_count(int n) { return std::clamp(n, 0, kMaxSystems); }

using Bars = BarsPerSystem;
using Measures = OneBased<float, kMaxSystems>;

// A list-directed line on the console and the same record in the log.
void list_line(Job& job, const ListLine& line) {
    console_raw(job, line.text());
    log_line(job, line.text());
}

// The bars-per-system list in rows of at most 20, each value in 3 characters.
void list_rows(Job& job, const Bars& bars, int n) {
    n = table_count(n);
    for (int first = 1; first <= n; first += 20) {
        std::string row = "     ";
        for (int s = first; s <= std::min(n, first + 19); ++s) row += fmt_i(bars[s], 3);
        console_raw(job, row);
        log_line(job, row);
    }
}

struct Trial {
    Measures measures{};
    float mean = 0, spread = 0;
};

[[noreturn]] void memo_broken(Job& job) {
    console_line_and_stop(job, "Program error in the optimiser's remembered trials, send source to Dr. Zam");
}

// One measuring run of both passes with the bars-per-system list given
// (or, on the first run, decided by pass 1 itself). Pass 1 reads the input
// on the first run only; the later ones start from what it kept. A trial
// whose systems the memo knows all takes their measures from it.
Trial measure(Job& job, int first_call, Bars& bars, KeptParse& kept, TrialMemo& memo) {
    Trial t;
    bool known = !first_call && kept.usable && memo.measures_of(job.nsyst, bars, t.measures);
    if (known && memo.use() == TrialMemoUse::use) {
        job.ncalls += 1;
        poestats(job.nsyst, t.measures, t.mean, t.spread);
        return t;
    }
    const long long writes_before = job.output_writes;
    int call = first_call;
    if (first_call)
        zuva_keeping(job, call, job.nsyst, bars, true, kept);
    else
        zuva_from_kept(job, job.nsyst, bars, kept);
    if (!kept.usable) memo.give_up();
    bool as_remembered = !memo.usable() || memo.note_layout(job, job.nsyst, bars);
    const bool remember = memo.usable() && as_remembered;
    Trial run;
    if (remember) {
        memo.begin_run(TrialMemo::spacing_key(job.comeon.space_exponent, job.comeon.space_scale));
        job.system_start_hook = [&memo, &bars](Job& j) { return memo.at_system_start(j, j.nsyst, bars); };
    }
    zuvb(job, 0, run.measures, job.ncalls, true);
    job.system_start_hook = nullptr;
    if (remember) as_remembered = memo.end_run(job.nsyst, bars, run.measures);
    // Messages of a trial would be missing from a trial taken from the memo.
    if (job.output_writes != writes_before || !kept.usable) memo.give_up();
    if (known && std::memcmp(run.measures.slots.data(), t.measures.slots.data(), sizeof t.measures) != 0) as_remembered = false;
    if (!as_remembered) {
        if (memo.use() == TrialMemoUse::verify) memo_broken(job);
        memo.give_up();
    }
    poestats(job.nsyst, run.measures, run.mean, run.spread);
    return run;
}

}  // namespace

void optimise(Job& job) {
    int& numit = job.numit;
    numit = 1;
    Bars bars = job.bars_per_system;
    Bars initial{};
    float initial_error = 0;
    Trial current;
    bool first = true;
    OneBased<int, kMaxSystems> order{};
    auto kept = std::make_unique<KeptParse>();
    TrialMemo memo(job.trial_memo);
    // Include files put their lines into the store while pass 1 reads it; a
    // later reading starts from the store as it was loaded, or an `AR` file
    // would be inserted once more by every trial.
    const auto loaded = std::make_unique<Inbuff>(job.inbuff);
    auto read_from_loaded_store = [&] {
        if (job.inbuff.store_line_count != loaded->store_line_count) job.inbuff = *loaded;
    };
    while (true) {
        printl(job, "Starting an iteration");
        if (!first && !kept->usable) read_from_loaded_store();
        current = measure(job, first ? 1 : 0, bars, *kept, memo);
        if (first) {
            initial_error = current.spread;
            initial = bars;
            first = false;
        }
        int n = table_count(job.nsyst);
        sortpoe(n, current.measures, order);
        if (n < 1) break;
        bool improved = false;
        bool done = false;
        for (int a = n; a >= 1 && !improved; --a) {
            int iup = order[a];
            list_line(job, ListLine().str("isysu=").i(iup));
            if (current.measures[iup] < current.mean) continue;
            for (int b = 1; b <= n && !improved; ++b) {
                int idown = order[b];
                if (idown == iup || bars[idown] == 1 ||
                    current.measures[idown] > current.mean)
                    continue;
                Bars trial_bars = bars;
                trial_bars[iup] += 1;
                trial_bars[idown] -= 1;
                if (!kept->usable) read_from_loaded_store();
                Trial trial = measure(job, 0, trial_bars, *kept, memo);
                if (trial.spread < current.spread) {
                    improved = true;
                    bars = trial_bars;
                    current = trial;
                    list_line(job, ListLine().str("Improved with iup,idown,devnorm:").i(iup).i(idown).r(trial.spread));
                    list_rows(job, bars, n);
                    sortpoe(n, current.measures, order);
                    if (numit == 200) done = true;
                    numit += 1;
                }
            }
        }
        if (!improved || done) break;
    }

    list_line(job, ListLine().str("Optimum located, numit:").i(numit).str(",  ncalls:").i(job.ncalls));
    list_line(job, ListLine().str("Final error:").r(current.spread).str(", initial error:").r(initial_error));
    float improvement = initial_error != 0 ? 100 * (1 - current.spread / initial_error) : 0;
    list_line(job, ListLine().str("Percentage improvement:").r(improvement));
    printl(job, "Initial bars/system:");
    list_rows(job, initial, job.nsyst);
    printl(job, "Final bars/system:");
    list_rows(job, bars, job.nsyst);

    int first_call = 0;
    job.bars_per_system = bars;
    read_from_loaded_store();
    zuva(job, first_call, job.nsyst, job.bars_per_system, false);
    zuvb(job, 1, job.system_measures, job.ncalls, false);
}

void poestats(int n, const OneBased<float, kMaxSystems>& x, float& mean, float& spread) {
    n = table_count(n);
    long double sum = 0, squares = 0;
    for (int i = 1; i <= n; ++i) {
        sum += x[i];
        squares += static_cast<long double>(x[i]) * x[i];
    }
    mean = n > 0 ? static_cast<float>(sum / n) : 0.0f;
    long double ratio = sum != 0 ? n * squares / (sum * sum) - 1 : 0;
    spread = static_cast<float>(std::sqrt(std::max(ratio, 0.0L)));
}

void sortpoe(int n, const OneBased<float, kMaxSystems>& x, OneBased<int, kMaxSystems>& order) {
    n = table_count(n);
    for (int i = 1; i <= n; ++i) order[i] = i;
    for (int i = 1; i <= n - 1; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (x[order[i]] > x[order[j]])
                std::swap(order[i], order[j]);
}

}  // namespace zuv
