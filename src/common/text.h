// Fixed-length, blank-padded texts and their helpers.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

// Position of the last non-blank among the first n characters (0 if none or n <= 0).
inline int lenstr(std::string_view text, int n) {
    if (n > static_cast<int>(text.size())) n = static_cast<int>(text.size());
    for (int i = n; i >= 1; --i)
        if (text[i - 1] != ' ') return i;
    return 0;
}

// The character with the given code.
inline char chax(int code) { return static_cast<char>(code); }

// text blank-padded or cut to exactly n characters.
inline std::string padded(std::string_view text, std::size_t n) {
    std::string s(text.substr(0, std::min(text.size(), n)));
    s.resize(n, ' ');
    return s;
}

// text without its trailing blanks.
inline std::string trimmed(std::string_view text) {
    return std::string(text.substr(0, lenstr(text, static_cast<int>(text.size()))));
}

}  // namespace zuv
