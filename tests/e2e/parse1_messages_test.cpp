// What pass 1 reports about the notes, rests, chords, xtuplets, voices and
// macros of the body, as a user sees it: the ERROR line, the marker under
// the offending character, zuvaerr.dat, the extra console lines and the
// exit status; and that correct scores pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

// One staff, 4/4, no pickup, key 0, one page, one system, size 20: the body starts in line 5.
const std::string kHeader = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";
const std::string kTwoStaves = "2 2 4 4 4 4 0 0 1 1 20 0\nBass\nTreble\nbt\n./\n";
// Differs from kHeader in the seventh number, 1 instead of 0, which asks for a pickup bar of one
// quarter. "c4 c0 /" fits it, while "c2 /" fails because its first bar is two quarters long.
const std::string kPickup = "1 1 4 4 4 4 1 0 1 1 20 0\nPiano\nt\n./\n";

// The first error display cut into the parts the tests compare. Left at its defaults, an empty
// error_line and marker -1, it means that no such display was found, which
// InvalidDurationCodeStopsWithTwoConsoleLines relies on.
struct Reported {
    std::string error_line;  // the console's ERROR line, without its line end
    // The console puts one blank in front of the shown input line, so this zero-based offset in
    // the console line equals the one-based column in the input line. It stays -1 when the line
    // below the ERROR line does not end in "v".
    int marker = -1;         // column of the "v" marker
    std::string after;       // console text after the marker lines
};

// Relies on the fixed layout of a display: the ERROR line, the "v" line, the shown input line, the
// "^" line, then any extra text. Later displays end up unparsed in `after`, so a test that allows
// just one has to search the console itself.
Reported first_error(const std::string& console) {
    Reported r;
    // The words "in line" keep this from matching the banner " ERROR in include file named above",
    // which is not followed by a marker.
    std::size_t at = console.find(" ERROR in line ");
    if (at == std::string::npos) return r;
    std::size_t end = console.find('\n', at);
    r.error_line = console.substr(at, end - at);
    std::size_t marker_end = console.find('\n', end + 1);
    std::string marker = console.substr(end + 1, marker_end - end - 1);
    // The marker line is blanks and a closing "v", so its length less one is the offset: ten
    // blanks and the "v" make 11 characters and give 10.
    if (!marker.empty() && marker.back() == 'v') r.marker = static_cast<int>(marker.size()) - 1;
    // Skip the shown line and the "^" marker.
    std::size_t shown_end = console.find('\n', marker_end + 1);
    std::size_t below_end = console.find('\n', shown_end + 1);
    // Takes everything to the end of the console. Where the run stops at the error this can be
    // compared whole; after a warning the run prints more, so there a test can compare just the
    // beginning.
    if (below_end != std::string::npos) r.after = console.substr(below_end + 1);
    return r;
}

// The expected bytes of zuvaerr.dat: the number right-aligned in six columns, then a carriage
// return and line feed, so 12 becomes four blanks, "12" and the line end. The number must have at
// most six digits, because the padding is an unsigned subtraction that would wrap.
std::string zuvaerr(int line) {
    std::string n = std::to_string(line);
    return std::string(6 - n.size(), ' ') + n + "\r\n";
}

// One row of kErrors. The header comes last and has a default, so that one-staff rows can leave it
// out; a new field without a default has to go before it.
struct ErrorCase {
    std::string body;
    // Counted from the first header line, so the first body line is 5 with a four-line header and
    // 6 with kTwoStaves.
    int line;
    // Bars run on from block to block but start again for each voice. "c0---- /" followed by
    // "c0--- /" fails in bar 2, whereas an error at the start of a second staff's line is in bar
    // 1. A voice that has just filled its bar is already in the next one, so "c0 ." reports bar 2.
    int bar;
    std::string message;  // as shown, without the "!"
    // One-based column in the input line where the "v" stands. It is often past the start of the
    // faulty symbol: in "c4 d e f2 /" the note begins in column 8, but the error is marked at the
    // blank after it, column 10.
    int column;
    std::string header = kHeader;
};

