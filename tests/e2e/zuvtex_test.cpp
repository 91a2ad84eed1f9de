// zuvtex, the score-to-PDF tool, in a scratch folder: what it leaves beside
// the score, --keep, --svg and --png (whole pages, larger than A4 too), the
// first TeX error with its bar, --watch, its options, and a machine without
// TeX.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "e2e/command.h"
#include "e2e/harness.h"

using zuv_e2e::listing;
using zuv_e2e::run_shell;
using zuv_e2e::Scratch;
using zuv_e2e::shell_quote;

namespace fs = std::filesystem;

namespace {

const std::string kZuvtex = std::string(ZUV_SOURCE_DIR) + "/scripts/zuvtex";

// zuvtex with the arguments given (already quoted where needed), zuv from the build.
std::string zuvtex(const std::string& args) {
    return "ZUV=" + shell_quote(ZUV_BINARY) + " sh " + shell_quote(kZuvtex) + " " + args;
}

const std::string kScore = "% a short melody\n1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nc44 d e f | g a b c /\n";

#define REQUIRE_TEX() \
    if (!zuv_e2e::tex_available()) GTEST_SKIP() << "TeX with MusiXTeX is not installed"

TEST(Zuvtex, OnlyTheFilesAUserKeepsRemainBesideTheScore) {
    REQUIRE_TEX();
    Scratch s;
    s.copy_fixture("midi/melody.zuv", "melody.zuv");
    auto r = run_shell(s.dir(), zuvtex("melody"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(listing(s.dir()), "melody.mid\nmelody.pdf\nmelody.tex\nmelody.zul\nmelody.zuv\nzuvaerr.dat\n");
    EXPECT_EQ(s.read("melody.pdf").substr(0, 5), "%PDF-");
    EXPECT_NE(r.out.find("zuvtex: wrote " + s.dir().string() + "/melody.pdf (1 page(s))\n"), std::string::npos)
        << r.out;
}

TEST(Zuvtex, KeepKeepsTheWorkFolderAndPagesComeAsSvgAndPng) {
    REQUIRE_TEX();
    if (std::system("command -v dvisvgm >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dvisvgm or pdftoppm is not installed";
    Scratch s;
    s.write("a.zuv", kScore);
    auto r = run_shell(s.dir(), zuvtex("--keep --svg --png a"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(listing(s.dir()), "a-1.png\na-1.svg\na.pdf\na.tex\na.zul\na.zuv\na.zuvtex\nzuvaerr.dat\n");
    for (const char* kept : {"a.log", "a.dvi", "a.mx1", "a.mx2", "a.ps"})
        EXPECT_TRUE(s.exists(std::string("a.zuvtex/") + kept)) << kept;
    EXPECT_NE(r.out.find("TeX's files are kept in " + s.dir().string() + "/a.zuvtex\n"), std::string::npos);
    std::string svg = s.read("a-1.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("<path"), std::string::npos);  // the notes, drawn
    EXPECT_EQ(s.read("a-1.png").substr(1, 3), "PNG");

    // A second run without --keep clears the work folder away.
    r = run_shell(s.dir(), zuvtex("--quiet a"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(s.exists("a.zuvtex"));
}

// The width and height of a PNG file, from its header.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
    auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png.at(at + i));
        return v;
    };
    return {be32(16), be32(20)};
}

// A page larger than A4 comes on paper that holds it in every picture:
// the text of an A3 landscape page on A3 landscape, 1190.55 x 841.89 points.
TEST(Zuvtex, AnA3PageComesWholeInTheSvgAndPngPages) {
    REQUIRE_TEX();
    if (std::system("command -v dvisvgm >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dvisvgm or pdftoppm is not installed";
    Scratch s;
    s.copy_fixture("pass2/a3_text_area.zuv", "a.zuv");
    auto r = run_shell(s.dir(), zuvtex("--quiet --svg --png a"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string svg = s.read("a-1.svg");
    EXPECT_NE(svg.find("width='1190.55"), std::string::npos) << svg.substr(0, 400);
    EXPECT_NE(svg.find("height='841.88"), std::string::npos) << svg.substr(0, 400);
    // 100 pixels an inch.
    EXPECT_EQ(png_size(s.read("a-1.png")), std::make_pair(1654u, 1170u));
}

TEST(Zuvtex, ATexErrorShowsTheFirstErrorWithItsBarAndKeepsTheLog) {
    REQUIRE_TEX();
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nc44 d e f | g a \\nosuchmacro\\ b c /\n");
    auto r = run_shell(s.dir(), zuvtex("--quiet a"));
    EXPECT_EQ(r.status, 1);
    const std::string tex = s.dir().string() + "/a.tex";
    EXPECT_NE(r.err.find("zuvtex: TeX (first pass) failed in bar 2 (" + tex + ", line "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n! Undefined control sequence.\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\nosuchmacro"), std::string::npos) << r.err;
    // The log named is there to read.
    EXPECT_NE(r.err.find("zuvtex: the whole TeX log: " + s.dir().string() + "/a.zuvtex/a.log\n"), std::string::npos);
    EXPECT_TRUE(s.exists("a.zuvtex/a.log"));
    EXPECT_FALSE(s.exists("a.pdf"));
}

TEST(Zuvtex, ZuvErrorsShowAndStopWithZuvsStatus) {
    Scratch s;
    s.write("a.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nc44 d q f /\n");
    // zuv refuses the score before any TeX is needed, so TeX is not checked for: --tex-optional.
    auto r = run_shell(s.dir(), zuvtex("--quiet --tex-optional a"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" ERROR in line 5, bar 1 This character is not allowed here\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("a.zuv:5:7: error: This character is not allowed here\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zuvtex: zuv stopped (status 1); its messages are above and in " + s.dir().string() +
                         "/a.zul\n"),
              std::string::npos)
        << r.err;
}

TEST(Zuvtex, OptionsReachZuvAndEndWithDoubleDash) {
    REQUIRE_TEX();
    Scratch s;
    // A job name that starts with "-" after "--"; -o makes zuv optimise (it needs a page count).
    s.write("-x.zuv", "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\nc44 d e f | g a b c /\n");
    auto r = run_shell(s.dir(), zuvtex("-o -- -x"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(s.read("-x.zul").find("Optimum located"), std::string::npos);
    EXPECT_TRUE(s.exists("-x.pdf"));

    r = run_shell(s.dir(), zuvtex("--version"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("zuvtex ") + ZUV_VERSION + "\n");

    for (const char* wrong : {"--bogus a", "a b", ""}) {
        r = run_shell(s.dir(), zuvtex(wrong));
        EXPECT_EQ(r.status, 2) << wrong;
        EXPECT_NE(r.err.find("Usage: zuvtex"), std::string::npos) << wrong << r.err;
    }
}

// A zuvtex --watch running in the background, its output in a file.
class Watch {
public:
    Watch(const fs::path& dir, const std::string& job) : log_(dir.string() + ".watch") {
        pid_ = fork();
        if (pid_ == 0) {
            int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("ZUV", ZUV_BINARY, 1);
            execlp("sh", "sh", kZuvtex.c_str(), "--watch", job.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Watch() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove(log_, ec);
    }
    std::string output() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Waits (at most a generous minute) until the output holds count lines containing text.
    bool wait_for(const std::string& text, int count) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string out = output();
            int seen = 0;
            for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++seen;
            if (seen >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Ctrl-C; returns the exit status.
    int interrupt() {
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

TEST(Zuvtex, WatchRebuildsAfterEachChangeAndSurvivesAnError) {
    REQUIRE_TEX();
    Scratch s;
    s.write("a.zuv", kScore);
    Watch w(s.dir(), "a");
    ASSERT_TRUE(w.wait_for(" built ", 1)) << w.output();

    // A touched score is built again.
    fs::last_write_time(s.dir() / "a.zuv", fs::file_time_type::clock::now());
    ASSERT_TRUE(w.wait_for(" built ", 2)) << w.output();

    // An error shows and the watch goes on.
    s.write("a.zuv", kScore + "c44 d q f /\n");
    ASSERT_TRUE(w.wait_for(" failed, see above; waiting for a change", 1)) << w.output();
    EXPECT_NE(w.output().find(" ERROR in line 7, bar 3 This character is not allowed here"), std::string::npos);

    // The mended score is built again; Ctrl-C ends the watch cleanly.
    s.write("a.zuv", kScore);
    ASSERT_TRUE(w.wait_for(" built ", 3)) << w.output();
    EXPECT_EQ(w.interrupt(), 0);
    EXPECT_NE(w.output().find("zuvtex: watch ended\n"), std::string::npos) << w.output();
    EXPECT_EQ(listing(s.dir()), "a.pdf\na.tex\na.zul\na.zuv\nzuvaerr.dat\n");
}

// A folder of links to the everyday programs zuvtex uses, and nothing of TeX.
fs::path path_without_tex(const Scratch& s) {
    fs::path bin = s.dir() / "bin";
    fs::create_directories(bin);
    for (const char* tool : {"sh", "sed", "awk", "sort", "tr", "mktemp", "rm", "mkdir", "cat", "tail", "grep",
                             "mv", "find", "date", "sleep", "dirname", "basename", "readlink", "pwd", "env"}) {
        for (const char* dir : {"/usr/bin/", "/bin/"}) {
            fs::path target = fs::path(dir) / tool;
            if (fs::exists(target)) {
                fs::create_symlink(target, bin / tool);
                break;
            }
        }
    }
    return bin;
}

TEST(Zuvtex, WithoutTexItNamesWhatIsMissingAndThePackages) {
    Scratch s;
    fs::path bin = path_without_tex(s);
    s.write("score/a.zuv", kScore);
    const std::string hidden = "PATH=" + shell_quote(bin.string()) + " ";
    auto r = run_shell(s.dir(), hidden + zuvtex("--png --svg score/a"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "zuvtex: cannot typeset, TeX Live with MusiXTeX is not complete here. Missing:\n"
              "  etex (package texlive-base)\n"
              "  musixflx (package texlive-music)\n"
              "  dvips (package texlive-base)\n"
              "  ps2pdf (package ghostscript)\n"
              "  kpsewhich (package texlive-base)\n"
              "  pdftoppm (package poppler-utils)\n"
              "  dvisvgm (package dvisvgm)\n"
              "zuvtex: on Debian or Ubuntu install them with:\n"
              "  sudo apt-get install dvisvgm ghostscript poppler-utils texlive-base texlive-music\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(s.exists("score/a.tex"));  // checked before anything runs

    // --tex-optional does the main job and succeeds.
    r = run_shell(s.dir(), hidden + zuvtex("--quiet --tex-optional score/a"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  etex (package texlive-base)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("zuvtex: zuv wrote " + s.dir().string() + "/score/a.tex (and a.mid when the score has MIDI); "
                         "no PDF without TeX\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(s.exists("score/a.tex"));
}

}  // namespace
