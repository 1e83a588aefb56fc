#include "KyBase/KyRandom.h"
#include "KyRandomFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// Two threads draw at the same time. Each draw holds the generator for its whole run, so together
// they consume exactly the model's sequence: the same numbers in some interleaving, and the same
// final state.
TEST(KyRandomThreaded, ConcurrentDrawsConsumeExactlyTheModelSequence) {
    ASSERT_TRUE(SetRandomState(17, R250StartWords()));
    R250Model model = R250Model::FromStart();
    model.index = 17;

    constexpr int kDraws = 20000;
    std::vector<uint32_t> a, b;
    auto draw = [](std::vector<uint32_t>& out) {
        out.reserve(kDraws);
        for (int i = 0; i < kDraws; ++i)
            out.push_back(RandomUniform(6));
    };
    std::thread first(draw, std::ref(a));
    std::thread second(draw, std::ref(b));
    // A third thread reads the state meanwhile; every copy it gets is whole.
    std::thread reader([] {
        for (int i = 0; i < 2000; ++i) {
            R250Model seen = R250Model::FromEngine();
            ASSERT_LT(seen.index, 250u);
        }
    });
    first.join();
    second.join();
    reader.join();

    std::vector<uint32_t> expected;
    for (int i = 0; i < 2 * kDraws; ++i)
        expected.push_back(model.Below(6));
    std::vector<uint32_t> got = a;
    got.insert(got.end(), b.begin(), b.end());
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(R250Model::FromEngine(), model);
}

// The modulo generator's draws are whole in the same way: two threads drawing at once take the
// single thread's sequence between them and leave the state at the sum of their draws.
TEST(KyRandomThreaded, ConcurrentModuloDrawsConsumeExactlyTheSequence) {
    constexpr int kDraws = 20000;
    constexpr uint32_t kBound = 0x80000000u; // the whole value
    SeedRandomModulo(31);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 2 * kDraws; ++i)
        expected.push_back(RandomModulo(kBound));
    SeedRandomModulo(31);

    std::vector<uint32_t> a, b;
    auto draw = [](std::vector<uint32_t>& out) {
        out.reserve(kDraws);
        for (int i = 0; i < kDraws; ++i)
            out.push_back(RandomModulo(kBound));
    };
    std::thread first(draw, std::ref(a));
    std::thread second(draw, std::ref(b));
    std::thread reader([] {
        for (int i = 0; i < 2000; ++i) {
            const RandomModuloState seen = GetRandomModuloState();
            ASSERT_EQ(seen.seed, 31u);
            ASSERT_LE(seen.draws, uint64_t{2 * kDraws});
        }
    });
    first.join();
    second.join();
    reader.join();

    std::vector<uint32_t> got = a;
    got.insert(got.end(), b.begin(), b.end());
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(GetRandomModuloState(), (RandomModuloState{31, 2 * kDraws}));
}
