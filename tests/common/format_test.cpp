// Fortran-style number formatting. Every expected text below was written by
// gfortran for the same edit descriptor (or list-directed PRINT *) and value.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/format.h"

namespace zuv {
namespace {

// Pins the exact text of the Fortran-style number writers, blanks and asterisks included, with
// tables of value, field and expected string. The fixed-width forms fill a field that is too
// narrow with asterisks, the fitting forms widen it, and the appending forms must agree with the
// returning ones. List-directed records are built item by item in a ListLine and read back as one
// string. The last test goes the other way and parses decimal text into a double.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Reals of the program are single precision; they reach the writers as doubles.
constexpr double f(float v) { return static_cast<double>(v); }

// One row for the F, E and 1PE tables: w is the whole field width, with sign, point and exponent
// counted, and d the digits after the point.
struct RealCase {
    double value;
    int w, d;
    const char* expected;
};

TEST(Format, IwRightAlignsAndFillsAsterisksWhenTooWide) {
    struct Case {
        long long value;
        int w;
        const char* expected;
    };
    // The sign takes a column: -12 just fills a width of 3, while -123 needs four and becomes
    // asterisks.
    const std::vector<Case> cases = {
        {5, 3, "  5"},      {-5, 3, " -5"}, {-12, 3, "-12"},           {1234, 3, "***"},
        {-123, 3, "***"},   {0, 1, "0"},    {0, 6, "     0"},          {-2147483647, 11, "-2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_i(c.value, c.w), c.expected) << c.value << " I" << c.w;
    EXPECT_EQ(fmt_int(-42), "-42");
}

TEST(Format, FwdRoundsTheExactValueAndDropsTheZeroOnlyWhenShort) {
    // Rounding looks at the binary value that is really stored, so a float and a double of the
    // same decimal can differ. The double 0.45 lies just above 0.45 and gives 0.5, while 0.45f
    // lies just below and gives 0.4. Changing a row from f(0.45f) to 0.45 therefore changes its
    // expected text.
    const std::vector<RealCase> cases = {
        // Exact binary ties round to even, everything else to the nearer decimal.
        {0.125, 5, 2, " 0.12"},
        {0.375, 5, 2, " 0.38"},
        {2.5, 2, 0, "2."},
        {3.5, 2, 0, "4."},
        {1.25, 4, 1, " 1.2"},
        {1.35, 4, 1, " 1.4"},
        {0.45, 4, 1, " 0.5"},
        {0.005, 4, 2, "0.01"},
        {f(0.05f), 4, 1, " 0.1"},
        {0.05, 4, 1, " 0.1"},
        {f(0.25f), 4, 1, " 0.2"},
        {f(0.35f), 4, 1, " 0.3"},
        {f(0.45f), 4, 1, " 0.4"},
        {f(2.675f), 5, 2, " 2.67"},
        {2.675, 5, 2, " 2.67"},
        {f(9.95f), 4, 1, " 9.9"},
        {f(99.95f), 4, 1, "99.9"},
        {f(1.0005f), 6, 3, " 1.000"},
        // Small values where three decimals round up or down to zero (1.5 * 2^-11, 2^-11, 5 * 2^-13), and ties.
        {0.000732421875, 5, 3, "0.001"},
        {0.00048828125, 5, 3, "0.000"},
        {0.0006103515625, 5, 3, "0.001"},
        {0.0625, 5, 3, "0.062"},
        {0.1875, 5, 3, "0.188"},
        {1e-300, 5, 3, "0.000"},
        // The zero before the point.
        {f(0.5f), 3, 1, "0.5"},
        {f(0.5f), 2, 1, ".5"},
        {f(-0.5f), 3, 1, "-.5"},
        {f(-0.5f), 4, 1, "-0.5"},
        {f(-0.5f), 2, 1, "**"},
        {0.0, 3, 1, "0.0"},
        {0.0, 2, 1, ".0"},
        {f(0.04f), 2, 1, ".0"},
        // A negative value keeps its sign after rounding to zero.
        {f(-0.04f), 4, 1, "-0.0"},
        {f(-0.04f), 3, 1, "-.0"},
        {f(-0.04f), 2, 1, "**"},
        {-0.0, 4, 1, "-0.0"},
        // No decimals: the point stays and so does a lone zero.
        {f(2.0f), 3, 0, " 2."},
        {1.0, 2, 0, "1."},
        {1.0, 1, 0, "*"},
        {0.0, 2, 0, "0."},
        {0.0, 1, 0, "*"},
        {f(0.4f), 2, 0, "0."},
        {f(-0.4f), 3, 0, "-0."},
        {f(-0.4f), 5, 0, "  -0."},
        {f(-0.4f), 2, 0, "**"},
        // Overflow and values that are not numbers.
        {f(12.0f), 3, 1, "***"},
        {kInf, 4, 1, " Inf"},
        {-kInf, 4, 1, "-Inf"},
        {kInf, 9, 1, " Infinity"},
        {-kInf, 9, 1, "-Infinity"},
        {kInf, 2, 1, "**"},
        {-kInf, 3, 1, "***"},
        {kNan, 4, 1, " NaN"},
        {kNan, 2, 1, "**"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt_f(c.value, c.w, c.d), c.expected) << c.value << " F" << c.w << "." << c.d;
}

// The appending forms write what the returning forms return, after whatever
// the line already holds: the edge cases of Fw.d and Iw, and a sweep of the
// values and fields the TeX writers use.
TEST(Format, AppendingFormsAddTheReturnedTextToTheLine) {
    // No texts are listed here, since the returning forms serve as the reference and have their
    // own tables. The list adds signed zeros, the smallest positive double, huge values and
    // non-numbers to the usual cases, and the widths and decimals below include -1, so that both
    // forms must also agree on odd fields.
    const std::vector<double> edges = {
        0.125, 0.375, 2.5, 3.5, 1.25, 0.005, f(0.05f), f(2.675f), f(9.95f), f(99.95f), f(0.5f), f(-0.5f), 0.0, -0.0,
        f(-0.04f), f(0.4f), f(-0.4f), f(12.0f), 999999999.4, 1e9, -1e9, 1e300, 5e-324, kInf, -kInf, kNan};
    const std::vector<int> widths = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 31, 32, 33, 40};
    for (double v : edges)
        for (int w : widths)
            for (int d = -1; d <= 10; ++d) {
                // The line starts with text so that a form which overwrites or clears it, instead
                // of appending, fails.
                std::string line = "\\pnotes{";
                append_f(line, v, w, d);
                EXPECT_EQ(line, "\\pnotes{" + fmt_f(v, w, d)) << v << " F" << w << "." << d;
            }
    // Steps from -30.000 to 29.997 in thousandths, 7 at a time: 8572 values in 20 fields each. The
    // steps miss zero itself, which the edge list covers.
    for (int k = -30000; k <= 30000; k += 7)
        for (int w = 2; w <= 6; ++w)
            for (int d = 0; d <= 3; ++d) {
                // The division is done in single precision and only then widened, so the writers
                // get the kind of value the program's reals give them.
                const double v = f(static_cast<float>(k) / 1000.0f);
                std::string line = "x";
                append_f(line, v, w, d);
                // ASSERT rather than EXPECT ends the test at the first mismatch, so that one
                // mistake does not print a message for each of the many fields.
                ASSERT_EQ(line, "x" + fmt_f(v, w, d)) << v << " F" << w << "." << d;
            }
    const std::vector<long long> integers = {0, 5, -5, 9, 10, -12, 1234, -123, 2147483647, -2147483647};
    for (long long v : integers) {
        for (int w = -1; w <= 12; ++w) {
            std::string line = "\\mbrest";
            append_i(line, v, w);
            EXPECT_EQ(line, "\\mbrest" + fmt_i(v, w)) << v << " I" << w;
        }
        // append_int takes no width, so it is checked once for each value, outside the loop over
        // widths.
        std::string line = "\\barno";
        append_int(line, v);
        EXPECT_EQ(line, "\\barno" + fmt_int(v)) << v;
    }
}

// The TeX forms keep a field that holds the number and widen one that does not,
// with the digits and rounding of the field.
TEST(Format, TexFormsWidenOnlyAFieldTooNarrowForTheNumber) {
    EXPECT_EQ(fmt_i_fit(524, 3), "524");
    // A number that fits is still padded to the field; the fitting form changes only the case that
    // would give asterisks.
    EXPECT_EQ(fmt_i_fit(52, 3), " 52");
    EXPECT_EQ(fmt_i_fit(1134, 3), "1134");
    EXPECT_EQ(fmt_i_fit(-12, 1), "-12");
    // The field grows just as far as needed. In F2.1, -0.5 becomes -.5 with three characters and
    // not -0.5, since the zero before the point is still left out. The decimals stay as asked:
    // 100.04 in F4.1 gives 100.0, one column wider, while 99.95f is stored just below 99.95,
    // rounds to 99.9 and fits.
    const std::vector<RealCase> cases = {
        {f(7.5f), 3, 1, "7.5"},     {f(0.5f), 2, 1, ".5"},        {f(-12.34f), 3, 1, "-12.3"},
        {f(-0.5f), 3, 1, "-.5"},    {f(-0.5f), 2, 1, "-.5"},       {f(123.46f), 4, 1, "123.5"},
        {f(12.3456f), 5, 3, "12.346"}, {f(99.95f), 4, 1, "99.9"}, {f(100.04f), 4, 1, "100.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt_f_fit(c.value, c.w, c.d), c.expected) << c.value << " F" << c.w << "." << c.d;
}

TEST(Format, EwdWritesZeroPointDigitsAndExponent) {
    // The digits are scaled to lie below one, so 2.0 is 0.200 with exponent 1. Rounding can carry
    // into the exponent: 9.9996e98 becomes 1.000 times ten to the 99th, is rescaled to 0.100 and
    // so needs the three-digit exponent +100. With three decimals the full form takes nine
    // columns, or ten with a minus sign; one column less drops the zero, two less give asterisks.
    const std::vector<RealCase> cases = {
        {f(2.0f), 12, 3, "   0.200E+01"},
        {0.0, 12, 3, "   0.000E+00"},
        {-0.0, 12, 3, "  -0.000E+00"},
        {f(-1234.5f), 12, 3, "  -0.123E+04"},
        {f(0.9995f), 12, 3, "   0.999E+00"},
        {f(0.125f), 12, 3, "   0.125E+00"},
        {f(0.125f), 12, 2, "    0.12E+00"},
        {f(1.0e-30f), 12, 3, "   0.100E-29"},
        {f(1.0e30f), 12, 3, "   0.100E+31"},
        // Three-digit exponents take the place of the E.
        {1.0e99, 12, 3, "   0.100+100"},
        {9.9996e98, 12, 3, "   0.100+100"},
        {1.0e100, 12, 3, "   0.100+101"},
        {1.0e300, 12, 3, "   0.100+301"},
        {1.0e-99, 12, 3, "   0.100E-98"},
        {1.0e-100, 12, 3, "   0.100E-99"},
        {-1.0e-100, 12, 3, "  -0.100E-99"},
        {1.0e-101, 12, 3, "   0.100-100"},
        {1.0e-310, 12, 3, "   0.100-309"},
        // Narrow fields lose the leading zero, then fill with asterisks.
        {f(2.0f), 9, 3, "0.200E+01"},
        {f(2.0f), 8, 3, ".200E+01"},
        {f(2.0f), 7, 3, "*******"},
        {f(-2.0f), 10, 3, "-0.200E+01"},
        {f(-2.0f), 9, 3, "-.200E+01"},
        {f(-2.0f), 8, 3, "********"},
        {0.0, 8, 3, ".000E+00"},
        {kInf, 12, 3, "    Infinity"},
        {kNan, 12, 3, "         NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt_e(c.value, c.w, c.d), c.expected) << c.value << " E" << c.w << "." << c.d;
}

TEST(Format, OnePEwdWritesOneDigitBeforeThePoint) {
    // With one digit before the point, the exponent of a nonzero value is one lower than in the E
    // form: 2.0 has E+00 here and E+01 there. Three-digit exponents thus begin at 1e100 instead of
    // 1e99. That leading digit cannot be dropped, so 2.0 with five decimals needs 11 columns and
    // turns to asterisks at 10.
    const std::vector<RealCase> cases = {
        {f(2.0f), 12, 5, " 2.00000E+00"},
        {0.0, 12, 5, " 0.00000E+00"},
        {-0.0, 12, 5, "-0.00000E+00"},
        {f(-1234.5f), 12, 5, "-1.23450E+03"},
        {f(9.999995f), 12, 5, " 1.00000E+01"},
        {f(0.1f), 12, 3, "   1.000E-01"},
        {f(0.125f), 12, 5, " 1.25000E-01"},
        {f(0.125f), 12, 1, "     1.2E-01"},
        {f(1.0e-30f), 12, 5, " 1.00000E-30"},
        {1.0e99, 12, 3, "   1.000E+99"},
        {9.9996e99, 12, 3, "   1.000+100"},
        {1.0e100, 12, 5, " 1.00000+100"},
        {1.0e-99, 12, 3, "   1.000E-99"},
        {1.0e-100, 12, 5, " 1.00000-100"},
        {9.9996e-101, 12, 3, "   1.000-100"},
        {1.0e-310, 12, 3, "   1.000-310"},
        {f(2.0f), 7, 0, " 2.E+00"},
        {f(2.0f), 11, 5, "2.00000E+00"},
        {f(2.0f), 10, 5, "**********"},
        {f(-2.0f), 11, 5, "***********"},
        {kInf, 12, 5, "    Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt_1pe(c.value, c.w, c.d), c.expected) << c.value << " 1PE" << c.w << "." << c.d;
}

TEST(Format, ShortOneDecimalWidthFollowsTheRoundedMagnitude) {
    struct Case {
        double value;
        const char* expected;
    };
    // Not the same as fmt_f with a fitted width: 9.95f gives 10.0 here but 9.9 there, and -0.04f
    // loses the sign that fmt_f keeps. The width has to follow the rounded value, because 0.95f
    // gains a digit before the point and becomes 1.0, while 0.949f stays .9. Infinities and NaN
    // are written without padding.
    const std::vector<Case> cases = {
        {0.0, ".0"},
        {f(0.0004f), ".0"},
        {f(-0.0004f), ".0"},
        // Rounding to zero from 0.001 on would give no sensible width: ".0".
        {f(0.001f), ".0"},
        {f(-0.001f), ".0"},
        {f(-0.04f), ".0"},
        {f(0.05f), ".1"},
        {f(0.5f), ".5"},
        {f(-0.5f), "-.5"},
        {f(0.949f), ".9"},
        {f(0.95f), "1.0"},
        {f(-0.96f), "-1.0"},
        {f(1.5f), "1.5"},
        {f(9.95f), "10.0"},
        {f(12.0f), "12.0"},
        {f(-12.34f), "-12.3"},
        {f(99.95f), "100.0"},
        {f(999.96f), "1000.0"},
        {kInf, "Inf"},
        {-kInf, "-Inf"},
        {kNan, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_short1(c.value), c.expected) << c.value;
}

TEST(Format, ListLineWritesRecordsAsPrintStar) {
    constexpr float kFInf = std::numeric_limits<float>::infinity();
    struct Case {
        std::function<void(ListLine&)> build;
        const char* expected;
    };
    // Makes a builder for a record with a single real. The value is captured by copy, since the
    // builder runs in the loop below, long after this call has returned.
    auto real = [](float v) { return [v](ListLine& l) { l.r(v); }; };
    // A real shows nine significant digits and takes 17 columns, the record's or item's leading
    // blank included; the fixed form ends in four blanks where the E form has its exponent. An
    // integer takes 12 columns, also with its blank. Two reals therefore stand seven blanks apart:
    // four that end the first and three that lead the second.
    const std::vector<Case> cases = {
        {real(1.0f / 3.0f), "  0.333333343    "},
        {real(524.0f), "   524.000000    "},
        {real(123456789.0f), "   123456792.    "},
        {real(999999940.0f), "   999999936.    "},
        {real(16777216.0f), "   16777216.0    "},
        {real(7.0f), "   7.00000000    "},
        {real(0.5f), "  0.500000000    "},
        {real(0.1f), "  0.100000001    "},
        {real(-0.1f), " -0.100000001    "},
        {real(-1.5f), "  -1.50000000    "},
        {real(0.0f), "   0.00000000    "},
        {real(-0.0f), "  -0.00000000    "},
        // E form below 0.1 and from 1e9 on.
        {real(0.099999994f), "   9.99999940E-02"},
        {real(1.0e-3f), "   1.00000005E-03"},
        {real(1.0e9f), "   1.00000000E+09"},
        {real(1.0e10f), "   1.00000000E+10"},
        {real(-1.0e10f), "  -1.00000000E+10"},
        {real(-1.0e-30f), "  -1.00000000E-30"},
        {real(1.0e38f), "   9.99999968E+37"},
        {real(1.0e-38f), "   9.99999935E-39"},
        {real(kFInf), "         Infinity"},
        {real(-kFInf), "        -Infinity"},
        {real(std::numeric_limits<float>::quiet_NaN()), "              NaN"},
        // Mixed records: no separator between two character items, one blank
        // before every item that follows a numeric one or precedes a number.
        {[](ListLine& l) { l.str("x").r(1.5f).i(2); }, " x   1.50000000               2"},
        {[](ListLine& l) { l.str("a").str("b"); }, " ab"},
        {[](ListLine& l) { l.i(1).str("a"); }, "           1 a"},
        {[](ListLine& l) { l.r(1.5f).str("a"); }, "   1.50000000     a"},
        {[](ListLine& l) { l.str("a").i(1); }, " a           1"},
        {[](ListLine& l) { l.i(1).i(2); }, "           1           2"},
        {[](ListLine& l) { l.r(1.5f).r(2.5f); }, "   1.50000000       2.50000000    "},
        {[](ListLine& l) { l.i(2).r(1.5f); }, "           2   1.50000000    "},
        {[](ListLine& l) { l.str("a").i(-3).str("b").str("c").r(4.0f).str("d"); },
         " a          -3 bc   4.00000000     d"},
        {[](ListLine& l) { l.i(-2147483647); }, " -2147483647"},
        {[](ListLine& l) { l.str(""); }, " "},
        {[](ListLine& l) { l.str("").i(1); }, "            1"},
        {[](ListLine& l) { l.i(1).str(""); }, "           1 "},
        {[](ListLine& l) { l.i(1).str("").i(2); }, "           1            2"},
    };
    for (const auto& c : cases) {
        // A new line for each case, because items add up in it and the blank before an item
        // depends on the one before.
        ListLine line;
        c.build(line);
        EXPECT_EQ(line.text(), c.expected);
    }
}

TEST(Format, ParseFixedReadsSignedDecimalNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // At least one digit is required, on either side of the point, so "5." and ".5" are read but
    // "." and "-" are not. Exponents, a second point and leading blanks make the whole text fail;
    // no leading part of it is accepted.
    const std::vector<Case> cases = {
        {"12", true, 12.0},  {"-1.5", true, -1.5}, {".5", true, 0.5},   {"5.", true, 5.0},
        {"+3", true, 3.0},   {"-0.25", true, -0.25}, {"", false, 0},    {".", false, 0},
        {"-", false, 0},     {"1.2.3", false, 0},  {"1e3", false, 0},   {" 1", false, 0},
    };
    for (const auto& c : cases) {
        // No case in the table has this value, so finding it again after a failed parse shows that
        // the caller's variable was left untouched.
        double value = -99;
        EXPECT_EQ(parse_fixed(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace zuv
