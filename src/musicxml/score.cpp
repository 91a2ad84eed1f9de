/*
 * Does exact fraction arithmetic for durations: each sum, difference and product passes through
 * make_rational, so it comes back reduced and with a positive denominator.
 */
#include "musicxml/score.h"

#include <numeric>

namespace zuv::mx {

Rational make_rational(std::int64_t num, std::int64_t den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (den == 0) return {0, 1};
    std::int64_t g = std::gcd(num < 0 ? -num : num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return {num, den};
}

Rational operator+(Rational a, Rational b) {
    // Dividing by the common factor first keeps the products small: 1/6 + 1/4 becomes (2 + 3) /
    // 12.
    std::int64_t g = std::gcd(a.den, b.den);
    return make_rational(a.num * (b.den / g) + b.num * (a.den / g), a.den / g * b.den);
}

Rational operator-(Rational a, Rational b) { return a + Rational{-b.num, b.den}; }

Rational operator*(Rational a, Rational b) { return make_rational(a.num * b.num, a.den * b.den); }

bool operator==(Rational a, Rational b) { return a.num * b.den == b.num * a.den; }

// The cross products keep the order only while both denominators are positive.
bool operator<(Rational a, Rational b) { return a.num * b.den < b.num * a.den; }

}  // namespace zuv::mx
