// The layout optimiser's statistics and order of systems.
#include <gtest/gtest.h>

#include "driver/optimiser.h"

namespace zuv {
namespace {

TEST(Optimiser, PoestatsMeanAndRelativeSpread) {
    OneBased<float, kMaxSystems> x{};
    x[1] = 2;
    x[2] = 4;
    float mean = 0, spread = 0;
    poestats(2, x, mean, spread);
    EXPECT_FLOAT_EQ(mean, 3);
    // Population standard deviation 1 over the mean 3.
    EXPECT_NEAR(spread, 1.0f / 3.0f, 1e-6);
    // Equal values have no deviation, so the spread is 0 whatever the mean.
    x[1] = x[2] = 5;
    poestats(2, x, mean, spread);
    EXPECT_FLOAT_EQ(spread, 0);
}

TEST(Optimiser, SortpoeOrdersByMeasureKeepingTies) {
    OneBased<float, kMaxSystems> x{};
    x[1] = 3;
    x[2] = 1;
    x[3] = 3;
    x[4] = 2;
    OneBased<int, kMaxSystems> order{};
    // order receives positions in x, smallest measure first: 3, 1, 3, 2 gives 2, 4 and then 1 and
    // 3. The tied pair is checked by its measure, so either order of the two passes.
    sortpoe(4, x, order);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 4);
    EXPECT_EQ(x[static_cast<std::size_t>(order[3])], 3);
    EXPECT_EQ(x[static_cast<std::size_t>(order[4])], 3);
    // order[1] still holds 2 from the sort before, so the 1 shows that a single system is written
    // too.
    sortpoe(1, x, order);
    EXPECT_EQ(order[1], 1);
}

}  // namespace
}  // namespace zuv
