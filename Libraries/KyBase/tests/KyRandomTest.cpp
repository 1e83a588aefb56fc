#include "KyBase/KyRandom.h"
#include "KyRandomFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// Every test starts from the start table at index 0, whatever ran before in the process.
class KyRandom : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetRandomState(0, R250StartWords())); }
};

} // namespace

TEST_F(KyRandom, StartTableIsSixteenBitAndBeginsWithTheFixedValues) {
    const uint32_t begin[] = {15301, 57764, 10921, 56345, 19316, 43154, 54727, 49252, 32360, 49582};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(R250StartWords()[i], begin[i]);
    for (int i = 0; i < kR250Words; ++i)
        EXPECT_LT(R250StartWords()[i], 65536u) << i;
}

TEST_F(KyRandom, FirstStepXorsWordZeroWithWord103) {
    const uint32_t expected = 15301 ^ R250StartWords()[103];
    EXPECT_EQ(R250Next(), expected);
    const R250Model after = R250Model::FromEngine();
    EXPECT_EQ(after.index, 1u);
    EXPECT_EQ(after.words[0], expected);
    for (int i = 1; i < kR250Words; ++i)
        EXPECT_EQ(after.words[i], R250StartWords()[i]) << i;
}

TEST_F(KyRandom, StepsFollowTheModelAndTheIndexWrapsAt250) {
    R250Model model = R250Model::FromStart();
    for (int step = 1; step <= 1000; ++step) {
        ASSERT_EQ(R250Next(), model.Next()) << step;
        const R250Model engine = R250Model::FromEngine();
        ASSERT_EQ(engine.index, static_cast<uint32_t>(step % 250)) << step;
        if (step == 147 || step == 249 || step == 250 || step == 251 || step == 1000) {
            EXPECT_EQ(engine, model) << step;
        }
    }
}

TEST_F(KyRandom, SetStateTakesTheIndexModulo250AndSeedKeepsTheWords) {
    struct Case {
        uint32_t seed;
        uint32_t index;
    };
    const Case cases[] = {{600, 100}, {0, 0}, {249, 249}, {250, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu % 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        ASSERT_TRUE(SetRandomState(c.seed, R250StartWords()));
        EXPECT_EQ(R250Model::FromEngine().index, c.index);
        R250Next(); // change a word, then seed
        const R250Model before = R250Model::FromEngine();
        SeedRandom(c.seed);
        const R250Model seeded = R250Model::FromEngine();
        EXPECT_EQ(seeded.index, c.index);
        EXPECT_EQ(seeded.words, before.words);
    }
    uint32_t index = 99;
    R250SetState(600, R250StartWords());
    R250GetState(&index, nullptr);
    EXPECT_EQ(index, 100u);
}

TEST_F(KyRandom, RestoredStateRepeatsTheSequenceExactly) {
    for (int i = 0; i < 77; ++i)
        RandomUniform(1000);
    uint32_t index = 0;
    std::vector<uint32_t> words(kR250Words);
    GetRandomState(&index, words.data());
    std::vector<uint32_t> first;
    for (int i = 0; i < 500; ++i)
        first.push_back(RandomUniform(i % 7 == 0 ? 100000 : 37));
    ASSERT_TRUE(SetRandomState(index, words.data()));
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(RandomUniform(i % 7 == 0 ? 100000 : 37), first[i]) << i;
}

TEST_F(KyRandom, UniformTakesTwoStepsPerAttempt) {
    // n = 1 accepts every value below 65535: always 0, always two steps.
    R250Model model = R250Model::FromStart();
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(RandomUniform(1), 0u);
        model.Next();
        model.Next();
    }
    EXPECT_EQ(R250Model::FromEngine(), model);

    // n = 0 and the modulo generator touch nothing.
    EXPECT_EQ(RandomUniform(0), 0u);
    EXPECT_EQ(RandomModulo(0), 0u);
    EXPECT_LT(RandomModulo(6), 6u);
    EXPECT_EQ(R250Model::FromEngine(), model);
}

