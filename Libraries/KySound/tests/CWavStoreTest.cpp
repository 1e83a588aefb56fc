/*
 * Checks the index of a wave pack and the store built over it: finding sounds by name, loading
 * them into memory, playing them through the sample player, and freeing them again. The index is
 * read when it is constructed, while a sound's bytes are read when it is first loaded or played. A
 * playing sound stays in memory until its end has been handled, so tests pump before they expect
 * it to be freed. Expected sizes come from generating the same wave again.
 */
#include "KySound/CWavStore.h"

#include "KySound/tests/KySoundFixture.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace kysoundtest;

class WavStoreTest : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        if (HasFatalFailure()) return;
        StartSound();
    }
    // A pack of level sounds of `ms` milliseconds each.
    std::string Pack(const std::vector<std::string>& names, int ms = 30) {
        std::vector<PackSound> sounds;
        for (const std::string& n : names)
            sounds.push_back(PackSound{n, MakeLevelWave(Frames(ms), kLevel, kLevel)});
        // Each call writes the same file, so a test works with one pack at a time.
        const std::string path = dir / "sounds.wdb";
        // EXPECT, because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(BuildWavePack(path, sounds));
        return path;
    }
    refcount_ptr<CWavStore> Store(const std::string& path) {
        // A store is made even when the index is invalid; loads and plays from it then fail.
        return refcount_ptr<CWavStore>(
            new CWavStore(refcount_ptr<CWavStoreIndex>(new CWavStoreIndex(path.c_str()))));
    }
    EndRecorder ends;
};

TEST_F(WavStoreTest, IndexFindsNamesRegardlessOfCaseUpTo16Characters) {
    // The last name fills its 20-byte field, with no zero after it.
    const std::string path = Pack({"DOOR1", "SIXTEENCHARSNAME", "ARROW", "TWENTYCHARACTERSLONG"});
    CWavStoreIndex index(path.c_str());
    ASSERT_TRUE(index.IsValid());
    EXPECT_TRUE(index.Has("door1"));
    EXPECT_TRUE(index.Has("SixteenCharsName"));
    // Names count only up to 16 characters, both in the pack and in the question.
    // TWENTYCHARACTERSLONG is therefore known by its first 16, TWENTYCHARACTERS, and whatever
    // follows them in a question is ignored.
    EXPECT_TRUE(index.Has("sixteencharsnameAndMore")); // cut to 16
    EXPECT_TRUE(index.Has("twentycharactersLONG"));
    EXPECT_TRUE(index.Has("TwentyCharacters"));
    EXPECT_TRUE(index.Has("TWENTYCHARACTERSxyz"));
    EXPECT_EQ(index.GetSize("twentycharacters"), int32_t(MakeLevelWave(Frames(30), kLevel, kLevel).size()));
    // Only the cut at 16 shortens a name; a shorter beginning such as DOOR does not match DOOR1.
    EXPECT_FALSE(index.Has("DOOR"));
    EXPECT_FALSE(index.Has(nullptr));
    const int32_t size = index.GetSize("arrow");
    EXPECT_EQ(size, int32_t(MakeLevelWave(Frames(30), kLevel, kLevel).size()));
    EXPECT_EQ(index.GetSize("missing"), -1);
    // Read is given no length, so the caller must supply a buffer of at least GetSize bytes, after
    // ruling out the -1 of an unknown name.
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    ASSERT_TRUE(index.Read("Arrow", buffer.data()));
    EXPECT_EQ(buffer, MakeLevelWave(Frames(30), kLevel, kLevel));
    EXPECT_FALSE(index.Read("missing", buffer.data()));
}

