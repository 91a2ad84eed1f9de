// The checks g1etnote makes on states that other symbols open (forced beam,
// user-defined group shift, repeated ornaments, a waiting clef): each state
// is set directly, as the symbol that opens it would.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "pass1/zuva.h"

namespace zuv {
namespace {

const std::string kHeader = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";

struct Parsed {
    int status = 0;  // 0: the block was read, else the stop's status
    std::string console;
};

// Reads the header, opens one state, then reads the first block.
template <typename Open>
Parsed parse_first_block(const std::string& body, Open open) {
    MemoryIo io;
    Job job(io);
    load_store(job, kHeader + body);
    Parsed p;
    try {
        int nsyst = 0;
        pass1_start(job, 1, nsyst, true);
        open(job.c1omget);
        pass1_read_block(job);
    } catch (const Stop& s) {
        p.status = s.status;
    }
    p.console = io.console_text;
    return p;
}

std::string error_line(const std::string& console) {
    std::size_t at = console.find(" ERROR in line");
    if (at == std::string::npos) return "";
    return console.substr(at, console.find('\n', at) - at);
}

TEST(Parse1OpenState, ChecksOfOpenStates) {
    struct Case {
        std::string body;
        void (*open)(C1omget&);
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"c4 /\n", [](C1omget& g) { g.forced_beam_open = true; }, 1,
         " ERROR in line 5, bar 1 Unbeamable thing in forced beam"},
        {"c8 d e f g a b c /\n", [](C1omget& g) { g.forced_beam_open = true; }, 1,
         " ERROR in line 5, bar 2 Block ended with forced beam open"},
        // An xtuplet's total length is no single beamed note.
        {"c4x3 d e c8 d e f g a /\n", [](C1omget& g) { g.forced_beam_open = true; }, 1,
         " ERROR in line 5, bar 2 Block ended with forced beam open"},
        {"c0 c4 d e f /\n", [](C1omget& g) { g.user_shift_on = true; }, 1,
         " ERROR in line 5, bar 2 Bar ended with user-defined shift still on"},
        {"c0 c0 /\n", [](C1omget& g) { g.user_shift_on = true; }, 1,
         " ERROR in line 5, bar 3 Bar ended with user-defined shift still on"},
        {"c4 d e f /\n", [](C1omget& g) { g.rep_orn_on = true; }, 0,
         " ERROR in line 5, bar 2 WARNING: Block ended with repeated ornament still on"},
        {"/\n", [](C1omget& g) { g.clef_waiting = true; }, 1,
         " ERROR in line 5, bar 1 May not enter clef at end of input block"},
        {"c0 /\n", [](C1omget& g) { g.clef_waiting = true; }, 0, ""},
    };
    for (const auto& c : cases) {
        Parsed p = parse_first_block(c.body, c.open);
        SCOPED_TRACE(c.body);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(error_line(p.console), c.error);
    }
}

}  // namespace
}  // namespace zuv
