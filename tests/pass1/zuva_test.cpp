// The pass-1 driver on blocks filled by hand: bar accounting, the console bar
// count, systems and pages, and the hand-over records. Expected numbers of the
// hand-over were computed independently with gfortran in single precision and
// written with the same formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "pass1/spacing.h"
#include "pass1/zuva.h"

namespace zuv {
namespace {

// Takes a score through pass 1 by calling its three stages in order: the Pass1 constructor loads a
// header and starts the pass, block() lays out notes and accounts for them, and finish() lays out
// systems and pages. Tests that need special settings write them into the job between these calls.
// The outcome is read from the records in unit12 and unit13, the console text and log kept in
// memory, and the bars array, which is an input when first_call is 0 and a result when it is 1.
// Refused input shows as a thrown Stop with a message.
std::size_t at(int k) { return static_cast<std::size_t>(k); }

// Header: staves, instruments, meter, pickup, key, pages, systems, size, indent.
std::string header(const std::string& numbers, const std::string& clefs = "t") {
    // The clef line needs one letter per staff. In the numbers "1 1 4 4 4 4 0 2 1 1 20 0", the 2
    // is the key, the next two ones are pages and systems, 20 is the size and the last 0 the
    // indent.
    return numbers + "\nPiano\n" + clefs + "\n./\n";
}

using Voices = std::vector<std::vector<int>>;  // durations of each staff's voice
using Block = std::vector<Voices>;             // bars

// Holds one run of the pass: one header, then any number of blocks, then a single finish(). The
// accessors for records and systems give useful answers only after finish().
class Pass1 {
public:
    explicit Pass1(const std::string& head, int first_call_ = 1, bool quiet_ = false)
        : job(io), first_call(first_call_), quiet(quiet_) {
        job.job_name = "song";
        // Must match the length of job_name, as the two are set separately.
        job.job_len = 4;
        job.log_path = "song.zul";
        // The log is marked open over an empty in-memory file, so log() returns just what this run
        // wrote.
        job.log_open = true;
        io.files["song.zul"] = "";
        // The header has to be loaded before pass1_start, which works out the bar length from its
        // meter. A header that is refused makes this constructor throw.
        load_store(job, head);
        pass1_start(job, first_call, nsyst_out, quiet);
    }

    // One input block as the parser leaves it: the notes of every bar of every
    // staff one after the other, with the note count at the end of each bar.
    void block(const Block& bars, int mbrest_bar = 0, int mbrest_len = 0) {
        A1ll& a = job.a1ll;
        C1omget& g = job.c1omget;
        for (int iv = 1; iv <= g.staff_count; ++iv) {
            a.nvmx[at(iv)] = 1;
            // One voice per staff, so voice and staff numbers are the same and no second voices
            // are numbered.
            a.ivmx[at(iv)][1] = iv;
            // n runs on across the bars, so the stored counts are running totals: bars of 4, 2 and
            // 8 notes give 4, 6 and 14. It starts again at 0 for the next staff.
            int n = 0;
            for (std::size_t b = 0; b < bars.size(); ++b) {
                for (int d : bars[b][at(iv - 1)]) a.note_dur[at(iv)][at(++n)] = d;
                a.block_note_count[at(iv)][b + 1] = n;
            }
        }
        g.block_bar_count = static_cast<int>(bars.size());
        // The bar is counted within this block, from 1, and 0 means that the block has no multibar
        // rest.
        g.mbrest_bar = mbrest_bar;
        g.mbrest_len = mbrest_len;
        pass1_account_block(job, quiet);
    }

    // n bars of four quarters on every staff, in blocks of at most 10 bars.
    void quarter_bars(int n) {
        const Voices bar(static_cast<std::size_t>(job.c1omget.staff_count), {16, 16, 16, 16});
        while (n > 0) {
            // Twelve bars become a block of 10 and one of 2, so a longer score also tests that the
            // count carries over between blocks.
            int k = std::min(n, 10);
            block(Block(static_cast<std::size_t>(k), bar));
            n -= k;
        }
    }

