/*
 * Drives PoolHeap through its public calls and judges it by the pointers it hands out and by the
 * counters in GetStats. In these tests allocs counts the blocks still out, used their rounded
 * sizes, and size the memory the pool holds, which outlives the blocks until Shrink or Destroy. A
 * pool has to be created before it serves requests, and it appears in the static ListPools until
 * it is destroyed. The pools are locals, but that list is shared by the process, so tests look for
 * their own handles in it instead of expecting an exact list.
 */
#include "KyBase/PoolHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

struct Config {
    uint32_t page, grow, block;
};

// The sizes the engine's pools are made with.
const Config kConfigs[] = {{4096, 4096, 32},   {4096, 4096, 36},    {4096, 16384, 64},
                           {65536, 65536, 64}, {65536, 262144, 64}, {65536, 65536, 0}};

// Takes a new snapshot of the list on each call, so asking before and after Destroy shows the
// change.
bool Listed(uint32_t handle) {
    KyVector<PoolHeapStats> pools;
    PoolHeap::ListPools(pools);
    return std::any_of(pools.begin(), pools.end(),
                       [&](const PoolHeapStats& s) { return s.handle == handle; });
}

TEST(PoolHeapTest, FreeThenAllocOfTheSameSizeReusesTheBlockWithoutTheHeap) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(testing::Message() << c.page << "," << c.grow << "," << c.block);
        PoolHeap pool;
        ASSERT_TRUE(pool.Create(c.page, c.grow, c.block));
        // Fixed-size, small and large requests.
        for (size_t bytes :
             {size_t{1}, size_t{30}, size_t{100}, size_t{1000}, size_t{5000}, size_t{100000}}) {
            SCOPED_TRACE(bytes);
            void* keep = pool.Alloc(bytes); // something else stays allocated meanwhile
            void* block = pool.Alloc(bytes);
            ASSERT_NE(block, nullptr);
            // The snapshot is taken with both blocks out. The same address and an unchanged size
            // after the second Alloc show that the freed block was used again and the pool did not
            // grow.
            const PoolHeapStats before = pool.GetStats();
            pool.Free(block);
            EXPECT_EQ(pool.GetStats().allocs, before.allocs - 1);
            void* again = pool.Alloc(bytes);
            EXPECT_EQ(again, block);
            const PoolHeapStats after = pool.GetStats();
            EXPECT_EQ(after.size, before.size);
            EXPECT_EQ(after.used, before.used);
            EXPECT_EQ(after.allocs, before.allocs);
            pool.Free(again);
            pool.Free(keep);
        }
        EXPECT_EQ(pool.GetStats().allocs, 0u);
        EXPECT_EQ(pool.GetStats().used, 0u);
    }
}

TEST(PoolHeapTest, BlocksAreAlignedSeparateAndCounted) {
    PoolHeap pool;
    ASSERT_TRUE(pool.Create(4096, 16384, 36));
    EXPECT_EQ(pool.GetStats().pageSize, 4096u);
    EXPECT_EQ(pool.GetStats().size, 0u);
    std::mt19937 rng(5);
    std::vector<std::pair<uint8_t*, size_t>> blocks;
    uint64_t expectUsed = 0;
    for (int i = 0; i < 3000; ++i) {
        // About one request in ten is large, 1025 to 10024 bytes; the rest are 0 to 1024, so
        // zero-byte requests occur too.
        const size_t bytes = rng() % 10 == 0 ? 1025 + rng() % 9000 : rng() % 1025;
        auto* p = static_cast<uint8_t*>(pool.Alloc(bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, static_cast<int>(i & 0xFF), bytes);
        blocks.emplace_back(p, bytes);
        // Fixed blocks for up to 36 bytes (48 with alignment), 16-byte steps up to a quarter page,
        // then 16-byte steps of heap blocks.
        expectUsed += bytes <= 36 ? 48 : (bytes + 15) / 16 * 16;
    }
    PoolHeapStats stats = pool.GetStats();
    EXPECT_EQ(stats.allocs, 3000u);
    EXPECT_EQ(stats.used, expectUsed);
    EXPECT_GE(stats.size, stats.used);
    // No block overlapped another: each still holds its own byte.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto [p, bytes] = blocks[i];
        ASSERT_TRUE(std::all_of(p, p + bytes, [&](uint8_t b) { return b == (i & 0xFF); })) << i;
    }
    for (auto [p, bytes] : blocks)
        pool.Free(p);
    stats = pool.GetStats();
    EXPECT_EQ(stats.allocs, 0u);
    EXPECT_EQ(stats.used, 0u);
    // Freeing the last block does not empty the pool: the memory stays with it for later requests.
    EXPECT_GT(stats.size, 0u);
}

