// The character scanners and the number and meter readers.
#include <gtest/gtest.h>

#include "common/io.h"
#include "common/job.h"
#include "common/stop.h"
#include "common/text.h"
#include "driver/driver.h"
#include "input/store.h"

namespace zuv {
namespace {

// Checks the character scanner and the number and meter readers on text held in memory. A test
// stores its lines through the fixture, whose column starts at kLineLen, so the first g1etchar
// moves on to the first stored line. The readers share job.scan1 with g1etchar: a test steps to
// the wanted column, then calls the reader, which goes on from there. Refused numbers throw Stop
// and leave their message in console_text.
struct Fixture {
    MemoryIo io;
    Job job{io};
    explicit Fixture(const std::string& text) {
        load_store(job, text);
        job.scan1.column = kLineLen;
    }
};

TEST(Scanner, A128CharacterLineHandsOutEveryColumnBeforeTheNextLine) {
    std::string full(128, 'a');
    full[127] = 'z';
    Fixture f(full + "\nb\n");
    char ch = ' ';
    for (int i = 0; i < 128; ++i) g1etchar(f.job, ch);
    EXPECT_EQ(ch, 'z');
    EXPECT_EQ(f.job.c1omget.line_no, 1);
    g1etchar(f.job, ch);
    EXPECT_EQ(ch, 'b');
    EXPECT_EQ(f.job.c1omget.line_no, 2);
    for (int i = 0; i < 127; ++i) g1etchar(f.job, ch);
    EXPECT_FALSE(f.job.scan1.end_of_input);
    g1etchar(f.job, ch);
    EXPECT_TRUE(f.job.scan1.end_of_input);
}

float read_number_at(Fixture& f, int column, char& terminator) {
    char ch = ' ';
    // The column starts at kLineLen, which is not below the wanted one, so a loop that tested
    // first would read nothing. On exit the number's first character has already been handed out.
    do g1etchar(f.job, ch);
    while (f.job.scan1.column < column);
    float v = 0;
    readnum(f.job, f.job.scan1, terminator, v);
    return v;
}

TEST(Readnum, NumbersAndTheirTerminators) {
    struct Case {
        std::string line;
        float value;
        char terminator;
    };
    const Case cases[] = {{"3 ", 3.0f, ' '}, {".5x", 0.5f, 'x'}, {"12.25/", 12.25f, '/'}, {".5.", 0.5f, '.'}};
    for (const auto& c : cases) {
        Fixture f(c.line + "\n");
        char t = '?';
        EXPECT_FLOAT_EQ(read_number_at(f, 1, t), c.value) << c.line;
        EXPECT_EQ(t, c.terminator) << c.line;
    }
}

TEST(Readnum, NumberEndingInColumn128IsReadCompletely) {
    Fixture f(std::string(126, ' ') + "12\nx\n");
    char t = '?';
    EXPECT_FLOAT_EQ(read_number_at(f, 127, t), 12.0f);
    // The terminator is a blank, not the x that opens the next line.
    EXPECT_EQ(t, ' ');
}

TEST(Readnum, NumberStartingInColumn128StopsWithInsteadOfNumber) {
    Fixture f(std::string(127, ' ') + "1\nx\n");
    char t = '?';
    EXPECT_THROW(read_number_at(f, 128, t), Stop);
    // The message names the x of the next line, not the digit in column 128.
    EXPECT_EQ(f.io.console_text, " Found \"x\" instead of number\n");
}

TEST(Readnum, TextsAFixedPointFieldCannotHoldStopWithAMessage) {
    for (std::string text : {"1234567890", ".", "1.2.3"}) {
        Fixture f(text + " \n");
        char t = '?';
        EXPECT_THROW(read_number_at(f, 1, t), Stop) << text;
        EXPECT_NE(f.io.console_text.find("Cannot read the number \"" + text + "\" in line 1"), std::string::npos);
    }
}

TEST(Readin, MinusOnlyFirst) {
    Fixture f("-3 4-5\n");
    f.job.scan1.column = 0;
    f.job.inbuff.store_line_next = 2;
    f.job.scan1.line = padded("-3 4-5", 128);
    int lines = 1;
    EXPECT_FLOAT_EQ(readin(f.job, f.job.scan1, lines), -3.0f);
    // In 4-5 the minus follows a digit, which is refused.
    EXPECT_THROW(readin(f.job, f.job.scan1, lines), Stop);
}

TEST(Readmeter, SlashAndCompactForms) {
    struct Case {
        std::string text;
        int num, den;
    };
    const Case cases[] = {{"m3/4/", 3, 4}, {"m12/8 ", 12, 8}, {"m2/2 ", 2, 2}, {"m22 ", 2, 2}, {"m34 ", 3, 4},
                          {"m68 ", 6, 8},  {"mo4 ", 1, 4},    {"m1216 ", 12, 16}, {"m-24 ", -2, 4}};
    for (const auto& c : cases) {
        Fixture f(c.text + "\n");
        char ch = ' ';
        g1etchar(f.job, ch);
        int num = 0, den = 0;
        readmeter(f.job, f.job.scan1, num, den);
        EXPECT_EQ(num, c.num) << c.text;
        EXPECT_EQ(den, c.den) << c.text;
    }
    // A leading "1" always starts a two-digit code, so m1o2 is not a meter.
    Fixture f("m1o2 \n");
    char ch = ' ';
    g1etchar(f.job, ch);
    int num = 0, den = 0;
    readmeter(f.job, f.job.scan1, num, den);
    // The refusal comes back as a numerator of -99, not as a Stop.
    EXPECT_EQ(num, -99);
}

TEST(Text, Lenstr) {
    EXPECT_EQ(lenstr("ab  ", 4), 2);
    EXPECT_EQ(lenstr("    ", 4), 0);
    EXPECT_EQ(lenstr("abc", 0), 0);
    EXPECT_EQ(lenstr("abc", 2), 2);
    EXPECT_EQ(chax(65), 'A');
}

}  // namespace
}  // namespace zuv