    // first_call and bars are both read and changed here. When first_call is 0, bars must be
    // filled before this call.
    void finish() { pass1_finish(job, first_call, bars, quiet); }

    std::vector<std::string> handover() const { return job.unit12.records(); }
    // Records of the page section: after the five header records.
    std::vector<std::string> page_records() const {
        auto r = handover();
        // npages is read from the job and not from the header text, because a header with 0 pages
        // has the number worked out in finish().
        return {r.begin() + 5, r.begin() + 5 + job.c1omget.npages};
    }
    // The first-bar record of every system.
    std::vector<int> first_bars() const {
        auto r = handover();
        std::vector<int> out;
        // A system has three records, and the first one holds its first bar. With one page the
        // systems begin at records 6, 9 and so on, counted from 0.
        for (std::size_t k = 5 + at(job.c1omget.npages); k < r.size(); k += 3) out.push_back(std::stoi(r[k]));
        return out;
    }
    std::vector<int> bars_per_system() const {
        // Slot 0 is skipped, as systems are numbered from 1.
        return {bars.slots.begin() + 1, bars.slots.begin() + 1 + job.c1omget.nsyst};
    }
    std::string log() { return io.files["song.zul"]; }

    // Declared before job, which is handed io when it is built; the other way round job would get
    // an object not yet constructed.
    MemoryIo io;
    Job job;
    int first_call;
    bool quiet;
    int nsyst_out = 0;
    BarsPerSystem bars{};
};

TEST(Pass1Layout, HandOverOfASmallScoreRecordByRecord) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 2 20 0.1"));
    p.block({{{16, 16, 16, 16}}, {{32, 32}}, {{8, 8, 8, 8, 8, 8, 8, 8}}, {{64}}});
    p.finish();
    const std::vector<std::string> want = {
        "song",
        "           4",
        "   1.00000   6.00000   0.40000   0.40000   0.20000   0.50000",
        "   0.25000   16   16    0",
        "           1   524.000000       740.000000               2",
        "           2   38.3999977       88.9667969    ",
        "    1",
        " 2.05689E+01",
        "    2   1.931E+01   1.620E+00   0.000E+00   0.000E+00   1.000E+00",
        "    3",
        " 2.11651E+01",
        "    2   2.166E+01   1.125E+00   0.000E+00   0.000E+00   1.000E+00",
    };
    // The second number in the third record of a system is the sum of its gap widths: 4 * 2.83 + 2
    // * 4 = 19.31 for bars 1 and 2, and 8 * 2 + 5.66 = 21.66 for bars 3 and 4. The third number is
    // the fixed part: 0.8 + 0.1 + 0.72 = 1.62 on the first system and 0.8 + 0.1 + 0.225 = 1.125 on
    // the last.
    EXPECT_EQ(p.handover(), want);
    EXPECT_EQ(p.job.unit13.records(), std::vector<std::string>{"    0"});
    EXPECT_EQ(p.job.unit12.position(), 0u);  // rewound for pass 2
    // finish() clears the flag, so a further pass would take the bars per system as given instead
    // of choosing them.
    EXPECT_EQ(p.first_call, 0);
    EXPECT_EQ(p.nsyst_out, 2);
}

TEST(Pass1Layout, TwentyEqualBarsOnFourSystemsGetFiveEach) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 4 20 0"));
    p.quarter_bars(20);
    p.finish();
    EXPECT_EQ(p.bars_per_system(), (std::vector<int>{5, 5, 5, 5}));
    // A first bar is 1 plus the bars of the systems before it: 1, 1 + 5, 1 + 10 and 1 + 15.
    EXPECT_EQ(p.first_bars(), (std::vector<int>{1, 6, 11, 16}));
}

TEST(Pass1Layout, TiesKeepTheSmallerBarCount) {
    // 10 equal bars on 3 systems: 3 (10/3), then 3.5 bars wanted, then the rest.
    Pass1 p(header("1 1 4 4 4 4 0 0 1 3 20 0"));
    p.quarter_bars(10);
    p.finish();
    EXPECT_EQ(p.bars_per_system(), (std::vector<int>{3, 3, 4}));
}