// Each case: the smallest input that makes the message, where it is reported.
const std::vector<ErrorCase> kErrors = {
    // Note and rest symbols.
    {"r44 /\n", 5, 1, "Only one digit allowed after rest symbol \"r\"", 3},
    {"c444 /\n", 5, 1, ">2 digits in note symbol", 4},
    {"c4d+1+x /\n", 5, 1, "Expected number after 2nd +/- (shift dot)", 7},
    {"c4d+-1+x /\n", 5, 1, "Expected number after 2nd +/- (shift dot)", 8},
    {"c4<1 /\n", 5, 1, "Expected \"f\", \"s\", \"n\" or \"A\" before \"<\" or \">\"", 2},
    {"c4f<x /\n", 5, 1, "Expected number after </> (accidental shift)", 5},
    {"c4f>1.25 /\n", 5, 1, "Horizontal accidental shift must be >-5.35 and <1.0", 8},
    {"c4f<5.4 /\n", 5, 1, "Horizontal accidental shift must be >-5.35 and <1.0", 7},
    {"c4f+31+1 /\n", 5, 1, "Vertical accidental shift must be less than 31", 6},
    {"c4f+1+x /\n", 5, 1, "Expected 2nd number of accidental shift)", 7},
    {"c4f+1-6 /\n", 5, 1, "Horiz. accidental shift must be >-5.35 and <1.0", 7},
    {"c4S5 /\n", 5, 1, "Stemlength shortening must be from .5 to 4", 4},
    {"c4S.25 /\n", 5, 1, "Stemlength shortening must be from .5 to 4", 6},
    {"c4S1: dS2: /\n", 5, 1, "Turned on sticky stemshrinks when already on", 10},
    {"c4S: /\n", 5, 1, "Turned off sticky stemshrinks without turning on", 4},
    {"c4Sx /\n", 5, 1, "There must be a number or colon here", 4},
    {"c4b /\n", 5, 1, "You entered \"b\"; I expected \"rb\"", 3},
    {"c4p /\n", 5, 1, "The option \"p\" only works with \"r\" (rest)", 3},
    {"c4o /\n", 5, 1, "\"o\",\"L\" options only legal for rest, not note", 3},
    {"c4L /\n", 5, 1, "\"o\",\"L\" options only legal for rest, not note", 3},
    {"c4Ax /\n", 5, 1, "\"o\",+\",\"-\",\"<\",\">\" are the only legal options here", 4},
    {"c4q /\n", 5, 1, "Illegal character", 3},
    {"c4m /\n", 5, 1, "Illegal character", 3},
    // Multibar rests.
    {"c4 rm2 /\n", 5, 1, "Multibar rest must start at beginning of bar", 5},
    {"rm2 rm3 /\n", 5, 2, "Multibar rest only OK at one time per block", 6},
    {"rmx /\n", 5, 1, "Expected an integer after \"rm\"", 3},
    {"rm2x /\n", 5, 1, "Illegal character after \"rm\"", 4},
    {"rm2 /\nrm3 /\n", 7, 1, "Must enter same multi-bar rest in every voice", 4, kTwoStaves},
    // Dotted pairs and bar accounting.
    {"c8.x /\n", 5, 1, "Expected note name or \"r\" here", 4},
    {"c8. /\n", 5, 1, "Expected note name or \"r\" here", 5},
    {"c8.d. /\n", 5, 1, "Illegal character", 5},
    {"c6.d /\n", 5, 1, "A 64th note cannot start a dotted pair", 4},
    {"c4 d e f2 /\n", 5, 1, "This note spans a bar line", 10},
    {"c4 r9 /\n", 5, 1, "This note spans a bar line", 6},
    {"r9 /\n", 5, 1, "This note spans a bar line", 3},
    {"c4 rp /\n", 5, 1, "This note spans a bar line", 6},
    {"c0 c c c c c c c c c c c c c c c /\n", 5, 16, "Cannot have more than 15 bars in an input block", 33},
    {"c2 /\n", 5, 1, "Pickup bar length disagrees with mtrnum0", 3, kPickup},
    // Chord notes.
    {"c4 zx /\n", 5, 1, "Expected chord note name here", 5},
    {"zc c4 /\n", 5, 1, "A chord note must follow a note of the same voice and block", 1},
    {"c4 zdA /\n", 5, 1, "Must have \"f,s,n\" before \"A\" in chord note", 6},
    {"c4 zd<1 /\n", 5, 1, "Must have \"f,s,n,A\" before \"<\" or \">\"", 5},
    {"c4 ze<1 d e f /\n", 5, 1, "Must have \"f,s,n,A\" before \"<\" or \">\"", 5},
    {"c4 zdf<x /\n", 5, 1, "Expected a number to start here for accidental shift", 8},
    {"c4 ze3+1 /\n", 5, 1, "Number after +/- must follow \"d,s,f,n,A\"", 8},
    {"c4 zdf+.x /\n", 5, 1, "\".\" here must be followed by a digit", 9},
    {"c4 zdf+1+x /\n", 5, 1, "Expected a number here", 10},
    {"c4 zdq /\n", 5, 1, "Illegal character in chord note", 6},
    // Xtuplets.
    {"c8x0 /\n", 5, 1, "First char after \"x\" in xtuplet must be \"1\"-\"9\"", 4},
    {"c8x100 /\n", 5, 1, "Xtuplet cannot have more than 99 notes", 6},
    {"c8x3q d e /\n", 5, 1, "Only legal characters here are \" \",\"D\",\"F\",\"n\"", 5},
    {"c8x3n+x d e /\n", 5, 1, "This character should be a digit or \".\"", 7},
    {"c8x3n+16 d e /\n", 5, 1, "Shift number after \"n\" in xtup is out of range", 8},
    {"c8x3n+1+1.6 d e /\n", 5, 1, "Shift number after \"n\" in xtup is out of range", 11},
    {"c8x3n+1+1+1 d e /\n", 5, 1, "Only 2 shifts are allowed after \"n\" in xtup", 10},
    {"c8x3nsx d e /\n", 5, 1, "For slope adjustment, this character must be \"+\" or \"-\"", 7},
    {"c8x3ns+x d e /\n", 5, 1, "This character should be a digit", 8},
    {"c8x3ns+16 d e /\n", 5, 1, "Slope adjustment cannot exceed 15", 9},
    {"c8x3n16 d e /\n", 5, 1, "Alternate xtup number after \"n\" must be <16", 7},
    {"c8x3nq d e /\n", 5, 1, "Illegal character after \"n\" in xtup", 6},
    {"c8x3 of d e /\n", 5, 1, "Fermata or segno not allowed in xtuplet", 7},
    {"c8x3 og d e /\n", 5, 1, "Fermata or segno not allowed in xtuplet", 7},
    {"c8x3 d 6 e /\n", 5, 1, "Figure in xtup only allowed on 1st note", 8},
    {"c8x3 x6 d e /\n", 5, 1, "No floating figures in xtuplets", 6},
    {"c8x3 6q d e /\n", 5, 1, "Illegal character in figure in xtuplet", 7},
    {"c8x3 6+2x d e /\n", 5, 1, "Illegal character in figure in xtuplet", 9},
    {"c8x3 % d e /\n", 5, 1, "Comment must have \"%\" in column 1", 6},
    {"c8x3 MP1 d e /\n", 5, 1, "Macros not yet allowed in xtuplets", 6},
    {"c8x3 | d e /\n", 5, 1, "In xtup, this character is not allowed", 6},
    {"c8x3 ]x d e /\n", 5, 1, "In xtup, this character is not allowed", 6},
    {"c8x3 d r /\n", 5, 1, "Sorry, ZUV cannot end an xtuplet with a rest", 8},
    {"c8x3 d9 e /\n", 5, 1, "Illegal option on xtuplet note", 7},
    {"c8x3 d1 e /\n", 5, 1, "Illegal option on xtuplet note", 7},
    {"c8x3 dS e /\n", 5, 1, "Illegal option on xtuplet note", 7},
    // Notes beyond c0 and f12, counted as pass 2 places them: from the
    // staff's middle line, the last note of the voice, the octave digits
    // and octave marks, the transposition.
    {"f--------------- /\n", 5, 1, "Note too low: the lowest note zuv can typeset is c0", 1},
    {"c4 c++++++++ /\n", 5, 1, "Note too high: the highest note zuv can typeset is f12, three octaves above f9", 4},
    {"c0---- /\nc0--- /\n", 6, 2, "Note too low: the lowest note zuv can typeset is c0", 1},
    {"c0++++ //\nc0---- /\nc0 /\n", 7, 1, "Note too low: the lowest note zuv can typeset is c0", 1, kTwoStaves},
    {"c44 zc----- /\n", 5, 1, "Note too low: the lowest note zuv can typeset is c0", 6},
    {"c49 zc++++ /\n", 5, 1, "Note too high: the highest note zuv can typeset is f12, three octaves above f9", 6},
    {"Gc------ c0 /\n", 5, 1, "Note too low: the lowest note zuv can typeset is c0", 2},
    {"c8x3 d e-------- /\n", 5, 1, "Note too low: the lowest note zuv can typeset is c0", 8},
    {"c8.d-------- /\n", 5, 1, "Note too low: the lowest note zuv can typeset is c0", 4},
    {"K+60+0 c09 /\n", 5, 1, "Note too high: the highest note zuv can typeset is f12, three octaves above f9", 8},
    // Accidental letters that add up to no accidental.
    {"c4nn d e f /\n", 5, 1, "A natural cannot be doubled or followed by another accidental", 4},
    {"c4nf d e f /\n", 5, 1, "A natural cannot be doubled or followed by another accidental", 4},
    {"c4sss d e f /\n", 5, 1, "A note cannot have more than two accidental letters", 5},
    {"c4 zdnn /\n", 5, 1, "A natural cannot be doubled or followed by another accidental", 7},
    {"c4 zfnf /\n", 5, 1, "A natural cannot be doubled or followed by another accidental", 7},
    {"Gasss c0 /\n", 5, 1, "A note cannot have more than two accidental letters", 5},
    {"Gann c0 /\n", 5, 1, "A natural cannot be doubled or followed by another accidental", 4},
    {"c8x3 dnn e /\n", 5, 1, "A natural cannot be doubled or followed by another accidental", 8},
    // Voices and blocks.
    {"c4 d e /\n", 5, 1, "Block duration not divisible by lenbar", 8},
    {"c0 /\nc0 c /\n", 7, 3, "Block duration not equal to voice 1", 6, kTwoStaves},
    {"c0 //\nc0 //\n", 6, 2, "A staff can have only two voices", 5},
    {"c0 /\n", 6, 1, "The input ended before every staff of this block had its music", 4, kTwoStaves},
    {"c0 .\n", 5, 2, "This character is not allowed here", 4},
    {"c4 %\n", 5, 1, "This character is not allowed here", 4},
    // Macros.
    {"MX /\n", 5, 1, "Illegal character after \"M\" (macro)", 2},
    {"MRx /\n", 5, 1, "Must input number after \"MR\",\"MP\", or \"MS\"", 3},
    {"MR1x /\n", 5, 1, "Macro number must be followed by a blank", 4},
    {"MP3 c0 /\n", 5, 1, "Cannot play a macro that has not been recorded", 3},
    {"MR21 c0 /\n", 5, 1, "Macro number not in range 1-20", 4},
    {"MR1 c4 d e f Mx /\n", 5, 1, "Improper macro termination", 15},
    {"MR1 c4 d\ne f Mx /\n", 6, 1, "Improper macro termination", 6},
    {"MR1 c4 MR2 d e f M M /\n", 5, 1, "Improper macro termination", 9},
    {"MR1 c0\nMP1 M /\n", 6, 2, "Improper macro termination", 2},
    {"MS1 c0\nc0 /\n", 6, 1, "Input ended before the \"M\" that ends the macro", 1},
};

