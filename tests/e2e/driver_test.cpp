// The command line, the input file, the log and the loading limits, as a user sees them.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

const std::string kHeader =
    "1 1 4 4 4 4 0 0 1 1 20 0\n"
    "Piano\n"
    "t\n"
    "./\n";

// The console line starts with a blank and ends in a bare newline; the log has the same text
// without the blank and with CRLF.
const std::string kBanner = " This is eZUV, Version 0000 , 31 May 08\n";

TEST(Driver, BannerOpeningLineAndLogForAJobName) {
    Scratch s;
    s.write("song.zuv", kHeader);
    auto r = s.run({"song"});
    // The file name is padded with blanks to 47 columns: song.zuv has 8 characters, so 39 blanks
    // follow it.
    std::string opening = " Opening song.zuv" + std::string(47 - 8, ' ') + "\n";
    EXPECT_EQ(r.console.substr(0, kBanner.size() + opening.size()), kBanner + opening);
    std::string log = s.read("song.zul");
    // The lengths count the CRLF of each line: the banner is 38 + 2 = 40 bytes, and the opening
    // line is 16 characters, 39 blanks and 2, which makes 57.
    EXPECT_EQ(log.substr(0, 40 + 57), crlf("This is eZUV, Version 0000 , 31 May 08\nOpening song.zuv" + std::string(39, ' ') + "\n"));
    // The line number is right-aligned in six columns, and 0 stands for a run without an error.
    EXPECT_EQ(s.read("zuvaerr.dat"), crlf("     0\n"));
}

// The log reaches its file in large pieces; a piece that cannot be written
// is still reported, when it is written at the end of the run.
TEST(Driver, ALogThatCannotBeWrittenIsReportedAtTheEnd) {
    Scratch s;
    s.write("song.zuv", kHeader + "c0 /\n");
    // Through the link the log can be opened like an ordinary file, but writing its bytes fails
    // for want of space.
    std::filesystem::create_symlink("/dev/full", s.dir() / "song.zul");
    auto r = s.run({"song"});
    EXPECT_EQ(r.status, 1);
    const std::string last = " Cannot write the log file song.zul: No space left on device\n";
    // A console shorter than the message would make the subtraction below wrap around and substr
    // throw, so the test ends here instead and shows the console.
    ASSERT_GE(r.console.size(), last.size()) << r.console;
    EXPECT_EQ(r.console.substr(r.console.size() - last.size()), last) << r.console;
    // The banner is still there, so the failed log write does not cost the user the console text
    // that came before it.
    EXPECT_EQ(r.console.substr(0, kBanner.size()), kBanner);
}

// A run replaces the log and zuvaerr.dat of the run before byte for byte,
// whether the old files were longer or shorter than the new ones, in a run
// that ends normally and in one that stops at an error.
TEST(Driver, TheLogAndZuvaerrOfAnEarlierRunAreReplacedExactly) {
    struct Case {
        std::string what;
        std::string body;
        std::string zuvaerr;
    };
    const Case cases[] = {
        {"normal end", "c4 d e f /\n", "     0\r\n"},
        {"stop at an error", "c4 d e f /\nc4 d e q /\n", "     6\r\n"},
    };
    const std::string longer(20000, 'x');  // several disk blocks
    for (const Case& c : cases) {
        // The run in a folder without old files supplies the expected log and status. The later
        // runs differ from it only in the old bytes they find, so a leftover byte or a missing one
        // shows as a difference.
        Scratch fresh;
        fresh.write("song.zuv", kHeader + c.body);
        const auto first = fresh.run({"song"});
        const std::string log = fresh.read("song.zul");
        ASSERT_EQ(fresh.read("zuvaerr.dat"), c.zuvaerr) << c.what;
        // Without this check two empty logs would compare equal below and the test would prove
        // nothing.
        ASSERT_EQ(log.rfind("This is eZUV", 0), 0u) << c.what;
        for (const std::string& old : {longer, std::string("x\r\n")}) {
            Scratch s;
            s.write("song.zuv", kHeader + c.body);
            s.write("song.zul", old);
            s.write("zuvaerr.dat", old);
            const auto r = s.run({"song"});
            EXPECT_EQ(r.status, first.status) << c.what;
            EXPECT_EQ(s.read("song.zul"), log) << c.what << ", " << old.size() << " old bytes";
            EXPECT_EQ(s.read("zuvaerr.dat"), c.zuvaerr) << c.what << ", " << old.size() << " old bytes";
        }
    }
}

