#include "PlatformSound/KySoundSample.h"

#include "PlatformSound/tests/KySoundOutputFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace kysoundtest;

// An end routine that keeps running on the audio thread until the test is about to act, and a
// while after, so that the test acts while it runs. A wait that works passes whatever the timing;
// only a wait that does not could pass by chance, never a working one fail.
struct SlowEnd {
    std::atomic<bool> entered{false};
    std::atomic<bool> acting{false};
    std::atomic<bool> left{false};
    static void Routine(ky::SoundSample*, void* user) {
        auto* self = static_cast<SlowEnd*>(user);
        self->entered = true;
        kytest::WaitUntil([&] { return self->acting.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        self->left = true;
    }
};

// The owner of an end routine frees what the routine uses right after removing the routine or
// giving the voice back: neither may return while the routine still runs on the audio thread.
TEST_F(SoundOutputTest, RemovingTheRoutineOrTheVoiceWaitsForARunningEndRoutine) {
    enum class Way { RemoveRoutine, ReleaseVoice };
    const auto image = MakeLevelWave(Frames(10), 1000, 1000);
    for (Way way : {Way::RemoveRoutine, Way::ReleaseVoice}) {
        SCOPED_TRACE(way == Way::RemoveRoutine ? "SetEndRoutine(null)" : "Release");
        SlowEnd end;
        ky::SoundSample* sample = ky::SoundSample::Allocate(driver);
        ASSERT_NE(sample, nullptr);
        sample->SetEndRoutine(&SlowEnd::Routine, &end);
        ASSERT_TRUE(sample->SetWaveImage(image.data(), image.size()));
        ASSERT_TRUE(sample->Start());
        ASSERT_TRUE(kytest::WaitUntil([&] { return end.entered.load(); }));
        end.acting = true;
        if (way == Way::RemoveRoutine) {
            sample->SetEndRoutine(nullptr, nullptr);
            EXPECT_TRUE(end.left.load());
            ky::SoundSample::Release(sample);
        } else {
            ky::SoundSample::Release(sample);
            EXPECT_TRUE(end.left.load());
        }
    }
}

} // namespace
