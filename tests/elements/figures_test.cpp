// Figured bass: the figure characters, the shift of a figure from the text
// position, the figures' times as the reader records them and the figures a
// bar writes at each note of voice 1.
#include <gtest/gtest.h>

#include <string>

#include "common/io.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/driver.h"
#include "elements/figures.h"
#include "language/getnote.h"
#include "language/header.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {
namespace {

TEST(Putfig, AccidentalsAloneAndBeforeADigit) {
    const std::pair<const char*, const char*> cases[] = {
        {"#", "\\sharpfig"}, {"-", "\\flatfig"},  {"n", "\\natfig"},   {"#6", "\\fsmsh6"},
        {"-7", "\\fsmfl7"},  {"n4", "\\fsmna4"},  {"6#", "6\\sharpfig"}, {"64-", "64\\flatfig"},
        {"6_", "6_"},
        // A letter after an accidental stays apart from its macro name; the natural is one too.
        {"#x", "\\sharpfig x"}, {"-x6", "\\flatfig x6"}, {"6x", "6x"}, {"#n", "\\sharpfig\\natfig"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(figure_chars(in), out) << in;
}

TEST(Putfig, ShiftedFiguresReturnToTheirPosition) {
    MemoryIo io;
    Job job(io);
    job.comfig.fig_count = 2;
    job.comfig.fig_text[1] = padded("6", kFigureLen);
    job.comfig.fig_text[2] = padded("_", kFigureLen);
    struct Case {
        int k;
        float offset;
        std::string text;
    };
    const Case cases[] = {
        {1, 0, "\\Figu{6}"},
        {1, 0.5f, "\\off{0.50\\noteskip}\\Figu{6}\\off{-.50\\noteskip}"},
        {1, -1.5f, "\\off{-1.50\\noteskip}\\Figu{6}\\off{ 1.50\\noteskip}"},
        {1, 12.25f, "\\off{ 12.25\\noteskip}\\Figu{6}\\off{-12.25\\noteskip}"},
        {2, 0, "\\ContFigu{_}"},  // an extension line continues the previous figure
    };
    for (const Case& c : cases) {
        std::string text;
        putfig(job, c.k, c.offset, text);
        EXPECT_EQ(text, c.text);
    }
}

// The pass-2 reader on one block of one bass staff in 4/4.
struct Reader {
    MemoryIo io;
    Job job{io};

    explicit Reader(const std::string& text) {
        load_store(job, "1 1 4 4 4 4 0 0 1 1 20 0\nBass\nb\n./\n" + text);
        getset(job, job.header2);
        All& a = job.all;
        a.staff_count = job.header2.staff_count;
        a.lenbar = 64;
        a.bar_len_cur = 64;
        a.first_block = true;
        newvoice(job, 1, job.header2.clef_chars[1], false);
        int going = 1;
        while (going && !job.scan2.end_of_input) getnote(job, going);
    }
};

TEST(Getfig, FloatingFiguresSitTheirOffsetAfterTheNote) {
    // x m n: m notes of value n after the note's start (8 an eighth, 2 a half).
    Reader r("c44 e4 6 x186 x125 r2 | c4 #6 c2 c4 /");
    const Comfig& f = r.job.comfig;
    ASSERT_EQ(f.fig_count, 4);
    EXPECT_FLOAT_EQ(f.fig_time[1], 16);  // on the second quarter
    EXPECT_FLOAT_EQ(f.fig_time[2], 24);  // an eighth after it
    EXPECT_FLOAT_EQ(f.fig_time[3], 48);  // a half after it
    EXPECT_FLOAT_EQ(f.fig_time[4], 0);   // in its own bar
    EXPECT_EQ(trimmed(f.fig_text[2]), "6");
    EXPECT_EQ(f.fig_note[3], 2);
    EXPECT_EQ(f.fig_note[4], 4);
    EXPECT_TRUE(r.job.p2bar.note_has_figure[2]);
    EXPECT_FALSE(r.job.p2bar.note_has_figure[1]);
    EXPECT_EQ(f.fig_on_note[2], 0);
}

TEST(Figures, EachFigureIsWrittenOnceAtItsPlaceInTheBar) {
    MemoryIo io;
    Job job(io);
    All& a = job.all;
    a.bar_in_block = 1;
    a.bar_end_note[1][1] = 2;  // bar 1: notes 1 and 2, bar 2: note 3
    a.bar_end_note[1][2] = 3;
    Comfig& f = job.comfig;
    struct Fig {
        float time;
        int note;
        const char* text;
    };
    const Fig figs[] = {{0, 1, "6"}, {8, 1, "5"}, {16, 2, "4"}, {40, 2, "3"}, {0, 3, "7"}};
    for (const Fig& fig : figs) {
        int k = ++f.fig_count;
        f.fig_time[k] = fig.time;
        f.fig_note[k] = fig.note;
        f.fig_text[k] = padded(fig.text, kFigureLen);
    }
    // Quarter notes at 0 and 16 in a segment of gap 16; the voice's text has
    // reached 16 after the first note.
    OutLine line;
    figures_before(job, 0, 0, 16, line);
    figure_at_note(job, 0, line);
    EXPECT_EQ(line.text, "\\Figu{6}");
    line.text.clear();
    figures_before(job, 16, 16, 16, line);
    figure_at_note(job, 16, line);
    EXPECT_EQ(line.text, "\\off{-.50\\noteskip}\\Figu{5}\\off{0.50\\noteskip}\\Figu{4}");
    line.text.clear();
    // The end of the bar after the second note: the floating figure at 40.
    figures_before(job, 1e6f, 32, 16, line);
    EXPECT_EQ(line.text, "\\off{0.50\\noteskip}\\Figu{3}\\off{-.50\\noteskip}");
    line.text.clear();
    figures_before(job, 1e6f, 32, 16, line);
    EXPECT_EQ(line.text, "");  // nothing twice, and nothing of the next bar
    a.bar_in_block = 2;
    figure_at_note(job, 0, line);
    EXPECT_EQ(line.text, "\\Figu{7}");
}

}  // namespace
}  // namespace zuv
