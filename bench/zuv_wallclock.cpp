// Whole-process times of the zuv program, as a user meets them: each case
// is a generated score, run again and again in a scratch directory; the
// table gives the median wall-clock and processor time of one run.
//   zuv_wallclock [--runs N] [--zuv PATH] [--keep DIR] [--empty PATH]
// The first row times a program that does nothing (linked as zuv is), for
// the cost of starting any program at that moment.
// When an ABC typesetter (abcm2ps) is installed, the same music goes
// through it too, beside zuv; when it is not, its column stays empty.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "score_gen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Times {
    double wall_ms = 0, cpu_ms = 0;
    bool ok = false;
};

// One run of a program in dir, its output to /dev/null.
Times run_once(const std::vector<std::string>& argv, const fs::path& dir) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    Times t;
    if (rc == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const auto end = std::chrono::steady_clock::now();
        t.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
        t.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    fs::current_path(here);
    posix_spawn_file_actions_destroy(&actions);
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string p = path;
    for (std::size_t start = 0; start <= p.size();) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        if (end > start && ::access((p.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

struct Case {
    std::string name;
    std::string job;
    int bars, systems, pages;
    bool midi, optimise;
    int runs_divisor;  // long cases run fewer times
};

std::string figure(const Times& t, double value) {
    if (!t.ok) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, value < 10 ? "%.2f ms" : value < 1000 ? "%.1f ms" : "%.0f ms", value);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 41;
    std::string zuv = ZUV_BINARY;
    std::string keep;
    std::string empty;  // the program that does nothing, timed first
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--zuv") == 0) zuv = argv[i + 1];
        else if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
        else if (std::strcmp(argv[i], "--empty") == 0) empty = argv[i + 1];
    }
    zuv = fs::absolute(zuv).string();
    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("zuv-wallclock-" + std::to_string(::getpid()))
                                      : fs::path(keep);
    fs::create_directories(dir);
    const bool peer = on_path("abcm2ps");

    // Both long cases come with and without MIDI (a MIDI track grows as
    // far as the music needs: the 1600-bar track holds about 65 KB).
    const std::vector<Case> cases = {
        {"1 bar, MIDI", "one", 1, 1, 1, true, false, 1},
        {"100 bars, MIDI", "r100", 100, 8, 1, true, false, 1},
        {"400 bars, MIDI", "r400", 400, 31, 3, true, false, 1},
        {"400 bars", "r400n", 400, 31, 3, false, false, 1},
        {"1600 bars, MIDI", "r1600", 1600, 123, 13, true, false, 2},
        {"1600 bars", "r1600n", 1600, 123, 13, false, false, 2},
        {"-o, 400 bars, 60 systems", "o60", 400, 60, 10, true, true, 20},
    };
#ifdef EMPTY_PROGRAM
    if (empty.empty()) empty = EMPTY_PROGRAM;
#endif
    // Every program to time: the empty one (what starting any program costs
    // at the moment), then zuv and its peer on each case.
    struct Timed {
        std::vector<std::string> argv;
        int every = 1;  // runs in every n-th round only (long cases)
        std::vector<double> wall, cpu;
        bool ok = true;
    };
    std::vector<Timed> timed;
    if (!empty.empty()) timed.push_back({{fs::absolute(empty).string()}, 1, {}, {}, true});
    std::vector<std::size_t> zuv_slot, peer_slot;
    for (const Case& c : cases) {
        std::ofstream(dir / (c.job + ".zuv"), std::ios::binary) << zuv_bench::reel_score(c.bars, c.systems, c.pages, c.midi);
        std::vector<std::string> args = {zuv};
        if (c.optimise) args.push_back("-o");
        args.push_back(c.job);
        zuv_slot.push_back(timed.size());
        timed.push_back({args, c.runs_divisor, {}, {}, true});
        peer_slot.push_back(timed.size());
        if (peer && !c.optimise) {
            std::ofstream(dir / (c.job + ".abc"), std::ios::binary) << zuv_bench::reel_abc(c.bars);
            timed.push_back({{"abcm2ps", c.job + ".abc", "-O", c.job + ".ps"}, c.runs_divisor, {}, {}, true});
        }
    }
    // The machine's speed drifts from minute to minute: the runs go round
    // all programs in turn, so that a slow minute falls on every case alike.
    // Round 0 only warms the caches.
    for (int round = 0; round <= runs; ++round) {
        for (Timed& t : timed) {
            if (!t.ok || (round > 0 && (round - 1) % t.every != 0)) continue;
            const Times one = run_once(t.argv, dir);
            t.ok = one.ok;
            if (round == 0) continue;
            t.wall.push_back(one.wall_ms);
            t.cpu.push_back(one.cpu_ms);
        }
    }
    auto result = [&](std::size_t slot) {
        const Timed& t = timed[slot];
        return t.ok ? Times{median(t.wall), median(t.cpu), true} : Times{};
    };
    std::printf("%-26s %12s %12s %14s\n", "case", "wall", "processor", "abcm2ps wall");
    if (!empty.empty()) {
        const Times e = result(0);
        std::printf("%-26s %12s %12s\n", "empty program", figure(e, e.wall_ms).c_str(), figure(e, e.cpu_ms).c_str());
    }
    std::vector<Times> zuv_times;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Times t = result(zuv_slot[i]);
        zuv_times.push_back(t);
        const bool has_peer = peer && !c.optimise;
        const Times p = has_peer ? result(peer_slot[i]) : Times{};
        std::printf("%-26s %12s %12s %14s\n", c.name.c_str(), figure(t, t.wall_ms).c_str(), figure(t, t.cpu_ms).c_str(),
                    has_peer ? figure(p, p.wall_ms).c_str() : "");
    }
    // 1600 bars against 400 bars, with MIDI (cases 4 and 2) and without (5 and 3).
    for (auto [long_case, short_case, what] : {std::tuple{4, 2, "MIDI"}, std::tuple{5, 3, "no MIDI"}}) {
        const Times& l = zuv_times[static_cast<std::size_t>(long_case)];
        const Times& s = zuv_times[static_cast<std::size_t>(short_case)];
        if (l.ok && s.ok)
            std::printf("1600 bars / 400 bars, %s: wall %.2f, processor %.2f\n", what, l.wall_ms / s.wall_ms,
                        l.cpu_ms / s.cpu_ms);
    }
    if (!peer) std::printf("abcm2ps is not installed: no peer figures\n");
    if (keep.empty()) fs::remove_all(dir);
    return 0;
}
