#include "common/format.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zuv {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

// Right-aligns text in w characters; text that does not fit becomes w asterisks.
std::string right_align(std::string_view text, int w) {
    if (w < 0 || text.size() > static_cast<std::size_t>(w)) return stars(w);
    std::string out;
    out.reserve(static_cast<std::size_t>(w));
    out.append(static_cast<std::size_t>(w) - text.size(), ' ');
    out.append(text);
    return out;
}

// printf's "%.*f" digits of a finite v >= 0 when v < 1e9 and d <= 9, by exact
// integer arithmetic: v = m * 2^e, and v * 10^d is rounded to the nearest
// integer with exact ties to even, as printf rounds the exact binary value.
// The digits are written backwards so that they end at `end` (at most 20
// characters); returns their first character, or nullptr outside that range.
constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};

char* write_fixed(std::uint64_t q, int d, char* end);

char* fixed_digits(double v, int d, char* end) {
    if (!(v >= 0 && v < 1e9) || d < 0 || d > 9) return nullptr;
    // v = m / 2^shift, read from the bits: the significand with its hidden
    // bit, and the exponent (subnormals have neither hidden bit nor bias 1075).
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int biased = static_cast<int>(bits >> 52);  // v >= 0: no sign bit
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int shift = biased == 0 ? 1074 : 1075 - biased;  // shift >= 23 because v < 2^30
    std::uint64_t q = 0;
    if (d <= 3) {
        // m * 10^d < 2^63: the same rounding in 64 bits. From a shift of 64
        // on, half of 2^shift passes the scaled value, which rounds to 0.
        const std::uint64_t scaled = m * kPow10[d];
        if (shift < 64) {
            const std::uint64_t whole = scaled >> shift;
            const std::uint64_t rest = scaled - (whole << shift);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            q = whole;
            if (rest > half || (rest == half && (q & 1) != 0)) ++q;
        }
        return write_fixed(q, d, end);
    }
    const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPow10[d];  // < 2^83
    if (shift < 128) {
        const unsigned __int128 whole = scaled >> shift;
        const unsigned __int128 rest = scaled - (whole << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        q = static_cast<std::uint64_t>(whole);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }
    return write_fixed(q, d, end);
}

// The digits of q / 10^d with d decimals, written backwards to end at `end`.
char* write_fixed(std::uint64_t q, int d, char* end) {
    std::uint64_t int_part = q / kPow10[d], frac_part = q % kPow10[d];
    char* p = end;
    for (int k = 0; k < d; ++k) {
        *--p = static_cast<char>('0' + frac_part % 10);
        frac_part /= 10;
    }
    if (d > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + int_part % 10);
        int_part /= 10;
    } while (int_part != 0);
    return p;
}

bool fast_fixed(double v, int d, std::string& out) {
    char buf[24];
    char* end = buf + sizeof buf;
    const char* begin = fixed_digits(v, d, end);
    if (begin == nullptr) return false;
    out.assign(begin, static_cast<std::size_t>(end - begin));
    return true;
}

enum class Style { fixed, scientific };

// printf's "%.*f" or "%.*e" of one non-negative value; keep_point is printf's
// "#" flag (the point stays when no decimal follows). Both print the exact
// binary value correctly rounded (ties to even), which is also how gfortran
// rounds under its default rounding mode; to_chars does it without printf's
// cost and falls back to printf only for texts longer than its buffer.
std::string print_value(Style style, bool keep_point, int precision, double value) {
    std::string out;
    if (style == Style::fixed && fast_fixed(value, precision, out)) {
        if (keep_point && precision == 0) out.push_back('.');
        return out;
    }
    char buf[384];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value,
                                   style == Style::fixed ? std::chars_format::fixed : std::chars_format::scientific,
                                   precision);
    if (ec == std::errc{}) {
        out.assign(buf, end);
    } else {
        const char* format = style == Style::fixed ? "%.*f" : "%.*e";
        int n = std::snprintf(nullptr, 0, format, precision, value);
        out.assign(static_cast<std::size_t>(n), '\0');
        std::snprintf(out.data(), out.size() + 1, format, precision, value);
    }
    if (keep_point && precision == 0) {
        std::size_t e = out.find('e');
        out.insert(e == std::string::npos ? out.size() : e, 1, '.');
    }
    return out;
}

// Infinity and NaN as gfortran writes them in a w-character numeric field.
std::string non_finite(double v, int w) {
    if (std::isnan(v)) return w < 3 ? stars(w) : right_align("NaN", w);
    std::string sign = v < 0 ? "-" : "";
    if (w < 3 + static_cast<int>(sign.size())) return stars(w);
    return right_align(sign + (w >= 8 + static_cast<int>(sign.size()) ? "Infinity" : "Inf"), w);
}

