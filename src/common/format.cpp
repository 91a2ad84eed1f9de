#include "common/format.h"

#include <cmath>
#include <cstdio>

namespace zuv {

std::string fmt_int(long long v) { return std::to_string(v); }

std::string fmt_i(long long v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string fmt_f(double v, int w, int d) {
    // Placeholder until the full Fortran rules are in: plain printf rounding.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s = buf;
    if (s.size() > static_cast<std::size_t>(w) && (s.rfind("0.", 0) == 0 || s.rfind("-0.", 0) == 0))
        s.erase(s[0] == '-' ? 1 : 0, 1);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string fmt_e(double v, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*E", w, d, v);
    return buf;
}

std::string fmt_1pe(double v, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*E", w, d, v);
    return buf;
}

std::string fmt_short1(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", x);
    return buf;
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

ListLine& ListLine::r(float v) {
    if (!empty_) text_.push_back(' ');
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    text_.append(buf);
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
