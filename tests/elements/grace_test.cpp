// Grace-note groups: single notes and beamed groups before their note, after
// it and before the bar line, their slurs and the room they take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "elements/grace.h"
#include "read_block.h"
#include "texout/sink.h"

namespace zuv {
namespace {

// One treble staff, voice 1, main note 1 at level 35; noteheads 6 pt wide,
// so a grace unit is 4.8 pt.
struct GraceJob {
    MemoryIo io;
    Job job{io};

    GraceJob() {
        job.all.staff_count = 1;
        job.all.ivx = 1;
        job.all.iv = 1;
        job.all.note_level[1][1] = 35;
        job.p2bar.notehead_width_pt = 6;
        job.comslur.tex_slurs = 0;
    }

    // A group of the given levels and accidentals on main note 1.
    int group(const std::vector<int>& levels, const std::vector<int>& accids = {}) {
        Comgrace& g = job.comgrace;
        int k = ++g.grace_count;
        g.grace_voice[k] = 1;
        g.grace_main[k] = 1;
        g.grace_first[k] = g.grace_note_count + 1;
        g.grace_notes[k] = static_cast<int>(levels.size());
        g.grace_flags_m[k] = 1;
        g.grace_up[k] = 1;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            ++g.grace_note_count;
            g.grace_level[g.grace_note_count] = levels[i];
            g.grace_accid[g.grace_note_count] = i < accids.size() ? accids[i] : 0;
        }
        return k;
    }

