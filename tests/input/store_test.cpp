// The input store and the scanners.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "driver/driver.h"
#include "input/store.h"

namespace zuv {
namespace {

// Stores five lines and expects three back: the two starting with % are gone, abc has lost its
// trailing blanks, and the empty line is one blank.
TEST(Store, CommentLinesAreDroppedAndBlankLinesStoredAsOneBlank) {
    MemoryIo io;
    Job job(io);
    load_store(job, "% comment\nabc   \n\n%x\nd\n");
    EXPECT_EQ(job.inbuff.store_line_count, 3);
    EXPECT_EQ(job.inbuff.line_text(1), "abc");
    EXPECT_EQ(job.inbuff.line_text(2), " ");
    EXPECT_EQ(job.inbuff.line_text(3), "d");
}

}  // namespace
}  // namespace zuv