TEST(Pass1Layout, NoPagesGivenMakesSystemsFromBarsPerSystem) {
    Pass1 p(header("1 1 4 4 4 4 0 0 0 4 20 0"));
    p.quarter_bars(10);
    p.finish();
    // With 0 pages, the header's 4 means bars per system, so 10 bars need 4 + 4 + 2, which is
    // three systems.
    EXPECT_EQ(p.job.c1omget.nsyst, 3);
    EXPECT_EQ(p.job.c1omget.npages, 1);
    EXPECT_EQ(p.handover()[4], "           1   524.000000       740.000000               3");
}

TEST(Pass1Layout, NoPagesGivenGivesPagesByTheNumberOfStaves) {
    struct Case {
        int staves, bars_per_system, bars, pages;
    };
    // Systems per page: 12 for one staff, 7 for two, 5 for three, 3 for four, 2 up to seven, else 1.
    const Case cases[] = {{1, 1, 13, 2}, {2, 1, 14, 2}, {2, 1, 15, 3}, {3, 2, 20, 2},
                          {4, 1, 4, 2},  {7, 1, 5, 3},  {8, 1, 3, 3}};
    for (const Case& c : cases) {
        std::string clefs(static_cast<std::size_t>(c.staves), 'b');
        Pass1 p(header(std::to_string(c.staves) + " 1 4 4 4 4 0 0 0 " + std::to_string(c.bars_per_system) + " 20 0",
                       clefs));
        p.quarter_bars(c.bars);
        p.finish();
        // Both divisions round up. Three staves with 20 bars at 2 a system give 10 systems, 5 to a
        // page, so 2 pages; two staves give 2 pages for 14 systems but 3 for 15.
        EXPECT_EQ(p.job.c1omget.npages, c.pages) << c.staves << " staves, " << c.bars << " bars";
    }
}

TEST(Pass1Layout, TenSystemsOnThreePagesHoldThreeThreeAndFour) {
    Pass1 p(header("1 1 4 4 4 4 0 0 3 10 20 0"));
    p.quarter_bars(10);
    p.finish();
    auto pages = p.page_records();
    // Stops the test before the three indexed reads if the number of pages is wrong.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].substr(0, 12), "           3");
    EXPECT_EQ(pages[1].substr(0, 12), "           3");
    // The pages are filled in turn from what is left: 10/3 gives 3, then 7/2 = 3.5 keeps the
    // smaller 3, and the last page takes 4.
    EXPECT_EQ(pages[2].substr(0, 12), "           4");
}

TEST(Pass1Layout, PageValuesWithAndWithoutTitles) {
    {   // one page, no titles
        Pass1 p(header("1 1 4 4 4 4 0 0 1 2 20 0"));
        p.quarter_bars(2);
        p.finish();
        EXPECT_EQ(p.page_records(), std::vector<std::string>{"           2   38.3999977       88.9667969    "});
    }
    {   // one page with instrument, title and composer lines
        Pass1 p(header("1 1 4 4 4 4 0 0 1 2 20 0"));
        // The title lines take their room from the page: with the same two systems, the values
        // fall from 38.4 and 88.97 to 22.8 and 55.55.
        p.job.p1.title_lines = 7;
        p.quarter_bars(2);
        p.finish();
        EXPECT_EQ(p.page_records(), std::vector<std::string>{"           2   22.8000011       55.5516014    "});
    }
    {   // two pages of two staves, a title on the first only; no treble clef on staff 1
        Pass1 p(header("2 1 4 4 4 4 0 0 2 3 16 0", "bt"));
        p.job.p1.title_lines = 2;
        p.quarter_bars(3);
        p.finish();
        // Three systems on two pages want 1.5 each, and the tie goes to the smaller number, so the
        // titled page gets one system and the second page two.
        EXPECT_EQ(p.page_records(), (std::vector<std::string>{"           1   32.2464714       75.7859421    ",
                                                               "           2   20.5000019       50.6250000    "}));
    }
}

