// Accidental macros before notes.
#include <gtest/gtest.h>

#include "common/bits.h"
#include "common/job.h"
#include "elements/accidentals.h"

namespace zuv {
namespace {

TEST(Doacc, PlainShiftedBigAndCautionaryForms) {
    MemoryIo io;
    Job job(io);
    struct Case {
        int hshift, vfield;
        std::uint32_t word;
        bool cautionary;
        std::string text;
    };
    // Level 36 is c'' on a treble staff (octave state 0 before each case).
    const Case cases[] = {
        {-107, 0, 2, false, "\\sh{'c}"},
        {-10, 0, 2, false, "\\loffset{.50}{\\sh{'c}}"},
        {-10, 33, 2, false, "\\loffset{.50}{\\sh{'d}}"},
        {30, 0, 1, false, "\\roffset{1.50}{\\fl{'c}}"},
        {-107, 0, 3 | 8, false, "\\bigna{'c}"},
        {-107, 0, 3, true, "\\cna{'c}"},
        {-107, 0, 6, false, "\\dsh{'c}"},
        {-107, 0, 5, false, "\\dfl{'c}"},
    };
    for (const auto& c : cases) {
        job.comoct.octave_state = 0;
        std::string text;
        doacc(job, c.hshift, c.vfield, text, c.word, 36, 35, c.cautionary);
        EXPECT_EQ(text, c.text);
    }
    job.comoct.octave_state = 0;
    std::string text;
    doacc(job, -107, 0, text, 2, 29, 35, false);
    EXPECT_EQ(text, "\\sh c");
}

TEST(Doacc, UnknownCodeWarns) {
    MemoryIo io;
    Job job(io);
    EXPECT_EQ(accsym(job, 4), "");
    EXPECT_EQ(io.console_text, " bad accidental: 4\n");
}

}  // namespace
}  // namespace zuv