TEST_F(WavStoreTest, DamagedPacksGiveAnInvalidIndex) {
    const std::vector<uint8_t> sound = MakeLevelWave(Frames(10), 1, 1);
    std::vector<uint8_t> badTag = WaveIndex({"A"});
    badTag[2] = 'X';
    std::vector<uint8_t> oddSize = WaveIndex({"A", "B", "C"});
    // Three names take 8 + 24 x 3 = 80 bytes. With one more the index is no longer a whole number
    // of entries.
    oddSize.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> index;
    };
    const Case cases[] = {
        {"bad tag", badTag},
        {"version 3", WaveIndex({"A"}, 3)},
        {"8 + 24 x 3 + 1 bytes", oddSize},
        {"shorter than 8", {'W', 'D', 'B', 0, 2}},
        {"a name twice", WaveIndex({"A", "B", "A"})},
    };
    for (const Case& c : cases) {
        // Each round rewrites this file; the index and store of the round before are already gone.
        const std::string path = dir / "bad.wdb";
        // Three sounds are packed in each case, so what is wrong lies in the index and not in
        // missing sounds.
        ASSERT_TRUE(BuildRawPack(path, c.index, {sound, sound, sound})) << c.what;
        CWavStoreIndex index(path.c_str());
        EXPECT_FALSE(index.IsValid()) << c.what;
        EXPECT_FALSE(index.Has("A")) << c.what;
        refcount_ptr<CWavStore> store = Store(path);
        EXPECT_FALSE(store->Load("A")) << c.what;
        EXPECT_EQ(store->Play("A", TSoundParams(), ends.Callback()), 0u) << c.what;
    }
    EXPECT_FALSE(CWavStoreIndex((dir / "missing.wdb").c_str()).IsValid());
    kytest::WriteText(dir / "text.wdb", "not a container");
    EXPECT_FALSE(CWavStoreIndex((dir / "text.wdb").c_str()).IsValid());
    EXPECT_FALSE(CWavStoreIndex(nullptr).IsValid());
    // A sound the store cannot find does not call back, unlike a play the sample player refuses.
    // Pumping gives a stray callback time to show.
    ASSERT_TRUE(PumpMixed(30));
    EXPECT_TRUE(ends.ids.empty());
}

// Every sound of the pack plays by name, a 16-character name too, at the documented levels.
TEST_F(WavStoreTest, SoundsPlayByNameAtTheirVolumeAndPan) {
    refcount_ptr<CWavStore> store = Store(Pack({"DOOR1", "SIXTEENCHARSNAME"}));
    struct Case {
        const char* name;
        int32_t volume, pan;
    };
    const Case cases[] = {{"door1", 100, 64}, {"SixteenCharsName", 50, 64}, {"DOOR1", 100, 0},
                          {"door1", 80, 127}, {"door1", 100, 100},          {"Door1", 30, 16}};
    for (const Case& c : cases) {
        TSoundParams p;
        p.SetVolume(c.volume);
        p.SetPan(c.pan);
        const size_t before = ends.ids.size();
        ASSERT_NE(store->Play(c.name, p, ends.Callback()), 0u) << c.name;
        // Each sound has to end before the next starts, so that the output holds one run per case
        // and none are mixed.
        ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() > before; }));
    }
    store.reset();
    const auto runs = LevelRuns(StopAndRead(), Frames(10));
    ASSERT_EQ(runs.size(), std::size(cases));
    for (size_t i = 0; i < runs.size(); ++i) {
        // The library volume is volume x 127 / 100, heard as a linear gain of library volume / 127.
        const double gain = (cases[i].volume * 127 / 100) / 127.0;
        double l, r;
        // The library's own pan gains are used, so this checks that the pan arrives unchanged, not
        // the shape of the pan curve.
        ky::SoundPanGains(cases[i].pan, &l, &r);
        EXPECT_NEAR(runs[i].left, kLevel * gain * l, kLevel * 0.01) << i;
        EXPECT_NEAR(runs[i].right, kLevel * gain * r, kLevel * 0.01) << i;
    }
}

TEST_F(WavStoreTest, OneLoadServesSeveralPlaysAndEveryCallbackRuns) {
    refcount_ptr<CWavStore> store = Store(Pack({"DOOR1"}));
    const uint32_t a = store->Play("door1", TSoundParams(), ends.Callback());
    const uint32_t b = store->Play("DOOR1", TSoundParams(), ends.Callback());
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(store->GetPlayingCount(), 2u);
    // Trim returns the bytes still loaded. Under a limit nothing reaches it frees nothing, so the
    // size of one image shows that both plays share one copy.
    EXPECT_EQ(store->Trim(UINT32_MAX), MakeLevelWave(Frames(30), kLevel, kLevel).size());
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 2; }));
    EXPECT_EQ(ends.ids, (std::vector<uint32_t>{a, b}));
    EXPECT_EQ(store->GetPlayingCount(), 0u);
}

