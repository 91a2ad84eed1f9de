// The musician's texts as TeX: what prints as itself, what stays TeX.
#include <gtest/gtest.h>

#include <string>

#include "texout/usertext.h"

namespace zuv {
namespace {

TEST(UserTexText, CharactersPrintAsThemselvesAndTexStaysAsWritten) {
    struct Case {
        const char* text;
        const char* tex;
    } cases[] = {
        // Plain words and TeX written on purpose stay byte for byte.
        {"Allegro", "Allegro"},
        {"", ""},
        {"\\it Allegro", "\\it Allegro"},
        {"B$\\flat$ clarinet", "B$\\flat$ clarinet"},
        {"{\\bf x} y", "{\\bf x} y"},
        {"$a{b}c$ ${x}$ $$", "$a{b}c$ ${x}$ $$"},
        {"x$^2$ a$_b$", "x$^2$ a$_b$"},
        {"\\# \\& \\% \\$ \\{ \\| \\\\", "\\# \\& \\% \\$ \\{ \\| \\\\"},
        {"caf\xc3\xa9 ~ \" ' < > ! * . :", "caf\xc3\xa9 ~ \" ' < > ! * . :"},
        {"a\tb", "a\tb"},
        // Characters that are never TeX in a one-line text.
        {"Violin & Viola", "Violin \\& Viola"},
        {"Allegro 100%", "Allegro 100\\%"},
        {"No. 5 #", "No. 5 \\#"},
        {"Op. 2 | 3", "Op. 2 $\\vert$ 3"},
        {"$|x|$", "$\\vert x\\vert $"},
        {"$a#b&c%$", "$a\\#b\\&c\\%$"},
        {"x^2 a_b", "x\\^{}2 a\\_b"},
        // A dollar, brace or backslash without its partner.
        {"5 $ each", "5 $\\$$ each"},
        {"$a$ $", "$a$ $\\$$"},
        {"{open", "$\\{$open"},
        {"close}", "close$\\}$"},
        {"}{", "$\\}$$\\{$"},
        {"{a}}{b", "{a}$\\}$$\\{$b"},
        {"${a$}", "$\\$${a$\\$$}"},
        {"$a{$}$", "$a{\\$}$"},
        {"$a{b$", "$a\\{b$"},
        {"end\\", "end$\\backslash$"},
        // Control characters are dropped.
        {"\x01Title\x7f", "Title"},
        {"a\rb\x1b", "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(user_tex_text(c.text), c.tex) << c.text;
}

}  // namespace
}  // namespace zuv