TEST(Pass1Layout, FirstPageFactorAndHeadingOnlyOnTheFirstPage) {
    Pass1 p(header("1 1 4 4 4 4 0 0 2 4 20 0"));
    p.job.p1.first_page_vfactor = 0.5f;
    p.job.p1.heading_flag = true;
    p.job.p1.figure_flag = true;
    p.quarter_bars(4);
    p.finish();
    // Both pages hold two systems, so the differing values come from the factor and the heading,
    // which apply to page 1 alone.
    EXPECT_EQ(p.page_records(), (std::vector<std::string>{"           2   33.7142830       39.4649963    ",
                                                           "           2   35.1428566       81.9899902    "}));
    // The small score above, with neither flag set, gives 0 here.
    EXPECT_EQ(p.job.unit13.records(), std::vector<std::string>{"    1"});
}

TEST(Pass1Layout, GivenBarsPerSystemAreTakenAsTheyAre) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 4 20 0"), 0);
    // The four numbers add up to the 20 bars of the input, as they must when they are given. The
    // uneven 2 and 8 show that they are not evened out.
    p.bars[1] = 2, p.bars[2] = 8, p.bars[3] = 5, p.bars[4] = 5;
    p.quarter_bars(20);
    p.finish();
    EXPECT_EQ(p.first_bars(), (std::vector<int>{1, 3, 11, 16}));
    // Index 8 is the third record of system 1, after five header records and one page record;
    // system 2 follows three further on, at 11. Its first five characters are the bars in the
    // system.
    EXPECT_EQ(p.handover()[5 + 1 + 2].substr(0, 5), "    2");
    EXPECT_EQ(p.handover()[5 + 4 + 2].substr(0, 5), "    8");
}

TEST(Pass1Layout, GivenBarsPerSystemThatMissBarsStop) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 2 20 0"), 0);
    // 2 + 2 covers only four of the five bars, and the last system is the one reported.
    p.bars[1] = 2, p.bars[2] = 2;
    p.quarter_bars(5);
    EXPECT_THROW(p.finish(), Stop);
    EXPECT_NE(p.io.console_text.find("The bars per system given for system 2 do not fit"), std::string::npos);
}

TEST(Pass1Layout, ForcedLineBreaksKeepTheirBar) {
    // System 3 must start at bar 3: systems 1 and 2 get one bar each even
    // though bar 1 alone is far narrower than the even share.
    Pass1 p(header("1 1 4 4 4 4 0 0 1 3 20 0"));
    Pass1Layout& l = p.job.p1;
    l.line_break_count = 1;
    l.line_break_bar[1] = 3;
    l.line_break_system[1] = 3;
    l.section_staff_gaps[1] = 0;
    // The whole-note bars are 5.66 + 1 = 6.66 units wide and the bar of sixteen short notes 16 *
    // 1.41 + 1 = 23.6, so an even share for three systems is near 16.7.
    p.block({{{64}}, {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}}, {{64}}, {{64}}, {{64}}});
    p.finish();
    EXPECT_EQ(p.bars_per_system(), (std::vector<int>{1, 1, 3}));
}

TEST(Pass1Layout, ForcedLineBreakWithTooFewBarsBeforeItStops) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 3 20 0"));
    Pass1Layout& l = p.job.p1;
    l.line_break_count = 1;
    // With bar 2 opening system 3, only bar 1 is left for systems 1 and 2, and a system cannot be
    // without a bar.
    l.line_break_bar[1] = 2;
    l.line_break_system[1] = 3;
    p.quarter_bars(4);
    EXPECT_THROW(p.finish(), Stop);
    EXPECT_NE(p.io.console_text.find("The forced line break at bar 1 leaves fewer bars than systems"),
              std::string::npos);
}

