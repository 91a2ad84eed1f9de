// The final copy of the TeX text stream into <path><job>.tex.
#include <gtest/gtest.h>

#include "common/job.h"
#include "driver/outputs.h"
#include "pass2/finalcopy.h"

namespace zuv {
namespace {

void body(Job& job, const std::vector<std::string>& lines) {
    for (const auto& l : lines) job.unit11.write(l);
}

const std::vector<std::string> kBanner = {"%%%%%%%%%%%%%%%%%", "%", "% j.tex", "%", "%%%%%%%%%%%%%%%%"};

TEST(Askfig, PlainBodyIsCopiedWithPlaceholdersFilled) {
    MemoryIo io;
    Job job(io);
    body(job, kBanner);
    body(job, {"\\input musixtex", "\\input zuv   ", "\\input musixead", "\\readmod{j}",
               "\\xardspace{    pt}%", "\\ask     \\ask     \\qu c", "\\bye"});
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

TEST(Askfig, InsertionsGoInTheirPlaces) {
    MemoryIo io;
    Job job(io);
    body(job, kBanner);
    body(job, {"\\input musixtex", "\\input zuv", "\\input musixead", "\\readmod{j}", "\\bye"});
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
    EXPECT_EQ(ask_value_text(-1.5f), " -1.5");
}

}  // namespace
}  // namespace zuv
