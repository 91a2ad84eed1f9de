// Bit fields of the note store's flag words.
#include <gtest/gtest.h>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "language/notestore.h"

namespace zuv {
namespace {

// Checks that packing a value into a flag word leaves the neighbouring bits alone. Fields are
// given by width and lowest bit, or by a named constant holding both; setbits writes them and
// igetbits reads them back. The tests start from words of all ones or all zeros, so a stray change
// shows in either direction, and read warnings from the in-memory console.
TEST(Bits, SetbitsClearsOnlyItsField) {
    MemoryIo io;
    Job job(io);
    std::uint32_t word = 0xFFFFFFFFu;
    setbits(job, word, 5, 5, 0);
    EXPECT_EQ(word, 0xFFFFFC1Fu);  // bits 0-4 and 10-31 stay set
    setbits(job, word, 5, 5, 21);
    EXPECT_EQ(igetbits(word, 5, 5), 21);
    // Filling the field with ones again must give a full word, which proves that no bit outside it
    // was cleared.
    EXPECT_EQ(word | (31u << 5), 0xFFFFFFFFu);
    EXPECT_TRUE(io.console_text.empty());
}

TEST(Bits, TooWideValueWarnsAndKeepsTheNeighbours) {
    MemoryIo io;
    Job job(io);
    std::uint32_t word = 0;
    setbits(job, word, 3, 4, 9);  // 1001 in a 3-bit field
    // Only the low three bits, 001, are stored; the top bit of 9 would have landed on bit 7, in
    // the next field.
    EXPECT_EQ(word, 1u << 4);
    EXPECT_EQ(io.console_text, "\n WARNING in setbits: ivalue > ibase\n");
}

TEST(Bits, ChordVoiceHoldsVoicesUpTo24WithoutTouchingTheLevel) {
    // 15 is the largest voice that fits four bits and 16 the first that needs a fifth.
    for (int voice : {1, 15, 16, 24}) {
        std::uint32_t w1 = 0;
        MemoryIo io;
        Job job(io);
        setbits(job, w1, chord1::kLevel, 127);
        set_chord_voice(w1, voice);
        EXPECT_EQ(chord_voice(w1), voice);
        EXPECT_EQ(igetbits(w1, chord1::kLevel), 127);
    }
}

TEST(Bits, NamedBitsMatchTheFlagWordLayout) {
    // A few anchors of the layout the bar writers rely on.
    EXPECT_EQ(nf2::kKeyChange, 28);
    EXPECT_EQ(nf3::kXtupNumber.shift, 22);
    EXPECT_EQ(nf4::kClefNumber.shift, 12);
    EXPECT_EQ(nf4::kStemGiven, 30);
    EXPECT_EQ(nf5::kXtupStart, 28);
    EXPECT_EQ(norn::kArpeggio, 27);
    EXPECT_EQ(chord1::kLevel.shift, 12);
    EXPECT_EQ(chord2::kAccHShift.shift, 20);
}

TEST(Bits, BothBeamAdjustmentsCopyAsOneField) {
    MemoryIo io;
    Job job(io);
    std::uint32_t from = 0xFFFFFFFFu, to = 0;
    // Adjustments are stored with 30 added, so that negative ones fit an unsigned field: -2
    // becomes 28.
    setbits(job, from, nf2::kBeamAdj1, 30 + 3);
    setbits(job, from, nf2::kBeamAdj2, 30 - 2);
    setbits(job, to, nf2::kBeamAdjs, igetbits(from, nf2::kBeamAdjs));
    EXPECT_EQ(igetbits(to, nf2::kBeamAdj1), 33);
    EXPECT_EQ(igetbits(to, nf2::kBeamAdj2), 28);
    EXPECT_EQ(to & ~nf2::kBeamAdjs.mask(), 0u);  // nothing else of the word is copied
    EXPECT_TRUE(io.console_text.empty());
}

}  // namespace
}  // namespace zuv
