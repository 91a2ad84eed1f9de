// Fortran-style number formatting, in one place for the whole program.
//
// Every helper returns exactly the characters the corresponding Fortran
// edit descriptor produces (as gfortran writes them):
//   fmt_i(v, w)      Iw     right-aligned; a value that does not fit fills w asterisks
//   fmt_f(v, w, d)   Fw.d   rounded to d decimals; "0" before the point only when there
//                           is room (0.5 -> "0.5" in 3, ".5" in 2, -0.5 -> "-.5" in 3)
//   fmt_e(v, w, d)   Ew.d   0.ddddE+ee form ("+eee" past two exponent digits);
//                           d = 0 has no digit to show and fills asterisks
//   fmt_1pe(v, w, d) 1PEw.d d.ddddE+ee form
//   fmt_short1(x)    the short one-decimal rule (width 2 when |x| < 0.001, else from
//                    the rounded value's magnitude; .5, -.5, 1.5, 12.0); a value
//                    that rounds to zero is ".0"
// Rounding is that of the exact binary value (exact ties to even), a negative
// value keeps its sign when it rounds to zero ("-0.0"), and infinities and NaN
// are written as "Inf"/"Infinity"/"NaN".
// List-directed records (console lines written with Fortran's "*" format) are
// built with ListLine: one leading blank, character items as they are,
// integers in 11 characters after a separating blank, reals in gfortran's
// 9-significant-digit form.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

std::string fmt_i(long long v, int w);
std::string fmt_f(double v, int w, int d);
std::string fmt_e(double v, int w, int d);
std::string fmt_1pe(double v, int w, int d);
std::string fmt_short1(double x);
// An integer in as many characters as it needs.
std::string fmt_int(long long v);
// Iw and Fw.d for numbers that go into the TeX file: the same text when the
// number fits its field, else the same digits and rounding in the few more
// characters they need, for TeX reads "***" as no number at all.
std::string fmt_i_fit(long long v, int w);
std::string fmt_f_fit(double v, int w, int d);

// fmt_int, fmt_i and fmt_f appended to `out` instead of returned: the same
// characters, without a string of their own, for writers that build a line
// piece by piece.
void append_int(std::string& out, long long v);
void append_i(std::string& out, long long v, int w);
void append_f(std::string& out, double v, int w, int d);

// One list-directed record.
class ListLine {
public:
    ListLine& str(std::string_view text);
    ListLine& i(long long v);
    ListLine& r(float v);
    // The record text, starting with the list-directed blank, without a line end.
    const std::string& text() const { return text_; }

private:
    std::string text_ = " ";
    bool last_numeric_ = false;
    bool empty_ = true;
};

// Real-number reading of a number text as a Fortran fixed-point field would:
// digits with at most one decimal point, an optional leading sign.
// Returns false when the text is not such a number.
bool parse_fixed(std::string_view text, double& value);

}  // namespace zuv