TEST(PoolHeapTest, ShrinkGivesBackWhatIsUnused) {
    PoolHeap pool;
    ASSERT_TRUE(pool.Create(4096, 4096, 32));
    std::vector<void*> small;
    for (int i = 0; i < 500; ++i)
        small.push_back(pool.Alloc(24)); // many pages' worth
    void* large = pool.Alloc(20000);
    const uint64_t full = pool.GetStats().size;
    pool.Free(large);
    // Starts at 1 so that small[0] stays out and keeps its page in use through the Shrink below.
    for (size_t i = 1; i < small.size(); ++i)
        pool.Free(small[i]);
    // Free alone gives nothing back, not even for the 20000-byte block; only Shrink lowers size.
    EXPECT_EQ(pool.GetStats().size, full);
    pool.Shrink();
    // Only the page of the one block still in use stays.
    EXPECT_EQ(pool.GetStats().size, 4096u);
    EXPECT_EQ(pool.GetStats().allocs, 1u);
    // The pool goes on working over what is left and what it takes anew.
    std::vector<void*> more;
    for (int i = 0; i < 300; ++i) {
        more.push_back(pool.Alloc(24));
        ASSERT_NE(more.back(), nullptr);
        std::memset(more.back(), 0x5A, 24);
    }
    // With small[0] gone as well no page is in use, so this time Shrink can bring size down to 0.
    pool.Free(small[0]);
    for (void* p : more)
        pool.Free(p);
    pool.Shrink();
    EXPECT_EQ(pool.GetStats().size, 0u);
}

TEST(PoolHeapTest, LifecycleAndMisuse) {
    PoolHeap pool;
    EXPECT_FALSE(pool.IsCreated());
    // Before Create, Alloc answers null, and both Free(nullptr) and Shrink do nothing.
    EXPECT_EQ(pool.Alloc(10), nullptr);
    pool.Free(nullptr);
    pool.Shrink();
    // A refused Create leaves the pool uncreated, which is why the next one can succeed.
    EXPECT_FALSE(pool.Create(4096, 1u << 31, 32));
    // Zeros are accepted as arguments; the page size then reads 4096. A second Create on a live
    // pool is refused and changes nothing.
    ASSERT_TRUE(pool.Create(0, 0, 0));
    EXPECT_FALSE(pool.Create(4096, 4096, 32));
    EXPECT_EQ(pool.GetStats().pageSize, 4096u);
    const uint32_t handle = pool.GetStats().handle;
    EXPECT_TRUE(Listed(handle));

    void* p = pool.Alloc(0);
    ASSERT_NE(p, nullptr);
    // A request that cannot be met, here 2^50 bytes, answers null and is not counted in allocs
    // below.
    EXPECT_EQ(pool.Alloc(size_t{1} << 50), nullptr);
    void* q = pool.Alloc(8000);
    pool.Free(p);
    pool.Free(p); // given back twice: ignored
    // Only q is still out. Had the second Free counted, allocs would be 0.
    EXPECT_EQ(pool.GetStats().allocs, 1u);
    // If the double Free had listed the block twice, these two calls would return the same
    // address. Their blocks are left for Destroy to free.
    EXPECT_NE(pool.Alloc(16), pool.Alloc(16)); // not handed out twice either
    (void)q;

    // Destroy frees the blocks still out and takes the pool off the list.
    pool.Destroy();
    EXPECT_FALSE(pool.IsCreated());
    EXPECT_FALSE(Listed(handle));
    EXPECT_EQ(pool.GetStats().size, 0u);
    ASSERT_TRUE(pool.Create(4096, 4096, 32));
    // Creating the same object again gives it a higher handle, so the old handle does not come to
    // mean the new pool.
    EXPECT_GT(pool.GetStats().handle, handle);
}

TEST(PoolHeapTest, ListOfPoolsInOrderOfCreation) {
    PoolHeap a, b, c;
    ASSERT_TRUE(a.Create(4096, 4096, 32));
    ASSERT_TRUE(b.Create(65536, 65536, 64));
    ASSERT_TRUE(c.Create(4096, 16384, 64));
    b.Alloc(100);
    b.Alloc(5000);
    KyVector<PoolHeapStats> pools;
    PoolHeap::ListPools(pools);
    std::vector<uint32_t> order;
    for (const PoolHeapStats& s : pools) {
        EXPECT_FALSE(s.isDefault);
        // Pools made elsewhere in the process may be listed too, so only these three handles enter
        // the order check.
        if (s.handle == a.GetStats().handle || s.handle == b.GetStats().handle ||
            s.handle == c.GetStats().handle)
            order.push_back(s.handle);
        if (s.handle == b.GetStats().handle) {
            EXPECT_EQ(s.allocs, 2u);
            // Both requests exceed the 64-byte fixed blocks and round up to multiples of 16: 100
            // to 112 and 5000 to 5008.
            EXPECT_EQ(s.used, 112u + 5008u);
            EXPECT_EQ(s.pageSize, 65536u);
            EXPECT_EQ(s.size, b.GetStats().size);
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{a.GetStats().handle, b.GetStats().handle, c.GetStats().handle}));
}

} // namespace
