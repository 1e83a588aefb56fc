/*
 * Checks the range rules of the play parameters and the behaviour of the sample player: which
 * plays it refuses, when end callbacks arrive, how many channels stay free and how loud the output
 * is. Player tests start the sound system in SetUp, play generated waves held in `images` and
 * collect end notices in `ends`. Notices are handled while a test pumps, so a test pumps until the
 * expected number has come in and then compares ids. Where a play must not end by itself, the test
 * releases the driver first and takes it back later if it still needs output.
 */
#include "KySound/CSoundSystemSample.h"

#include "KySound/tests/KySoundFixture.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundLibrary.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

namespace {

using namespace kysoundtest;

TEST(TSoundParams, SettersRefuseValuesOutsideTheirRange) {
    TSoundParams p;
    EXPECT_EQ(p.volume, 100);
    EXPECT_EQ(p.pan, 64);
    struct Case {
        // True sends `value` to SetVolume, false to SetPan.
        bool volume;
        int32_t value;
        bool ok;
    };
    for (const Case& c :
         {Case{true, 0, true}, Case{true, 100, true}, Case{true, 101, false}, Case{true, -1, false},
          Case{false, 0, true}, Case{false, 127, true}, Case{false, 128, false}, Case{false, -1, false}}) {
        TSoundParams q;
        // 55 and 20 differ from the defaults and from the values tried below, so a refused call
        // that stored its value, clamped it or went back to the default would show.
        q.SetVolume(55);
        q.SetPan(20);
        EXPECT_EQ(c.volume ? q.SetVolume(c.value) : q.SetPan(c.value), c.ok) << c.value;
        EXPECT_EQ(c.volume ? q.volume : q.pan, c.ok ? c.value : (c.volume ? 55 : 20)) << c.value;
    }
}

class SamplePlayerTest : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before sound is started on a half-built fixture.
        if (HasFatalFailure()) return;
        StartSound();
    }
    // A wave image of constant levels, kept alive for the plays of a test.
    const std::vector<uint8_t>& Level(int ms, int16_t left = kLevel, int16_t right = kLevel) {
        images.push_back(MakeLevelWave(Frames(ms), left, right));
        return images.back();
    }
    uint32_t PlayImage(const std::vector<uint8_t>& image, int32_t loops, const KySampleEndCallback& cb,
                       const TSoundParams& params = TSoundParams()) {
        // The `false` says that the image is a wave; MP3 images are played with true in its place.
        return player->Play(image.data(), params, loops, cb, false, uint32_t(image.size()));
    }
    // A deque, because push_back leaves references to its elements valid. A vector could move its
    // elements, and the reference that Level returned earlier would dangle.
    std::deque<std::vector<uint8_t>> images;
    EndRecorder ends;
};

TEST_F(SamplePlayerTest, SystemIsASingletonWithTheDriversInitialVolume) {
    refcount_ptr<CSoundSystem> system = CSoundSystem::GetRef();
    ASSERT_TRUE(system);
    // SetUp has already created both singletons, so a second Create of either is refused.
    EXPECT_FALSE(CSoundSystem::Create(CUIManager::GetRef(), false));
    EXPECT_FALSE(CSoundSystemSample::Create());
    EXPECT_TRUE(system->HasDriver());
    EXPECT_NE(system->GetDriver(), nullptr);
    EXPECT_EQ(system->GetInitialVolume(), 127);
    EXPECT_EQ(system->GetMasterVolume(), 127);
    EXPECT_EQ(player->GetEffectsVolume(), 127);
    // Ten channels is the idle state. Other tests compare against it to see that a play has given
    // its channel back.
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
    EXPECT_TRUE(player->HasOutputDevice());
    EXPECT_TRUE(player->IsEnabled());
}

