// The pass-2 driver run in-process: the measuring run and the run that writes.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "driver/outputs.h"
#include "driver/driver.h"
#include "pass1/zuva.h"
#include "pass2/handover.h"
#include "pass2/zuvb.h"

namespace zuv {
namespace {

// Runs both passes in memory on a short score and compares what the measuring run and the writing
// run leave behind. TwoPasses::passes loads the score, runs zuva and then zuvb on the same job,
// with last_run 0 to measure and 1 to write. The measures come back indexed by system from 1, and
// the .tex file is looked for after commit_outputs.
const char* kScore =
    "1 1 4 4 4 4 0 0 1 2 20 0\nPiano\nt\n./\n"
    "c8 d e f g2 | a4 b c d | e2 f | g0 /\n";

struct TwoPasses {
    MemoryIo io;
    Job job{io};
    SystemMeasures measures{};
    int ncalls = 0;
    void passes(int last_run, const char* score = kScore) {
        load_store(job, score);
        int first_call = 1;
        zuva(job, first_call, job.nsyst, job.bars_per_system, true);
        zuvb(job, last_run, measures, ncalls, true);
    }
};

TEST(Zuvb, MeasuringRunWritesNothingAndMeasuresEverySystem) {
    TwoPasses r;
    r.passes(0);
    EXPECT_EQ(r.ncalls, 1);
    EXPECT_EQ(r.io.files.count("./a.tex"), 0u);
    for (const auto& [name, text] : r.io.files) EXPECT_EQ(name.find(".tex"), std::string::npos) << name;
    EXPECT_GT(r.measures[1], 0.0f);
    EXPECT_GT(r.measures[2], 0.0f);
    // The score asks for two systems, so slot 3 keeps the zero it was initialised with.
    EXPECT_EQ(r.measures[3], 0.0f);
}

TEST(Zuvb, WritingRunMeasuresTheSameAsTheMeasuringRun) {
    TwoPasses measuring, writing;
    measuring.passes(0);
    writing.job.job_name = "a";
    writing.job.job_len = 1;
    writing.passes(1);
    commit_outputs(writing.job);
    EXPECT_EQ(writing.io.files.count("./a.tex"), 1u);
    EXPECT_FLOAT_EQ(writing.measures[1], measuring.measures[1]);
    EXPECT_FLOAT_EQ(writing.measures[2], measuring.measures[2]);
}

// One system with a left repeat inside its first bar: the repeat's room (1.32
// noteheads) is taken from the width that the system's spacing shares out.
TEST(Zuvb, RepeatInsideABarTakesItsRoomFromTheMeasure) {
    TwoPasses r;
    r.passes(0, "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nc2 Rl d2 | e0 /\n");
    HandoverStart h;
    read_handover_start(r.job, h);
    SystemRecord sys;
    read_system_record(r.job, sys);
    ASSERT_EQ(sys.bars, 2);
    // The first system is indented, so that share of the page width is not available to it.
    float width = (1 - r.job.header2.first_indent) * h.page_width_pt;
    float room = 1.32f * h.space_unit_pt;
    // What remains after the fixed widths, 0.4 for each of the two bars and the repeat's room is
    // divided among the after-rule skips and the spacing units.
    float expected = (width - 20 * sys.fixed - 0.4f * 2 - room) / (2 * h.after_rule_skip_pt + sys.units);
    EXPECT_NEAR(r.measures[1], expected, 1e-4f);
}

}  // namespace
}  // namespace zuv