TEST(Pass1Layout, KeyChangesWidenTheFixedPartOfTheSystem) {
    // Two sharps, three flats from bar 3 on a bar line, one system of four bars:
    // 0.8 + 2/20 + 0.28*2, + 0.28*5 for the change, + 4.5/20 last, + 0.72 first.
    Pass1 p(header("1 1 4 4 4 4 0 2 1 1 20 0"));
    Pass1Layout& l = p.job.p1;
    // The count includes slot 1, which is left as it is; the change at bar 3 goes into slot 2.
    l.key_change_count = 2;
    l.key_change_bar[2] = 3;
    // Flats are negative. Going from 2 to -3 takes 5 signs, the two sharps and the three flats,
    // which is the 5 in the sum above.
    l.key_change_sig[2] = -3;
    p.quarter_bars(4);
    p.finish();
    const std::string rec = p.handover()[8];
    // Skips the bar count of 5 characters and the first number of 12 to reach the fixed part of
    // the system.
    EXPECT_EQ(rec.substr(17, 12), "   3.805E+00") << rec;
    // The last field is the key of the header, unchanged by the later change to three flats.
    EXPECT_EQ(p.handover()[3], "   0.25000   16   16    2");
}

TEST(Pass1Layout, MeterChangesAndFixedSpaceWidenTheFixedPart) {
    // 0.8 + 2/20, + 4.5/20 last, + 0.72 first; + 0.72 for the meter change
    // opening bar 1, + 10/20 for 10 points of fixed space in bar 2.
    Pass1 plain(header("1 1 4 4 4 4 0 0 1 1 20 0"));
    plain.quarter_bars(2);
    plain.finish();
    // The base for the second run: 1.845 + 0.72 for the meter + 0.5 for the fixed space = 3.065.
    EXPECT_EQ(plain.handover()[8].substr(17, 12), "   1.845E+00");

    Pass1 p(header("1 1 4 4 4 4 0 0 1 1 20 0"));
    p.job.c1omget.block_starts_with_meter = true;
    p.job.p1.bar_fixed_space[2] = 10;
    p.quarter_bars(2);
    p.finish();
    EXPECT_EQ(p.job.p1.meter_start_bar[1], 1);
    EXPECT_EQ(p.job.p1.meter_start_bar[2], 0);
    // The flag is used up by the block that carried it, so the next block would not count the same
    // meter change again.
    EXPECT_FALSE(p.job.c1omget.block_starts_with_meter);
    EXPECT_EQ(p.handover()[8].substr(17, 12), "   3.065E+00");
}

TEST(Pass1Layout, ConsoleAndLogCountBarsFromZeroAfterAPickup) {
    Pass1 p(header("1 1 4 4 4 4 1 0 1 1 20 0"));
    p.block({{{16}}, {{16, 16, 16, 16}}, {{16, 16, 16, 16}}});
    p.finish();
    EXPECT_EQ(p.io.console_text,
              "\n Starting first ZUV pass\n  Bar0  Bar 1  Bar 2\n\n Done with first pass\n\n");
    // The log has the same text with CR LF line ends, but without the empty line that opens the
    // console output.
    EXPECT_EQ(p.log(), " Starting first ZUV pass\r\n  Bar0  Bar 1  Bar 2\r\n\r\n Done with first pass\r\n\r\n");
    // The pickup bar is one quarter long; later bars are full.
    EXPECT_FLOAT_EQ(p.job.p1.bar_width[1], f1eon(16) + 1);
    EXPECT_FLOAT_EQ(p.job.p1.bar_width[2], 4 * f1eon(16) + 1);
    // The length starts out as the pickup's 16 and is the full 64 once the first bar is done.
    EXPECT_EQ(p.job.c1omget.lenbar, 64);
}

TEST(Pass1Layout, MultibarRestReportsItsBarsAndShiftsTheCount) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 1 20 0"));
    p.quarter_bars(4);
    // The block opens with bar 5; its second bar is the rest of 8, which takes the numbers 6 to
    // 13, so the bar after it is shown as 14.
    p.block({{{16, 16, 16, 16}}, {{64}}, {{16, 16, 16, 16}}}, 2, 8);
    p.finish();
    EXPECT_EQ(p.io.console_text,
              "\n Starting first ZUV pass\n"
              "  Bar 1  Bar 2  Bar 3  Bar 4  Bar 5\n"
              "\n Multibar rest, bars   6-  13\n"
              "  Bar 14\n"
              "\n Done with first pass\n\n");
    EXPECT_EQ(p.log(),
              " Starting first ZUV pass\r\n"
              "  Bar 1  Bar 2  Bar 3  Bar 4  Bar 5\r\n"
              "\r\n Multibar rest, bars   6-  13\r\n"
              "  Bar 14\r\n"
              "\r\n Done with first pass\r\n\r\n");
    // The shown number is the counted bar minus this offset. The rest of 8 bars counts as one, so
    // the seventh counted bar shows as 7 + 7 = 14.
    EXPECT_EQ(p.job.c1omget.bar_number_offset, -7);
}