// The exponent part of an E field: "E+ee", or "+eee" when it needs three digits.
std::string exponent_text(int e) {
    const int a = std::abs(e);
    const char sign = e < 0 ? '-' : '+';
    if (a <= 99) return {'E', sign, static_cast<char>('0' + a / 10), static_cast<char>('0' + a % 10)};
    std::string out(1, sign);
    if (a > 999) return out + fmt_int(a);
    return out + static_cast<char>('0' + a / 100) + static_cast<char>('0' + a / 10 % 10) + static_cast<char>('0' + a % 10);
}

// Splits printf's "%e" text "m.mmmme+XX" into the mantissa and the exponent.
void split_e(const std::string& text, std::string& mantissa, int& exponent) {
    std::size_t e = text.find('e');
    mantissa = text.substr(0, e);
    exponent = std::atoi(text.c_str() + e + 1);
}

// A fixed-point text "0.ddd" (or "-0.ddd") loses its leading zero when it is
// one character too long for the field and a digit follows the point.
std::string fit_optional_zero(std::string sign, std::string digits, int w) {
    if (sign.size() + digits.size() > static_cast<std::size_t>(w > 0 ? w : 0) && digits.size() > 2 &&
        digits.rfind("0.", 0) == 0)
        digits.erase(0, 1);
    return right_align(sign + digits, w);
}

}  // namespace

std::string fmt_int(long long v) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string fmt_i(long long v, int w) {
    char buf[24];
    return right_align(std::string_view(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf)), w);
}

std::string fmt_f(double v, int w, int d) {
    if (!std::isfinite(v)) return non_finite(v, w);
    if (d < 0) return stars(w);
    // A negative value keeps its sign even when it rounds to zero ("-0.0").
    return fit_optional_zero(std::signbit(v) ? "-" : "", print_value(Style::fixed, true, d, std::fabs(v)), w);
}

std::string fmt_i_fit(long long v, int w) { return fmt_i(v, std::max(w, static_cast<int>(fmt_int(v).size()))); }

std::string fmt_f_fit(double v, int w, int d) {
    std::string text = fmt_f(v, w, d);
    if (!std::isfinite(v) || d < 0) return text;
    // A field too narrow is all asterisks; one character more at a time finds
    // the narrowest field that holds the number (its leading "0" stays optional).
    while (text.find('*') != std::string::npos) text = fmt_f(v, ++w, d);
    return text;
}

