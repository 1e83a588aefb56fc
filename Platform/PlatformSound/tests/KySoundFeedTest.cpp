#include "PlatformSound/KySoundFeed.h"

#include "PlatformSound/tests/KySoundOutputFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kysoundtest;

using SoundFeedTest = SoundOutputTest;

// A producer that runs ahead loses its oldest frames: the queue keeps the newest second.
TEST_F(SoundFeedTest, KeepsTheNewestFramesUpToItsBound) {
    EXPECT_EQ(ky::SoundFeed::Open(nullptr), nullptr);
    // Held, the output takes nothing from the feed.
    driver->Release();
    ky::SoundFeed* feed = ky::SoundFeed::Open(driver, 100);
    ASSERT_NE(feed, nullptr);
    std::vector<int16_t> older(size_t(Frames(600)) * 2, 1000), newer(size_t(Frames(600)) * 2, 2000);
    feed->Push(older.data(), Frames(600));
    feed->Push(newer.data(), Frames(600));
    EXPECT_EQ(feed->QueuedFrames(), 44100);
    feed->SetLevel(70000);
    EXPECT_EQ(feed->Level(), 2 * ky::SoundFeed::LEVEL_UNITY);
    feed->SetLevel(ky::SoundFeed::LEVEL_UNITY / 4);
    ASSERT_TRUE(driver->Reacquire());
    ASSERT_TRUE(WaitMixed(1100));
    EXPECT_EQ(feed->QueuedFrames(), 0);
    EXPECT_EQ(feed->MixedFrames(), 44100);
    ky::SoundFeed::Close(feed);
    // What sounded: the newer frames whole at a quarter, then the rest of the older ones.
    const std::vector<kysoundtest::Run> runs = LevelRuns(CloseAndRead(), 64);
    EXPECT_EQ(FramesAtLevel(runs, 250, 250), Frames(400));
    EXPECT_EQ(FramesAtLevel(runs, 500, 500), Frames(600));
}

} // namespace