TEST(Pass1Layout, TheBarCountWrapsBeforeColumn80) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 1 20 0"));
    p.quarter_bars(12);
    p.finish();
    // Nine items of 7 characters and two of 8 fill 79 columns; the next would pass it.
    const std::string line1 = "  Bar 1  Bar 2  Bar 3  Bar 4  Bar 5  Bar 6  Bar 7  Bar 8  Bar 9  Bar 10  Bar 11";
    EXPECT_NE(p.io.console_text.find("\n" + line1 + "\n  Bar 12\n"), std::string::npos) << p.io.console_text;
}

TEST(Pass1Layout, QuietRunsPrintNothing) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 1 20 0"), 0, true);
    p.bars[1] = 3;
    p.block({{{16, 16, 16, 16}}, {{64}}, {{16, 16, 16, 16}}}, 2, 4);
    // Includes a multibar rest, so that both the bar count and the rest message have to stay
    // silent.
    p.finish();
    EXPECT_EQ(p.io.console_text, "");
    EXPECT_EQ(p.log(), "");
    // Five header records, one page and three for the only system: a quiet run still writes the
    // whole hand-over.
    EXPECT_EQ(p.handover().size(), 5u + 1 + 3);
}

TEST(Pass1Layout, RefusalsAtTheEndOfTheInput) {
    {
        Pass1 p(header("1 1 4 4 4 4 0 0 1 4 20 0"));
        p.quarter_bars(3);
        EXPECT_THROW(p.finish(), Stop);
        // The text is compared from just after "Bar 3", which is 5 characters long, so the bar
        // count itself is left out.
        EXPECT_EQ(p.io.console_text.substr(p.io.console_text.find("Bar 3") + 5),
                  "\n\n nsyst,ibarcnt:           4           3\n There are more systems than bars.\n");
        const std::string log = p.log();
        // The log differs from the console in more than line ends: its numbers are 5 characters
        // wide instead of 12, and it has one empty line fewer.
        EXPECT_EQ(log.substr(log.find("Bar 3") + 5),
                  "\r\n nsyst,ibarcnt:    4    3\r\n There are more systems than bars.\r\n");
    }
    {
        // With 0 pages the last count is taken as bars per system, and 0 bars per system would
        // give no number of systems.
        Pass1 p(header("1 1 4 4 4 4 0 0 0 0 20 0"));
        p.quarter_bars(3);
        EXPECT_THROW(p.finish(), Stop);
        EXPECT_NE(p.io.console_text.find("\n When npages=0, must set nsyst=bars/syst, not 0\n"), std::string::npos);
    }
}

TEST(Pass1Layout, MismatchedMultibarRestsStop) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 1 20 0"));
    p.job.c1omget.mbrest_mismatch = 1;
    EXPECT_THROW(p.block({{{64}}}), Stop);
    // No "Bar 1" is printed, so the block is refused before its first bar is counted.
    EXPECT_EQ(p.io.console_text, "\n Starting first ZUV pass\n\n You must enter the same multibar rest in ALL parts\n");
}

TEST(Pass1Layout, OptimiserRunsNeedPagesAndNoIncludeFile) {
    MemoryIo io;
    Job job(io);
    load_store(job, header("1 1 4 4 4 4 0 0 0 4 20 0"));
    int nsyst = 0;
    // pass1_start is called directly, since the Pass1 constructor would throw. The message appears
    // although the run is quiet.
    EXPECT_THROW(pass1_start(job, 0, nsyst, true), Stop);
    EXPECT_EQ(io.console_text, " Sorry, must have npages>0 for optimization.\n");
}

