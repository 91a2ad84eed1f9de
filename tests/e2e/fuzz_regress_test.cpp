// Inputs on which the fuzz target once found a crash or a sanitizer report.
// Each runs through the zuv binary (sanitized in the sanitizer build) and
// must end in order: exit 1 when its first line says it stops or is refused,
// else exit 0, and never a sanitizer report. A first line that begins with
// "% zuv -o" runs it with the optimiser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/harness.h"

using zuv_e2e::Scratch;

namespace {

namespace fs = std::filesystem;

std::string first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(FuzzRegress, EveryFoundInputEndsInOrder) {
    for (const auto& entry : fs::directory_iterator(fs::path(ZUV_FIXTURES) / "fuzz")) {
        if (entry.path().extension() != ".zuv") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string head = first_line(entry.path());
        const bool refused = head.find("stops") != std::string::npos || head.find("refused") != std::string::npos;
        Scratch s;
        s.copy_fixture("fuzz/" + name, "f.zuv");
        std::vector<std::string> args = {"f"};
        if (head.rfind("% zuv -o", 0) == 0) args.insert(args.begin(), "-o");
        auto r = s.run(args);
        EXPECT_EQ(r.status, refused ? 1 : 0) << r.console;
        EXPECT_EQ(r.console.find("runtime error"), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Sanitizer"), std::string::npos) << r.console;
        EXPECT_EQ(s.exists("f.tex"), !refused) << r.console;
    }
}

}  // namespace