TEST_F(WavStoreTest, PlayingSoundsStayLoaded) {
    refcount_ptr<CWavStore> store = Store(Pack({"DOOR1", "ARROW", "BELL"}, 60));
    const uint32_t size = uint32_t(MakeLevelWave(Frames(60), kLevel, kLevel).size());
    ASSERT_TRUE(store->Load("arrow"));
    ASSERT_TRUE(store->Load("bell"));
    ASSERT_NE(store->Play("door1", TSoundParams(), ends.Callback()), 0u);
    // A playing sound cannot be unloaded, since the player is still reading its bytes.
    EXPECT_FALSE(store->Unload("door1"));
    EXPECT_FALSE(store->Unload(""));
    EXPECT_FALSE(store->Unload("missing"));
    // A limit of 0 asks for everything to go, but the bytes of the playing door1 have to stay.
    EXPECT_EQ(store->Trim(0), size);
    EXPECT_FALSE(store->IsLoaded("arrow"));
    EXPECT_FALSE(store->IsLoaded("bell"));
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 1; }));
    // The end has been handled, so nothing holds the sound any longer and it can go.
    EXPECT_TRUE(store->Unload("door1"));
    EXPECT_EQ(store->Trim(0), 0u);
}

TEST_F(WavStoreTest, StopAndLoopedPlays) {
    refcount_ptr<CWavStore> store = Store(Pack({"DOOR1"}, 20));
    // The store accepts an endless loop with a callback, which the sample player itself refuses.
    // The callback does not run, not even after Stop.
    const uint32_t forever = store->PlayLooped("door1", TSoundParams(), 0, ends.Callback());
    ASSERT_NE(forever, 0u);
    const uint32_t thrice = store->PlayLooped("door1", TSoundParams(), 3, ends.Callback());
    ASSERT_NE(thrice, 0u);
    ASSERT_TRUE(PumpUntil([&] { return ends.ids.size() == 1; }));
    EXPECT_EQ(ends.ids[0], thrice);
    ASSERT_TRUE(PumpMixed(50));
    // The counted play is over, so only the endless one is left.
    EXPECT_EQ(store->GetPlayingCount(), 1u);
    EXPECT_TRUE(store->Stop(forever));
    // The store knows only its own running sounds, so a second Stop fails, whereas the sample
    // player reports success for an unknown id.
    EXPECT_FALSE(store->Stop(forever));
    EXPECT_FALSE(store->Stop(0));
    ASSERT_TRUE(PumpMixed(30));
    EXPECT_EQ(ends.ids.size(), 1u);
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
}

// Trim drops the sounds played longest ago first; sounds loaded but never played go before them.
TEST_F(WavStoreTest, TrimDropsTheLeastRecentlyPlayedFirst) {
    refcount_ptr<CWavStore> store = Store(Pack({"A", "B", "C", "D"}, 10));
    const uint32_t size = uint32_t(MakeLevelWave(Frames(10), kLevel, kLevel).size());
    kernel->PlaceWindow(nullptr);
    int step = 0;
    CUIHandler idle = CUIManager::GetRef()->AddIdleHandler(MakeFunctorFn<KyIdleFunctor>([&] {
        // One step per pass of the loop, a few milliseconds apart, so each play has its own loop time.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        switch (step++) {
        case 0:
            // D is loaded first and not played, so it has no play time and counts as the oldest.
            store->Load("D");
            break;
        case 1:
            // C is played before A and B although it comes after them in the pack, so dropping by
            // name or by pack order would give another result.
            store->Play("C", TSoundParams(), KySampleEndCallback());
            break;
        case 2:
            store->Play("A", TSoundParams(), KySampleEndCallback());
            break;
        case 3:
            store->Play("B", TSoundParams(), KySampleEndCallback());
            break;
        case 20:
            // Steps 4 to 19 do nothing but let the loop pass, 16 times with at least 3 ms each,
            // before it is told to quit.
            CUIManager::GetRef()->Quit();
            break;
        }
        return true;
    }));
    kernel->Run();
    // The handler captures locals by reference and is no longer needed, so it is removed before
    // the pumping below.
    idle.Release();
    // Trim cannot free a playing sound, so the plays must have ended before the order can be
    // tested.
    ASSERT_TRUE(PumpUntil([&] { return store->GetPlayingCount() == 0; }));
    // Four sounds are loaded and two may stay: D, which was not played, and C, played longest ago,
    // are dropped.
    EXPECT_EQ(store->Trim(2 * size), 2 * size);
    EXPECT_FALSE(store->IsLoaded("D"));
    EXPECT_FALSE(store->IsLoaded("C"));
    EXPECT_TRUE(store->IsLoaded("A"));
    EXPECT_TRUE(store->IsLoaded("B"));
    // One byte more than a single sound still holds only one whole sound, so A goes and B, played
    // last, stays.
    EXPECT_EQ(store->Trim(size + 1), size);
    EXPECT_TRUE(store->IsLoaded("B"));
}