    std::string draw(GracePlace place = GracePlace::BeforeNote, char stem = 'u') {
        GraceMain main;
        main.note = 1;
        main.stem = stem;
        TexPieces text;
        float after = 0;
        dograce(job, main, place, text, after);
        grace_slur_to_main(job, job.comgrace.grace_count, main, text);
        space_after = after;
        return text.joined();
    }
    float space_after = -1;
};

TEST(Dograce, SingleNoteBeforeItsMainNote) {
    struct Case {
        int flags, up, slash;
        std::string text;
    };
    // The shift is the head and 0.6 unit of clearance: 1.6 x 4.8 pt, rounded.
    const Case cases[] = {
        {1, 1, 1, "\\shlft8{\\grcu e\\off{-\\noteskip}}"},
        {2, 1, 0, "\\shlft8{\\zccu e}"},
        {1, 1, 0, "\\shlft8{\\zcu e}"},
        {0, 1, 0, "\\shlft8{\\zqu e}"},
        {3, 0, 0, "\\shlft8{\\zcccl e}"},
    };
    for (const Case& c : cases) {
        GraceJob t;
        int k = t.group({31});
        t.job.comgrace.grace_flags_m[k] = c.flags;
        t.job.comgrace.grace_up[k] = c.up;
        t.job.comgrace.grace_slash[k] = c.slash;
        EXPECT_EQ(t.draw(), c.text) << c.flags << c.up << c.slash;
    }
}

TEST(Dograce, ShiftsOfTenPointsAndMoreAreBraced) {
    GraceJob t;
    int k = t.group({31}, {2});
    t.job.comgrace.grace_shift[k] = 1;  // option X: one notehead further left
    GraceMain main;
    main.note = 1;
    main.accidental_room = 1.0f;        // and one more for the main note's accidental
    TexPieces text;
    float after = 0;
    dograce(t.job, main, GracePlace::BeforeNote, text, after);
    EXPECT_EQ(text.joined(), "\\shlft{20}{\\bigsh e\\zcu e}");
    EXPECT_NEAR(grace_left_shift(t.job, k, 1.0f), 7.68f + 12, 1e-4);
    // In front of the note: the shift and the accidental in front of the group.
    EXPECT_NEAR(grace_room_before(t.job, k, 1.0f), (19.68f + 2.4f + 3) / 6, 1e-4);
    // A chord whose accidentals stand in columns reaching 2.2 noteheads left
    // pushes the group that far; a flat (0.82) still a whole notehead.
    EXPECT_NEAR(grace_left_shift(t.job, k, 2.2f), 7.68f + 6 + 2.2f * 6, 1e-4);
    EXPECT_NEAR(grace_left_shift(t.job, k, 0.82f), 7.68f + 12, 1e-4);
}

TEST(Dograce, SingleNoteAfterItsMainNoteIsAGaftGroup) {
    GraceJob t;
    t.group({31});
    t.job.comgrace.grace_after[1] = 1;
    EXPECT_EQ(t.draw(GracePlace::AfterNote), "\\gaft{1.5}{\\zcu e}");
    EXPECT_NEAR(t.space_after, 1.3333f * 4.8f, 1e-4);
}

TEST(Dograce, BeamedGroupSlopeFollowsTheLevels) {
    struct Case {
        std::vector<int> levels;
        std::string beam;
    };
    const Case cases[] = {
        {{31, 31, 31}, "\\ibu0e0"},        // one pitch: flat
        {{31, 32, 33}, "\\ibu0e5"},        // a step per note: 4.5 rounds to 5
        {{33, 32, 31}, "\\ibu0g{-5}"},
        {{31, 38, 45}, "\\ibu0{'d}9"},     // an octave per note: limited to 9
    };
    for (const Case& c : cases) {
        GraceJob t;
        t.group(c.levels);
        std::string text = t.draw();
        EXPECT_NE(text.find(c.beam), std::string::npos) << text;
    }
}

TEST(Dograce, BeamedGroupBeforeTheNoteReturnsToIt) {
    GraceJob t;
    t.group({31, 31, 32}, {0, 0, 1});
    // The notes stand at 0, 1 and 2.4 units; with the last head and 0.6 unit
    // of clearance the group starts 4 x 4.8 pt left of the note; the steps
    // are 4.8 and 6.72 pt, and the way back 19.2 - 11.52 pt.
    EXPECT_EQ(t.draw(), "\\settiny\\off{-19.2pt}\\ibu0e2\\zqb0e\\off{4.8pt}\\zqb0e\\off{6.7pt}\\bigfl f"
                        "\\tbu0\\zqb0f\\off{7.7pt}\\resetsize");
}

TEST(Dograce, BeamedGroupAfterTheNoteAndAtTheBarEnd) {
    GraceJob t;
    t.group({31, 31});
    t.job.comgrace.grace_after[1] = 1;
    EXPECT_EQ(t.draw(GracePlace::AfterNote),
              "\\bsk\\settiny\\off{ 9.0pt}\\ibu0e0\\zqb0e\\off{4.8pt}\\tbu0\\zqb0e\\off{-13.8pt}\\resetsize\\sk");
    t.job.comgrace.grace_after[1] = 2;
    t.job.comgrace.grace_flags_m[1] = 2;
    EXPECT_EQ(t.draw(GracePlace::BarEnd),
              "\\settiny\\off{-12.5pt}\\ibbu0e0\\zqb0e\\off{4.8pt}\\tbu0\\zqb0e\\off{7.7pt}\\resetsize");
}

TEST(Dograce, AGroupAtTheBarEndIgnoresItsNotesAccidental) {
    GraceJob t;
    t.group({31, 31});
    t.job.comgrace.grace_after[1] = 2;
    GraceMain main;
    main.note = 1;
    main.accidental_room = 1.0f;
    TexPieces text;
    float after = 0;
    dograce(t.job, main, GracePlace::BarEnd, text, after);
    EXPECT_EQ(text.joined(), "\\settiny\\off{-12.5pt}\\ibu0e0\\zqb0e\\off{4.8pt}\\tbu0\\zqb0e\\off{7.7pt}\\resetsize");
}

TEST(Getgrace, GroupsAfterTheNoteAreMarkedOnBitsNoWriterTakesForAShiftedHead) {
    MemoryIo io;
    Job job(io);
    testing::read_treble_block(job, "c44 d GW2 e f g a GAx b /\n");
    const All& a = job.all;
    EXPECT_TRUE(btest(a.note_flags_2[1][2], nf2::kGraceAfterW));
    EXPECT_TRUE(btest(a.note_flags_2[1][4], nf2::kGraceAfterA));
    for (int j = 1; j <= 4; ++j) {
        EXPECT_FALSE(btest(a.note_flags_3[1][j], nf3::kHeadLeft)) << j;
        EXPECT_FALSE(btest(a.note_flags_3[1][j], nf3::kHeadRight)) << j;
        EXPECT_FALSE(btest(a.note_flags_3[1][j], nf3::kAccA_sign)) << j;
    }
}

TEST(Dograce, StemsDownWithSlurs) {
    struct Case {
        int tex_slurs, notes;
        char main_stem;
        std::string text;
    };
    // The group takes the highest free slur number, 23, written as TeX's 0.
    const Case cases[] = {
        {0, 1, 'u', "\\shlft8{\\isu0e{-.3}\\zcl e}\\tslur0{'b}"},
        {1, 1, 'u', "\\shlft8{\\isluru0e\\zcl e}\\tslur0{'b}"},
        {0, 2, 'l', "\\settiny\\off{-12.5pt}\\ibl0e0\\isu0e{-.3}\\zqb0e\\off{4.8pt}\\tbl0\\zqb0e\\off{7.7pt}"
                    "\\resetsize\\tslur0{'b}"},
    };
    for (const Case& c : cases) {
        GraceJob t;
        t.job.comslur.tex_slurs = c.tex_slurs;
        int k = t.group(std::vector<int>(static_cast<std::size_t>(c.notes), 31));
        t.job.comgrace.grace_up[k] = 0;
        t.job.comgrace.grace_slur[k] = 1;
        EXPECT_EQ(t.draw(GracePlace::BeforeNote, c.main_stem), c.text);
        EXPECT_EQ(t.job.comslur.slur_busy, 0u);
    }
}

TEST(Dograce, SlurFromStemsUpToAStemDownNote) {
    GraceJob t;
    int k = t.group({36});
    t.job.comgrace.grace_slur[k] = 1;
    t.job.comslur.slur_busy = 1u << 23;  // 23 taken: the group gets 22, TeX's 1
    EXPECT_EQ(t.draw(GracePlace::BeforeNote, 'l'), "\\shlft8{\\isd1{'c}{-.8}\\zcu c}\\ts1{'b}{-.8}");
    EXPECT_EQ(t.job.comslur.slur_busy, 1u << 23);
}

TEST(Dograce, SlurFromTheMainNoteToAGroupAfterIt) {
    struct Case {
        int notes;
        std::string text;
    };
    // The slur starts at the main note (level 35) before the group moves right
    // of it, and ends at the group's last note; its number is not kept.
    const Case cases[] = {
        {1, "\\bsk\\isd0{'b}{.3}\\sk\\gaft{1.5}{\\advance\\transpose-7 \\zcu e\\tslur0e}"},
        {2, "\\bsk\\isd0{'b}{.3}\\advance\\transpose-7 \\settiny\\off{ 9.0pt}\\ibu0e0\\zqb0e\\off{4.8pt}"
            "\\tbu0\\zqb0e\\tslur0e\\off{-13.8pt}\\resetsize\\sk"},
    };
    for (const Case& c : cases) {
        GraceJob t;
        int k = t.group(std::vector<int>(static_cast<std::size_t>(c.notes), 31));
        t.job.comgrace.grace_after[k] = 1;
        t.job.comgrace.grace_slur[k] = 1;
        EXPECT_EQ(t.draw(GracePlace::AfterNote), c.text);
        EXPECT_EQ(t.job.comslur.slur_busy, 0u);
    }
}

TEST(Dograce, OctaveMarksStartFromTheStaffAndTeXIsToldOfIt) {
    GraceJob t;
    t.group({31});
    t.job.comoct.octave_state = 1;  // the letters so far stand an octave up
    EXPECT_EQ(t.draw(), "\\shlft8{\\advance\\transpose-7 \\zcu e}");
    EXPECT_EQ(t.job.comoct.octave_state, 1);  // the group's marks end with its TeX group
}

TEST(Dograce, Refusals) {
    struct Case {
        float shift;
        int main;
        const char* message;
    };
    const Case cases[] = {
        {0, 2, " Problem finding grace index in dograce\n"},
        {16, 1, " Call Dr. Zam if you really want grace note group > 99 pt\n"},
    };
    for (const Case& c : cases) {
        GraceJob t;
        int k = t.group({31});
        t.job.comgrace.grace_shift[k] = c.shift;
        t.job.comgrace.grace_main[k] = c.main;
        EXPECT_THROW(t.draw(), Stop);
        EXPECT_EQ(t.io.console_text, c.message);
    }
    GraceJob full;
    int k = full.group({31});
    full.job.comgrace.grace_slur[k] = 1;
    full.job.comslur.slur_busy = (1u << 24) - 1;
    EXPECT_THROW(full.draw(), Stop);
    EXPECT_NE(full.io.console_text.find("You defined the twentyfifth slur, one too many!"), std::string::npos);
}

TEST(Dograce, GroupsBeforeAndAfterTheSameNoteAreToldApart) {
    GraceJob t;
    t.group({31});
    t.group({33});
    t.job.comgrace.grace_after[2] = 1;
    EXPECT_EQ(find_grace(t.job, 1, 1, false), 1);
    EXPECT_EQ(find_grace(t.job, 1, 1, true), 2);
    EXPECT_EQ(find_grace(t.job, 2, 1, false), 0);
}

}  // namespace
}  // namespace zuv
