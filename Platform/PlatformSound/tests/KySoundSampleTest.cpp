/*
 * Plays generated sounds through a real driver that records to a file, then checks the recorded
 * levels and lengths against what was asked for. The fixture adds one voice and an end-notice
 * counter to the shared output fixture; a test sets an image, starts it, waits for the count to
 * rise and closes the driver before it reads the recording. Tests of the gain functions, the
 * driver's opening and the preferences do without the fixture, since they need no voice or must
 * control startup themselves.
 */
#include "PlatformSound/KySoundSample.h"

#include "PlatformSound/tests/KySoundOutputFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace kysoundtest;

// Both functions must clamp: volumes 200 and -5 act as 127 and 0, pans 300 and -1 as 127 and 0.
TEST(SoundLevels, VolumeCurveIsLinearAndPanLawKeepsTheCentre) {
    struct Case {
        int32_t volume;
        double gain;
    };
    for (const Case& c : {Case{127, 1.0}, Case{0, 0.0}, Case{63, 63 / 127.0}, Case{200, 1.0}, Case{-5, 0.0}})
        EXPECT_DOUBLE_EQ(ky::SoundVolumeGain(c.volume), c.gain) << c.volume;

    struct PanCase {
        int32_t pan;
        double left, right;
    };
    // Only the side turned away from is lowered. Left of 64 the right gain is pan / 64, so 32
    // gives 0.5; right of it the left gain is (127 - pan) / 63, so 96 gives 31 / 63.
    for (const PanCase& c : {PanCase{64, 1, 1}, PanCase{0, 1, 0}, PanCase{127, 0, 1}, PanCase{32, 1, 0.5},
                             PanCase{96, 31 / 63.0, 1}, PanCase{-1, 1, 0}, PanCase{300, 0, 1}}) {
        // No gain is negative, so an output left unwritten fails the comparison.
        double l = -1, r = -1;
        ky::SoundPanGains(c.pan, &l, &r);
        EXPECT_DOUBLE_EQ(l, c.left) << c.pan;
        EXPECT_DOUBLE_EQ(r, c.right) << c.pan;
    }
}

// Counts end notices and remembers the thread of the last one.
struct EndLog {
    // Atomic because the routine may run on the audio thread while the test polls.
    std::atomic<int> count{0};
    std::atomic<std::thread::id> thread{};
    static void Routine(ky::SoundSample*, void* user) {
        auto* log = static_cast<EndLog*>(user);
        // Stored before the count rises, so a test that sees the new count also sees the thread
        // that belongs to it.
        log->thread.store(std::this_thread::get_id());
        ++log->count;
    }
};

class SoundSampleTest : public SoundOutputTest {
protected:
    void SetUp() override {
        SoundOutputTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function; without this check the
        // voice would be requested from a driver that never opened.
        if (HasFatalFailure()) return;
        sample = ky::SoundSample::Allocate(driver);
        ASSERT_NE(sample, nullptr);
        sample->SetEndRoutine(&EndLog::Routine, &ends);
    }
    void TearDown() override {
        // Runs before the base closes the driver, and before `ends`, which the routine points to,
        // is destroyed. After CloseAndRead the driver is already closed here, so releasing a voice
        // later than its driver has to keep working.
        ky::SoundSample::Release(sample);
        SoundOutputTest::TearDown();
    }
    // Plays an image to its end and waits for the end notice.
    void PlayToEnd(const std::vector<uint8_t>& image) {
        // Read before Start, because a short sound could end before a later read. Comparing with
        // it lets one test play many times.
        const int before = ends.count.load();
        ASSERT_TRUE(sample->SetWaveImage(image.data(), image.size()));
        ASSERT_TRUE(sample->Start());
        ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() > before; }));
    }

    ky::SoundSample* sample = nullptr;
    EndLog ends;
};

// The output holds, for every play, one run of the source level scaled by the documented curve
// and law (tolerance: 1% of the source level).
TEST_F(SoundSampleTest, OutputFollowsVolumeCurvePanLawAndMasterVolume) {
    struct Case {
        int32_t volume, pan, master;
    };
    // Every case leaves at least one side sounding, since a silent play would leave no run to
    // match with its case.
    const Case cases[] = {{127, 64, 127}, {63, 64, 127},  {127, 0, 127}, {127, 127, 127},
                          {127, 96, 127}, {127, 32, 127}, {100, 64, 64}, {90, 20, 100}};
    const auto image = MakeLevelWave(Frames(40), kLevel, kLevel);
    for (const Case& c : cases) {
        sample->SetVolume(c.volume);
        sample->SetPan(c.pan);
        driver->SetMasterVolume(c.master);
        PlayToEnd(image);
    }
    const auto runs = LevelRuns(CloseAndRead(), Frames(10));
    // Must stop the test on a mismatch: the loop below indexes `cases` by run number.
    ASSERT_EQ(runs.size(), std::size(cases));
    for (size_t i = 0; i < runs.size(); ++i) {
        double l, r;
        ky::SoundPanGains(cases[i].pan, &l, &r);
        // The gains multiply. For volume 90, pan 20, master 100, g is 90/127 * 100/127, about
        // 0.558; the left side keeps it and the right gets 20/64 of it, about 0.174.
        const double g = ky::SoundVolumeGain(cases[i].volume) * ky::SoundVolumeGain(cases[i].master);
        EXPECT_NEAR(runs[i].left, kLevel * g * l, kLevel * 0.01) << "case " << i;
        EXPECT_NEAR(runs[i].right, kLevel * g * r, kLevel * 0.01) << "case " << i;
    }
}

