// Tables counted from 1, as the records count voices, staves, notes, bars and
// entries. OneBased<T, N> holds entries 1..N and is indexed with the program's
// int counters directly: `g.lit_voice[k] == v` reads as it means.
#pragma once

#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace zuv {

// Entries 1..N of T. Entry 0 is storage only: the table has exactly the size
// and layout of the std::array<T, N + 1> the records always used, so records
// holding it stay plain data that may be copied and compared member by member
// or bytewise. A Debug build checks every index; other builds do not.
template <class T, int N>
struct OneBased {
    static_assert(N > 0, "a table holds at least one entry");

    std::array<T, N + 1> slots;  // slots[0] is never used

    // Any integer index; the program counts with int. A Debug build stops on
    // an index outside 1..N.
    template <std::integral I>
    constexpr T& operator[](I k) {
        assert(in_range(k) && "index outside the table's entries 1..N");
        return slots[static_cast<std::size_t>(k)];
    }
    template <std::integral I>
    constexpr const T& operator[](I k) const {
        assert(in_range(k) && "index outside the table's entries 1..N");
        return slots[static_cast<std::size_t>(k)];
    }

    // Sets every slot, the unused slot 0 too, so that a filled table compares
    // and copies as the std::array it replaces did.
    constexpr void fill(const T& value) { slots.fill(value); }

    friend constexpr bool operator==(const OneBased&, const OneBased&) = default;

    template <std::integral I>
    static constexpr bool in_range(I k) {
        return std::cmp_greater_equal(k, 1) && std::cmp_less_equal(k, N);
    }
};

// Entries 0..N-1 of T, for the few tables whose entry 0 holds a value of its
// own (a running sum's start, a pattern to repeat). The layout is that of
// std::array<T, N>; the index is checked as OneBased's is.
template <class T, int N>
struct ZeroBased {
    static_assert(N > 0, "a table holds at least one entry");

    std::array<T, N> slots;

    template <std::integral I>
    constexpr T& operator[](I k) {
        assert(in_range(k) && "index outside the table's entries 0..N-1");
        return slots[static_cast<std::size_t>(k)];
    }
    template <std::integral I>
    constexpr const T& operator[](I k) const {
        assert(in_range(k) && "index outside the table's entries 0..N-1");
        return slots[static_cast<std::size_t>(k)];
    }

    constexpr void fill(const T& value) { slots.fill(value); }

    friend constexpr bool operator==(const ZeroBased&, const ZeroBased&) = default;

    template <std::integral I>
    static constexpr bool in_range(I k) {
        return std::cmp_greater_equal(k, 0) && std::cmp_less(k, N);
    }
};

// The records rely on these for the tables they hold.
static_assert(std::is_aggregate_v<OneBased<int, 4>>);
static_assert(std::is_trivially_copyable_v<OneBased<int, 4>>);
static_assert(std::is_standard_layout_v<OneBased<float, 4>>);
static_assert(sizeof(OneBased<int, 4>) == sizeof(std::array<int, 5>));
static_assert(sizeof(OneBased<char, 3>) == sizeof(std::array<char, 4>));
static_assert(sizeof(OneBased<OneBased<float, 7>, 3>) == sizeof(std::array<std::array<float, 8>, 4>));
static_assert(std::is_trivially_copyable_v<OneBased<OneBased<std::uint32_t, 7>, 3>>);
static_assert(std::is_aggregate_v<ZeroBased<int, 4>> && std::is_trivially_copyable_v<ZeroBased<int, 4>>);
static_assert(sizeof(OneBased<ZeroBased<float, 8>, 3>) == sizeof(std::array<std::array<float, 8>, 4>));

}  // namespace zuv
