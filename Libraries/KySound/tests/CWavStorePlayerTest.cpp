#include "KySound/CWavStorePlayer.h"

#include "KySound/tests/KySoundFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace kysoundtest;

class WavStorePlayerTest : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        if (HasFatalFailure()) return;
        StartSound();
    }
    // A pack of level sounds of `ms` milliseconds each, opened as a store.
    refcount_ptr<CWavStore> OpenPack(const std::vector<std::string>& names, int ms) {
        std::vector<PackSound> sounds;
        for (const std::string& n : names)
            sounds.push_back(PackSound{n, MakeLevelWave(Frames(ms), kLevel, kLevel)});
        const std::string path = dir / "player.wdb";
        EXPECT_TRUE(BuildWavePack(path, sounds));
        return WaveStoreCreate(path.c_str());
    }
    EndRecorder ends;
};

TEST_F(WavStorePlayerTest, PlaysByNameAndForgetsASoundWhenItsCallbackRuns) {
    refcount_ptr<CWavStore> store = OpenPack({"DOOR1", "BELL"}, 20);
    ASSERT_TRUE(WaveStoreIsOpen(store));
    std::unique_ptr<CWavStorePlayer> sp = WaveStoreCreatePlayer(store);
    EXPECT_TRUE(WaveStoreHasSound(sp.get(), "door1"));
    EXPECT_FALSE(WaveStoreHasSound(sp.get(), "missing"));
    EXPECT_FALSE(WaveStoreHasSound(sp.get(), nullptr));

    const uint32_t once = WaveStorePlaySound(sp.get(), "Door1", TSoundParams(), ends.Callback());
    const uint32_t twice = SamplePlayerPlay(sp.get(), "bell", TSoundParams(), 2, ends.Callback());
    ASSERT_NE(once, 0u);
    ASSERT_NE(twice, 0u);
    EXPECT_EQ(sp->GetName(once), "DOOR1");
    EXPECT_EQ(sp->GetPlayingCount(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 2; }));
    // The single play ends first; both callbacks get their own handle.
    EXPECT_EQ(ends.ids, (std::vector<uint32_t>{once, twice}));
    EXPECT_EQ(sp->GetPlayingCount(), 0u);
    EXPECT_FALSE(SamplePlayerStop(sp.get(), once)); // ended: no longer known

    // Nothing starts for a null name, an unknown name or a null player.
    EXPECT_EQ(SamplePlayerPlay(sp.get(), nullptr, TSoundParams(), 1, ends.Callback()), 0u);
    EXPECT_EQ(SamplePlayerPlay(sp.get(), "missing", TSoundParams(), 1, ends.Callback()), 0u);
    EXPECT_EQ(WaveStorePlaySound(nullptr, "door1", TSoundParams(), ends.Callback()), 0u);
    EXPECT_FALSE(SamplePlayerStop(nullptr, 1));
    WaveStoreStopAll(nullptr);
    ASSERT_TRUE(PumpMixed(20));
    EXPECT_EQ(ends.ids.size(), 2u);
}

// Two players share a store: each stops only what it started, and a player that goes stops its
// endless loops.
TEST_F(WavStorePlayerTest, APlayerStopsOnlyItsOwnSounds) {
    refcount_ptr<CWavStore> store = OpenPack({"WIND", "DOOR1"}, 30);
    std::unique_ptr<CWavStorePlayer> a = WaveStoreCreatePlayer(store);
    std::unique_ptr<CWavStorePlayer> b = WaveStoreCreatePlayer(store);
    const uint32_t loopA = SamplePlayerPlay(a.get(), "wind", TSoundParams(), 0, KySampleEndCallback());
    const uint32_t loopB = SamplePlayerPlay(b.get(), "wind", TSoundParams(), 0, KySampleEndCallback());
    const uint32_t doorB = SamplePlayerPlay(b.get(), "door1", TSoundParams(), 0, ends.Callback());
    ASSERT_NE(loopA, 0u);
    ASSERT_NE(loopB, 0u);
    ASSERT_NE(doorB, 0u);
    EXPECT_EQ(player->GetFreeChannelCount(), 7);

    EXPECT_FALSE(SamplePlayerStop(a.get(), loopB)); // not a's sound: refused, keeps playing
    EXPECT_FALSE(SamplePlayerStop(a.get(), 0));
    EXPECT_EQ(player->GetFreeChannelCount(), 7);
    EXPECT_TRUE(SamplePlayerStop(b.get(), loopB));
    EXPECT_FALSE(SamplePlayerStop(b.get(), loopB));
    EXPECT_EQ(player->GetFreeChannelCount(), 8);

    WaveStoreStopAll(b.get());
    EXPECT_EQ(b->GetPlayingCount(), 0u);
    EXPECT_TRUE(a->IsPlaying(loopA));
    EXPECT_EQ(player->GetFreeChannelCount(), 9);
    ASSERT_TRUE(PumpMixed(80)); // the loop plays on past its length
    EXPECT_TRUE(a->IsPlaying(loopA));

    a.reset();
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
    EXPECT_EQ(store->GetPlayingCount(), 0u);
    // An endless loop keeps no callback; stopped sounds never call theirs.
    ASSERT_TRUE(PumpMixed(30));
    EXPECT_TRUE(ends.ids.empty());
    // The store lives on with its other users.
    EXPECT_TRUE(WaveStoreHasSound(b.get(), "WIND"));
}

