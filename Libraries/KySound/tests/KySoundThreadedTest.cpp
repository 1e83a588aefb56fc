#include "KySound/CSoundSystemSample.h"

#include "KySound/tests/KySoundFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace kysoundtest;

class SampleStressTest : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        if (HasFatalFailure()) return;
        StartSound();
    }
};

// Worker threads play and stop short samples (without callbacks) while the UI thread plays with
// callbacks, stops some of them and handles the end notices. Every play that was not stopped calls
// back exactly once, on the UI thread; no stopped play ever does; all channels end free.
TEST_F(SampleStressTest, PlayStopAndEndNoticesFromSeveralThreads) {
    const std::vector<uint8_t> image = MakeLevelWave(Frames(8), 3000, 3000);
    CSoundSystemSample* p = player.get();
    std::atomic<bool> run{true};
    std::atomic<int> workerPlays{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 rng(w + 1);
            while (run.load()) {
                TSoundParams params;
                params.SetPan(int32_t(rng() % 128));
                const uint32_t id =
                    p->Play(image.data(), params, 1, KySampleEndCallback(), false, uint32_t(image.size()));
                if (id) ++workerPlays;
                switch (rng() % 4) {
                case 0:
                    p->Stop(id);
                    break;
                case 1:
                    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 6));
                    p->SetVolume(id, int32_t(rng() % 101));
                    p->Stop(id);
                    break;
                default:
                    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 4));
                    break;
                }
            }
        });
    }

    std::map<uint32_t, int> calls; // play id -> callbacks seen
    int refusedCalls = 0;
    std::vector<std::thread::id> threads;
    auto callback = MakeFunctorFn<KySampleEndFunctor>([&](uint32_t id) {
        threads.push_back(std::this_thread::get_id());
        if (id == 0)
            ++refusedCalls;
        else
            ++calls[id];
    });
    std::map<uint32_t, bool> mine; // play id -> stopped
    int refused = 0;
    std::mt19937 rng(99);
    for (int i = 0; i < 300; ++i) {
        const uint32_t id =
            p->PlayOnce(image.data(), TSoundParams(), callback, false, uint32_t(image.size()));
        if (id == 0) {
            ++refused;
        } else {
            const bool stop = rng() % 3 == 0;
            if (stop) {
                if (rng() % 2) std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 10));
                EXPECT_TRUE(p->Stop(id));
            }
            mine[id] = stop;
        }
        Pump();
    }
    // On a loaded machine the workers may not have run yet: wait for their plays (expected, not
    // asserted, so that the workers are still joined).
    EXPECT_TRUE(PumpUntil([&] { return workerPlays.load() > 0; }));
    run.store(false);
    for (auto& t : workers)
        t.join();

    size_t expected = 0;
    for (const auto& [id, stopped] : mine)
        expected += stopped ? 0 : 1;
    ASSERT_TRUE(PumpUntil([&] { return calls.size() == expected && refusedCalls == refused; }))
        << calls.size() << " of " << expected << ", refused " << refusedCalls << " of " << refused;
    ASSERT_TRUE(PumpMixed(50));
    for (const auto& [id, stopped] : mine) {
        const int seen = calls.count(id) ? calls[id] : 0;
        EXPECT_EQ(seen, stopped ? 0 : 1) << "play " << id;
    }
    EXPECT_EQ(refusedCalls, refused);
    for (auto t : threads)
        EXPECT_EQ(t, std::this_thread::get_id());
    EXPECT_TRUE(kytest::WaitUntil([&] { return p->GetFreeChannelCount() == 10; }));
}

} // namespace
