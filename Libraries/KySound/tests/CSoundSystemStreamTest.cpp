/*
 * Checks the stream player: opening files into handles, the rules that tie stream volumes to the
 * music volume, end messages, pausing, and two streams mixed together. Tests write waves into the
 * temporary directory and open them by path. The player owns the streams behind the handles, so a
 * closed handle is a dangling pointer that tests may still pass in but not dereference. End
 * messages reach a listener while the test pumps, and the listener records the handle in a vector
 * of the test.
 */
#include "KySound/CSoundSystemStream.h"

#include "KySound/tests/KySoundFixture.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundStream.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace kysoundtest;

class StreamPlayerTest : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        if (HasFatalFailure()) return;
        StartSound();
        streams = CSoundSystemStream::GetRef();
        ASSERT_TRUE(streams);
    }
    void TearDown() override {
        // This reference has to go before the base tears the sound system down, or it would keep
        // the player alive beyond it.
        streams.reset();
        SoundSystemTest::TearDown();
    }
    KyStreamHandle OpenLevel(const std::string& name, int ms, int16_t level) {
        return streams->Open(WriteFile(name, MakeLevelWave(Frames(ms), level, level)).c_str());
    }
    KyStreamEndListener Recorder(std::vector<KyStreamHandle>& into) {
        // The listener holds `into` by reference, so the vector must outlive every message that
        // can still arrive.
        return MakeFunctorFn<KyStreamEndFunctor>([&into](KyStreamHandle h) { into.push_back(h); });
    }
    refcount_ptr<CSoundSystemStream> streams;
};

TEST_F(StreamPlayerTest, MusicVolumeMovesStreamsAtTheOldVolumeOrAboveTheNewOne) {
    EXPECT_EQ(streams->GetMusicVolume(), 127);
    KyStreamHandle a = OpenLevel("a.wav", 50, 1000);
    KyStreamHandle b = OpenLevel("b.wav", 50, 1000);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(streams->GetStreamVolume(a), 127);
    // `a` stands at the old music volume of 127, so it follows to 100.
    streams->SetMusicVolume(100);
    streams->SetStreamVolume(b, 40);
    EXPECT_EQ(streams->GetStreamVolume(a), 100);
    EXPECT_EQ(streams->GetStreamVolume(b), 40);
    // `a` is at the old volume, 100, and follows to 60. `b` at 40 is neither at the old volume nor
    // above the new one, so it keeps its own.
    streams->SetMusicVolume(60);
    EXPECT_EQ(streams->GetStreamVolume(a), 60);
    EXPECT_EQ(streams->GetStreamVolume(b), 40);
    // Now 40 is above the new volume, so `b` is brought down to 30 as well, while `a` follows from
    // 60. The free functions act on the same player.
    SetStreamVolume(30);
    EXPECT_EQ(GetStreamVolume(), 30);
    EXPECT_EQ(streams->GetStreamVolume(a), 30);
    EXPECT_EQ(streams->GetStreamVolume(b), 30);
    // A stream opened now starts at the music volume.
    KyStreamHandle c = OpenLevel("c.wav", 50, 1000);
    EXPECT_EQ(streams->GetStreamVolume(c), 30);
}

TEST_F(StreamPlayerTest, EndMessageCarriesTheHandleToTheOverrideFirst) {
    std::vector<KyStreamHandle> main, over;
    streams->SetEndListener(Recorder(main));
    streams->SetEndListenerOverride(Recorder(over));
    KyStreamHandle a = OpenLevel("a.wav", 40, 2000);
    ASSERT_NE(a, nullptr);
    streams->Start(a);
    ASSERT_TRUE(PumpUntil([&] { return over.size() == 1; }));
    EXPECT_EQ(over[0], a);
    EXPECT_TRUE(main.empty());

    // An empty listener removes the override, and the next end goes to the main listener again.
    streams->SetEndListenerOverride(KyStreamEndListener());
    KyStreamHandle b = OpenLevel("b.wav", 40, 2000);
    streams->Start(b);
    ASSERT_TRUE(PumpUntil([&] { return main.size() == 1; }));
    EXPECT_EQ(main[0], b);
    EXPECT_EQ(over.size(), 1u);
}

TEST_F(StreamPlayerTest, HandlesThatAreNotOpenAreIgnored) {
    KyStreamHandle a = OpenLevel("a.wav", 40, 2000);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(streams->IsOpen(a));
    streams->Close(a);
    EXPECT_FALSE(streams->IsOpen(a));
    // `a` is freed: none of these may touch it.
    streams->SetStreamVolume(a, 10);
    streams->Start(a);
    streams->Pause(a, true);
    streams->SetLoopCount(a, 2);
    streams->SetPosition(a, 5);
    streams->Close(a);
    // For a handle that is not open the getters answer 0, and the Pause above must not have been
    // counted.
    EXPECT_EQ(streams->GetStreamVolume(a), 0);
    EXPECT_EQ(streams->GetPosition(a), 0);
    EXPECT_EQ(streams->GetPauseCount(), 0);
    EXPECT_EQ(streams->Open(nullptr), nullptr);
    EXPECT_EQ(streams->Open((dir / "missing.mp3").c_str()), nullptr);
}

