// zuv -o takes trials from the systems it has measured before. On every
// example and fixture, as it is and with more systems and more bars, the
// console, the log, the TeX file and the exit status are those of measuring
// every trial; the verifying way measures every trial it could take from the
// memo again and stops on any difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/io.h"
#include "driver/driver.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

struct Score {
    std::string name;                           // for the messages
    std::map<std::string, std::string> files;   // the score as j.zuv, and the files beside it
};

struct Outcome {
    int status = 0;
    std::string console, diagnostics;
    std::map<std::string, std::string> files;
    bool operator==(const Outcome&) const = default;
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The header line of twelve numbers: its place among the lines, and its numbers.
bool header_of(const std::vector<std::string>& lines, std::size_t& at, std::vector<std::string>& numbers) {
    for (at = 0; at < lines.size() && !lines[at].empty() && lines[at][0] == '%'; ++at) {
    }
    if (at == lines.size()) return false;
    std::istringstream in(lines[at]);
    numbers.clear();
    for (std::string t; in >> t;) numbers.push_back(t);
    if (numbers.size() < 12) return false;
    for (std::size_t k = 0; k < 12; ++k)
        if (numbers[k].find_first_not_of("0123456789.-") != std::string::npos) return false;
    return true;
}

std::string with_layout(const std::vector<std::string>& numbers, int pages, int systems) {
    std::vector<std::string> n = numbers;
    n[8] = std::to_string(pages);
    n[9] = std::to_string(systems);
    std::string line;
    for (const std::string& t : n) line += (line.empty() ? "" : " ") + t;
    return line;
}

// Every example and fixture, and from each that zuv accepts, with a header
// line and of a few pages at most, the same music on more systems and,
// three times over, on seven systems.
std::vector<Score> scores() {
    std::vector<fs::path> paths;
    const fs::path root(ZUV_SOURCE_DIR);
    for (const auto& e : fs::directory_iterator(root / "examples"))
        if (e.path().extension() == ".zuv") paths.push_back(e.path());
    for (const auto& e : fs::recursive_directory_iterator(root / "tests" / "fixtures"))
        if (e.path().extension() == ".zuv") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<Score> out;
    for (const fs::path& p : paths) {
        // The long optimiser score has a golden test of its own.
        if (p.filename() == "reel_o60.zuv") continue;
        Score base;
        base.name = p.lexically_relative(root).string();
        for (const auto& e : fs::directory_iterator(p.parent_path()))
            if (e.is_regular_file() && e.path().extension() != ".zuv") base.files[e.path().filename().string()] = read_file(e.path());
        const std::string text = read_file(p);
        base.files["j.zuv"] = text;
        out.push_back(base);
        // Long scores (the long MIDI piece) are measured as they are only.
        if (text.size() > 8000) continue;
        std::vector<std::string> lines = split_lines(text);
        if (lines.empty() || lines[0].find("stops") != std::string::npos || lines[0].find("refused") != std::string::npos)
            continue;
        std::size_t at = 0;
        std::vector<std::string> numbers;
        if (!header_of(lines, at, numbers)) continue;
        for (int systems : {3, 6}) {
            Score more = base;
            more.name += " on " + std::to_string(systems) + " systems";
            std::vector<std::string> l = lines;
            l[at] = with_layout(numbers, systems / 3, systems);
            more.files["j.zuv"] = joined(l);
            out.push_back(more);
        }
        // The body starts after the instrument names, the clef line and the path line.
        std::size_t body = at + 1;
        int to_skip = std::atoi(numbers[1].c_str()) + 2;
        while (body < lines.size() && to_skip > 0) {
            if (lines[body].empty() || lines[body][0] != '%') --to_skip;
            ++body;
        }
        if (body >= lines.size()) continue;
        std::vector<std::string> longer(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(body));
        longer[at] = with_layout(numbers, 2, 7);
        for (int copy = 0; copy < 3; ++copy)
            for (std::size_t k = body; k < lines.size(); ++k)
                if (!lines[k].empty()) longer.push_back(lines[k]);
        Score three = base;
        three.name += " three times on 7 systems";
        three.files["j.zuv"] = joined(longer);
        out.push_back(three);
    }
    return out;
}

Outcome run_optimiser(const Score& score, TrialMemoUse memo) {
    MemoryIo io;
    io.files = score.files;
    Outcome o;
    o.status = run_zuv(io, {"-o", "j"}, memo);
    o.console = io.console_text;
    o.diagnostics = io.diagnostic_text;
    o.files = io.files;
    return o;
}

TEST(TrialMemo, EveryScoreGivesTheReportLogAndTexOfMeasuringEveryTrial) {
    int optimised = 0;
    for (const Score& score : scores()) {
        SCOPED_TRACE(score.name);
        const Outcome every_trial = run_optimiser(score, TrialMemoUse::off);
        const Outcome remembered = run_optimiser(score, TrialMemoUse::use);
        const Outcome verified = run_optimiser(score, TrialMemoUse::verify);
        EXPECT_EQ(remembered, every_trial) << remembered.console;
        EXPECT_EQ(verified, every_trial) << verified.console;
        if (every_trial.console.find("Optimum located") != std::string::npos) ++optimised;
    }
    // The scores reach the optimiser's report, not only its refusals.
    EXPECT_GT(optimised, 100);
}

}  // namespace
}  // namespace zuv