TEST_F(WavStorePlayerTest, TrimFreesWhatNoPlayerPlays) {
    refcount_ptr<CWavStore> store = OpenPack({"A", "B", "C"}, 40);
    const uint32_t size = uint32_t(MakeLevelWave(Frames(40), kLevel, kLevel).size());
    std::unique_ptr<CWavStorePlayer> sp = WaveStoreCreatePlayer(store);
    ASSERT_TRUE(sp->HasSound("a"));
    ASSERT_TRUE(sp->HasSound("b"));
    ASSERT_NE(SamplePlayerPlay(sp.get(), "c", TSoundParams(), 0, KySampleEndCallback()), 0u);
    EXPECT_EQ(sp->Trim(UINT32_MAX), 3 * size);
    EXPECT_EQ(sp->Trim(0), size); // the playing sound stays
    EXPECT_TRUE(store->IsLoaded("c"));
    EXPECT_FALSE(store->IsLoaded("a"));
}

TEST_F(WavStorePlayerTest, APackThatDoesNotOpenGivesAPlayerWithoutSounds) {
    refcount_ptr<CWavStore> missing = WaveStoreCreate((dir / "missing.wdb").c_str());
    EXPECT_FALSE(WaveStoreIsOpen(missing));
    EXPECT_FALSE(WaveStoreIsOpen(refcount_ptr<CWavStore>()));
    std::unique_ptr<CWavStorePlayer> sp = WaveStoreCreatePlayer(missing);
    EXPECT_FALSE(WaveStoreHasSound(sp.get(), "door1"));
    EXPECT_EQ(WaveStorePlaySound(sp.get(), "door1", TSoundParams(), ends.Callback()), 0u);
    std::unique_ptr<CWavStorePlayer> none = WaveStoreCreatePlayer(refcount_ptr<CWavStore>());
    EXPECT_FALSE(WaveStoreHasSound(none.get(), "door1"));
    EXPECT_EQ(SamplePlayerPlay(none.get(), "door1", TSoundParams(), 1, ends.Callback()), 0u);
    EXPECT_EQ(none->Trim(0), 0u);
    ASSERT_TRUE(PumpMixed(20));
    EXPECT_TRUE(ends.ids.empty());
}

// A callback that destroys its own player (a screen closing at the end of its sound) is safe.
TEST_F(WavStorePlayerTest, ACallbackMayDestroyItsPlayer) {
    refcount_ptr<CWavStore> store = OpenPack({"DOOR1"}, 10);
    std::unique_ptr<CWavStorePlayer> sp = WaveStoreCreatePlayer(store);
    uint32_t got = 0;
    const uint32_t handle = WaveStorePlaySound(sp.get(), "door1", TSoundParams(),
                                               MakeFunctorFn<KySampleEndFunctor>([&](uint32_t h) {
                                                   got = h;
                                                   sp.reset();
                                               }));
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(PumpUntil([&] { return got != 0; }));
    EXPECT_EQ(got, handle);
    EXPECT_FALSE(sp);
    EXPECT_EQ(store->GetPlayingCount(), 0u);
}

} // namespace