TEST(Pass1Layout, HeaderMetersThatCannotBeTimedStop) {
    struct Case {
        const char* numbers;
        const char* message;
    };
    // In the last case a pickup of 5 quarters is longer than the bar of 4.
    const Case cases[] = {
        {"1 1 4 3 4 4 0 0 1 1 20 0", " The meter in the header needs a denominator of 1, 2, 4, 8, 16, 32 or 64\n"},
        {"1 1 0 4 4 4 0 0 1 1 20 0",
         " The meter in the header gives no usable bar length; its numerator must be 1 to 64\n"},
        {"1 1 4 4 4 4 5 0 1 1 20 0", " The pickup (mtrnum0) in the header must lie between 0 and the bar length\n"},
    };
    for (const Case& c : cases) {
        MemoryIo io;
        Job job(io);
        load_store(job, header(c.numbers));
        int nsyst = 0;
        EXPECT_THROW(pass1_start(job, 1, nsyst, true), Stop) << c.numbers;
        EXPECT_EQ(io.console_text, c.message) << c.numbers;
    }
}

TEST(Pass1Layout, BarLengthsFromTheHeaderMeter) {
    struct Case {
        const char* numbers;
        int full, pickup, lenbar, offset;
    };
    // A whole note is 64, so 6/8 gives 6 * 8 = 48 and a pickup of 1.5 in 3/2 gives 1.5 * 32 = 48.
    // A pickup sets the length of the first bar and an offset of 1, which makes that bar number 0.
    const Case cases[] = {
        {"1 1 3 4 3 4 0 0 1 1 20 0", 48, 0, 48, 0},
        {"1 1 6 8 6 8 1 0 1 1 20 0", 48, 8, 8, 1},
        {"1 1 3 2 3 2 1.5 0 1 1 20 0", 96, 48, 48, 1},
        {"1 1 12 16 12 16 0 0 1 1 20 0", 48, 0, 48, 0},
    };
    for (const Case& c : cases) {
        Pass1 p(header(c.numbers), 1, true);
        const C1omget& g = p.job.c1omget;
        EXPECT_EQ(g.full_bar_length, c.full) << c.numbers;
        EXPECT_EQ(g.pickup_len, c.pickup) << c.numbers;
        EXPECT_EQ(g.lenbar, c.lenbar) << c.numbers;
        EXPECT_EQ(g.bar_number_offset, c.offset) << c.numbers;
    }
}

TEST(Pass1Layout, Bar4000Stops) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 1 20 0"), 1, true);
    // Acts as if 3999 bars had been read, so the limit is reached without running them; the next
    // line gives the bar that follows a valid start in the spacing list.
    p.job.c1omget.ibarcnt = kMaxBars - 1;
    p.job.c1omnotes.bar_space_start[kMaxBars] = 1;
    EXPECT_THROW(p.block({{{64}}, {{64}}}), Stop);
    EXPECT_EQ(p.job.c1omget.ibarcnt, kMaxBars);
    EXPECT_NE(p.io.console_text.find("more than 3999 bars"), std::string::npos);
}

TEST(Pass1Layout, MoreThan125SystemsStop) {
    Pass1 p(header("1 1 4 4 4 4 0 0 0 1 20 0"), 1, true);
    // At one bar per system, 126 bars ask for 126 systems, one over the limit.
    p.quarter_bars(126);
    EXPECT_THROW(p.finish(), Stop);
    EXPECT_NE(p.io.console_text.find("at most 125 are possible"), std::string::npos);
}

TEST(Pass1Layout, TooManyForcedBreaksStop) {
    Pass1 p(header("1 1 4 4 4 4 0 0 1 1 20 0"), 1, true);
    // Only the count is raised, one past the room in the arrays; it is refused in finish(), after
    // the bars have been accounted for.
    p.job.p1.line_break_count = kMaxLineBreaks + 1;
    p.quarter_bars(1);
    EXPECT_THROW(p.finish(), Stop);
    EXPECT_NE(p.io.console_text.find("More than 40 forced line breaks"), std::string::npos);
}

}  // namespace
}  // namespace zuv
