// Slurs and ties: the texts drawn on the notes they start and end on, the
// slur numbers, the open-slur tracker, and the segments written at a system
// break. The slur table is filled by the real pass-2 reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "elements/slurs.h"
#include "language/getnote.h"
#include "language/header.h"
#include "language/ornament_bits.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {
namespace {

// A block of one treble staff (or a treble staff over a bass staff) in 4/4,
// read with PostScript slurs in force; the notes are then drawn one by one.
struct Slurred {
    MemoryIo io;
    Job job{io};

    explicit Slurred(const std::string& block, int staves = 1) {
        std::string head = staves == 1 ? "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n"
                                       : "2 1 4 4 4 4 0 0 1 1 20 0\nPiano\nbt\n./\n";
        load_store(job, head + "Ap\n" + block);
        getset(job, job.header2);
        All& a = job.all;
        a.staff_count = job.header2.staff_count;
        a.lenbar = a.bar_len_cur = 64;
        a.first_block = true;
        job.comlast.is_last_pass = true;
        for (int s = 1; s <= a.staff_count; ++s) newvoice(job, s, job.header2.clef_chars[s], false);
        int going = 1;
        while (going && !job.scan2.end_of_input) getnote(job, going);
        job.comoct.octave_state = 0;
    }

    int middle(int staff) const { return job.all.clef_change_mid[staff][1]; }

    // The slur text of note j of the staff's voice (empty when it carries none).
    std::string draw(int j, int staff = 1, int voice_in_staff = 1, int* level = nullptr) {
        All& a = job.all;
        int v = a.ivmx[staff][voice_in_staff];
        a.ivx = v;
        a.iv = staff;
        job.comoct.octave_state = 0;  // as bar assembly leaves it after the previous note
        OutLine line;
        int out = 0;
        if (btest(a.note_flags_4[v][j], nf4::kSlur))
            dopsslur(job, j, staff, voice_in_staff, false, 'u', middle(staff), static_cast<float>(a.note_dur[v][j]),
                     line, out);
        if (level) *level = out;
        return line.text;
    }

