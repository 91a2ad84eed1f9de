// An input that ends without its last "/": pass 1 adds the "/" to the store
// where pass 2 then reads it. A text line (a title) taken whole by its symbol
// stays as written and the "/" gets a line of its own; a blank last line gets
// the "/" in the column pass 1 read it.
#include <gtest/gtest.h>

#include <string>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "pass1/zuva.h"

namespace zuv {
namespace {

const std::string kHeader = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";

TEST(ClosingSlash, TheAddedSlashStandsWherePassTwoReadsIt) {
    struct Case {
        std::string body;
        int lines;              // stored lines after pass 1
        std::string last_two;   // the last two stored lines, joined by "|"
    };
    const Case cases[] = {
        {"c4 d e f /\ng a b c Tt\nTitle\n", 8, "Title| /"},
        {"c4 d e f /\ng a b c\n", 6, "c4 d e f /|g a b c /"},
        {"c4 d e f |\n\n", 6, "c4 d e f || / "},
    };
    for (const Case& c : cases) {
        MemoryIo io;
        Job job(io);
        load_store(job, kHeader + c.body);
        int nsyst = 0;
        pass1_start(job, 1, nsyst, true);
        while (pass1_read_block(job)) pass1_account_block(job, true);
        const Inbuff& s = job.inbuff;
        EXPECT_EQ(s.store_line_count, c.lines) << c.body;
        if (s.store_line_count != c.lines) continue;
        EXPECT_EQ(s.line_text(c.lines - 1) + "|" + s.line_text(c.lines), c.last_two) << c.body;
        EXPECT_EQ(static_cast<int>(s.store_text.size()), s.line_start(c.lines) + s.store_line_len[c.lines]) << c.body;
        EXPECT_EQ(s.file_line(c.lines), s.file_line(c.lines - 1) + (c.lines == 8 ? 0 : 1)) << c.body;
    }
}

}  // namespace
}  // namespace zuv
