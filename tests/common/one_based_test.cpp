// The one-based and zero-based tables: entries 1..N indexed with int, laid out as the
// std::array it replaces, and an index outside 1..N stops a Debug build.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "common/one_based.h"

namespace zuv {
namespace {

TEST(OneBased, IndexKReachesSlotKOfTheArrayItReplaces) {
    OneBased<int, 4> t{};
    for (int k = 1; k <= 4; ++k) t[k] = 10 * k;
    std::array<int, 5> same{};
    static_assert(sizeof(t) == sizeof(same));
    std::memcpy(same.data(), &t, sizeof(same));
    EXPECT_EQ(same, (std::array<int, 5>{0, 10, 20, 30, 40}));
    EXPECT_EQ(t.slots[0], 0);
}

TEST(OneBased, ValueInitialisedToZeroAndComparedEntryByEntry) {
    OneBased<float, 3> a{}, b{};
    EXPECT_EQ(a[1] + a[2] + a[3], 0.0f);
    EXPECT_TRUE(a == b);
    b[3] = 0.5f;
    EXPECT_FALSE(a == b);
    a = b;  // a plain copy
    EXPECT_TRUE(a == b);
}

TEST(OneBased, FillSetsEverySlotAsTheArrayDid) {
    OneBased<int, 3> t{};
    t.fill(-1);
    EXPECT_EQ(t.slots, (std::array<int, 4>{-1, -1, -1, -1}));
    t[std::size_t{3}] = 5;  // an unsigned index reaches the same entry
    EXPECT_EQ(t[3], 5);
}

TEST(OneBased, NestedTablesTakeBothIndicesDirectly) {
    OneBased<OneBased<int, 5>, 2> t{};
    t[2][5] = 7;
    EXPECT_EQ(t.slots[2].slots[5], 7);
    EXPECT_EQ(t[1][5], 0);
}

TEST(ZeroBased, IndexKReachesSlotK) {
    ZeroBased<int, 3> t{};
    t[0] = 4;
    t[2] = 6;
    EXPECT_EQ(t.slots, (std::array<int, 3>{4, 0, 6}));
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST
TEST(OneBasedDeathTest, DebugBuildStopsOnAnIndexOutsideTheEntries) {
    OneBased<int, 4> t{};
    const auto& ct = t;
    EXPECT_DEATH(t[0] = 1, "outside the table");
    EXPECT_DEATH(t[5] = 1, "outside the table");
    EXPECT_DEATH((void)ct[-1], "outside the table");
    ZeroBased<int, 3> z{};
    EXPECT_DEATH(z[3] = 1, "outside the table");
    EXPECT_DEATH(z[-1] = 1, "outside the table");
}
#endif

}  // namespace
}  // namespace zuv