TEST_F(SamplePlayerTest, PreferencesSwitchBetweenStoredAndShortLatencyValues) {
    // The sound system that SetUp started has to go before one with other settings can be created.
    StopSound();
    // The last three arguments come back as preferences 34, 42 and 16, in that order.
    ASSERT_TRUE(CreateSoundSystem(CUIManager::GetRef(), true, 12, 9, 65536));
    refcount_ptr<CSoundSystem> system = CSoundSystem::GetRef();
    auto prefs = [] {
        return std::vector<int32_t>{ky::SoundGetPreference(34), ky::SoundGetPreference(42),
                                    ky::SoundGetPreference(16)};
    };
    EXPECT_EQ(prefs(), (std::vector<int32_t>{12, 9, 65536}));
    system->SetBattleSettings();
    EXPECT_EQ(prefs(), (std::vector<int32_t>{8, 8, 32768}));
    // Restoring brings back the values given at creation, 12, 9 and 65536, after the battle
    // settings replaced all three.
    system->RestoreSettings();
    EXPECT_EQ(prefs(), (std::vector<int32_t>{12, 9, 65536}));
}

TEST_F(SamplePlayerTest, WithoutOutputEveryPlayIsRefusedButStillCallsBack) {
    StopSound();
    // Started this way the system has no driver and an initial volume of 0, but the player exists
    // and can be asked to play.
    StartSound(true);
    refcount_ptr<CSoundSystem> system = CSoundSystem::GetRef();
    EXPECT_FALSE(system->HasDriver());
    EXPECT_EQ(system->GetInitialVolume(), 0);
    EXPECT_FALSE(player->HasOutputDevice());
    EXPECT_EQ(PlayImage(Level(20), 1, ends.Callback()), 0u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 1; }));
    // A refused play has no id of its own, so its callback is given 0.
    EXPECT_EQ(ends.ids[0], 0u);
}

TEST_F(SamplePlayerTest, ActivationYieldsAndTakesBackTheDriver) {
    refcount_ptr<CSoundSystem> system = CSoundSystem::GetRef();
    std::vector<bool> told;
    system->SetActivateListener(MakeFunctorFn<KySoundActivateFunctor>([&](bool on) { told.push_back(on); }));
    controller->OnActivate(false);
    EXPECT_FALSE(system->HasDriver());
    // The driver object outlives the loss of its output, which is why it can still be asked here
    // although HasDriver is false.
    EXPECT_TRUE(system->GetDriver()->IsReleased());
    controller->OnActivate(true);
    EXPECT_TRUE(system->HasDriver());
    EXPECT_FALSE(system->GetDriver()->IsReleased());
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST_F(SamplePlayerTest, EndNoticesRunOnTheUiThreadOncePerPlay) {
    const uint32_t a = PlayImage(Level(30), 1, ends.Callback());
    // At 60 ms against 30 this play ends second, which fixes the order of the notices checked
    // below. The size is passed as 0, and the wave image still plays.
    const uint32_t b = player->PlayOnce(Level(60).data(), TSoundParams(), ends.Callback(), false, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(b, a + 1);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 2; }));
    EXPECT_EQ(ends.ids, (std::vector<uint32_t>{a, b}));
    for (auto t : ends.threads)
        EXPECT_EQ(t, std::this_thread::get_id());
    // Pump on after both notices have come, so that a second one for the same play would be seen.
    ASSERT_TRUE(PumpMixed(50));
    EXPECT_EQ(ends.ids.size(), 2u);
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
}

TEST_F(SamplePlayerTest, TheEleventhPlayAtOnceIsRefused) {
    // Endless loops keep their channels taken, so none comes free before the eleventh play is
    // tried. They carry no callback, since an endless loop with one is refused.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(PlayImage(Level(20), 0, KySampleEndCallback()), 0u) << i;
    EXPECT_EQ(player->GetFreeChannelCount(), 0);
    EXPECT_EQ(player->CountFinished(), 0);
    EXPECT_EQ(PlayImage(Level(20), 1, ends.Callback()), 0u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 1; }));
    EXPECT_EQ(ends.ids[0], 0u);
    // StopAll gives the channels back at once; the count is checked without pumping.
    player->StopAll();
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
}

TEST_F(SamplePlayerTest, EndlessLoopWithCallbackIsRefusedWithoutCallback) {
    // A loop count of 0 means endless, so the callback could never report an end. Unlike the
    // refusals for a full or disabled player, this one does not call back with 0 either.
    EXPECT_EQ(PlayImage(Level(20), 0, ends.Callback()), 0u);
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
    ASSERT_TRUE(PumpMixed(60));
    EXPECT_TRUE(ends.ids.empty());
    // Without a callback it plays until stopped.
    const uint32_t id = PlayImage(Level(20), 0, KySampleEndCallback());
    ASSERT_NE(id, 0u);
    // 80 against a 20 ms image takes the loop well past its own length.
    ASSERT_TRUE(PumpMixed(80));
    EXPECT_EQ(player->GetFreeChannelCount(), 9);
    EXPECT_TRUE(player->Stop(id));
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
}

