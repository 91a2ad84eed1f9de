// Bit fields inside the packed 32-bit flag words of the note stores.
#pragma once

#include <cstdint>

namespace zuv {

struct Job;

// A field of a packed word: `width` bits from bit `shift` upwards. Each
// field of the flag words and side records is one such constant.
struct BitField {
    int shift;
    int width;
    // The field's bits in place.
    constexpr std::uint32_t mask() const {
        return (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << shift;
    }
};

// Stores value in bits shift .. shift+width-1 of word. A value too wide for the
// field warns ("WARNING in setbits: ivalue > ibase") and only its low bits are
// stored, so the neighbouring fields stay untouched.
void setbits(Job& job, std::uint32_t& word, int width, int shift, long long value);

// The field of width bits starting at shift, as a non-negative integer.
inline int igetbits(std::uint32_t word, int width, int shift) {
    std::uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    return static_cast<int>((word >> shift) & mask);
}

// setbits and igetbits on a named field.
inline void setbits(Job& job, std::uint32_t& word, BitField f, long long value) {
    setbits(job, word, f.width, f.shift, value);
}
inline int igetbits(std::uint32_t word, BitField f) { return igetbits(word, f.width, f.shift); }

inline bool btest(std::uint32_t word, int bit) { return (word >> bit) & 1u; }
inline void ibset(std::uint32_t& word, int bit) { word |= (1u << bit); }
inline void ibclr(std::uint32_t& word, int bit) { word &= ~(1u << bit); }

}  // namespace zuv