// Every row gets its own scratch folder, so the zuvaerr.dat it reads cannot be left over from
// another row. The ERROR line is compared whole, not searched for, so a changed blank or a longer
// message fails too.
TEST(Parse1Messages, EachErrorIsShownAtItsLineBarAndColumn) {
    for (const auto& c : kErrors) {
        Scratch s;
        s.write("a.zuv", c.header + c.body);
        auto r = s.run({"a"});
        SCOPED_TRACE(c.body);
        EXPECT_EQ(r.status, 1);
        Reported e = first_error(r.console);
        EXPECT_EQ(e.error_line, " ERROR in line " + std::to_string(c.line) + ", bar " + std::to_string(c.bar) + " " +
                                    c.message);
        EXPECT_EQ(e.marker, c.column);
        // The file must name the same line as the console, so a row's line number is checked in
        // both places.
        EXPECT_EQ(s.read("zuvaerr.dat"), zuvaerr(c.line));
    }
}

// The first block is correct and fills bar 1, so the error in the second block also shows that
// line and bar numbers carry on across blocks. Comparing the ends of console and log proves that
// nothing is written after the "^" line.
TEST(Parse1Messages, ExactConsoleAndLogOfAnError) {
    Scratch s;
    s.write("a.zuv", kHeader + "c4 d e f /\nc4 d e f2 /\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    // The input line is shown padded with blanks to 78 columns; 11 is the length of "c4 d e f2 /"
    // and must change along with that text.
    std::string shown = "c4 d e f2 /" + std::string(78 - 11, ' ');
    std::string tail = "\n\n ERROR in line 6, bar 2 This note spans a bar line\n" + std::string(10, ' ') + "v\n " + shown +
                       "\n" + std::string(10, ' ') + "^\n";
    // Guards the subtraction below: with a console shorter than the tail the unsigned difference
    // would wrap and substr would throw instead of giving a readable failure.
    ASSERT_GE(r.console.size(), tail.size());
    EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
    std::string log = s.read("a.zul");
    // The log has the same display with different details: no blank between the bar number and the
    // message, and carriage returns at the line ends.
    std::string log_tail = crlf("\n ERROR in line 6, bar 2This note spans a bar line\n" + std::string(10, ' ') + "v\n " +
                                shown + "\n" + std::string(10, ' ') + "^\n");
    ASSERT_GE(log.size(), log_tail.size());
    EXPECT_EQ(log.substr(log.size() - log_tail.size()), log_tail);
}

// The console lines some messages add after the error display.
TEST(Parse1Messages, ExtraConsoleLines) {
    struct Case {
        std::string header, body, after;
    };
    // The numbers follow from the input: 113 and 46 are the ASCII codes of the "q" and "." that
    // were refused, and 64 is the length of a 4/4 bar in 64th notes. Three quarters make 48, which
    // does not fill such a bar.
    const Case cases[] = {
        {kHeader, "c4q /\n", " ASCII code:         113\n"},
        {kHeader, "c0 .\n", " ASCII code:          46\n"},
        {kHeader, "c4 d e /\n", " lenbar is           64\n"},
    };
    for (const auto& c : cases) {
        Scratch s;
        s.write("a.zuv", c.header + c.body);
        auto r = s.run({"a"});
        SCOPED_TRACE(c.body);
        EXPECT_EQ(r.status, 1);
        // Compared whole, since these errors end the run and nothing may follow the extra line.
        EXPECT_EQ(first_error(r.console).after, c.after);
    }
}

TEST(Parse1Messages, BarCountsOfTwoVoicesPrecedeTheDurationError) {
    Scratch s;
    s.write("b.zuv", kTwoStaves + "c0 c c /\nc0 /\n");
    auto r = s.run({"b"});
    EXPECT_NE(r.console.find("\n # of bars in voice 1, current voice:           3           1\n\n\n ERROR in line 7"),
              std::string::npos)
        << r.console;
}

// The first body has no rest in the second voice; the second has equal rests, but at bar 1 in one
// voice and bar 2 in the other. The message must be the last thing on the console, with no marker
// display after it, unlike the kErrors row where the two rests differ in length.
TEST(Parse1Messages, MultibarRestMissingOrMisplacedInAVoice) {
    for (std::string body : {"rm2 /\nc0 /\n", "rm2 c0 /\nc0 rm2 /\n"}) {
        Scratch s;
        s.write("a.zuv", kTwoStaves + body);
        auto r = s.run({"a"});
        SCOPED_TRACE(body);
        EXPECT_EQ(r.status, 1);
        const std::string tail = "\n You must enter the same multibar rest in ALL parts\n";
        ASSERT_GE(r.console.size(), tail.size());
        EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
    }
}

// This stop has no ERROR line and no markers, hence the empty error_line below. The two 5s are
// different things: the console prints the refused length digit, while zuvaerr.dat holds the input
// line, the first after four header lines.
TEST(Parse1Messages, InvalidDurationCodeStopsWithTwoConsoleLines) {
    Scratch s;
    s.write("a.zuv", kHeader + "c5 /\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    const std::string tail = "\n You entered an invalid note-length value:           5\n";
    ASSERT_GE(r.console.size(), tail.size());
    EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
    EXPECT_EQ(first_error(r.console).error_line, "");
    EXPECT_EQ(s.read("zuvaerr.dat"), crlf("     5\n"));
}

// Builds one voice of 201 notes, one more than is allowed. They are 64ths, since later notes take
// over the length of the first, which keeps the bars few: 192 notes fill three bars, so note 201
// falls in bar 4 and the limit on bars in a block is not reached first.
TEST(Parse1Messages, TooManyNotesInAVoice) {
    std::string body = "c6";
    for (int i = 2; i <= 201; ++i) body += i % 20 == 0 ? " c\n" : " c";
    body += " /\n";
    Scratch s;
    s.write("a.zuv", kHeader + body);
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    // Note 201 is the second "c" of line 15, in bar 4 (64 notes a bar).
    EXPECT_EQ(first_error(r.console).error_line, " ERROR in line 15, bar 4 >200 notes in line of music. Use smaller blocks");
    EXPECT_EQ(first_error(r.console).marker, 2);
}

// Every staff has two voices, which would make 26. The first voices use numbers 1 to 13 and the
// second ones go on from 14, so the limit of 24 is passed at the second voice of staff 12, before
// the last staff is read.
TEST(Parse1Messages, TwentyFifthVoiceStopsWithTheLinesOfMusicMessage) {
    // The second number, 1, goes with the single name line, and the first, 13, with the thirteen
    // letters of the line below it; the counts and the lines have to agree.
    std::string header = "13 1 4 4 4 4 0 0 1 1 20 0\nPiano\n" + std::string(13, 't') + "\n./\n";
    std::string body;
    for (int staff = 1; staff <= 13; ++staff) body += "c0 //\nc0 /\n";
    Scratch s;
    s.write("a.zuv", header + body);
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    // Second voices get 14, 15, ...: the twelfth one would be voice 25.
    const std::string line = " Cannot have more than 24 lines of music at once\n";
    ASSERT_GE(r.console.size(), line.size());
    EXPECT_EQ(r.console.substr(r.console.size() - line.size()), line);
    EXPECT_EQ(s.read("zuvaerr.dat"), zuvaerr(0));
}

// Warnings show the error display and the run goes on to a normal end.
TEST(Parse1Messages, WarningsContinue) {
    // `before` and `after` are the texts expected around the display; an empty one is not checked.
    // The sticky stemshrink row is reported in bar 2 because its four quarters have filled bar 1
    // by the time the "/" in column 13 is read.
    struct Case {
        std::string header, body, error_line;
        int marker;
        std::string before, after;
    };
    const Case cases[] = {
        {kHeader, "c44+ d e f /\n", " ERROR in line 5, bar 1 Before version 1.2, +/- was ignored if octave was", 4,
         "\n *********WARNING*********\n", " explicitly specified.  May need to edit old editions\n"},
        {kHeader, "c+44 d e f /\n", " ERROR in line 5, bar 1 Before version 1.2, +/- was ignored if octave was", 4,
         "\n *********WARNING*********\n", " explicitly specified.  May need to edit old editions\n"},
        {kHeader, "c4S1: d e f /\n", " ERROR in line 5, bar 2 WARNING: Block ended with sticky stemshrink still on", 13,
         "", ""},
        {kTwoStaves, "c0 /\nMS1 c0 M c0 /\n", " ERROR in line 7, bar 1 \"MS...\" only put in parts by vextor if in voice #1", 2,
         "\n\n *********WARNING*********\n", ""},
    };
    for (const auto& c : cases) {
        Scratch s;
        s.write("a.zuv", c.header + c.body);
        auto r = s.run({"a"});
        SCOPED_TRACE(c.body);
        EXPECT_EQ(r.status, 0);
        Reported e = first_error(r.console);
        EXPECT_EQ(e.error_line, c.error_line);
        EXPECT_EQ(e.marker, c.marker);
        std::size_t at = r.console.find(" ERROR in line");
        // Has to stop the test here, as the position is used in arithmetic below.
        ASSERT_NE(at, std::string::npos);
        // Two line ends stand between the text in front and the ERROR line, hence the 2; `before`
        // ends just ahead of them.
        EXPECT_EQ(r.console.substr(at - 2 - c.before.size(), c.before.size()), c.before);
        // Just the beginning is compared, because the run goes on and prints more after a warning.
        EXPECT_EQ(e.after.substr(0, c.after.size()), c.after);
        // Searching from one past the first match makes sure that the warning is shown once and
        // that no real error follows it.
        EXPECT_EQ(r.console.find(" ERROR in line", at + 1), std::string::npos);
    }
}

// The character named is the last one of the score, "0", with ASCII code 48. Console and log pad
// that number to different widths, so each needs its own expected text.
TEST(Parse1Messages, MissingFinalSlashIsAddedWithAWarning) {
    Scratch s;
    s.write("a.zuv", kHeader + "c4 d e f /\nc0\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.console.find("\n WARNING:\n Last non-blank character is \"0\", not \"/,%\"\n ASCII code:          48\n"),
              std::string::npos)
        << r.console;
    EXPECT_NE(s.read("a.zul").find(crlf("\nLast non-blank character is \"0\", not \"/,%\"\nASCII code:   48\n")),
              std::string::npos);
    EXPECT_EQ(r.console.find("ERROR"), std::string::npos);
}

// The last line is a title's text: the added "/" does not become part of it.
TEST(Parse1Messages, MissingFinalSlashAfterATitleLeavesTheTitleAsWritten) {
    // "Tt" makes the next line the title, so a "/" put at the end of that line would be typeset as
    // "Sonata /". The braces in the search for "{Sonata}" catch such an addition.
    Scratch s;
    s.write("a.zuv", kHeader + "c4 d e f Tt\nSonata\n");
    auto r = s.run({"a"});
    // Ends the test on a failed run, since a.tex is worth reading only after a successful one.
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(" Last non-blank character is \"a\", not \"/,%\"\n"), std::string::npos) << r.console;
    EXPECT_NE(s.read("a.tex").find("{Sonata}"), std::string::npos) << s.read("a.tex");
}