TEST_F(WavStoreTest, AFailedReadKeepsNothingInThePool) {
    const std::string path = Pack({"DOOR1"});
    refcount_ptr<CWavStore> store = Store(path);
    // The pack loses its sound's bytes after the index was read.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 200);
    // The index still lists the sound, so the failure comes from reading its bytes and not from
    // looking up its name.
    EXPECT_FALSE(store->Load("door1"));
    EXPECT_FALSE(store->IsLoaded("door1"));
    // The memory taken for the sound must be given back when the read fails, or each failed load
    // would use up more of the pool.
    EXPECT_EQ(store->GetPoolStats().used, 0u);
}

TEST_F(WavStoreTest, DestroyingTheStoreStopsItsSoundsWithoutCallbacks) {
    refcount_ptr<CWavStore> store = Store(Pack({"DOOR1"}, 300));
    Driver()->Release(); // the play cannot end by itself first
    ASSERT_NE(store->Play("door1", TSoundParams(), ends.Callback()), 0u);
    EXPECT_EQ(player->GetFreeChannelCount(), 9);
    // A refused play leaves a callback queued for the store, which goes first.
    player->Enable(false);
    EXPECT_EQ(store->Play("door1", TSoundParams(), ends.Callback()), 0u);
    // Destroying the store has to stop the running play and also cancel the callback still queued
    // from the refused one.
    store.reset();
    EXPECT_EQ(player->GetFreeChannelCount(), 10);
    // Once the output runs again, a play that had not been stopped could end and call back.
    ASSERT_TRUE(Driver()->Reacquire());
    ASSERT_TRUE(PumpMixed(50));
    EXPECT_TRUE(ends.ids.empty());
}

TEST_F(WavStoreTest, WaveStoreCreateOverAMissingPackHoldsNoSounds) {
    refcount_ptr<CWavStore> store = WaveStoreCreate((dir / "missing.wdb").c_str());
    // The caller gets a store even without a pack and learns from HasSound that nothing is in it.
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasSound("door1"));
    refcount_ptr<CWavStore> good = WaveStoreCreate(Pack({"DOOR1"}).c_str());
    EXPECT_TRUE(good->HasSound("Door1"));
    EXPECT_FALSE(good->HasSound(nullptr));
}

TEST(WavStore, WithoutSamplePlayerNothingPlays) {
    kytest::TempDir dir;
    const std::string path = dir / "p.wdb";
    ASSERT_TRUE(BuildWavePack(path, {PackSound{"DOOR1", MakeLevelWave(100, 1, 1)}}));
    CWavStore store(refcount_ptr<CWavStoreIndex>(new CWavStoreIndex(path.c_str())));
    // Loading needs only the pack and works without a sound system. Playing needs the sample
    // player and returns 0, and StopAll has to cope with there being none.
    EXPECT_TRUE(store.Load("door1"));
    EXPECT_EQ(store.Play("door1", TSoundParams(), KySampleEndCallback()), 0u);
    store.StopAll();
}

} // namespace
