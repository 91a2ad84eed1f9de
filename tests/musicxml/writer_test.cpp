// The MusicXML writer on scores built by hand: the divisions that make every
// duration whole, and text that is not plain ASCII.
#include <gtest/gtest.h>

#include <string>

#include "musicxml/musicxml.h"

namespace {

using zuv::mx::make_rational;

// Builds the smallest score the writer needs here. The flag asks for a divisions element, whose
// value the writer works out itself. push_back stores a copy, so the measure must be complete
// before it goes into the part, and the part before it goes into the score.
zuv::mx::Score one_part(const std::string& name) {
    zuv::mx::Score s;
    zuv::mx::Part p;
    p.id = "P1";
    p.name = name;
    zuv::mx::Measure m;
    m.number = "1";
    zuv::mx::Attributes at;
    at.divisions = true;
    m.items.emplace_back(at);
    p.measures.push_back(m);
    s.parts.push_back(p);
    return s;
}

void add_note(zuv::mx::Score& s, zuv::mx::Rational dur) {
    zuv::mx::Note n;
    n.dur = dur;
    // Needs a score with a part and a measure, as one_part returns it.
    s.parts[0].measures[0].items.emplace_back(n);
}

// The text of the first element `name` in the file.
std::string first(const std::string& text, const std::string& name) {
    // Matches a tag without attributes. An element that is missing gives "?", which differs from
    // the expected texts.
    std::size_t a = text.find("<" + name + ">");
    std::size_t b = text.find("</" + name + ">", a);
    if (a == std::string::npos || b == std::string::npos) return "?";
    // Steps over the name and its two angle brackets.
    a += name.size() + 2;
    return text.substr(a, b - a);
}

std::vector<std::string> all(const std::string& text, const std::string& name) {
    std::vector<std::string> out;
    for (std::size_t a = text.find("<" + name + ">"); a != std::string::npos; a = text.find("<" + name + ">", a + 1)) {
        std::size_t b = text.find("</" + name + ">", a);
        out.push_back(text.substr(a + name.size() + 2, b - a - name.size() - 2));
    }
    return out;
}

TEST(MusicXmlWriter, DivisionsAreTheFewestThatMakeEveryDurationWhole) {
    struct Case {
        std::vector<zuv::mx::Rational> durations;  // in 64ths
        std::string divisions;
        std::vector<std::string> written;
    };
    // A quarter is 16, so each length is divided by 16 and divisions is the least common multiple
    // of the denominators. 16/5 and 24/3 are 1/5 and 1/2 of a quarter: divisions 10, written as 2
    // and 5.
    const Case cases[] = {
        {{make_rational(16, 1), make_rational(32, 1)}, "1", {"1", "2"}},
        {{make_rational(8, 1), make_rational(48, 1)}, "2", {"1", "6"}},
        {{make_rational(16, 3), make_rational(16, 3), make_rational(16, 3), make_rational(16, 1)}, "3", {"1", "1", "1", "3"}},
        {{make_rational(16, 5), make_rational(24, 3)}, "10", {"2", "5"}},
        {{make_rational(1, 1), make_rational(32, 7)}, "112", {"7", "32"}},
    };
    for (const Case& c : cases) {
        zuv::mx::Score s = one_part("A");
        for (auto d : c.durations) add_note(s, d);
        std::string text = zuv::musicxml_text(s, "zuv");
        EXPECT_EQ(first(text, "divisions"), c.divisions) << c.divisions;
        EXPECT_EQ(all(text, "duration"), c.written) << c.divisions;
    }
}

TEST(MusicXmlWriter, TextIsEscapedAndLatin1BecomesUtf8) {
    // "Fl\xfcte" is Latin-1; "\xc3\xa9" is already UTF-8; the control character goes.
    zuv::mx::Score s = one_part("Fl\xfcte & <Alt\xc3\xa9> \"1\"\x01");
    std::string text = zuv::musicxml_text(s, "zuv");
    EXPECT_EQ(first(text, "part-name"), "Fl\xc3\xbcte &amp; &lt;Alt\xc3\xa9&gt; &quot;1&quot;");
}

TEST(MusicXmlWriter, RationalsStayExact) {
    auto third = make_rational(16, 3);
    auto sum = third + third + third;
    EXPECT_TRUE(sum == make_rational(16, 1));
    // Looks at the reduced form itself: three times 16/3 must end as 16/1.
    EXPECT_EQ(sum.den, 1);
    EXPECT_TRUE(make_rational(8, 1) - make_rational(16, 3) == make_rational(8, 3));
    EXPECT_TRUE(make_rational(1, 2) < make_rational(2, 3));
    // A negative denominator is accepted and compares by value.
    EXPECT_TRUE(make_rational(6, -4) == make_rational(-3, 2));
}

}  // namespace