TEST(Parse1Messages, MissingFinalSlashThenAnErrorInTheClosedVoice) {
    // The added " /" ends a voice of 3 quarters: the check at the "/" reports it.
    Scratch s;
    // "c4 d e" has six characters, so the added " /" puts the slash in column 8, the same place as
    // in the kErrors row that has it written out.
    s.write("a.zuv", kHeader + "c4 d e\n");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    Reported e = first_error(r.console);
    EXPECT_EQ(e.error_line, " ERROR in line 5, bar 1 Block duration not divisible by lenbar");
    EXPECT_EQ(e.marker, 8);
}

// Scores that use every note, rest, chord, pair, xtuplet, voice and macro
// feature correctly pass pass 1 without an error.
TEST(Parse1Messages, ValidScoresPass) {
    // The longest score has four systems: on one line its nineteen bars
    // would be over-full, and zuv would say so.
    const std::string four_systems = "1 1 4 4 4 4 0 0 1 4 20 0\nPiano\nt\n./\n";
    // Order matters inside a score: playing a macro before it is recorded is an error, so each
    // "MP" follows the "MR" or "MS" of its number. Bar lengths matter as well: in the pickup
    // scores every voice starts with one quarter and then fills whole bars, as "c4 c0 /" does with
    // 16 and 64 units.
    const std::vector<std::pair<std::string, std::string>> scores = {
        {four_systems,
         "c84d+1.5+.5 d1 e4fi f4f>.5 g4f+2+.5 /\n"
         "c4Ao d4f<1 e4ulaec f4S1 /\n"
         "g4S1: a b cS: /\n"
         "c8.d e8.f rb4 r4 rp r e8,f g4 r1 r2 /\n"
         "r4+4 ro rL4 r4 /\n"
         "rm3 /\n"
         "c4 zd zefi zefA zes+1+1 zefA<.5 zd2+ zc- g4 a b /\n"
         "c8x3 d e c8x3D e c8x3nf+1+.5s+3 d e c8x3n5 d e c2 /\n"
         "c8x3 os d2ulcbni+ e c4x5 dD e f c8x3d ds<1 ef>.5 r4 r4 /\n"
         "c8x3 6 d zf e c8x3 G a d e rx3 d e r8 r2 /\n"
         "c4dd c1 c8d,d c8 c3 c1 /\n"
         "c4. d c8, d r1 c8.\nd /\n"
         "c0 B F /\n"
         "c44d+-1 d84 e44 f /\n"},
        // Macros: recorded while played through, recorded silently, over two lines, played back.
        {kHeader,
         "MR1 c4 d e f M /\n"
         "MP1 /\n"
         "MS2 c0 M /\n"
         "MP2 /\n"
         "MR3 c2\nd2 M /\n"
         "MP3 /\n"
         "MS4 c4 \\M\\ d e\nf M /\n"
         "MP4 /\n"},
        // Two staves, second voices and a multibar rest in every voice.
        {kTwoStaves,
         "c0 //\nr2 c2 /\nc0 /\n"
         "rm4 /\nrm4 //\nrm4 /\n"},
        // A pickup bar of one quarter in every voice.
        {kPickup, "c4 c0 /\n"},
        {kTwoStaves, "c4 r2 r4 /\nr0 /\n"},
    };
    for (const auto& [header, body] : scores) {
        Scratch s;
        s.write("a.zuv", header + body);
        auto r = s.run({"a"});
        SCOPED_TRACE(body);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.console.find("ERROR"), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("WARNING"), std::string::npos) << r.console;
        EXPECT_EQ(s.read("zuvaerr.dat"), zuvaerr(0));
    }
}

// The fixture is copied under the name a.zuv to match the job name given to the run. Warnings are
// not looked for here, in contrast to ValidScoresPass.
TEST(Parse1Messages, FixtureScorePasses) {
    Scratch s;
    s.copy_fixture("parse1/all_features.zuv", "a.zuv");
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console.find("ERROR"), std::string::npos) << r.console;
}

}  // namespace
