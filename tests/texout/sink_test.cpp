// The TeX text sink: line breaking between pieces, the end of a line, the
// placeholders a later note fills, and nothing kept in a measuring run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io.h"
#include "common/job.h"
#include "texout/sink.h"
#include "texout/text_stream.h"

namespace zuv {
namespace {

// Checks how pieces of TeX are gathered into lines and how a value known later is put into a line
// already written. addstr collects pieces in an OutLine and sends it to job.tex_stream when the
// next piece would pass column 72; end_line sends what is left, and texline writes a record
// directly. backfill then changes records in the stream. With is_last_pass false the lines are
// built in the same way, but the stream stays empty.
TEST(Addstr, BreaksBeforePassingColumn72) {
    for (bool writing : {true, false}) {
        MemoryIo io;
        Job job(io);
        job.comlast.is_last_pass = writing;
        OutLine line;
        std::string forty(40, 'a');
        addstr(job, forty, line);
        addstr(job, std::string(40, 'b'), line);
        // 40 + 40 would be 80 columns, so the first piece leaves and the second starts the new
        // line. The added percent sign keeps TeX from reading the line end as a blank.
        EXPECT_EQ(line.text, std::string(40, 'b'));
        if (writing)
            EXPECT_EQ(job.tex_stream.records(), std::vector<std::string>{forty + "%"});
        else
            EXPECT_TRUE(job.tex_stream.empty());
    }
}

TEST(Addstr, FillsOneLineUpTo72AndKeepsLongTextWhole) {
    MemoryIo io;
    Job job(io);
    job.comlast.is_last_pass = true;
    OutLine line;
    // 32 + 40 is exactly 72, which still fits: a break needs more than 72 columns.
    addstr(job, std::string(32, 'a'), line);
    addstr(job, std::string(40, 'b'), line);
    EXPECT_EQ(line.text, std::string(32, 'a') + std::string(40, 'b'));
    EXPECT_TRUE(job.tex_stream.empty());
    addstr(job, std::string(90, 'c'), line);  // too long for any line: a line of its own, whole
    EXPECT_EQ(line.text, std::string(90, 'c'));
    EXPECT_EQ(job.tex_stream.records().size(), 1u);
    // Even one character no longer fits behind the 90, so the long line is sent out whole.
    addstr(job, "}", line);
    EXPECT_EQ(line.text, "}");
    EXPECT_EQ(job.tex_stream.records().back(), std::string(90, 'c') + "%");
}

TEST(EndLine, WritesTheLineWithItsPercentAndStartsItEmpty) {
    for (bool writing : {true, false}) {
        MemoryIo io;
        Job job(io);
        job.comlast.is_last_pass = writing;
        OutLine line;
        end_line(job, line);  // an empty line writes nothing
        addstr(job, "\\pnotes{2.83}", line);
        addstr(job, "\\en", line);
        end_line(job, line);
        // texline adds no percent sign and does not touch the OutLine, so a line still being
        // gathered must be ended first to keep the order of the output.
        texline(job, "\\zuvnewclefs");
        EXPECT_EQ(line.text, "");
        if (writing)
            EXPECT_EQ(job.tex_stream.records(), (std::vector<std::string>{"\\pnotes{2.83}\\en%", "\\zuvnewclefs"}));
        else
            EXPECT_TRUE(job.tex_stream.empty());
    }
}

TEST(Backfill, AMeasuringRunHasNothingToFill) {
    MemoryIo io;
    Job job(io);
    job.comlast.is_last_pass = false;
    // Reports success although nothing was replaced, since a measuring run stores no text. The
    // same call on the empty stream of a writing run returns false.
    EXPECT_TRUE(backfill(job, "cresc2{   }", "cresc2{-4}"));
    job.comlast.is_last_pass = true;
    EXPECT_FALSE(backfill(job, "cresc2{   }", "cresc2{-4}"));
    texline(job, "\\Icresc2{   }1.2%");
    EXPECT_TRUE(backfill(job, "cresc2{   }", "cresc2{-4}"));
    EXPECT_EQ(job.tex_stream.records().back(), "\\Icresc2{-4}1.2%");
}

TEST(Backfill, ReplacesInTheNearestEarlierRecord) {
    TextStream f;
    f.write("\\Icresc2{   }1.2%");
    f.write("\\Icresc3{   }1.2\\Icresc2{   }.0%");
    f.write("\\en%");
    // The search runs from the last record back: \en% has no match, the second record is changed,
    // and the first keeps its own open placeholder.
    EXPECT_TRUE(f.replace_last("cresc2{   }", "cresc2{-4}"));
    EXPECT_EQ(f.line(0), "\\Icresc2{   }1.2%");
    EXPECT_EQ(f.line(1), "\\Icresc3{   }1.2\\Icresc2{-4}.0%");
    EXPECT_FALSE(f.replace_last("cresc4{   }", "cresc4{-4}"));
}

TEST(Backfill, TheStreamsLinesAfterTheFilledOneStayWhole) {
    MemoryIo io;
    Job job(io);
    job.comlast.is_last_pass = true;
    texline(job, "\\Icresc2{   }1.2%");
    texline(job, "\\Icresc3{   }1.2\\Icresc2{   }.0%");
    texline(job, "\\en%");
    texline(job, "{   }");
    // The last line holding it, not text that only reaches across a line end.
    EXPECT_TRUE(backfill(job, "cresc2{   }", "cresc2{-4}"));
    // The new text is two characters longer than the placeholder, so the record grows while its
    // neighbours must keep their text.
    EXPECT_TRUE(backfill(job, "cresc3{   }", "cresc3{-12.5}"));
    EXPECT_FALSE(backfill(job, "%\\en", "x"));
    EXPECT_EQ(job.tex_stream.records(), (std::vector<std::string>{"\\Icresc2{   }1.2%",
                                                                  "\\Icresc3{-12.5}1.2\\Icresc2{-4}.0%",
                                                                  "\\en%", "{   }"}));
    EXPECT_EQ(job.tex_stream.line(2), "\\en%");
}

}  // namespace
}  // namespace zuv