TEST_F(SamplePlayerTest, AStoppedSampleNeverCallsBack) {
    // Stopped while it plays (its end, should it come first, stays unhandled until then).
    const uint32_t playing = PlayImage(Level(300), 1, ends.Callback());
    ASSERT_NE(playing, 0u);
    // Waits for output without handling notices, so an early end could not call back before Stop.
    ASSERT_TRUE(WaitMixed(30));
    EXPECT_TRUE(player->Stop(playing));
    // Stopped after its end was reported but before the notice was handled.
    const uint32_t ended = PlayImage(Level(20), 1, ends.Callback());
    ASSERT_NE(ended, 0u);
    // All ten channels free shows that the play has ended. Nothing is pumped while waiting, so its
    // notice is still pending and Stop has to cancel it.
    ASSERT_TRUE(kytest::WaitUntil([&] { return player->GetFreeChannelCount() == 10; }));
    EXPECT_TRUE(player->Stop(ended));
    ASSERT_TRUE(PumpMixed(80));
    EXPECT_TRUE(ends.ids.empty());
    // 0 is what refused plays return, and Stop reports failure for it, in contrast to an id it
    // merely does not know.
    EXPECT_FALSE(player->Stop(0));
    EXPECT_TRUE(player->Stop(12345)); // an unknown id is no failure
}

TEST_F(SamplePlayerTest, DestroyStopsEverythingWhileTheSingletonIsStillHeld) {
    // Held by the released output, so that neither can end by itself first.
    Driver()->Release();
    // One counted play with a callback and one endless play without: Destroy has to stop both
    // kinds.
    ASSERT_NE(PlayImage(Level(300), 4, ends.Callback()), 0u);
    ASSERT_NE(PlayImage(Level(300), 0, KySampleEndCallback()), 0u);
    CSoundSystemSample::Destroy(); // the fixture still holds a reference
    EXPECT_FALSE(CSoundSystemSample::GetRef());
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
    // With the output running again, a play that had survived Destroy could end and call back,
    // which the empty list rules out.
    ASSERT_TRUE(Driver()->Reacquire());
    ASSERT_TRUE(PumpMixed(80));
    EXPECT_TRUE(ends.ids.empty());
}

TEST_F(SamplePlayerTest, VolumeAndPanPerPlay) {
    TSoundParams params;
    params.SetVolume(50);
    params.SetPan(10);
    Driver()->Release(); // the play cannot end while the test looks at it
    const uint32_t id = PlayImage(Level(200), 1, KySampleEndCallback(), params);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(player->GetVolume(id), 50);
    EXPECT_TRUE(player->SetVolume(id, 70));
    EXPECT_EQ(player->GetVolume(id), 70);
    // 140 is above the 0..100 range of a play volume, yet the call succeeds for a known id and
    // GetVolume goes on reporting 70.
    EXPECT_TRUE(player->SetVolume(id, 140)); // applied, not stored
    EXPECT_EQ(player->GetVolume(id), 70);
    EXPECT_TRUE(player->SetPan(id, 90));
    // `id + 1` was not handed out to a play: setters answer false for it and for 0, and GetVolume
    // answers 0.
    EXPECT_FALSE(player->SetVolume(id + 1, 10));
    EXPECT_FALSE(player->SetPan(0, 10));
    EXPECT_EQ(player->GetVolume(id + 1), 0);
    EXPECT_EQ(player->GetVolume(0), 0);
    player->StopSample(id);
    EXPECT_EQ(player->GetVolume(id), 0);
}