    std::vector<std::string> draw_all(int staff = 1, int voice_in_staff = 1) {
        std::vector<std::string> out;
        int v = job.all.ivmx[staff][voice_in_staff];
        for (int j = 1; j <= job.all.nn[v]; ++j) out.push_back(draw(j, staff, voice_in_staff));
        return out;
    }
};

using Texts = std::vector<std::string>;

TEST(Slurs, NotesDrawTheirStartsAndEnds) {
    struct Case {
        const char* block;
        Texts texts;
    } cases[] = {
        // A tie "t" (ID 1) and a slur without letter (ID 32) on the same notes stay apart.
        {"c44 t ( c t d ) e /", {"\\tieforisd\\islurd0c", "\\islurd1c\\tieforts\\tslur0c", "\\tslur1d", ""}},
        // The same ID again after its end opens a new slur, which takes the freed number.
        {"( c44 d ) ( e f ) /", {"\\islurd0c", "\\tslur0d", "\\islurd0e", "\\tslur0f"}},
        // A freed number is handed out before any higher one.
        {"(A c84 (B d e )A (C f g )B a )C b c /",
         {"\\islurd0c", "\\islurd1d", "\\tslur0e", "\\islurd0f", "\\tslur1g", "\\tslur0{'a}", "", ""}},
        // On a rest the slur starts two levels off the middle line; an end on a rest stays level.
        {"( r4 d e r ) /", {"\\islurd0g", "", "", "\\tslur0g"}},
        {"(u r4 d e r ) /", {"\\isu0{'d}{.8}", "", "", "\\tslur0{'d}"}},
        // Stem up and slur up: the start moves right (.8 for a slur, .2 for a tie).
        {"(u c44 d e ) f /", {"\\isu0c{.8}", "", "\\tslur0e", ""}},
        {"{u c44 c } d e /", {"\\tieforisu\\isu0c{.2}", "\\tieforts\\tslur0c", "", ""}},
        // Stem down and slur down: the end moves left.
        {"(d c45 d ) e f /", {"\\islurd0{'c}", "\\ts0{'d}{-.8}", "", ""}},
        // Horizontal offsets in noteheads, with one decimal.
        {"(+0+.5 c44 d ) e f /", {"\\isd0c{.5}", "\\tslur0d", "", ""}},
        {"(+0-.5 c44 d ) e f /", {"\\isd0c{-.5}", "\\tslur0d", "", ""}},
        {"(u+0+6.3 c44 d ) e f /", {"\\isu0c{7.1}", "\\tslur0d", "", ""}},
        // Vertical offset in levels.
        {"(+2 c44 d )-1 e f /", {"\\islurd0e", "\\tslur0c", "", ""}},
        // Curvature: given at the end, or taken from the start; written as a digit of 0..6.
        {"( c44 d )+0+0-3 e f /", {"\\islurd0c", "\\psforts3\\tslur0d", "", ""}},
        {"( c44 d )+0+0+8 e f /", {"\\islurd0c", "\\psforts6\\tslur0d", "", ""}},
        {"(h c44 d ) e f /", {"\\islurd0c", "\\psforts4\\tslur0d", "", ""}},
        // Dotted slurs and the adjust requests come first.
        {"(b c44 d ) e f /", {"\\dotted\\islurd0c", "\\tslur0d", "", ""}},
        {"(p+s c44 d ) e f /", {"\\sluradjust\\islurd0c", "\\tslur0d", "", ""}},
        {"{p-t c44 c } e f /", {"\\tieforisd\\notieadjust\\islurd0c", "\\tieforts\\tslur0c", "", ""}},
    };
    for (const Case& c : cases) {
        Slurred s(c.block);
        EXPECT_EQ(s.draw_all(), c.texts) << c.block;
        EXPECT_EQ(s.job.comslur.slur_busy, 0u) << c.block;
    }
}

TEST(Slurs, TableShrinksAsSlursAreDrawnToTheirEnd) {
    Slurred s("( c44 d ) ( e f ) /");
    ASSERT_EQ(s.job.comslur.slur_count, 4);
    s.draw(1);
    EXPECT_EQ(s.job.comslur.slur_count, 4);  // the start stays until its end is drawn
    EXPECT_EQ(igetbits(s.job.comslur.slur_key[1], slurkey::kNote), 0);
    s.draw(2);
    EXPECT_EQ(s.job.comslur.slur_count, 2);
    EXPECT_EQ(igetbits(s.job.comslur.slur_key[1], slurkey::kNote), 3);
}

TEST(Slurs, TwoVoicesOnAStaffSlurAwayFromEachOther) {
    Slurred s("( c44 d ) e f //\n( g45 a ) b c /");
    EXPECT_EQ(s.draw(1, 1, 1), "\\islurd0c");
    EXPECT_EQ(s.draw(1, 1, 2), "\\isu1{'g}{.8}");
}

TEST(Slurs, UnderABeamSlursGoAgainstTheStems) {
    for (char beam : {'u', 'l'}) {
        Slurred s("( c84 d ) e f g a b c /");
        OutLine line;
        int level = 0;
        s.job.all.ivx = 1;
        dopsslur(s.job, 1, 1, 1, true, beam, 35, 8, line, level);
        dopsslur(s.job, 2, 1, 1, true, beam, 35, 8, line, level);
        // Stems up: the slur goes below the heads; stems down: above them.
        EXPECT_EQ(line.text, beam == 'u' ? "\\islurd0c\\tslur0d" : "\\isluru0c\\tslur0d") << beam;
    }
}

TEST(Slurs, ChordHeadsBesideTheStemMoveTheSlur) {
    struct Case {
        int side_bit;
        int low, high;
        std::string start;
    } cases[] = {
        {slurshape::kHeadLeft, 29, 33, "\\isd0c{-.2}"},   // the lowest head, slur below
        {slurshape::kHeadLeft, 27, 33, "\\isd0c{-1.0}"},
        {slurshape::kHeadRight, 27, 33, "\\isd0c{1.0}"},
    };
    for (const Case& c : cases) {
        Slurred s("( c44 d ) e f /");
        ibset(s.job.all.note_flags_2[1][1], nf2::kHasChord);
        ibset(s.job.comslur.slur_shape[1], c.side_bit);
        s.job.chord.chord_low_level = c.low;
        s.job.chord.chord_high_level = c.high;
        EXPECT_EQ(s.draw(1), c.start) << c.side_bit << " " << c.low;
    }
}

TEST(Slurs, OrnamentPushesASlurOnTheHeadSide) {
    struct Case {
        const char* block;
        std::string start;
    } cases[] = {
        {"(u c45 d ) e f /", "\\isluru0{'d}"},  // one level: odd distance from the middle line
        {"(u d45 d ) e f /", "\\isluru0{'f}"},  // two levels: even distance, near the middle line
        {"(d c44 d ) e f /", "\\islurd0b"},     // stem up, slur down
        {"(u c44 d ) e f /", "\\isu0c{.8}"},    // stem and slur on the same side: no change
    };
    for (const Case& c : cases) {
        Slurred s(c.block);
        ibset(s.job.all.note_orn[1][1], ornbit::kStaccato);
        EXPECT_EQ(s.draw(1), c.start) << c.block;
    }
}

TEST(Slurs, OutputLevelAndTopVoiceTracker) {
    Slurred s("(u c44 d e ) f /");
    int level = -1;
    s.draw(1, 1, 1, &level);
    EXPECT_EQ(level, 29);
    EXPECT_EQ(s.job.comsln.top_slur_level, 29);
    EXPECT_EQ(s.job.comsln.top_slur_id, 32);
    s.draw(2, 1, 1, &level);
    EXPECT_EQ(level, 0);
    s.draw(3, 1, 1, &level);
    EXPECT_EQ(level, 31);
    EXPECT_EQ(s.job.comsln.top_slur_level, 0);
}

TEST(Slurs, OnlyTheTopStaffFeedsTheTracker) {
    Slurred s("(u c44 d ) e f /\n(u c45 d ) e f /", 2);
    s.draw(1, 1);
    EXPECT_EQ(s.job.comsln.top_slur_level, 0);
    s.job.comoct.octave_state = 0;
    s.draw(1, 2);
    EXPECT_EQ(s.job.comsln.top_slur_level, 36);
}

TEST(Slurs, MidiTiesReachTheMidiTrack) {
    Slurred s("c44 t c t t cs t c /");
    Commidi& m = s.job.commidi;
    m.midi_on = 1;
    m.track_count = 1;
    m.track_of_voice1[1] = 0;
    const MidiTrack& t = m.track[0];
    s.draw(1);
    EXPECT_EQ(t.tie_start_level, 29);
    EXPECT_TRUE(t.tie_start_new);
    m.track[0].tie_active = true;  // as when the note's MIDI events are written
    s.draw(2);  // ends the first tie and starts the next one
    EXPECT_EQ(t.tie_end_level, 29);
    EXPECT_TRUE(m.tie_chain);
    s.draw(3);  // ends it on a note with an accidental: no MIDI tie
    EXPECT_FALSE(m.tie_chain);
    EXPECT_FALSE(t.tie_active);
    EXPECT_EQ(t.tie_start_level, 0);
}

TEST(Slurs, TwentyFifthSlurStops) {
    Slurred s("( c44 d ) e f /");
    s.job.comslur.slur_busy = (1u << 24) - 1u;
    EXPECT_THROW(s.draw(1), Stop);
    EXPECT_EQ(s.io.console_text, "\n You defined the twentyfifth slur, one too many!\n");
}

TEST(Slurs, GraceSlursTakeTheHighestFreeNumberWithoutHoldingIt) {
    MemoryIo io;
    Job job{io};
    EXPECT_EQ(highest_free_slur(job), 23);
    EXPECT_EQ(highest_free_slur(job), 23);
    job.comslur.slur_busy = 1u << 23;
    EXPECT_EQ(highest_free_slur(job), 22);
    EXPECT_EQ(job.comslur.slur_current, 22);
    EXPECT_EQ(job.comslur.slur_busy, 1u << 23);
}

TEST(Slurs, EndWithoutStartStops) {
    Slurred s("( c44 d ) e f /");
    s.job.comslur.slur_key[1] = 0;
    EXPECT_THROW(s.draw(2), Stop);
    EXPECT_EQ(s.io.console_text, " Bad place in doslur\n");
}

TEST(Slurs, TexFontSlursAreRefused) {
    MemoryIo io;
    Job job{io};
    job.comslur.tex_slurs = 0;
    check_tex_slurs(job);
    EXPECT_EQ(io.console_text, "");
    job.comslur.tex_slurs = 1;
    EXPECT_THROW(check_tex_slurs(job), Stop);
    EXPECT_EQ(io.console_text,
              "\n This version of ZUV only supports Type K postscript slurs\n"
              " Please enter Ap into the header of your ZUV input file\n");
}

TEST(Slurs, DefaultDirection) {
    MemoryIo io;
    Job job{io};
    EXPECT_EQ(udfq(job, 34, 35), 'd');
    EXPECT_EQ(udfq(job, 35, 35), 'u');
    EXPECT_EQ(udfq(job, 23, 23), 'd');
    job.combc.mid_line_stem_up = 0;
    EXPECT_EQ(udfq(job, 23, 23), 'u');
}

TEST(Slurs, GraceSlurEnd) {
    MemoryIo io;
    Job job{io};
    job.comslur.tex_slurs = 0;
    struct Case {
        bool stem_up, grace_down;
        int tex_slurs;
        std::string text;
    } cases[] = {
        {false, false, 0, "\\ts1c{-.8}"},
        {false, false, 1, "\\ts1c{-.6}"},
        {true, false, 0, "\\tslur1c"},
        {false, true, 0, "\\tslur1c"},
    };
    for (const Case& c : cases) {
        job.comslur.tex_slurs = c.tex_slurs;
        job.comoct.octave_state = 0;
        OutLine line;
        endslur(job, c.stem_up, c.grace_down, 29, 22, 35, line);
        EXPECT_EQ(line.text, c.text);
    }
}

// Slurs left open at the end of a system.
struct Broken : Slurred {
    using Slurred::Slurred;
    // The lines of one end pass and one start pass.
    Texts both_passes() {
        int flag = 0;
        linebreakties(job, flag);
        EXPECT_EQ(flag, 1);
        linebreakties(job, flag);
        EXPECT_EQ(flag, 0);
        return job.tex_stream.records();
    }
};

TEST(Slurs, OpenSlursAreEndedAndRestartedAtASystemBreak) {
    struct Case {
        const char* block;
        Texts lines;
    } cases[] = {
        {"( c44 d e f /",
         {"\\znotes\\roffset{-.4}{\\tslur0{c}}\\en%",
          "\\znotes\\off{-\\afterruleskip}\\isd0{c}{-.7}\\off{\\afterruleskip}\\en%"}},
        {"{u c44 d e f /",
         {"\\znotes\\roffset{-.4}{\\ttie0}\\en%",
          "\\znotes\\off{-\\afterruleskip}\\tieforisu\\isu0{c}{-1.2}\\off{\\afterruleskip}\\en%"}},
        // Shapes of the two segments; the curvature goes with the first.
        {"(hs+2+1s-1-1 c44 d e f /",
         {"\\znotes\\roffset{.6}{\\psforts4\\tslur0{e}}\\en%",
          "\\znotes\\off{-\\afterruleskip}\\isd0{b}{-1.7}\\off{\\afterruleskip}\\en%"}},
    };
    for (const Case& c : cases) {
        Broken s(c.block);
        s.draw(1);
        EXPECT_EQ(s.both_passes(), c.lines) << c.block;
    }
}

TEST(Slurs, CurvatureOfABrokenSlurIsDrawnOnce) {
    Broken s("(h c44 d e f ) /");
    s.draw(1);
    s.both_passes();
    EXPECT_EQ(s.draw(4), "\\tslur0f");
}

TEST(Slurs, BrokenSlurOfASecondVoiceOnAHigherStaff) {
    MemoryIo io;
    Job job{io};
    job.comlast.is_last_pass = true;
    for (int st = 1; st <= 3; ++st) job.header2.staff_sep[static_cast<std::size_t>(st)] = '&';
    Comslur& s = job.comslur;
    s.slur_count = 1;
    std::uint32_t& key = s.slur_key[1];
    setbits(job, key, slurkey::kStaff, 3);
    ibset(key, slurkey::kVoiceBit);
    ibset(key, slurkey::kStart);
    ibset(key, slurkey::kUp);
    setbits(job, key, slurkey::kId, 32);
    setbits(job, key, slurkey::kNumberLow, 6);
    ibset(key, slurkey::kNumberHigh);  // internal number 22, TeX number 1
    setbits(job, s.slur_curve[1], slurcurve::kStartLevel, 16);
    setbits(job, s.slur_curve[1], slurcurve::kStartMid, 23);
    ibset(s.slur_busy, 22);
    int flag = 0;
    linebreakties(job, flag);
    ASSERT_EQ(job.tex_stream.records().size(), 1u);
    EXPECT_EQ(job.tex_stream.records()[0], "\\znotes&&\\nextvoice\\roffset{-.4}{\\tslur1{D}}\\en%");
}

TEST(Slurs, NoOpenSlurWritesNothingButFlipsThePass) {
    MemoryIo io;
    Job job{io};
    int flag = 0;
    linebreakties(job, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(job.tex_stream.empty());
}

TEST(Slurs, MeasuringPassWritesNoSegments) {
    Broken s("( c44 d e f /");
    s.draw(1);
    s.job.comlast.is_last_pass = false;
    EXPECT_TRUE(s.both_passes().empty());
}

}  // namespace
}  // namespace zuv
