#include "texout/usertext.h"

#include <vector>

namespace zuv {

namespace {

bool is_control(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u < 32 && c != '\t') || u == 127;
}

// One unit of the text: a character, or a backslash with the character after it.
struct Unit {
    std::string_view text;
    bool literal = false;  // a brace or dollar without its partner
};

std::vector<Unit> units_of(std::string_view s) {
    std::vector<Unit> units;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t n = s[i] == '\\' && i + 1 < s.size() ? 2 : 1;
        units.push_back({s.substr(i, n)});
        i += n - 1;
    }
    return units;
}

// Marks the braces without a partner, then the dollars without a partner in
// their own group (a formula cannot leave the group it starts in).
void mark_unpaired(std::vector<Unit>& units) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i].text == "{") {
            open.push_back(i);
        } else if (units[i].text == "}") {
            if (open.empty())
                units[i].literal = true;
            else
                open.pop_back();
        }
    }
    for (std::size_t i : open) units[i].literal = true;

    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> dollar{kNone};  // per open group: its unpaired "$"
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::string_view t = units[i].text;
        if (units[i].literal) continue;
        if (t == "{") {
            dollar.push_back(kNone);
        } else if (t == "}") {
            if (dollar.back() != kNone) units[dollar.back()].literal = true;
            dollar.pop_back();
        } else if (t == "$") {
            dollar.back() = dollar.back() == kNone ? i : kNone;
        }
    }
    if (dollar.back() != kNone) units[dollar.back()].literal = true;
}

// The form of a character that prints as itself, in text or in a formula.
// In the music "|" and "&" are active (staff and instrument changes), and
// "|" in a text font is a dash: the bar is the formula's \vert.
std::string printing_form(char c, bool math) {
    switch (c) {
        case '#': return "\\#";
        case '&': return "\\&";
        case '%': return "\\%";
        case '|': return math ? "\\vert " : "$\\vert$";
        case '{': return math ? "\\{" : "$\\{$";
        case '}': return math ? "\\}" : "$\\}$";
        case '$': return math ? "\\$" : "$\\$$";
        case '\\': return "$\\backslash$";
        case '^': return "\\^{}";
        case '_': return "\\_";
        default: return std::string(1, c);
    }
}

}  // namespace

std::string user_tex_text(std::string_view text) {
    std::string clean;
    for (char c : text)
        if (!is_control(c)) clean += c;
    std::vector<Unit> units = units_of(clean);
    mark_unpaired(units);

    std::string out;
    bool math = false;
    for (const Unit& u : units) {
        char c = u.text[0];
        if (u.text.size() == 2) {
            out += u.text;
        } else if (u.literal) {
            out += printing_form(c, math);
        } else if (c == '$') {
            math = !math;
            out += c;
        } else if (c == '{' || c == '}') {
            out += c;
        } else if (c == '\\' || c == '#' || c == '&' || c == '%' || c == '|') {
            out += printing_form(c, math);
        } else if ((c == '^' || c == '_') && !math) {
            out += printing_form(c, math);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace zuv