TEST_F(KyRandom, UniformRejectsValuesAtOrAboveTheLargestMultiple) {
    // Only word 1 is set: the first attempt's second step gives 50000, which n = 40000 rejects
    // (limit 40000); the second attempt gives 0.
    R250Model model;
    model.words[1] = 50000;
    model.LoadIntoEngine();
    EXPECT_EQ(RandomUniform(40000), 0u);
    EXPECT_EQ(R250Model::FromEngine().index, 4u);
    // The same state with n = 50001 accepts 50000 at once.
    model.LoadIntoEngine();
    EXPECT_EQ(RandomUniform(50001), 50000u);
    EXPECT_EQ(R250Model::FromEngine().index, 2u);
    // 65535 is never accepted: no multiple of n lies above it.
    model.words[1] = 65535;
    model.LoadIntoEngine();
    EXPECT_EQ(RandomUniform(65535), 0u);
    EXPECT_EQ(R250Model::FromEngine().index, 4u);
}

TEST_F(KyRandom, UniformAgreesWithTheModelForSmallAndLargeBounds) {
    const uint32_t bounds[] = {1,     2,     3,       6,        100,         255,         40000,     65535,
                               65536, 65537, 1000000, 1u << 31, 0x80000001u, 0xFFFFFFFFu, 123456789u};
    R250Model model = R250Model::FromStart();
    for (int round = 0; round < 200; ++round) {
        for (uint32_t n : bounds) {
            const uint32_t r = RandomUniform(n);
            ASSERT_EQ(r, model.Below(n)) << n;
            ASSERT_LT(r, n);
        }
    }
    EXPECT_EQ(R250Model::FromEngine(), model);
}

TEST_F(KyRandom, LargeBoundsReachTheUpperRange) {
    // Values above 65535 come out for a bound above it, so the range is really covered.
    uint32_t highest = 0;
    for (int i = 0; i < 1000; ++i)
        highest = std::max(highest, RandomUniform(0xFFFFFFFFu));
    EXPECT_GT(highest, 0xF0000000u);
}

TEST_F(KyRandom, SetStateMasksWordsAndRefusesAnAllZeroTable) {
    const R250Model before = R250Model::FromEngine();
    std::vector<uint32_t> zeros(kR250Words, 0);
    EXPECT_FALSE(SetRandomState(5, zeros.data()));
    std::vector<uint32_t> highOnly(kR250Words, 0x10000); // all zero once cut to 16 bits
    EXPECT_FALSE(SetRandomState(5, highOnly.data()));
    EXPECT_FALSE(SetRandomState(5, nullptr));
    EXPECT_EQ(R250Model::FromEngine(), before);

    std::vector<uint32_t> wide(kR250Words);
    for (int i = 0; i < kR250Words; ++i)
        wide[i] = 0xABCD0000u | static_cast<uint32_t>(i * 251);
    ASSERT_TRUE(SetRandomState(7, wide.data()));
    const R250Model after = R250Model::FromEngine();
    EXPECT_EQ(after.index, 7u);
    for (int i = 0; i < kR250Words; ++i)
        EXPECT_EQ(after.words[i], static_cast<uint32_t>(i * 251) & 0xFFFF) << i;
    for (int i = 0; i < 2000; ++i)
        ASSERT_LT(R250Next(), 65536u);

    std::vector<uint32_t> single(kR250Words, 0);
    single[200] = 1;
    EXPECT_TRUE(SetRandomState(0, single.data())); // one bit is enough
    GetRandomState(nullptr, nullptr);              // nothing asked: nothing written
}

namespace {

// A draw modulo 2^31 is the generator's whole value.
constexpr uint32_t kWholeDraw = 0x80000000u;

std::vector<uint32_t> ModuloDraws(int count) {
    std::vector<uint32_t> drawn;
    for (int i = 0; i < count; ++i)
        drawn.push_back(RandomModulo(kWholeDraw));
    return drawn;
}

} // namespace

