#include "KyBase/FixedPool.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FixedPool, HandsOutEveryBlockOnceFromTheTopOfTheStack) {
    FixedPool pool;
    ASSERT_TRUE(pool.Create(4, 128));
    EXPECT_EQ(pool.FreeCount(), 4);
    std::vector<uint8_t*> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(static_cast<uint8_t*>(pool.Take()));
    // Block i lies at i * size; the top of the stack is the last block.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(taken[i], taken[3] + (3 - i) * 128);
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.Take(), nullptr); // empty: refused, never past the stack
    EXPECT_EQ(pool.FreeCount(), 0);

    // Given-back blocks come out again last in, first out.
    ASSERT_TRUE(pool.GiveBack(taken[1]));
    ASSERT_TRUE(pool.GiveBack(taken[2]));
    EXPECT_EQ(pool.Take(), taken[2]);
    EXPECT_EQ(pool.Take(), taken[1]);
}

TEST(FixedPool, RefusesBlocksThatAreNotItsOwnOrNotTakenOut) {
    FixedPool pool;
    ASSERT_TRUE(pool.Create(3, 64));
    auto* a = static_cast<uint8_t*>(pool.Take());
    auto* b = static_cast<uint8_t*>(pool.Take());
    uint8_t outside[64];
    FixedPool other;
    ASSERT_TRUE(other.Create(1, 64));
    uint8_t* memory = a - 64 * 2; // the first take gives the last block
    const std::pair<const char*, void*> refused[] = {
        {"null", nullptr},
        {"outside memory", outside},
        {"another pool's block", other.Take()},
        {"inside a block", a + 10},
        {"just past the end", memory + 64 * 3},
        {"just before the start", memory - 64},
    };
    for (const auto& [name, block] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(pool.GiveBack(block));
        EXPECT_EQ(pool.FreeCount(), 1);
    }

    // Giving a block back twice would hand it out twice: refused, and the pool never holds more
    // blocks than it has.
    ASSERT_TRUE(pool.GiveBack(a));
    EXPECT_FALSE(pool.GiveBack(a));
    ASSERT_TRUE(pool.GiveBack(b));
    EXPECT_EQ(pool.FreeCount(), 3);
    EXPECT_FALSE(pool.GiveBack(b));
    EXPECT_EQ(pool.FreeCount(), 3);
    EXPECT_NE(pool.Take(), pool.Take());
}

TEST(FixedPool, CreateChecksItsSizes) {
    FixedPool pool;
    EXPECT_FALSE(pool.Create(0, 16));
    EXPECT_FALSE(pool.Create(4, 0));
    EXPECT_FALSE(pool.Create(-1, 16));
    EXPECT_FALSE(pool.IsCreated());
    EXPECT_EQ(pool.Take(), nullptr);
    ASSERT_TRUE(pool.Create(2, 16));
    EXPECT_FALSE(pool.Create(8, 16)); // already made
    EXPECT_EQ(pool.Count(), 2);
    pool.Destroy();
    EXPECT_FALSE(pool.IsCreated());
    EXPECT_EQ(pool.Take(), nullptr);
    EXPECT_TRUE(pool.Create(8, 16));
    EXPECT_EQ(pool.FreeCount(), 8);
}