void append_int(std::string& out, long long v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void append_i(std::string& out, long long v, int w) {
    char buf[24];
    const char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    const auto n = static_cast<std::size_t>(end - buf);
    if (w < 0) return;  // no field at all
    const auto width = static_cast<std::size_t>(w);
    if (n > width) {
        out.append(width, '*');
        return;
    }
    out.append(width - n, ' ');
    out.append(buf, n);
}

// The common case (a finite value under 1e9, at most 9 decimals, a field of
// at most 32 characters) is built in place and appended at once; every other
// case takes fmt_f's general way.
void append_f(std::string& out, double v, int w, int d) {
    constexpr int kMaxField = 32;
    char buf[kMaxField + 8];
    char* end = buf + sizeof buf;
    char* begin = std::isfinite(v) && w >= 0 && w <= kMaxField ? fixed_digits(std::fabs(v), d, d == 0 ? end - 1 : end)
                                                              : nullptr;
    if (begin == nullptr) {
        out += fmt_f(v, w, d);
        return;
    }
    if (d == 0) end[-1] = '.';  // the point stays when no decimal follows
    const bool negative = std::signbit(v);
    auto length = [&] { return static_cast<int>(end - begin) + (negative ? 1 : 0); };
    // "0.ddd" loses its zero when it is one character too long for the field.
    if (length() > w && end - begin > 2 && begin[0] == '0' && begin[1] == '.') ++begin;
    if (length() > w) {
        out.append(static_cast<std::size_t>(w), '*');
        return;
    }
    if (negative) *--begin = '-';
    while (end - begin < w) *--begin = ' ';
    out.append(begin, static_cast<std::size_t>(end - begin));
}

std::string fmt_e(double v, int w, int d) {
    if (!std::isfinite(v)) return non_finite(v, w);
    if (d <= 0) return stars(w);  // Ew.0 has no digit to show
    std::string digits(static_cast<std::size_t>(d), '0');
    int exponent = 0;
    if (v != 0) {
        std::string mantissa;
        split_e(print_value(Style::scientific, false, d - 1, std::fabs(v)), mantissa, exponent);
        digits = mantissa.substr(0, 1) + (mantissa.size() > 2 ? mantissa.substr(2) : "");
        ++exponent;  // 0.ddd form: one decade above m.ddd
    }
    return fit_optional_zero(std::signbit(v) ? "-" : "", "0." + digits + exponent_text(exponent), w);
}

std::string fmt_1pe(double v, int w, int d) {
    if (!std::isfinite(v)) return non_finite(v, w);
    if (d < 0) return stars(w);
    // The common case in a stack buffer: "-m.mmm" from to_chars's "%e" text,
    // the point kept when no decimal follows, and the exponent part.
    constexpr int kMaxDigits = 30;
    if (d <= kMaxDigits) {
        char buf[kMaxDigits + 16];
        char* begin = buf;
        if (std::signbit(v)) *begin++ = '-';
        auto [end, ec] = std::to_chars(begin, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, d);
        char* e = std::find(begin, end, 'e');
        if (ec == std::errc{} && e != end) {
            int exponent = 0;  // to_chars writes its sign and at least two digits
            for (const char* q = e + 2; q < end; ++q) exponent = exponent * 10 + (*q - '0');
            if (e[1] == '-') exponent = -exponent;
            char* text_end = e;
            if (d == 0) *text_end++ = '.';
            const std::string exp = exponent_text(exponent);
            const auto n = static_cast<std::size_t>(text_end - buf) + exp.size();
            if (w < 0 || n > static_cast<std::size_t>(w)) return stars(w);
            std::string out(static_cast<std::size_t>(w) - n, ' ');
            out.append(buf, text_end);
            out += exp;
            return out;
        }
    }
    std::string mantissa;
    int exponent = 0;
    split_e(print_value(Style::scientific, true, d, std::fabs(v)), mantissa, exponent);
    return right_align((std::signbit(v) ? "-" : "") + mantissa + exponent_text(exponent), w);
}

std::string fmt_short1(double x) {
    // Computed in single precision, as for every other real of the program:
    // 0.95f * 10 + 0.5 is exactly 10 there, so 0.95 rounds up to 1.0.
    if (!std::isfinite(x) || std::fabs(x) > FLT_MAX) return non_finite(x, std::isnan(x) ? 3 : x < 0 ? 4 : 3);
    float xf = static_cast<float>(x);
    float y = std::trunc(std::fabs(xf) * 10.0f + 0.5f) / 10.0f;
    // A value that rounds to zero is ".0": the width formula has no answer for
    // it (log10 of 0.001 is negative), and "-.0" would not fit in 2 characters.
    if (std::fabs(xf) < 0.001f || y == 0.0f) return ".0";
    int w = static_cast<int>(std::log10(y * 1000.0f + 0.001f));
    if (xf < 0) {
        y = -y;
        ++w;
    }
    std::string text;
    append_f(text, static_cast<double>(y), w, 1);
    return text;
}

ListLine& ListLine::str(std::string_view text) {
    if (last_numeric_) text_.push_back(' ');
    text_.append(text);
    last_numeric_ = false;
    empty_ = false;
    return *this;
}

ListLine& ListLine::i(long long v) {
    if (!empty_) text_.push_back(' ');
    text_.append(fmt_i(v, 11));
    last_numeric_ = true;
    empty_ = false;
    return *this;
}

// A default real: 9 significant digits; fixed point in 12 characters and 4
// trailing blanks for 0.1 <= |v| < 1e9 (after rounding) and for zero,
// otherwise d.ddddddddE+ee in 16 characters.
ListLine& ListLine::r(float v) {
    if (!empty_) text_.push_back(' ');
    double value = static_cast<double>(v);
    std::string sign = std::signbit(value) ? "-" : "";
    if (!std::isfinite(value)) {
        text_.append(non_finite(value, 16));
    } else {
        std::string mantissa;
        int exponent = 0;
        split_e(print_value(Style::scientific, false, 8, std::fabs(value)), mantissa, exponent);
        if (value == 0 || (exponent >= -1 && exponent <= 8))
            text_.append(right_align(sign + print_value(Style::fixed, true, value == 0 ? 8 : 8 - exponent, std::fabs(value)), 12) +
                         "    ");
        else
            text_.append(right_align(sign + mantissa + exponent_text(exponent), 16));
    }
    last_numeric_ = true;
    empty_ = false;
    return *this;
}

bool parse_fixed(std::string_view text, double& value) {
    if (text.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    bool any_digit = false, seen_point = false;
    double v = 0, scale = 1;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            any_digit = true;
            if (seen_point) {
                scale /= 10;
                v += (c - '0') * scale;
            } else {
                v = v * 10 + (c - '0');
            }
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            return false;
        }
    }
    if (!any_digit) return false;
    value = negative ? -v : v;
    return true;
}

}  // namespace zuv