TEST(Driver, ExtensionOnTheCommandLineOpensTheSameInput) {
    Scratch s;
    s.write("song.zuv", kHeader);
    // The extension is recognised in either case and dropped: song.ZUV still opens the file
    // song.zuv, the only one in the folder.
    for (std::string arg : {"song.zuv", "song.ZUV"}) {
        auto r = s.run({arg});
        EXPECT_NE(r.console.find(" Opening song.zuv"), std::string::npos) << arg;
    }
}

TEST(Driver, UpperCaseInputFileIsFoundWhenTheLowerCaseOneIsMissing) {
    Scratch s;
    s.write("song.ZUV", kHeader);
    auto r = s.run({"song"});
    EXPECT_NE(r.console.find(" Opening song.ZUV"), std::string::npos);
}

TEST(Driver, MissingFileStopsWithoutALog) {
    Scratch s;
    auto r = s.run({"nothere"});
    EXPECT_EQ(r.status, 1);
    // The name is padded to the same 47 columns as in the opening line: nothere.zuv has 11
    // characters, so 36 blanks follow.
    EXPECT_EQ(r.console, " Cannot find file nothere.zuv" + std::string(47 - 11, ' ') + "\n");
    EXPECT_FALSE(s.exists("nothere.zul"));
}

TEST(Driver, PromptReadsTheJobNameFromStandardInput) {
    Scratch s;
    s.write("song.zuv", kHeader);
    auto r = s.run({}, "song\n");
    std::string prompt =
        " You could have entered a jobname on the command line,\n       but you may enter one now:\n";
    // The banner comes after the prompt, so it is not printed until the name has been asked for.
    EXPECT_EQ(r.console.substr(0, prompt.size() + kBanner.size()), prompt + kBanner);
}

TEST(Driver, CommandLineRefusals) {
    struct Case {
        std::vector<std::string> args;
        std::string stdin_text;
        std::string message;
    };
    // Two arguments are refused unless -o comes first. The third case has neither an argument nor
    // any input, so the prompt appears before its refusal.
    const Case cases[] = {
        {{"song", "-o"}, "", " Illegal option on command line\n"},
        {{"-x", "song"}, "", " Illegal option on command line\n"},
        {{}, "", " You could have entered a jobname on the command line,\n       but you may enter one now:\n"
                 " No was jobname entered. Try again.\n"},
        {{std::string(45, 'a')}, "", " Jobname is too long. Try again.\n"},
    };
    for (const auto& c : cases) {
        Scratch s;
        auto r = s.run(c.args, c.stdin_text);
        EXPECT_EQ(r.status, 1);
        // The whole console is compared, so a refusal must come without the banner or an opening
        // line.
        EXPECT_EQ(r.console, c.message);
    }
}