// The C library's own generator is the reference here, and only here: for each seed our generator
// gives the numbers std::rand() gives after std::srand.
TEST(KyRandomModulo, DrawsWhatTheCLibraryDraws) {
    const uint32_t seeds[] = {0,     1,         2,           99,          1048,       7272,
                              14400, 123456789, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        SeedRandomModulo(seed);
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(RandomModulo(kWholeDraw), static_cast<uint32_t>(std::rand())) << i;
        EXPECT_EQ(GetRandomModuloState(), (RandomModuloState{seed, 20000}));
    }
    // The start state draws as the unseeded C library does: as seed 1.
    SetRandomModuloState({});
    std::srand(1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(RandomModulo(kWholeDraw), static_cast<uint32_t>(std::rand())) << i;
}

TEST(KyRandomModulo, ADrawIsTheValueModuloNAndZeroDrawsNothing) {
    SeedRandomModulo(5);
    const std::vector<uint32_t> whole = ModuloDraws(300);
    SeedRandomModulo(5);
    const uint32_t bounds[] = {1, 2, 6, 7, 64, 1000, 0xFFFFFFFFu};
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(RandomModulo(0), 0u);
        const uint32_t n = bounds[i % std::size(bounds)];
        ASSERT_EQ(RandomModulo(n), whole[i] % n) << i;
    }
    EXPECT_EQ(GetRandomModuloState(), (RandomModuloState{5, 300}));
    // R250 is another generator: neither moves the other.
    const R250Model before = R250Model::FromEngine();
    RandomModulo(10);
    EXPECT_EQ(R250Model::FromEngine(), before);
    RandomUniform(10);
    EXPECT_EQ(GetRandomModuloState(), (RandomModuloState{5, 301}));
}

// A state set from its seed and count draws what the generator drew after as many draws, for counts
// on either side of the 31 words and far beyond any game; and moving ahead by a count then drawing
// is moving ahead by the larger count.
TEST(KyRandomModulo, ASetStateDrawsWhatFollowedItsDraws) {
    const uint64_t counts[] = {0, 1, 2, 27, 28, 30, 31, 32, 33, 62, 310, 1000, 65537};
    for (uint64_t count : counts) {
        SCOPED_TRACE(count);
        SeedRandomModulo(77);
        for (uint64_t i = 0; i < count; ++i)
            RandomModulo(kWholeDraw);
        const std::vector<uint32_t> following = ModuloDraws(100);
        SeedRandomModulo(3);
        SetRandomModuloState({77, count});
        EXPECT_EQ(GetRandomModuloState(), (RandomModuloState{77, count}));
        EXPECT_EQ(ModuloDraws(100), following);
    }
    const uint64_t large[] = {uint64_t{1} << 32, (uint64_t{1} << 56) - 1, ~uint64_t{0} - 64};
    for (uint64_t count : large) {
        SCOPED_TRACE(count);
        SetRandomModuloState({0xFFFFFFFFu, count});
        const std::vector<uint32_t> following = ModuloDraws(40);
        for (uint64_t i = 0; i < following.size(); ++i) {
            SetRandomModuloState({0xFFFFFFFFu, count + i});
            ASSERT_EQ(RandomModulo(kWholeDraw), following[i]) << i;
        }
    }
}

// A generator of one's own draws the process-wide sequence of its seed, side by side with it and
// with a second own generator, and moves neither.
TEST(KyRandomModulo, AnOwnGeneratorDrawsTheSeedsSequenceAndMovesNoOther) {
    SeedRandomModulo(61234);
    const std::vector<uint32_t> reference = ModuloDraws(500);
    SeedRandomModulo(9);
    const R250Model before = R250Model::FromEngine();
    CKyModuloRandom own(61234);
    CKyModuloRandom other(61234);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(own.Next(), reference[i]) << i;
        EXPECT_EQ(other.Below(10), reference[i] % 10) << i;
    }
    EXPECT_EQ(own.Below(0), 0u);
    EXPECT_EQ(GetRandomModuloState(), (RandomModuloState{9, 0}));
    EXPECT_EQ(R250Model::FromEngine(), before);
}