TEST_F(StreamPlayerTest, DisabledPlayerOpensButDoesNotPlay) {
    streams->SetEnabled(false);
    EXPECT_FALSE(streams->IsEnabled());
    std::vector<KyStreamHandle> ends;
    streams->SetEndListener(Recorder(ends));
    KyStreamHandle a = OpenLevel("a.wav", 30, 2000);
    ASSERT_NE(a, nullptr);
    // While the player is disabled, Start does not move the stream and Pause is not counted, but
    // the handle stays open and usable later.
    streams->Start(a);
    streams->Pause(a, true);
    EXPECT_EQ(streams->GetPauseCount(), 0);
    ASSERT_TRUE(PumpMixed(100));
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(streams->GetPosition(a), 0);
    streams->SetEnabled(true);
    // Pauses are counted, not toggled: two pauses and one resume leave 2 - 1 = 1.
    streams->Pause(a, true);
    streams->Pause(a, true);
    streams->Pause(a, false);
    EXPECT_EQ(streams->GetPauseCount(), 1);
}

TEST_F(StreamPlayerTest, PathsFromDataAreMapped) {
    WriteFile("Music.WAV", MakeLevelWave(Frames(30), 500, 500));
    std::filesystem::create_directory(dir / "Sub");
    kytest::WriteBytes(dir / "Sub/Theme.wav", MakeLevelWave(Frames(30), 500, 500));
    // Paths are matched without regard to case, and backslashes work as separators: \SUB\theme.WAV
    // finds Sub/Theme.wav.
    EXPECT_NE(streams->Open((dir / "music.wav").c_str()), nullptr);
    EXPECT_NE(streams->Open((dir.Path() + "\\SUB\\theme.WAV").c_str()), nullptr);
}

TEST_F(StreamPlayerTest, StreamsPlayTogetherAtTheirVolumesAndLoop) {
    KyStreamHandle a = OpenLevel("a.wav", 100, 6350);
    KyStreamHandle b = OpenLevel("b.wav", 50, 2540);
    ASSERT_TRUE(a && b);
    std::vector<KyStreamHandle> ends;
    streams->SetEndListener(Recorder(ends));
    streams->SetStreamVolume(a, 100);
    // Two passes of 50 ms make `b` as long as the 100 ms of `a`, so they can overlap for 100 ms,
    // of which more than 50 must be found at the summed level.
    streams->SetLoopCount(b, 2);
    // Started while the output holds, and decoded ahead, they begin in one mixing pass however busy
    // the machine is.
    ky::SoundDriver* driver = CSoundSystem::GetRef()->GetDriver();
    driver->Release();
    streams->Start(a);
    streams->Start(b);
    ASSERT_TRUE(kytest::WaitUntil([&] { return a->IsDecodedAhead() && b->IsDecodedAhead(); }));
    ASSERT_TRUE(driver->Reacquire());
    ASSERT_TRUE(PumpUntil([&] { return ends.size() == 2; }));
    // 6350 at 100/127 is 5000, 2540 at 127/127 stays: together 7540.
    EXPECT_GT(FramesAtLevel(LevelRuns(StopAndRead(), 1), 7540, 7540, 80), Frames(50));
}

TEST_F(StreamPlayerTest, DestroyClosesEveryStreamWhileThePlayerIsStillHeld) {
    std::vector<KyStreamHandle> ends;
    streams->SetEndListener(Recorder(ends));
    KyStreamHandle a = OpenLevel("a.wav", 300, 2000);
    KyStreamHandle b = OpenLevel("b.wav", 300, 2000);
    ASSERT_TRUE(a && b);
    Driver()->Release(); // `a` cannot play out by itself first
    // Only `a` is started; `b` shows that Destroy also closes a stream that is merely open.
    streams->Start(a);
    CSoundSystemStream::Destroy(); // the fixture still holds a reference
    EXPECT_FALSE(streams->IsOpen(a));
    EXPECT_FALSE(streams->IsOpen(b));
    // The output runs again, so an end message from a stream that was not really closed would have
    // a chance to arrive.
    ASSERT_TRUE(Driver()->Reacquire());
    ASSERT_TRUE(PumpMixed(100));
    EXPECT_TRUE(ends.empty());
}

TEST(StreamPlayerSingleton, IsEmptyWithoutSoundSystem) {
    // No fixture has created a sound system here, so there is no player and the free functions
    // have to do without one.
    EXPECT_FALSE(CSoundSystemStream::GetRef());
    EXPECT_EQ(GetStreamVolume(), 0);
    // This call only has to return.
    SetStreamVolume(5);
}

} // namespace