// The library gets play volume x effects volume / 100: 127 and 50 give 63, heard as 63/127.
TEST_F(SamplePlayerTest, EffectsVolumeScalesEveryPlay) {
    TSoundParams params;
    params.SetVolume(50);
    const uint32_t id = PlayImage(Level(60), 1, ends.Callback(), params);
    ASSERT_NE(id, 0u);
    // The first play has to end before the effects volume changes, so that the output holds two
    // separate runs with one level each.
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 1; }));
    player->SetEffectsVolume(100);
    EXPECT_EQ(player->GetEffectsVolume(), 100);
    ASSERT_NE(PlayImage(Level(60), 1, ends.Callback(), params), 0u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 2; }));
    const auto runs = LevelRuns(StopAndRead(), Frames(20));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0].left, kLevel * 63 / 127.0, kLevel * 0.01);
    // At effects volume 100 the same play gets 50 x 100 / 100 = 50, heard as 50/127.
    EXPECT_NEAR(runs[1].left, kLevel * 50 / 127.0, kLevel * 0.01);
}

TEST_F(SamplePlayerTest, DisablingSilencesTheOutputAndRefusesPlays) {
    const uint32_t id = PlayImage(Level(20), 0, KySampleEndCallback());
    ASSERT_NE(id, 0u);
    // Let the loop sound first, so that the silence measured later lies between two sounding
    // stretches.
    ASSERT_TRUE(PumpMixed(100));
    player->Enable(false);
    EXPECT_FALSE(player->IsEnabled());
    EXPECT_EQ(CSoundSystem::GetRef()->GetMasterVolume(), 0);
    EXPECT_EQ(PlayImage(Level(20), 1, ends.Callback()), 0u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 1; }));
    EXPECT_EQ(ends.ids[0], 0u);
    // The endless play keeps running unheard while the player is off; nothing restarts it after
    // Enable(true).
    ASSERT_TRUE(PumpMixed(150));
    player->Enable(true);
    EXPECT_EQ(CSoundSystem::GetRef()->GetMasterVolume(), 127);
    ASSERT_TRUE(PumpMixed(60));
    player->Stop(id);
    // The endless sample sounded before and after, and nothing while the player was off.
    const auto pcm = StopAndRead();
    // 60 ms is well below the 150 pumped while off, which leaves room for delay at both edges of
    // the gap.
    EXPECT_GT(LongestInnerSilence(pcm), Frames(60));
    EXPECT_GT(SoundingFrames(pcm), Frames(20));
}

TEST_F(SamplePlayerTest, BadImagesAreRefusedPlays) {
    const std::vector<uint8_t> junk(400, 0x33);
    // The same junk is offered as a wave and then as MP3, followed by a null image. Each refusal
    // calls back with 0 and keeps no channel.
    EXPECT_EQ(player->Play(junk.data(), TSoundParams(), 1, ends.Callback(), false, uint32_t(junk.size())),
              0u);
    EXPECT_EQ(player->Play(junk.data(), TSoundParams(), 1, ends.Callback(), true, uint32_t(junk.size())), 0u);
    EXPECT_EQ(player->Play(nullptr, TSoundParams(), 1, ends.Callback(), false, 0), 0u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 3; }));
    EXPECT_EQ(ends.ids, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
}

TEST_F(SamplePlayerTest, Mp3ImagesPlayFromMemory) {
    const std::string wav = WriteFile("tone.wav", MakeToneWave(Frames(120), 9000, 500));
    if (!EncodeMp3(wav, dir / "tone.mp3")) GTEST_SKIP() << "no MP3 encoder";
    const auto mp3 = kytest::ReadBytes(dir / "tone.mp3");
    ASSERT_NE(player->PlayOnce(mp3.data(), TSoundParams(), ends.Callback(), true, uint32_t(mp3.size())), 0u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 1; }));
    // PlayFromMemory takes no format flag, yet has to play the same MP3 bytes as PlayOnce did with
    // the flag set.
    ASSERT_NE(player->PlayFromMemory(mp3.data(), uint32_t(mp3.size()), TSoundParams(), ends.Callback()), 0u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 2; }));
    const auto pcm = StopAndRead();
    // Two plays of 120 ms must give more than 220 ms of sound, so up to 10 ms of each may be too
    // quiet to count.
    EXPECT_GT(SoundingFrames(pcm), 2 * Frames(110));
    // MP3 is lossy, so the peak may be off by a tenth.
    EXPECT_NEAR(Peak(pcm), 9000, 900);
}

} // namespace