TEST(Driver, HelpAndVersionAloneOnTheCommandLine) {
    Scratch s;
    auto version = s.run({"--version"});
    EXPECT_EQ(version.status, 0);
    // ZUV_VERSION must be a string literal, since it is joined to its neighbours at compile time.
    EXPECT_EQ(version.console, "zuv " ZUV_VERSION "\n");
    auto help = s.run({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match at the very start only, so this asks whether the help begins
    // with the usage line.
    EXPECT_EQ(help.console.rfind("Usage: zuv [-o] [--musicxml] <job>\n", 0), 0u);
    EXPECT_NE(help.console.find("tutorial.md"), std::string::npos);
    // A log of this name would mean that --help had been taken for a job.
    EXPECT_FALSE(s.exists("--help.zul"));
    EXPECT_FALSE(s.exists("zuvaerr.dat"));
}

TEST(Driver, HelpAndVersionKeepEveryOtherCommandLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Beside another argument they are what any other word would be there.
    const Case cases[] = {
        {{"--help", "song"}, " Illegal option on command line\n"},
        {{"song", "--version"}, " Illegal option on command line\n"},
        {{"-o", "--help"}, " Cannot find file --help.zuv" + std::string(47 - 10, ' ') + "\n"},
        {{"--version", "a", "b"}, " Cannot find file --version.zuv" + std::string(47 - 13, ' ') + "\n"},
        {{"--helpme"}, " Cannot find file --helpme.zuv" + std::string(47 - 12, ' ') + "\n"},
    };
    for (const auto& c : cases) {
        Scratch s;
        auto r = s.run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.console, c.message) << c.args[0];
    }
}

TEST(Driver, ThreeArgumentsTakeTheFirstAsJobName) {
    Scratch s;
    s.write("song.zuv", kHeader);
    auto r = s.run({"song", "x", "y"});
    // The two further words are ignored, whereas a single further word after the job name is
    // refused.
    EXPECT_NE(r.console.find(" Opening song.zuv"), std::string::npos);
}

// "-o" first is the option also before more than one argument, and blanks
// around a job name (given or typed at the prompt) are not part of it.
TEST(Driver, OptionBeforeMoreArgumentsAndBlanksAroundTheName) {
    struct Case {
        std::vector<std::string> args;
        std::string stdin_text;
        bool optimised;
    };
    const Case cases[] = {
        {{"-o", "song", "more"}, "", true},
        {{" song"}, "", false},
        {{"-o", "  song.zuv "}, "", true},
        {{}, "  song\n", false},
    };
    for (const auto& c : cases) {
        Scratch s;
        s.write("song.zuv", kHeader + "c4 d e f /\n");
        auto r = s.run(c.args, c.stdin_text);
        SCOPED_TRACE(c.args.empty() ? c.stdin_text : c.args[0] + "|" + c.args.back());
        EXPECT_EQ(r.status, 0) << r.console;
        // 8 characters and 39 blanks again: a blank kept from the argument or the prompt would
        // shift the name or change the padding.
        EXPECT_NE(r.console.find(" Opening song.zuv" + std::string(39, ' ') + "\n"), std::string::npos) << r.console;
        // The iteration line must appear exactly in the cases that pass -o, so the comparison
        // fails both when the option is lost and when it is assumed.
        EXPECT_EQ(r.console.find(" Starting an iteration\n") != std::string::npos, c.optimised);
        EXPECT_TRUE(s.exists("song.tex"));
        EXPECT_TRUE(s.exists("song.zul"));
    }
}

// A tab reads as a blank in the header, in the body and in zuv.mod.
TEST(Driver, TabsReadAsBlanks) {
    // Two folders hold the same score and the same zuv.mod, once with blanks and once with tabs.
    // Both jobs are called song, so the outputs can be compared directly.
    Scratch plain, tabbed;
    plain.write("song.zuv", kHeader + "c4 d e f /\n");
    // Single and doubled tabs both occur, in the header numbers and between the notes, because a
    // run of tabs has to read like a run of blanks.
    tabbed.write("song.zuv", "1\t1 4 4 4 4 0 0 1 1 20\t\t0\nPiano\nt\n./\nc4\td e\t\tf /\n");
    tabbed.write("mods/zuv.mod", "Ap\t\n");
    plain.write("mods/zuv.mod", "Ap\n");
    // Each run is pointed at the mods folder of its own scratch folder, so the tabbed zuv.mod is
    // read by the tabbed run alone.
    auto p = plain.run({"song"}, "", {{"ZUVMODDIR", plain.dir().string() + "/mods/"}});
    auto t = tabbed.run({"song"}, "", {{"ZUVMODDIR", tabbed.dir().string() + "/mods/"}});
    EXPECT_EQ(t.status, 0) << t.console;
    EXPECT_EQ(t.console.find("ERROR"), std::string::npos) << t.console;
    // Equal TeX shows that the tabs changed nothing in the music, which the missing error message
    // alone would not.
    EXPECT_EQ(tabbed.read("song.tex"), plain.read("song.tex"));
}

}  // namespace
