// Time of pass 1 (loading the store and zuva, quiet) on the largest legal input.
//   zuv_bench                 Google Benchmark run
//   zuv_bench --once          one pass 1, for instruction counts under callgrind
//   zuv_bench --write FILE    writes the generated score
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "pass1/zuva.h"
#include "score_gen.h"

namespace {

struct Fixture {
    Fixture() {
        score = zuv_bench::generate_score(zuv_bench::ScoreShape{}, bars);
        job = std::make_unique<zuv::Job>(io);
        job->job_name = "bench";
        job->job_len = 5;
    }
    zuv::MemoryIo io;
    std::unique_ptr<zuv::Job> job;
    std::string score;
    int bars = 0;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// One pass 1 over the generated score; returns the exit status of the run.
__attribute__((noinline)) int bench_pass1_once(Fixture& f) {
    int first_call = 1, nsyst = 0;
    try {
        zuv::load_store(*f.job, f.score);
        zuv::zuva(*f.job, first_call, nsyst, f.job->bars_per_system, true);
    } catch (const zuv::Stop& s) {
        return s.status;
    }
    return 0;
}

void BM_Pass1LargestScore(benchmark::State& state) {
    Fixture& f = fixture();
    int status = 0;
    for (auto _ : state) {
        status = bench_pass1_once(f);
        benchmark::DoNotOptimize(status);
    }
    state.counters["bars"] = f.bars;
    state.counters["lines"] = static_cast<double>(f.job->inbuff.store_line_count);
    state.counters["status"] = status;
    state.counters["systems"] = f.job->c1omget.nsyst;
}
BENCHMARK(BM_Pass1LargestScore)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--once") == 0) {
        Fixture& f = fixture();
        int status = bench_pass1_once(f);
        std::printf("status %d, %d bars, %d lines, %zu characters, %d systems\n", status, f.bars,
                    f.job->inbuff.store_line_count, f.score.size(), f.job->c1omget.nsyst);
        return status;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--write") == 0) {
        std::ofstream(argv[2], std::ios::binary) << fixture().score;
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
