// Every refusal of the header, with its exact console text, log and zuvaerr.dat
// (the line of the header where the refusal was found).
#include <gtest/gtest.h>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

// The padding is fixed because each case names its input h.zuv; another name would change this
// line of the expected console.
const std::string kStart =
    " This is eZUV, Version 0000 , 31 May 08\n"
    " Opening h.zuv" + std::string(42, ' ') + "\n"
    "\n"
    " Starting first ZUV pass\n";

// One refused header and what zuv must leave behind for it. The texts are std::string, not C
// strings, because one case carries a NUL character in its input and in its display.
struct HeaderCase {
    const char* what;
    std::string input;
    std::string console_after_start;  // what follows the start lines
    std::string zuvaerr;              // expected zuvaerr.dat (without CR LF)
};

// Builds the display expected on the console. The shown line is printed after one blank, so column
// counts from 1 and that many blanks put the markers on the character itself: for "tx" and column
// 2 the "v" stands above the "x". The shown text must have at most 78 characters, because the
// padding is computed as 78 minus its size, and that unsigned difference would wrap. The bar is
// fixed at 0, as these errors come before the music.
std::string error_display(int line, const std::string& message, int column, const std::string& shown) {
    std::string blanks(static_cast<std::size_t>(column), ' ');
    std::string text = shown + std::string(78 - shown.size(), ' ');
    return "\n\n ERROR in line " + std::to_string(line) + ", bar 0 " + message + "\n" + blanks + "v\n " + text +
           "\n" + blanks + "^\n";
}

