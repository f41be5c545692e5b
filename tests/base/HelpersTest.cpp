/*
 * Pins the random generator to exact results: the seed advances first, then the range scales it.
 */
#include "base/Helpers.h"

#include <gtest/gtest.h>

TEST(Random, FollowsTheLinearCongruence) {
    SetRandomSeed(0);
    // seed 1: 1 * 100 >> 32 = 0; seed 0x08088406: high word of 0x08088406 * 100 = 3.
    EXPECT_EQ(Random(100), 0);
    EXPECT_EQ(GetRandomSeed(), 1u);
    EXPECT_EQ(Random(100), 3);
    EXPECT_EQ(GetRandomSeed(), 0x08088406u);
    SetRandomSeed(0xFFFFFFFFu);
    // The inner arithmetic wraps at 32 bits before widening.
    EXPECT_EQ(Random(7), static_cast<int>((uint64_t{0xFFFFFFFFu * 0x08088405u + 1u} * 7) >> 32));
}
