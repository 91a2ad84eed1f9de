// The installed tools: cmake --install into a scratch prefix, then zuvtex
// from another folder with no TEXINPUTS, TeX finding the companion files in
// the installed TeX tree, and the manual pages.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/command.h"
#include "e2e/harness.h"

using zuv_e2e::run_shell;
using zuv_e2e::Scratch;
using zuv_e2e::shell_quote;

namespace fs = std::filesystem;

namespace {

// SetUp runs before each test, so each one gets its own installation inside its own scratch
// directory, which is removed with it.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = run_shell(s.dir(), shell_quote(ZUV_CMAKE) + " --install " + shell_quote(ZUV_BUILD_DIR) +
                                        " --prefix " + shell_quote(prefix.string()));
        // A fatal failure in SetUp keeps the test body from running against an incomplete
        // installation.
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    Scratch s;
    // Initialised from s.dir(), so it must stay declared after s.
    fs::path prefix = s.dir() / "prefix";
};

TEST_F(Installed, FilesGoWhereToolsFindThem) {
    for (const char* file : {"bin/zuv", "bin/zuvtex", "share/man/man1/zuv.1", "share/man/man1/zuvtex.1",
                             "share/texmf/tex/generic/zuv/zuv.tex", "share/texmf/tex/generic/zuv/musixead.tex"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    // Existence alone does not show that the script can be started, so the owner's execute bit is
    // checked as well.
    auto perms = fs::status(prefix / "bin/zuvtex").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(Installed, ZuvtexTypesetsFromAnotherFolderWithoutTexinputs) {
    if (!zuv_e2e::tex_available()) GTEST_SKIP() << "TeX with MusiXTeX is not installed";
    fs::create_directories(s.dir() / "elsewhere");
    fs::copy_file(fs::path(ZUV_SOURCE_DIR) / "examples/minuet.zuv", s.dir() / "elsewhere/minuet.zuv");
    // Unsetting the three variables keeps settings of the calling shell from helping zuvtex find
    // its files.
    auto r = run_shell(s.dir() / "elsewhere",
                       "env -u TEXINPUTS -u ZUV -u ZUVMODDIR " + shell_quote((prefix / "bin/zuvtex").string()) +
                           " --quiet minuet");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(s.exists("elsewhere/minuet.pdf"));

    // TeX itself finds the files once the installed tree is known to it.
    r = run_shell(s.dir(), "env -u TEXINPUTS TEXMFHOME=" + shell_quote((prefix / "share/texmf").string()) +
                               " kpsewhich zuv.tex musixead.tex");
    // kpsewhich prints one path for each name, in the order asked. Comparing the whole output also
    // fails when a copy from another TeX tree is found first.
    EXPECT_EQ(r.out, (prefix / "share/texmf/tex/generic/zuv/zuv.tex").string() + "\n" +
                         (prefix / "share/texmf/tex/generic/zuv/musixead.tex").string() + "\n");
}

TEST_F(Installed, ManShowsThePages) {
    if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
    for (const char* page : {"zuv", "zuvtex"}) {
        // The -l option makes man read the given file instead of searching for a page; cat
        // replaces the pager, which could wait for a key, and MANWIDTH keeps the layout
        // independent of the terminal.
        auto r = run_shell(s.dir(), "MANWIDTH=80 man -P cat -l " +
                                        shell_quote((prefix / "share/man/man1" / (std::string(page) + ".1")).string()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("NAME"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string(page) + " -"), std::string::npos) << r.out;
    }
}

}  // namespace
