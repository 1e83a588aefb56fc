#include "KyBase/PoolHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Two threads allocate and free from one pool at the same time, as the server's and the UI's path
// searches do; a third reads the statistics meanwhile. Every block keeps the bytes its owner wrote,
// and the pool ends empty.
TEST(PoolHeapThreaded, TwoThreadsShareOnePool) {
    PoolHeap pool;
    ASSERT_TRUE(pool.Create(4096, 16384, 64));
    std::atomic<bool> failed{false};
    auto work = [&](uint8_t mark) {
        std::mt19937 rng(mark);
        struct Held {
            uint8_t* p;
            size_t bytes;
        };
        std::vector<Held> held;
        for (int i = 0; i < 40000; ++i) {
            if (held.size() < 200 && (held.empty() || rng() % 3 != 0)) {
                const size_t bytes = rng() % 20 == 0 ? 2000 + rng() % 3000 : 1 + rng() % 300;
                auto* p = static_cast<uint8_t*>(pool.Alloc(bytes));
                if (!p) {
                    failed = true;
                    return;
                }
                std::memset(p, mark, bytes);
                held.push_back({p, bytes});
            } else {
                const size_t at = rng() % held.size();
                for (size_t k = 0; k < held[at].bytes; ++k)
                    if (held[at].p[k] != mark) failed = true;
                pool.Free(held[at].p);
                held[at] = held.back();
                held.pop_back();
            }
        }
        for (const Held& h : held)
            pool.Free(h.p);
    };
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            KyVector<PoolHeapStats> pools;
            PoolHeap::ListPools(pools);
            const PoolHeapStats s = pool.GetStats();
            if (s.allocs > 400) failed = true;
        }
    });
    std::thread first(work, uint8_t{0xA1});
    std::thread second(work, uint8_t{0x5C});
    first.join();
    second.join();
    done = true;
    reader.join();
    EXPECT_FALSE(failed);
    const PoolHeapStats s = pool.GetStats();
    EXPECT_EQ(s.allocs, 0u);
    EXPECT_EQ(s.used, 0u);
    pool.Shrink();
    EXPECT_EQ(pool.GetStats().size, 0u);
}

} // namespace
