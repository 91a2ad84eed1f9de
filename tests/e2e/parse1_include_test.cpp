// The global include file zuv.mod: found through ZUVMODDIR, its lines shown,
// inserted in front of the first block and reported in their own numbering.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

const std::string kHeader = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";

TEST(Parse1Include, GlobalIncludeLinesAreShownAndParsedFirst) {
    Scratch s;
    s.write("mods/zuv.mod", "c4 d e f /\n\n");
    s.write("a.zuv", kHeader + "c0 /\n");
    std::string dir = s.dir().string() + "/mods/";
    auto r = s.run({"a"}, "", {{"ZUVMODDIR", dir}});
    EXPECT_EQ(r.status, 0);
    std::string path = dir + "zuv.mod";
    std::string shown = " Opening global include file " + path + "\n Adding include data\n c4 d e f /\n \n Closing " +
                        path + "\n";
    EXPECT_NE(r.console.find(shown), std::string::npos) << r.console;
    EXPECT_NE(s.read("a.zul").find(crlf("Opening global include file " + path + "\nAdding include data\nc4 d e f /\n\nClosing " +
                                        path + "\n")),
              std::string::npos);
    EXPECT_EQ(r.console.find("ERROR"), std::string::npos);
}

TEST(Parse1Include, ErrorsAreReportedInTheIncludeFileOrAfterIt) {
    struct Case {
        std::string mod, body, error_line;
        int zuvaerr;
        bool include_banner;
    };
    const Case cases[] = {
        // Line 2 of zuv.mod: its own line number and bar 0.
        {"c4\nd q /\n", "e f /\n", " ERROR in line 2, bar 0 This character is not allowed here", 2, true},
        // The first main line after the include keeps its own number.
        {"c4 d\n", "e q /\n", " ERROR in line 5, bar 1 This character is not allowed here", 5, false},
        // Line 6 of the main file comes after the four header lines and one body line.
        {"c4\n", "d\ne q /\n", " ERROR in line 6, bar 1 This character is not allowed here", 6, false},
        // A long line of "x" is a floating figure without its count; pass 2 could not read it.
        {std::string(100, 'x') + "\n", "c4 d e f /\n",
         " ERROR in line 1, bar 0 A digit must follow \"x\" in a floating figure", 1, true},
    };
    for (const auto& c : cases) {
        Scratch s;
        s.write("mods/zuv.mod", c.mod);
        s.write("a.zuv", kHeader + c.body);
        auto r = s.run({"a"}, "", {{"ZUVMODDIR", s.dir().string() + "/mods/"}});
        SCOPED_TRACE(c.mod + "|" + c.body);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.console.find(c.error_line), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find(" ERROR in include file named above, description given below") != std::string::npos,
                  c.include_banner);
        std::string n = std::to_string(c.zuvaerr);
        EXPECT_EQ(s.read("zuvaerr.dat"), std::string(6 - n.size(), ' ') + n + "\r\n");
    }
}

TEST(Parse1Include, NoIncludeWithoutTrailingSeparatorOrWithoutTheFile) {
    for (std::string sub : {"/mods", "/none/"}) {
        Scratch s;
        s.write("mods/zuv.mod", "c0 /\n");
        s.write("a.zuv", kHeader + "c0 /\n");
        auto r = s.run({"a"}, "", {{"ZUVMODDIR", s.dir().string() + sub}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.console.find("include"), std::string::npos) << r.console;
    }
}

}  // namespace
