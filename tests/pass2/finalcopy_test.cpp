// The final copy of the TeX text stream into <path><job>.tex.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "driver/outputs.h"
#include "pass2/finalcopy.h"
#include "texout/sink.h"

namespace zuv {
namespace {

// Checks the copying of a job's recorded TeX lines into the finished .tex file, together with the
// helpers that print and collect spacing values. Each copy test fills tex_stream through body,
// sets the values or extra texts that belong in it, calls askfig and then commit_outputs, and
// compares the whole file byte for byte. In the copy each line ends in CR LF. The last two tests
// call the value and list helpers directly, without a file.
void body(Job& job, const std::vector<std::string>& lines) {
    for (const auto& l : lines) job.tex_stream.write(l);
}

const std::vector<std::string> kBanner = {"%%%%%%%%%%%%%%%%%", "%", "% j.tex", "%", "%%%%%%%%%%%%%%%%"};

TEST(Askfig, PlainBodyIsCopiedWithPlaceholdersFilled) {
    MemoryIo io;
    Job job(io);
    body(job, kBanner);
    const std::string hard(kHardSpacePlaceholder), ask(kAskPlaceholder);
    // The blanks after \input zuv are absent from the expected file, and one record holds two ask
    // placeholders side by side, which take their values from left to right.
    body(job, {"\\input musixtex", "\\input zuv   ", "\\input musixead", "\\readmod{j}", hard,
               ask + ask + "\\qu c", "\\bye"});
    // Values are used in list order and rounded for print: 3.26 becomes " 3.3", 0.5 becomes ".50"
    // and 12 becomes "12.00".
    job.final_spaces.hard_spaces = {3.26f};
    job.final_spaces.ask_values = {0.5f, 12.0f};
    askfig(job, "out/", "j", false, false);
    commit_outputs(job);
    EXPECT_EQ(io.files.count("out/j.tex.zuvtmp"), 0u);
    EXPECT_EQ(io.files["out/j.tex"],
              "%%%%%%%%%%%%%%%%%\r\n%\r\n% j.tex\r\n%\r\n%%%%%%%%%%%%%%%%\r\n\\input musixtex\r\n\\input zuv\r\n"
              "\\input musixead\r\n\\readmod{j}\r\n\\hardspace{ 3.3pt}%\r\n"
              "\\ast{.50}     \\ast{12.00}     \\qu c\r\n\\bye\r\n");
}

// Literal TeX of the score may begin like the placeholders' own text; it is
// copied as written and the placeholders keep their values.
TEST(Askfig, TextThatLooksLikeAPlaceholderIsCopiedAsWritten) {
    MemoryIo io;
    Job job(io);
    body(job, kBanner);
    const std::string hard(kHardSpacePlaceholder), ask(kAskPlaceholder);
    body(job, {"\\input musixtex", "\\input zuv", "\\input musixead", "\\readmod{j}", "\\xardspace{    pt}%",
               "\\xardmark%", hard, "\\def\\askmark{}\\ask     \\qu c" + ask + "\\qu d", "\\bye"});
    job.final_spaces.hard_spaces = {3.26f};
    // There is one value for one real placeholder, so taking the literal \ask text for a
    // placeholder would put .50 in the wrong place.
    job.final_spaces.ask_values = {0.5f};
    askfig(job, "", "j", false, false);
    commit_outputs(job);
    EXPECT_EQ(io.files["j.tex"],
              "%%%%%%%%%%%%%%%%%\r\n%\r\n% j.tex\r\n%\r\n%%%%%%%%%%%%%%%%\r\n\\input musixtex\r\n\\input zuv\r\n"
              "\\input musixead\r\n\\readmod{j}\r\n\\xardspace{    pt}%\r\n\\xardmark%\r\n\\hardspace{ 3.3pt}%\r\n"
              "\\def\\askmark{}\\ask     \\qu c\\ast{.50}     \\qu d\r\n\\bye\r\n");
}

TEST(Askfig, InsertionsGoInTheirPlaces) {
    MemoryIo io;
    Job job(io);
    body(job, kBanner);
    body(job, {"\\input musixtex", "\\input zuv", "\\input musixead", "\\readmod{j}", "\\bye"});
    // The unit17 text goes between the banner and \input musixtex, the unit14 text just before
    // \input musixead, and the unit16 text after \readmod. The two p2bar flags add their \input
    // lines right after \input zuv.
    job.unit17.write("\\def\\pre{1}");
    job.unit14.write("\\def\\fixdrop{\\advance\\sysno by 1\\ifcase\\sysno%");
    job.unit16.write("\\def\\lit{2}%");
    job.p2bar.uses_musixpoi = true;
    job.p2bar.uses_musixbbm = true;
    askfig(job, "", "j", true, true);
    commit_outputs(job);
    EXPECT_EQ(io.files["j.tex"],
              "%%%%%%%%%%%%%%%%%\r\n%\r\n% j.tex\r\n%\r\n%%%%%%%%%%%%%%%%\r\n\\def\\pre{1}\r\n"
              "\\input musixtex\r\n\\input zuv\r\n\\input musixpoi\r\n\\input musixbbm\r\n"
              "\\def\\fixdrop{\\advance\\sysno by 1\\ifcase\\sysno%\r\n\\input musixead\r\n\\readmod{j}\r\n"
              "\\def\\lit{2}%\r\n\\bye\r\n");
}

TEST(Putast, ValueForms) {
    EXPECT_EQ(ask_value_text(0.5f), ".50");
    EXPECT_EQ(ask_value_text(1.25f), "1.25");
    EXPECT_EQ(ask_value_text(12.0f), "12.00");
    // A negative value prints with one decimal and a leading blank, while the positive ones have
    // two decimals and no zero before the point.
    EXPECT_EQ(ask_value_text(-1.5f), " -1.5");
    std::string line = "\\qu c";
    putast(0.5f, line);
    EXPECT_EQ(line, "\\qu c\\ast{.50}");
}

TEST(Addask, NewSpacesKeepTheLargestPerTimeAndUserSpacesAddToTheLastEntry) {
    MemoryIo io;
    Job job(io);
    AskList list;
    const std::vector<float> user_times = {12}, user_spaces = {5};
    addask(job, list, 4, 2, 0.5f, 0, 0, {}, {});
    addask(job, list, 4, 1, 0, 0, 0, {}, {});  // not larger: nothing
    addask(job, list, 4, 3, 0, 0, 0, {}, {});  // larger: replaces it
    addask(job, list, 8, 1, 0, 0, 0, {}, {});
    // The user time 12 is matched as 8 + 4 here and as 10 + 2 in the next call. An entry for time
    // 8 already exists, so the 5 goes into its extra; time 10 has none, so there the 5 becomes the
    // space of a new entry.
    addask(job, list, 8, 0, 0, 4, 1, user_times, user_spaces);   // 8 + 4 is a user space: added to the last entry
    addask(job, list, 10, 0, 0, 2, 1, user_times, user_spaces);  // a new entry
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.time, (std::vector<float>{4, 8, 10}));
    EXPECT_EQ(list.space, (std::vector<float>{3, 1, 5}));
    EXPECT_EQ(list.extra, (std::vector<float>{0, 5, 0}));
    EXPECT_FLOAT_EQ(list.space_sum, 6);
    EXPECT_FLOAT_EQ(list.extra_sum, 0.5f);
    // 20 + 0 matches no user time, which ends the run with a message instead of adding an entry.
    EXPECT_THROW(addask(job, list, 20, 0, 0, 0, 1, user_times, user_spaces), Stop);
    EXPECT_EQ(io.console_text, " You should note BEEE here in addask!\n");
}

}  // namespace
}  // namespace zuv