TEST_F(SoundSampleTest, LoopCountRepeatsTheImageAndStatusFollowsThePlay) {
    // A voice that has not played yet reports the same status as one that has finished.
    EXPECT_EQ(sample->Status(), ky::SoundSample::STATUS_DONE);
    sample->SetLoopCount(3);
    // Different levels on the two sides would reveal swapped channels.
    PlayToEnd(MakeLevelWave(Frames(30), kLevel, kLevel / 2));
    EXPECT_EQ(sample->Status(), ky::SoundSample::STATUS_DONE);
    const auto runs = LevelRuns(CloseAndRead(), 100);
    // A gap between two loops would split the sound, so a single run of three image lengths shows
    // that they join without one.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].frames, 3 * Frames(30));
    EXPECT_EQ(runs[0].left, kLevel);
    EXPECT_EQ(runs[0].right, kLevel / 2);
}

TEST_F(SoundSampleTest, EndlessLoopPlaysUntilEndedAndEndReportsOnTheCallingThread) {
    const auto image = MakeLevelWave(Frames(20), kLevel, kLevel);
    ASSERT_TRUE(sample->SetWaveImage(image.data(), image.size()));
    sample->SetLoopCount(0);
    ASSERT_TRUE(sample->Start());
    ASSERT_TRUE(WaitMixed(200));
    // 200 ms is ten times the image, so a play that did not loop would have reported its end by
    // now.
    EXPECT_EQ(ends.count.load(), 0);
    EXPECT_EQ(sample->Status(), ky::SoundSample::STATUS_PLAYING);
    sample->End();
    EXPECT_EQ(ends.count.load(), 1);
    // End calls the routine itself before it returns, unlike a natural end.
    EXPECT_EQ(ends.thread.load(), std::this_thread::get_id());
    EXPECT_EQ(sample->Status(), ky::SoundSample::STATUS_DONE);
    // Ending a voice that is already done gives no second notice.
    sample->End();
    EXPECT_EQ(ends.count.load(), 1);
    const auto runs = LevelRuns(CloseAndRead(), 100);
    ASSERT_EQ(runs.size(), 1u);
    // It looped for at least all that was mixed while the test waited.
    EXPECT_GE(runs[0].frames, Frames(200));
}

TEST_F(SoundSampleTest, ImagesAreCheckedAndTheRiffHeaderGivesAMissingSize) {
    const auto image = MakeLevelWave(Frames(25), kLevel, kLevel);
    const std::vector<uint8_t> garbage(600, 0x5A);
    EXPECT_FALSE(sample->SetWaveImage(garbage.data(), garbage.size()));
    EXPECT_FALSE(sample->SetWaveImage(garbage.data(), 0));
    EXPECT_FALSE(sample->SetWaveImage(nullptr, 10));
    // The refused images left the voice with nothing to play.
    EXPECT_FALSE(sample->Start());
    // The bytes are a valid WAV, so it is the name's extension that gets this refused.
    EXPECT_FALSE(sample->SetNamedImage("door.ogg", image.data(), image.size()));
    EXPECT_FALSE(sample->SetNamedImage("door.wav", image.data(), 0));
    // A truncated image plays what it has: the bytes given, not what its header or the memory
    // after them would hold.
    const auto longer = MakeLevelWave(Frames(25), kLevel / 2, kLevel / 2);
    // 44 header bytes and 100 stereo frames of 4 bytes each, 444 in all, while the header still
    // announces the full 25 ms.
    const std::vector<uint8_t> cut(longer.begin(), longer.begin() + 44 + 4 * 100);
    ASSERT_TRUE(sample->SetWaveImage(cut.data(), cut.size()));
    ASSERT_TRUE(sample->Start());
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 1; }));

    // Size 0 takes the length from the RIFF header, so the memory must really hold all that the
    // header announces. SetNamedImage refuses the same size above.
    ASSERT_TRUE(sample->SetWaveImage(image.data(), 0));
    ASSERT_TRUE(sample->Start());
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 2; }));
    const auto runs = LevelRuns(CloseAndRead(), 50);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].left, kLevel / 2);
    EXPECT_EQ(runs[0].frames, 100);
    EXPECT_EQ(runs[1].left, kLevel);
    EXPECT_EQ(runs[1].frames, Frames(25));
}

