// Dynamic marks, texts and hairpins of notes read by the pass-2 reader, in
// TeX-font and PostScript modes, and the back-filling of PostScript hairpin
// levels into the TeX text already written.
#include <gtest/gtest.h>

#include <string>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "elements/dynamics.h"
#include "elements/read_block.h"
#include "language/getnote.h"
#include "language/header.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {
namespace {

// One treble staff in 4/4; "Ap" at the start of the body selects PostScript hairpins.
struct Block {
    MemoryIo io;
    Job job{io};
    OutLine line;

    explicit Block(const std::string& body, bool read_now = true) {
        if (read_now) read(body);
    }

    void read(const std::string& body) {
        testing::read_treble_block(job, body);
    }

    // Appends the dynamics of note j to the line, as bar assembly does.
    const std::string& dyn(int j) {
        main_note_dynamics(job, j, 35, false, line);
        return line.text;
    }
};

TEST(Dodyn, MarksAreWrittenBelowTheStaffByName) {
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"g44 Dp g g g /", "\\zuvdyn{-4}.0\\p"},      // stem up: under the bottom line
        {"g44 Dff g g g /", "\\zuvdyn{-4}.0\\ff"},    // one level lower, raised back for its height
        {"b44 Dmf b b b /", "\\zuvdyn{-9}.0\\mf"},    // stem down: under the stem's end
        {"g44 Dp-2+1.5 g g g /", "\\zuvdyn{-6}1.5\\p"},  // given offsets
    };
    for (const Case& c : cases) {
        Block b(c.body);
        EXPECT_EQ(b.dyn(1), c.text) << c.body;
    }
}

TEST(Dodyn, StaccatoOrTenutoUnderTheHeadPushesTheDynamicDown) {
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"f24 D\"dolce\" f f /", "\\txtdyn{-5}.0{\\medtype\\it dolce}"},
        {"f24 o_ D\"dolce\" f f /", "\\txtdyn{-6}.0{\\medtype\\it dolce}"},
        {"g44 o. Dp g g g /", "\\zuvdyn{-6}.0\\p"},   // the dot is in the space under the line's head
        {"a44 o_ Dp a a a /", "\\zuvdyn{-4}.0\\p"},   // the mark stays inside the staff
        {"c44 o_ Dp c c c /", "\\zuvdyn{-9}.0\\p"},   // a ledger-line head: the mark is lower still
        {"b44 o_ Dp b b b /", "\\zuvdyn{-9}.0\\p"},   // stem down: the mark is over the head
    };
    for (const Case& c : cases) {
        Block b(c.body);
        EXPECT_EQ(b.dyn(1), c.text) << c.body;
    }
}

TEST(Dodyn, QuotedTextIsSetInTheItalicTypeOfTheMusicSize) {
    struct Case {
        int size;
        const char* text;
    } cases[] = {
        {16, "\\txtdyn{-4}.0{\\normtype\\it cresc. poco}"},
        {20, "\\txtdyn{-4}.0{\\medtype\\it cresc. poco}"},
        {24, "\\txtdyn{-4}.0{\\bigtype\\it cresc. poco}"},
        {29, "\\txtdyn{-4}.0{\\Bigtype\\it cresc. poco}"},
    };
    for (const Case& c : cases) {
        Block b("g44 D\"cresc. poco\" g g g /");
        b.job.header2.musicsize = c.size;
        EXPECT_EQ(b.dyn(1), c.text) << c.size;
    }
}

TEST(Dodyn, TextWithoutItsRecordStops) {
    Block b("g44 D\"dolce\" g g g /");
    b.job.comdyn.dyn_text_count = 0;
    EXPECT_THROW(b.dyn(1), Stop);
    EXPECT_NE(b.io.console_text.find("Abnormal stop in putdyn"), std::string::npos);
}

TEST(Dodyn, SecondCrescendoSignEndsTheFirst) {
    Block b("g44 D< g g g D< /");
    EXPECT_EQ(b.dyn(1), "\\hpstrt1{-3}.5");
    b.line.text.clear();
    EXPECT_EQ(b.dyn(4), "\\hpcend1{-3}.0");
}

TEST(Dodyn, HairpinsKeepClearOfMarksOnTheirNotes) {
    // Start after p's right extent, end before f's left extent.
    Block b("g44 Dp D> g g g D> Df /");
    EXPECT_EQ(b.dyn(1), "\\zuvdyn{-4}.0\\p\\hpstrt1{-3}1.2");
    b.line.text.clear();
    EXPECT_EQ(b.dyn(4), "\\hpdend1{-3}-.5\\zuvdyn{-4}.0\\f");
}

TEST(Dodyn, OtherKindOfHairpinWhileOneIsOpenStops) {
    Block b("", false);
    EXPECT_THROW(b.read("g44 D< g D> g g /"), Stop);
    EXPECT_NE(b.io.console_text.find("Started one kind of hairpin while other is on"), std::string::npos);
}

TEST(Dodyn, PostScriptCrescendoStartIsFilledWithTheLowerLevel) {
    // The end note lies lower (stem down from d5 reaches below the staff).
    Block b("Ap g44 D< g g d45 D< /");
    EXPECT_EQ(b.dyn(1), "\\Icresc1{   }1.2");
    b.job.tex_stream.write(b.line.text + "%");  // the bar's line ends
    b.job.tex_stream.write("\\en%");
    b.line.text = "\\pnotes{2.83}";
    b.dyn(4);
    // The end's own line is written out, and the start takes the lower level.
    ASSERT_EQ(b.job.tex_stream.records().size(), 3u);
    EXPECT_EQ(b.job.tex_stream.records()[0], "\\Icresc1{-6}1.2%");
    EXPECT_EQ(b.job.tex_stream.records()[2], "\\pnotes{2.83}\\Tcresc1{-6}.0%");
    EXPECT_EQ(b.line.text, "");
}

TEST(Dodyn, PostScriptHairpinWithinOneLine) {
    Block b("Ap g44 D> g g g D>+2 /");
    b.dyn(1);
    b.dyn(4);
    ASSERT_EQ(b.job.tex_stream.records().size(), 1u);
    EXPECT_EQ(b.job.tex_stream.records()[0], "\\Idecresc1{-3}1.2\\Tcresc1{-3}.0%");
}

}  // namespace
}  // namespace zuv
