// Clearing the pass-1 voices for a new block: only the voices that got
// notes since they were last cleared need their tables cleared, and every
// voice must still start the block clear.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "language/g1etnote.h"

namespace zuv {
namespace {

void expect_all_voices_clear(const Job& job) {
    const A1ll& a = job.a1ll;
    for (int v = 1; v <= kMaxVoices; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(a.nn[v], 0);
        EXPECT_EQ(a.voice_time[v], 0);
        EXPECT_FALSE(job.c1omget.last_was_bar_rest[v]);
        for (int i = 1; i <= kMaxNotes + 1; ++i) {
            EXPECT_EQ(a.note_dur[v][i], 0);
            EXPECT_FALSE(a.note_is_rest[v][i]);
            EXPECT_EQ(a.pass1_flags[v][i], 0u);
        }
        for (int b = 0; b <= kMaxBlockBars; ++b) EXPECT_EQ(a.block_note_count[v][b], 0);
    }
}

// Fills every table of voice v as a block's notes would.
void write_notes(Job& job, int v) {
    A1ll& a = job.a1ll;
    a.nn[v] = kMaxNotes;
    a.voice_time[v] = 96;
    for (int i = 1; i <= kMaxNotes + 1; ++i) {
        a.note_dur[v][i] = 8;
        a.note_is_rest[v][i] = true;
        a.pass1_flags[v][i] = 5;
    }
    for (int b = 0; b <= kMaxBlockBars; ++b) a.block_note_count[v][b] = b + 1;
    job.c1omget.last_was_bar_rest[v] = true;
}

TEST(ClearVoices1, EveryVoiceStartsTheNextBlockClearWhicheverVoicesTheBlockBeforeUsed) {
    MemoryIo io;
    Job job(io);
    clear_voices1(job);
    expect_all_voices_clear(job);
    // A block of four voices: voice 1 from the start, the others as the
    // parser starts them; then a block of one voice, then one of two.
    write_notes(job, 1);
    for (int v : {2, 3, kMaxVoices}) {
        clear_voice1(job, v);
        write_notes(job, v);
    }
    clear_voices1(job);
    expect_all_voices_clear(job);
    write_notes(job, 1);
    clear_voices1(job);
    expect_all_voices_clear(job);
    write_notes(job, 1);
    clear_voice1(job, 7);
    write_notes(job, 7);
    clear_voices1(job);
    expect_all_voices_clear(job);
}

}  // namespace
}  // namespace zuv
