// The TeX preamble and the clef helpers, line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/bits.h"
#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/driver.h"
#include "language/header.h"
#include "pass2/preamble.h"

namespace zuv {
namespace {

using Lines = std::vector<std::string>;

// Builds a job from a short header text and checks the TeX preamble, the meter line and the clef
// changes made from it. The constructor loads the text and lets getset fill job.header2; write
// then hands those values to topfile and returns the records of the stream. The job is marked as
// the last pass because a measuring run leaves the stream empty, so tests of that run clear the
// flag after construction. Besides the text, the tests check what is left in the job: the
// effective interstaff, the name lengths and the clef array that wsclef changes in place.
struct Preamble {
    MemoryIo io;
    // Must stay below io: members are built in the order they are declared, and the job is
    // constructed from io.
    Job job{io};
    // Starts at a value that is neither 0 nor 1, so the checks on large prove that topfile has set
    // it.
    int large = -1;

    explicit Preamble(const std::string& header) {
        load_store(job, header);
        getset(job, job.header2);
        job.comlast.is_last_pass = true;
        // Has to follow getset, which supplies the header values copied here.
        job.p2tex.start_key = job.header2.key;
        job.p2tex.after_rule_skip_pt = 2.5f;
    }

    Lines write(float interstaff = 7.5f, int tex_slurs = 0) {
        const HeaderData& h = job.header2;
        topfile(job, "song", 4, h.staff_count, h.clef_chars, h.noinst, h.musicsize, interstaff, h.print_meter_num,
                h.print_meter_den, large, job.p2tex.after_rule_skip_pt, tex_slurs);
        return job.tex_stream.records();
    }
};

// A header of n one-staff instruments with the given size, key and printed meter.
std::string header(int staves, int noinst, const std::string& meter, int key, int size, const std::string& names,
                   const std::string& clefs) {
    // The names must bring their own line ends, since the clefs follow them directly. For example,
    // header(1, 1, "4 4", 0, 20, "Flute\n", "t") gives "1 1 4 4 4 4 0 0 1 1 20 0.1", then the
    // lines "Flute", "t" and "./".
    return std::to_string(staves) + " " + std::to_string(noinst) + " 4 4 " + meter + " 0 " + std::to_string(key) +
           " 1 1 " + std::to_string(size) + " 0.1\n" + names + clefs + "\n./\n";
}

const char* const kBanner[] = {"%%%%%%%%%%%%%%%%%", "%", "% song.tex", "%", "%%%%%%%%%%%%%%%%"};

TEST(Topfile, OneStaffPieceLineByLine) {
    Preamble p(header(1, 1, "4 4", 0, 20, "Flute\n", "t"));
    // A tenth of the 524pt line width is 52.4, which appears below as \parindent 52pt.
    p.job.p2bar.indent_fraction = 0.1f;
    Lines expected(std::begin(kBanner), std::end(kBanner));
    // The preamble is compared whole, so both the order and the absence of further lines count.
    // \input musixps is here because write passes 0 for tex_slurs by default.
    Lines rest = {"\\input musixtex",
                  "\\input zuv",
                  "\\input musixead",
                  "\\input musixps",
                  "\\normalmusicsize%",
                  "\\nopagenumbers",
                  "\\tracingstats=2\\relax",
                  "\\hsize=524pt",
                  "\\vsize740pt",
                  "\\def\\nbinstruments{1}",
                  "\\setstaffs11",
                  "\\setclef10",
                  "\\setname1{Flute}",
                  "\\generalsignature{ 0}%",
                  "\\generalmeter{\\meterfrac{4}{4}}%",
                  "\\parindent 52pt",
                  "\\elemskip1pt\\afterruleskip2.500pt\\beforeruleskip0pt\\relax",
                  "\\stafftopmarg0pt\\staffbotmarg0pt\\interstaff{7.5}\\relax",
                  "\\nostartrule",
                  "\\readmod{song}",
                  "\\startmuflex\\startpiece\\addspace\\afterruleskip%"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(p.write(), expected);
    EXPECT_EQ(p.large, 0);
    EXPECT_EQ(p.job.p2tex.inst_name_len[1], 5);
}

TEST(Topfile, SizeLinesByMusicSize) {
    struct Case {
        int size;
        Lines lines;
    } cases[] = {
        {16, {"\\smallmusicsize%"}},
        {20, {"\\normalmusicsize%"}},
        {24, {"\\largemusicsize%", "\\def\\meterfont{\\meterlargefont}%"}},
        {29, {"\\Largemusicsize%", "\\def\\meterfont{\\meterLargefont}%"}},
        {18, {}},
    };
    for (const Case& c : cases) {
        Preamble p(header(1, 1, "4 4", 0, c.size, "A\n", "t"));
        Lines all = p.write(7.5f, 1);  // TeX-font slurs: no musixps line
        // Five banner lines and three \input lines put musixead at index 7. The slice below starts
        // at index 8 and relies on this, so the test stops here if it fails.
        ASSERT_EQ(all[7], "\\input musixead");
        Lines between(all.begin() + 8, all.begin() + 8 + static_cast<long>(c.lines.size()));
        EXPECT_EQ(between, c.lines) << c.size;
        // The next fixed line must follow at once, which shows that no extra size line was
        // written; for size 18 it stands at index 8 itself.
        EXPECT_EQ(all[8 + c.lines.size()], "\\nopagenumbers") << c.size;
    }
}

TEST(Topfile, TenOrMoreInstrumentsTakeBracedNumbers) {
    std::string names;
    for (int i = 1; i <= 11; ++i) names += "Inst" + std::to_string(i) + "\n";
    // Ten treble staves and a bass staff on top, so instrument 11 ends with clef number 6. An
    // unbraced TeX argument is a single token, so from 10 on the numbers need braces or only the
    // first digit would be taken.
    Preamble p(header(11, 11, "4 4", 0, 20, names, "ttttttttttb"));
    Lines all = p.write();
    auto has = [&](const std::string& line) { return std::find(all.begin(), all.end(), line) != all.end(); };
    EXPECT_TRUE(has("\\def\\nbinstruments{11}"));
    EXPECT_TRUE(has("\\setstaffs91"));
    EXPECT_TRUE(has("\\setname9{Inst9}"));
    EXPECT_TRUE(has("\\setstaffs{10}1"));
    EXPECT_TRUE(has("\\setclef{10}0"));
    EXPECT_TRUE(has("\\setname{10}{Inst10}"));
    EXPECT_TRUE(has("\\setclef{11}6"));
    EXPECT_FALSE(has("\\nostartrule"));
}

TEST(Topfile, ThreeStaffInstrumentListsItsClefsLowestFirst) {
    // Four staves for two instruments leave the first with three. Its letters b, a, t become 6, 3,
    // 0 in the order given, and the last t belongs to the second instrument.
    Preamble p(header(4, 2, "4 4", 0, 20, "Organ\n   \n", "batt"));
    Lines all = p.write();
    auto at = std::find(all.begin(), all.end(), "\\setstaffs13");
    // The lines after this one are read through the iterator, so the test must stop if it was not
    // found.
    ASSERT_NE(at, all.end());
    EXPECT_EQ(*(at + 1), "\\setclef1{630}");
    EXPECT_EQ(*(at + 2), "\\setname1{Organ}");
    EXPECT_EQ(*(at + 3), "\\setstaffs21");
    EXPECT_EQ(*(at + 4), "\\setclef20");
    EXPECT_EQ(*(at + 5), "\\setname2{ }");  // an all-blank name is one blank
    EXPECT_EQ(p.job.p2tex.inst_name_len[2], 1);
}

TEST(Topfile, InterstaffForms) {
    // An interstaff of 25 is replaced by 10 with a wider bottom margin and sets large to 1, unless
    // keep_interstaff is set. 12.5 is still used as given, so the change sets in somewhere above
    // 12.5 and no higher than 25.
    struct Case {
        float interstaff;
        bool keep;
        const char* line;
        int large;
        float effective;
    } cases[] = {
        {25, false, "\\stafftopmarg0pt\\staffbotmarg5\\Interligne\\interstaff{10}\\relax", 1, 10},
        {25, true, "\\stafftopmarg0pt\\staffbotmarg0pt\\interstaff{25.0}\\relax", 0, 25},
        {7.5f, false, "\\stafftopmarg0pt\\staffbotmarg0pt\\interstaff{7.5}\\relax", 0, 7.5f},
        {12.5f, false, "\\stafftopmarg0pt\\staffbotmarg0pt\\interstaff{12.5}\\relax", 0, 12.5f},
    };
    for (const Case& c : cases) {
        Preamble p(header(1, 1, "4 4", 0, 20, "A\n", "t"));
        p.job.p2tex.keep_interstaff = c.keep;
        Lines all = p.write(c.interstaff);
        EXPECT_NE(std::find(all.begin(), all.end(), c.line), all.end()) << c.line;
        EXPECT_EQ(p.large, c.large);
        EXPECT_EQ(p.job.p2bar.effective_interstaff, c.effective);
    }
}

TEST(Topfile, MeasuringRunWritesNothing) {
    Preamble p(header(1, 1, "4 4", 0, 20, "A\n", "t"));
    p.job.comlast.is_last_pass = false;
    // Only the text is held back: large and the effective interstaff come out as in the writing
    // run with the same 25, so both runs work with the same distances.
    EXPECT_TRUE(p.write(25).empty());
    EXPECT_EQ(p.large, 1);
    EXPECT_EQ(p.job.p2bar.effective_interstaff, 10);
}

TEST(Topfile, KeyOfThreeSharpsRaisesBarNumbersOverATrebleStaff) {
    for (const char* clefs : {"bt", "tb"}) {
        Preamble p(header(2, 2, "4 4", 3, 20, "A\nB\n", clefs));
        Lines all = p.write();
        bool raised = std::find(all.begin(), all.end(), "\\def\\raisebarno{4.5\\internote}") != all.end();
        // Clefs are listed from the lowest staff up, so the second letter is the top staff: "bt"
        // raises the bar numbers and "tb" does not, though the key is the same.
        EXPECT_EQ(raised, clefs[1] == 't') << clefs;
        EXPECT_NE(std::find(all.begin(), all.end(), "\\generalsignature{ 3}%"), all.end());
    }
}

TEST(Wgmeter, EveryMeterCase) {
    // A negative numerator selects \meterfracS and prints without its sign. With numerator 0 the
    // denominator picks a symbol, and 8 writes nothing; nor does a denominator of 0.
    struct Case {
        int num, den;
        Lines lines;
    } cases[] = {
        {4, 4, {"\\generalmeter{\\meterfrac{4}{4}}%"}},
        {12, 8, {"\\generalmeter{\\meterfrac{12}{8}}%"}},
        {3, 16, {"\\generalmeter{\\meterfrac{3}{16}}%"}},
        {-3, 2, {"\\generalmeter{\\meterfracS{3}{2}}%"}},
        {0, 2, {"\\generalmeter{\\meterN2}%"}},
        {0, 5, {"\\generalmeter\\allabreve%"}},
        {0, 6, {"\\generalmeter\\meterC%"}},
        {0, 7, {"\\generalmeter\\meterIIIS%"}},
        {0, 8, {}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        MemoryIo io;
        Job job(io);
        job.comlast.is_last_pass = true;
        wgmeter(job, c.num, c.den);
        EXPECT_EQ(job.tex_stream.records(), c.lines) << c.num << "/" << c.den;
    }
}

TEST(Numclef, LettersAndDigits) {
    const std::string chars = "tsmanrbf0123456789x";
    // Paired by position with chars, so both must keep the same length. The letter f and the
    // digits 7 and 9 give 9, while 8 and an unknown letter give -1.
    const int numbers[] = {0, 1, 2, 3, 4, 5, 6, 9, 0, 1, 2, 3, 4, 5, 6, 9, -1, 9, -1};
    for (std::size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(numclef(chars[i]), numbers[i]) << chars[i];
}

TEST(Wsclef, ClefChangeLines) {
    Preamble p(header(3, 2, "4 4", 0, 20, "Piano\nVoice\n", "btt"));
    p.write();
    // Drops the preamble lines, so that the records compared below are those of the clef changes
    // alone.
    p.job.tex_stream.clear();
    ClefChars& clefs = p.job.header2.clef_chars;
    // Staves 1 and 2 form the first instrument. Clef 7 is stored as '9', and the line lists all
    // clefs of the instrument, the changed 9 and the 0 of the untouched treble staff: {90}.
    wsclef(p.job, 1, 2, clefs, 7);
    EXPECT_EQ(clefs[1], '9');
    wsclef(p.job, 3, 2, clefs, 6);
    EXPECT_EQ(p.job.tex_stream.records(), (Lines{"\\setclef1{90}%", "\\setclef26%"}));

    // The header has three staves, so staff 4 belongs to no instrument and the call must stop.
    EXPECT_THROW(wsclef(p.job, 4, 2, clefs, 0), Stop);
    EXPECT_EQ(p.io.console_text, "\n Should not be here in wsclef!\n");
}

TEST(Wsclef, MeasuringRunOnlyRecordsTheClef) {
    Preamble p(header(1, 1, "4 4", 0, 20, "A\n", "t"));
    p.job.comlast.is_last_pass = false;
    // The array has to follow the change even without output, because a later line for the same
    // instrument is put together from it.
    wsclef(p.job, 1, 1, p.job.header2.clef_chars, 3);
    EXPECT_EQ(p.job.header2.clef_chars[1], '3');
    EXPECT_TRUE(p.job.tex_stream.empty());
}

TEST(Clefsym, InlineClefMacro) {
    MemoryIo io;
    Job job(io);
    // The first digit is the clef number and the second goes with that clef. Clef 7 stays 7 here,
    // both in the text and in the returned number, whereas wsclef records it as '9'.
    const char* texts[] = {"\\zuvclef02", "\\zuvclef10", "\\zuvclef22", "\\zuvclef34",
                           "\\zuvclef46", "\\zuvclef54", "\\zuvclef66", "\\zuvclef70"};
    for (int c = 0; c <= 7; ++c) {
        std::uint32_t flags = 0;
        setbits(job, flags, nf4::kClefNumber, c);
        std::string text;
        int len = 0, clef = -1;
        clefsym(flags, text, len, clef);
        EXPECT_EQ(text, texts[c]);
        // One backslash, seven letters and two digits make 10.
        EXPECT_EQ(len, 10);
        EXPECT_EQ(clef, c);
    }
}

}  // namespace
}  // namespace zuv