// Compares the whole console and the whole zuvaerr.dat instead of searching in them, so an extra
// message or a missing line end fails too.
TEST(Header, RefusalsShowTheirMessages) {
    // The columns point at the start of the refused value: in "1 1 4 4 4 4 0 100 ..." the 100
    // begins in column 15, in "1 1 4 4 -3 12 ..." the 12 begins in column 12. A path without a
    // separator is marked at its last character instead, "out" in column 3. The NUL case gives the
    // length 2 explicitly, since a string made from the bare literal would end at the NUL.
    const HeaderCase cases[] = {
        {"too many staves", "25 1 4 4 4 4 0 0 1 1 20 0\n", " Number of voices cannot exceed 24\n", "     1"},
        {"npages above nsyst", "1 1 4 4 4 4 0 0 2 1 20 0\nP\nt\n./\n", " Error in input file: npages > nsyst\n",
         "     1"},
        {"music size", "1 1 4 4 4 4 0 0 1 1 18 0\nP\nt\n./\n", " Musicsize must be 16, 20, 24, or 29\n", "     1"},
        {"clef letter", "2 1 4 4 4 4 0 0 1 1 20 0\nP\ntx\n./\n",
         error_display(3, "There should be a clef symbol here", 2, "tx"), "     3"},
        {"blank after clefs", "1 1 4 4 4 4 0 0 1 1 20 0\nP\ntb\n./\n",
         error_display(3, "There should be a blank here", 2, "tb"), "     3"},
        {"path without separator", "1 1 4 4 4 4 0 0 1 1 20 0\nP\nt\nout \n",
         error_display(4, "Last character of pathname is not \"/\",\":\", or \"\\\"", 3, "out"), "     4"},
        {"empty path", "1 1 4 4 4 4 0 0 1 1 20 0\nP\nt\n   x/\n",
         error_display(4, "Last character of pathname is not \"/\",\":\", or \"\\\"", 1, "   x/"), "     4"},
        {"path without a blank in 40 characters", "1 1 4 4 4 4 0 0 1 1 20 0\nP\nt\n" + std::string(41, 'a') + "/\n",
         error_display(4, "Last character of pathname is not \"/\",\":\", or \"\\\"", 40, std::string(41, 'a') + "/"),
         "     4"},
        {"unclosed preamble block", "---\n\\def\\x{}\n", " You did not terminate type 0 TeX input with \"---\"\n",
         "     2"},
        {"letter instead of a number", "1 1 4 4 x\n", " Found \"x\" instead of number\n", "     1"},
        {"no instruments", "1 0 4 4 4 4 0 0 1 1 20 0\nt\n./\n",
         " The header must give at least 1 instrument (its second number is 0)\n", "     1"},
        {"input ends in the numbers", "1 1 4 4 4\n",
         " The input ends inside the header, after line 1: the header needs twelve numbers, the names, the clef "
         "line and the path line\n",
         "     1"},
        {"input ends in the names", "2 2 4 4 4 4 0 0 1 1 20 0\nA\n",
         " The input ends inside the header, after line 2: the name line of instrument 2 is missing\n", "     2"},
        {"input ends before the clef line", "1 1 4 4 4 4 0 0 1 1 20 0\nA\n",
         " The input ends inside the header, after line 2: the clef line is missing\n", "     2"},
        {"input ends before the path line", "1 1 4 4 4 4 0 0 1 1 20 0\nA\nt\n",
         " The input ends inside the header, after line 3: the output path line is missing\n", "     3"},
        // Values the TeX preamble cannot hold are refused at their column.
        {"key signature beyond 7", "1 1 4 4 4 4 0 100 1 1 20 0\nP\nt\n./\n",
         error_display(1, "Key signature cannot have more than 7 sharps or flats", 15, "1 1 4 4 4 4 0 100 1 1 20 0"),
         "     1"},
        {"indent of the whole line", "1 1 4 4 4 4 0 0 1 1 20 5.0\nP\nt\n./\n",
         error_display(1, "The indentation is a fraction of the line width: 0 or more and less than 1", 24,
                       "1 1 4 4 4 4 0 0 1 1 20 5.0"),
         "     1"},
        {"printed numerator of three digits", "1 1 4 4 440 4 0 0 1 1 20 0\nP\nt\n./\n",
         error_display(1, "Printed meter numerator must be in range -9 to 99", 9, "1 1 4 4 440 4 0 0 1 1 20 0"), "     1"},
        {"printed denominator after a negative numerator", "1 1 4 4 -3 12 0 0 1 1 20 0\nP\nt\n./\n",
         error_display(1, "Printed meter denominator must be in range 0 to 9 after a negative numerator", 12,
                       "1 1 4 4 -3 12 0 0 1 1 20 0"),
         "     1"},
        {"NUL between numbers", std::string("1\0", 2) + "1 4 4 4 4 0 0 1 1 20 0\nP\nt\n./\n",
         error_display(1, "Header numbers must be separated by blanks", 2, std::string("1\0", 2) + "1 4 4 4 4 0 0 1 1 20 0") +
             " ASCII code:           0\n",
         "     1"},
        {"number with two points", "1 1 4 4 4 4 0.5.5 0 1 1 20 0\nP\nt\n./\n",
         " Cannot read the number \"0.5.5\" in line 1: a number has at most 9 characters, digits and one \".\"\n",
         "     1"},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so that a zuvaerr.dat left by the case before cannot
        // satisfy the check.
        Scratch s;
        s.write("h.zuv", c.input);
        auto r = s.run({"h"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.console, kStart + c.console_after_start) << c.what;
        // The expected text has the line number right-aligned in six columns; crlf() turns the
        // added "\n" into the CR LF of the file.
        EXPECT_EQ(s.read("zuvaerr.dat"), crlf(c.zuvaerr + "\n")) << c.what;
    }
}

// The console has a blank between "bar 0" and the message, the log has none. error_display()
// builds the console form, so the log text is spelled out here.
TEST(Header, ErrorDisplayGoesToTheLogWithoutTheBlankBeforeTheMessage) {
    Scratch s;
    s.write("h.zuv", "2 1 4 4 4 4 0 0 1 1 20 0\nP\ntx\n./\n");
    s.run({"h"});
    std::string log = s.read("h.zul");
    // "tx" and 76 blanks make the same 78 characters to which error_display() pads.
    std::string shown = "tx" + std::string(76, ' ');
    EXPECT_NE(log.find(crlf("\n ERROR in line 3, bar 0There should be a clef symbol here\n  v\n " + shown + "\n  ^\n")),
              std::string::npos);
}

// Both forms hold the same twelve numbers. The second breaks them over several lines, with an
// empty line in the middle and a blank before the last number, and the name line must still be
// found after them.
TEST(Header, NumbersSpreadOverLinesReadLikeOneLine) {
    for (std::string numbers : {"1 1 4 4 4 4 0 0 1 1 20 0\n", "1\n1\n4 4\n4 4 0\n\n0 1 1 20\n 0\n"}) {
        Scratch s;
        s.write("h.zuv", numbers + "Piano\nt\n./\n");
        auto r = s.run({"h"});
        // The input has no music after the path line, so only the absence of header messages is
        // checked, not the exit status.
        EXPECT_EQ(r.console.find("ERROR"), std::string::npos) << numbers;
        EXPECT_EQ(r.console.find("Found"), std::string::npos) << numbers;
    }
}

TEST(Header, PreambleBlockAndCommentsBeforeTheNumbers) {
    Scratch s;
    // The line of numbers has thirteen entries here, with -1 in second place, and ends in a
    // fraction without a leading zero. The clef is given as a digit instead of a letter.
    s.write("h.zuv", "% a comment\n---\n\\def\\x{1}\n---\n1 -1 1 4 4 4 4 0 0 1 1 20 .1\nPiano\n6\n./\n");
    auto r = s.run({"h"});
    EXPECT_EQ(r.console.find("ERROR"), std::string::npos);
    EXPECT_EQ(r.console.find("Found"), std::string::npos);
}

}  // namespace