TEST_F(SoundSampleTest, Mp3ImagePlaysFromMemory) {
    const std::string wav = WriteFile("tone.wav", MakeToneWave(Frames(150), 12000, 440));
    if (!EncodeMp3(wav, dir / "tone.mp3")) GTEST_SKIP() << "no MP3 encoder";
    const auto mp3 = kytest::ReadBytes(dir / "tone.mp3");
    // The upper-case extension checks that case is ignored.
    ASSERT_TRUE(sample->SetNamedImage("tone.MP3", mp3.data(), mp3.size()));
    ASSERT_TRUE(sample->Start());
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 1; }));
    const auto pcm = CloseAndRead();
    // MP3 coding is lossy, so length and peak are compared loosely: over 140 of the 150 ms, and
    // within a tenth of the level.
    EXPECT_GT(SoundingFrames(pcm), Frames(140));
    EXPECT_NEAR(Peak(pcm), 12000, 1200);
}

TEST_F(SoundSampleTest, ReleasedOutputHoldsVoicesUntilReacquired) {
    const auto image = MakeLevelWave(Frames(30), kLevel, kLevel);
    ASSERT_TRUE(sample->SetWaveImage(image.data(), image.size()));
    // Released before Start, so that no pass can take frames from the voice first.
    driver->Release();
    EXPECT_TRUE(driver->IsReleased());
    ASSERT_TRUE(sample->Start());
    // Twice the sample's length mixed: played, it would have ended.
    ASSERT_TRUE(WaitMixed(60));
    EXPECT_EQ(ends.count.load(), 0);
    EXPECT_EQ(sample->Status(), ky::SoundSample::STATUS_PLAYING);
    EXPECT_TRUE(driver->Reacquire());
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 1; }));
    const auto runs = LevelRuns(CloseAndRead(), 100);
    ASSERT_EQ(runs.size(), 1u);
    // The full length sounds after the hold, so no frames were dropped during it.
    EXPECT_EQ(runs[0].frames, Frames(30));
}

TEST_F(SoundSampleTest, VoicePreferenceLimitsTheVoicesHandedOut) {
    // The fixture's voice counts towards the limit of 3, which leaves room for two more.
    const int32_t old = ky::SoundSetPreference(ky::SOUND_PREF_MAX_VOICES, 3);
    ky::SoundSample* b = ky::SoundSample::Allocate(driver);
    ky::SoundSample* c = ky::SoundSample::Allocate(driver);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(ky::SoundSample::Allocate(driver), nullptr);
    EXPECT_EQ(ky::SoundSample::Allocate(nullptr), nullptr);
    ky::SoundSample::Release(b);
    ky::SoundSample* again = ky::SoundSample::Allocate(driver);
    ASSERT_NE(again, nullptr);
    // Voice numbers start at 0 with the fixture's own, so the freed number of `b` is handed out
    // again while `c` keeps 2.
    EXPECT_EQ(again->Voice(), 1);
    ky::SoundSample::Release(again);
    ky::SoundSample::Release(c);
    // Preferences are shared by the whole process; a limit left at 3 would reach later tests.
    ky::SoundSetPreference(ky::SOUND_PREF_MAX_VOICES, old);
}

TEST(SoundDriver, OpensOnceAndOnlyInItsFormat) {
    kytest::TempDir dir;
    RecordOutputTo(dir / "out.raw");
    // Needs a library that is not started, which is why this test does not use the fixture.
    EXPECT_EQ(ky::SoundDriver::Open(ky::SoundFormat{}), nullptr); // library not started
    ASSERT_TRUE(ky::SoundStartup());
    EXPECT_EQ(ky::SoundDriver::Open(ky::SoundFormat{44100, 1, 16}), nullptr);
    EXPECT_EQ(ky::SoundDriver::Open(ky::SoundFormat{44100, 2, 8}), nullptr);
    ky::SoundDriver* d = ky::SoundDriver::Open(ky::SoundFormat{});
    ASSERT_NE(d, nullptr);
    // SDL's name for the audio driver that writes to a file.
    EXPECT_EQ(d->DeviceName(), "disk");
    // A second open is refused while the first driver is open, even in the right format.
    EXPECT_EQ(ky::SoundDriver::Open(ky::SoundFormat{}), nullptr);
    EXPECT_EQ(d->MasterVolume(), 127);
    d->SetMasterVolume(500);
    EXPECT_EQ(d->MasterVolume(), 127);
    d->SetMasterVolume(-3);
    EXPECT_EQ(d->MasterVolume(), 0);
    ky::SoundDriver::Close(d);
    ky::SoundShutdown();
    EXPECT_FALSE(ky::SoundIsStarted());
}

TEST(SoundPreferences, AreStoredAndOutOfRangeNumbersIgnored) {
    const int32_t old = ky::SoundSetPreference(34, 8);
    // Setting returns the value it replaces, here the 8 from the line before.
    EXPECT_EQ(ky::SoundSetPreference(34, 12), 8);
    EXPECT_EQ(ky::SoundGetPreference(34), 12);
    // 64 and -1 are out of range: the set stores nothing, and reading gives 0.
    EXPECT_EQ(ky::SoundSetPreference(64, 5), 0);
    EXPECT_EQ(ky::SoundGetPreference(64), 0);
    EXPECT_EQ(ky::SoundGetPreference(-1), 0);
    ky::SoundSetPreference(34, old);
}

} // namespace
