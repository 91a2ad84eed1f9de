// Output files that cannot be written: a folder in the way, a read-only
// file, a missing, read-only or full folder, a log that cannot be written.
// Every failure is said on the console, ends with exit 1 and leaves the
// earlier .tex and .mid byte for byte as they were; a run that succeeds puts
// both in place. The cases with a file system of their own (a full tmpfs, a
// read-only bind mount) run in a private mount namespace and are skipped
// where the machine does not allow that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "e2e/harness.h"

using zuv_e2e::Scratch;

namespace {

namespace fs = std::filesystem;

const std::string kOldTex = "old tex\n";
const std::string kOldMid = "old mid\n";

// A one-staff score with MIDI commands, writing its TeX file into `path`.
std::string midi_score(const std::string& path) {
    return "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n" + path + "\nIt120 c44 d e f /\n";
}

struct Outcome {
    int status = -1;
    std::string console;
};

// Runs the shell commands in the scratch folder, then zuv on job j, then the
// commands of `after` (which copy files off a file system that ends with the
// namespace); with `isolated` all of it in a private mount namespace.
Outcome run_case(const Scratch& s, const std::string& setup, const std::string& after, bool isolated,
                 const std::string& workdir = ".", const std::string& args = "j") {
    std::string script = "set -e; " + setup + "; cd " + workdir + "; set +e; '" + ZUV_BINARY + "' " + args +
                         " </dev/null >\"$D/.stdout\" 2>&1; echo $? >\"$D/.status\"; cd \"$D\"; " + after;
    std::string quoted;
    for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    std::string cmd = "cd '" + s.dir().string() + "' && D=\"$(pwd)\" && export D && env -u ZUVMODDIR " +
                      std::string(isolated ? "unshare -m " : "") + "sh -c '" + quoted + "' >/dev/null 2>&1";
    std::system(cmd.c_str());
    Outcome o;
    std::string status = s.read(".status");
    o.status = status.empty() ? -1 : std::atoi(status.c_str());
    o.console = s.read(".stdout");
    return o;
}

// A private mount namespace where a tmpfs can be mounted: root and unshare.
bool can_mount() {
    if (geteuid() != 0) return false;
    return std::system("unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs /mnt' >/dev/null 2>&1") == 0;
}

void expect_no_temporaries(const Scratch& s) {
    for (const auto& entry : fs::recursive_directory_iterator(s.dir()))
        EXPECT_EQ(entry.path().string().find(".zuvtmp"), std::string::npos) << entry.path();
}

struct Case {
    const char* what;
    std::string path;   // the header's output path
    std::string setup;  // shell commands that make the failure
    std::string message;
    std::map<std::string, std::string> kept;  // earlier outputs that must stay as they were
};

TEST(Outputs, EachFailureIsSaidAndLeavesTheEarlierOutputs) {
    const std::string both = "printf 'old tex\\n' >j.tex; printf 'old mid\\n' >j.mid";
    const Case cases[] = {
        {"tex name taken by a folder", "./", "mkdir j.tex; printf 'old mid\\n' >j.mid",
         " Cannot write ./j.tex: a folder of that name is in the way\n", {{"j.mid", kOldMid}}},
        {"mid name taken by a folder", "./", "mkdir j.mid; printf 'old tex\\n' >j.tex",
         " Cannot write j.mid: a folder of that name is in the way\n", {{"j.tex", kOldTex}}},
        {"read-only tex", "./", both + "; chmod 444 j.tex",
         " Cannot write ./j.tex: the file is read-only, so it is left as it is\n",
         {{"j.tex", kOldTex}, {"j.mid", kOldMid}}},
        {"read-only mid", "./", both + "; chmod 444 j.mid",
         " Cannot write j.mid: the file is read-only, so it is left as it is\n",
         {{"j.tex", kOldTex}, {"j.mid", kOldMid}}},
        {"output folder missing", "out/", "printf 'old mid\\n' >j.mid",
         " Cannot write out/j.tex: the folder out does not exist\n", {{"j.mid", kOldMid}}},
        {"log name taken by a folder", "./", both + "; mkdir j.zul",
         " Cannot write the log file j.zul: Is a directory\n", {{"j.tex", kOldTex}, {"j.mid", kOldMid}}},
        {"log on a full disk", "./", both + "; ln -s /dev/full j.zul",
         " Cannot write the log file j.zul: No space left on device\n", {{"j.tex", kOldTex}, {"j.mid", kOldMid}}},
        {"read-only log", "./", both + "; printf 'old log\\n' >j.zul; chmod 444 j.zul",
         " Cannot write the log file j.zul: the file is read-only\n",
         {{"j.tex", kOldTex}, {"j.mid", kOldMid}, {"j.zul", "old log\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        s.write("j.zuv", midi_score(c.path));
        Outcome o = run_case(s, c.setup, "", false);
        EXPECT_EQ(o.status, 1) << o.console;
        EXPECT_NE(o.console.find(c.message), std::string::npos) << o.console;
        for (const auto& [name, bytes] : c.kept) EXPECT_EQ(s.read(name), bytes) << name;
        expect_no_temporaries(s);
    }
}

TEST(Outputs, ASuccessfulRunReplacesTexAndMidTogether) {
    Scratch s;
    s.write("j.zuv", midi_score("./"));
    s.write("j.tex", kOldTex);
    s.write("j.mid", kOldMid);
    Outcome o = run_case(s, "true", "", false);
    EXPECT_EQ(o.status, 0) << o.console;
    EXPECT_EQ(s.read("j.tex").substr(0, 17), std::string(17, '%'));
    EXPECT_EQ(s.read("j.mid").substr(0, 4), "MThd");
    expect_no_temporaries(s);
}

// The MusicXML file goes in place with the others: read-only, it keeps all three.
TEST(Outputs, AReadOnlyMusicXmlFileKeepsTheTexAndMidToo) {
    Scratch s;
    s.write("j.zuv", midi_score("./"));
    Outcome o = run_case(s, "printf 'old tex\\n' >j.tex; printf 'old mid\\n' >j.mid; printf 'old xml\\n' >j.musicxml; "
                            "chmod 444 j.musicxml",
                         "", false, ".", "--musicxml j");
    EXPECT_EQ(o.status, 1) << o.console;
    EXPECT_NE(o.console.find(" Cannot write j.musicxml: the file is read-only, so it is left as it is\n"),
              std::string::npos)
        << o.console;
    EXPECT_EQ(s.read("j.tex"), kOldTex);
    EXPECT_EQ(s.read("j.mid"), kOldMid);
    EXPECT_EQ(s.read("j.musicxml"), "old xml\n");
    expect_no_temporaries(s);
}

// zuvaerr.dat is only a help for editors: a warning, and the run goes on.
TEST(Outputs, ZuvaerrThatCannotBeWrittenIsAWarning) {
    const std::pair<const char*, std::string> cases[] = {
        {"printf '    12\\r\\n' >zuvaerr.dat; chmod 444 zuvaerr.dat",
         " WARNING: cannot write zuvaerr.dat: the file is read-only\n"},
        {"mkdir zuvaerr.dat", " WARNING: cannot write zuvaerr.dat: Is a directory\n"},
    };
    for (const auto& [setup, message] : cases) {
        SCOPED_TRACE(setup);
        Scratch s;
        s.write("j.zuv", midi_score("./"));
        Outcome o = run_case(s, setup, "", false);
        EXPECT_EQ(o.status, 0) << o.console;
        EXPECT_NE(o.console.find(message), std::string::npos) << o.console;
        EXPECT_NE(s.read("j.zul").find(message.substr(1, message.size() - 2) + "\r\n"), std::string::npos);
        EXPECT_EQ(s.read("j.mid").substr(0, 4), "MThd");
    }
}

TEST(Outputs, AReadOnlyOutputFolderLeavesTheEarlierOutputs) {
    const bool root = geteuid() == 0;
    if (root && !can_mount()) GTEST_SKIP() << "root ignores folder permissions and no read-only mount is possible";
    Scratch s;
    s.write("j.zuv", midi_score("out/"));
    std::string setup = "mkdir out; printf 'old tex\\n' >out/j.tex; printf 'old mid\\n' >j.mid; ";
    setup += root ? "mount --bind out out; mount -o remount,bind,ro out" : "chmod 555 out";
    Outcome o = run_case(s, setup, root ? "" : "chmod 755 out", root);
    EXPECT_EQ(o.status, 1) << o.console;
    EXPECT_NE(o.console.find(" Cannot write out/j.tex: "), std::string::npos) << o.console;
    EXPECT_EQ(s.read("out/j.tex"), kOldTex);
    EXPECT_EQ(s.read("j.mid"), kOldMid);
    expect_no_temporaries(s);
}

// A tmpfs filled to the last page: the TeX file's folder, or the current
// folder that takes the .mid (its log and zuvaerr.dat are links to files
// elsewhere, so that the .mid is the one file that cannot be written).
TEST(Outputs, AFullDiskLeavesTheEarlierOutputs) {
    if (!can_mount()) GTEST_SKIP() << "no private mount namespace for a small tmpfs";
    const std::string fill = "dd if=/dev/zero of=filler bs=4k 2>/dev/null || true";
    {
        SCOPED_TRACE("TeX folder full");
        Scratch s;
        s.write("j.zuv", midi_score("out/"));
        s.write("j.mid", kOldMid);
        Outcome o = run_case(s,
                             "mkdir out keep; mount -t tmpfs -o size=64k tmpfs out; printf 'old tex\\n' >out/j.tex; "
                             "(cd out; " + fill + ")",
                             "cp out/j.tex keep/; ls out >keep/list", true);
        EXPECT_EQ(o.status, 1) << o.console;
        EXPECT_NE(o.console.find(" Cannot write out/j.tex: No space left on device\n"), std::string::npos) << o.console;
        EXPECT_EQ(s.read("keep/j.tex"), kOldTex);
        EXPECT_EQ(s.read("keep/list"), "filler\nj.tex\n");
        EXPECT_EQ(s.read("j.mid"), kOldMid);
    }
    {
        SCOPED_TRACE("MIDI folder full");
        Scratch s;
        s.write("j.tex", kOldTex);
        s.write("score", midi_score("../"));
        Outcome o = run_case(s,
                             "mkdir w keep; mount -t tmpfs -o size=64k tmpfs w; cp score w/j.zuv; cd w; "
                             "printf 'old mid\\n' >j.mid; ln -s ../log j.zul; ln -s ../err zuvaerr.dat; " + fill +
                                 "; cd ..",
                             "cp w/j.mid keep/; ls w >keep/list", true, "w");
        EXPECT_EQ(o.status, 1) << o.console;
        EXPECT_NE(o.console.find(" Cannot write j.mid: No space left on device\n"), std::string::npos) << o.console;
        EXPECT_EQ(s.read("keep/j.mid"), kOldMid);
        EXPECT_EQ(s.read("keep/list"), "filler\nj.mid\nj.zul\nj.zuv\nzuvaerr.dat\n");
        EXPECT_EQ(s.read("j.tex"), kOldTex);
        expect_no_temporaries(s);
    }
}

}  // namespace
