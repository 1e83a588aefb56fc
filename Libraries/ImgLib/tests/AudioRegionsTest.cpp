#include "ImgLib/AudioRgn/AudioRegionSamples.h"
#include "ImgLib/AudioRgn/AudioRgn.h"
#include "ImgLib/AudioRgn/CAudioRegionCtrl.h"
#include "ImgLib/AudioRgn/CAudioRegionMgr.h"

#include "ScenLib/IMapElement.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A sample layer that keeps each started sound's volume and pan as the sample player stores them
// (values out of range are refused) and journals every call but the reads.
class RecordingSamples : public IAudioRegionSamples {
public:
    struct Sound {
        std::string name;
        int32_t volume = 100;
        int32_t pan = 64;
    };

    bool IsAvailable() const override {
        ++asks;
        return available;
    }
    int32_t CountFinished() override {
        ++asks;
        return free;
    }
    int32_t GetVolume(uint32_t handle) override {
        ++asks;
        const auto it = sounds.find(handle);
        return it == sounds.end() ? 0 : it->second.volume;
    }
    bool SetVolume(uint32_t handle, int32_t volume) override {
        ++asks;
        const auto it = sounds.find(handle);
        if (it == sounds.end()) return false;
        if (volume >= 0 && volume <= 100) it->second.volume = volume;
        return true;
    }
    bool SetPan(uint32_t handle, int32_t pan) override {
        ++asks;
        passedPans.push_back(pan);
        const auto it = sounds.find(handle);
        if (it == sounds.end() || pan < 0 || pan > 127) return false;
        it->second.pan = pan;
        return true;
    }
    uint32_t Play(const char* name, const TSoundParams& params, int32_t loopCount) override {
        ++asks;
        if (free <= 0 || refused.count(name)) return 0;
        const uint32_t handle = next++;
        sounds[handle] = {name, params.GetVolume(), params.GetPan()};
        --free;
        journal.push_back("play " + std::string(name) + " " + std::to_string(params.GetVolume()) + " " +
                          std::to_string(params.GetPan()) + " loops " + std::to_string(loopCount));
        return handle;
    }
    bool Stop(uint32_t handle) override {
        ++asks;
        const auto it = sounds.find(handle);
        if (it == sounds.end()) return false;
        journal.push_back("stop " + it->second.name);
        sounds.erase(it);
        ++free;
        return true;
    }

    // The volume of the sound of that name; -1 when none plays.
    int32_t VolumeOf(const std::string& name) const {
        for (const auto& [h, s] : sounds)
            if (s.name == name) return s.volume;
        return -1;
    }
    int32_t PanOf(const std::string& name) const {
        for (const auto& [h, s] : sounds)
            if (s.name == name) return s.pan;
        return -1;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(journal);
        return taken;
    }

    bool available = true;
    int32_t free = 10;
    std::set<std::string> refused;
    std::map<uint32_t, Sound> sounds;
    std::vector<std::string> journal;
    std::vector<int32_t> passedPans;
    mutable int asks = 0;
    uint32_t next = 1;
};

// A region placed by hand: its sound point and centre cell.
class PlacedRegion : public CAudioRgn {
public:
    PlacedRegion(const char* name, CKyPoint cell, CKyPoint soundPoint) {
        SetSoundName(name);
        SetPlace(cell, soundPoint);
    }
    int32_t GetPriority() const override { return 4; }
};

// The sound point of a cell's centre.
CKyPoint AudioTestPoint(CKyPoint cell) {
    return CKyPoint(cell.x * 64 + 32, cell.y * 32 + 16);
}

// A manager over the recording layer on a 48-cell map, ticked through the recording animator.
class AudioRegionMgrTest : public ::testing::Test {
protected:
    void Make(int32_t maxSounds, bool enabled = true) {
        manager = std::make_unique<CAudioRegionMgr>(&samples, maxSounds, 48, enabled);
    }
    // A region at a distance east of the view point (same row of sound points, cell given).
    int32_t AddAt(const char* name, CKyPoint cell, CKyPoint soundPoint) {
        return manager->AddRegion(new PlacedRegion(name, cell, soundPoint));
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            for (IKyAnimation* a : presentation.Renderer().animations66)
                a->Update();
    }
    void View(CKyPoint cell, CKyPoint point) { manager->OnViewChanged(cell, point); }

    kytest::RecordingPresentation presentation;
    RecordingSamples samples;
    std::unique_ptr<CAudioRegionMgr> manager;
};

TEST(AudioRegionFormulas, FadeStepAgainstHandComputedValues) {
    struct Case {
        int32_t difference, period, step;
    };
    // 1000 ms are 15 ticks of 66 ms; 500 ms are 7.
    const Case cases[] = {{0, 1000, 0},     {1, 1000, 1},   {14, 1000, 1},   {15, 1000, 1},
                          {29, 1000, 1},    {30, 1000, 2},  {60, 1000, 4},   {99, 1000, 6},
                          {100, 1000, 6},   {-1, 1000, -1}, {-15, 1000, -1}, {-31, 1000, -2},
                          {-100, 1000, -6}, {100, 500, 14}, {6, 500, 1},     {-7, 500, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FadeStep(c.difference, c.period), c.step) << c.difference << " over " << c.period;
}

TEST(AudioRegionFormulas, VolumeAndPan) {
    EXPECT_EQ(AudioRegionVolume(0), 100);
    EXPECT_EQ(AudioRegionVolume(384), 51);
    EXPECT_EQ(AudioRegionVolume(768), 1);
    // Columns x - y + n - 1; twelve columns to a side reach the ends, farther ones go beyond.
    EXPECT_EQ(MapColumn(CKyPoint(3, 5), 48), 45);
    struct Case {
        CKyPoint region;
        int32_t pan;
    };
    const Case cases[] = {{{10, 10}, 64}, {{22, 10}, 127}, {{10, 22}, 1},   {{14, 10}, 85},
                          {{10, 14}, 43}, {{30, 10}, 169}, {{10, 30}, -41}, {{11, 11}, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(AudioRegionPan(c.region, CKyPoint(10, 10), 48), c.pan) << c.region.x << "," << c.region.y;
}

TEST(AudioRegionFormulas, LandmarkSoundTable) {
    struct Case {
        int32_t counter;
        const char* name;
    };
    const Case cases[] = {{6, "WATRFALL"},   {7, "WATRFALL"},   {121, "WATRFALL"}, {129, "WATRFALL"},
                          {128, "WATRFALL"}, {130, "WATRFALL"}, {37, "CEMETARY"},  {38, "CEMETARY"},
                          {39, "CEMETARY"},  {35, "LAVA"},      {36, "LAVA"},      {4, "TORCH"},
                          {5, "TORCH"},      {115, "WHIRL"},    {85, "FLAMECTY"},  {119, "GATECLSD"},
                          {120, "GATEOPEN"}, {1, nullptr},      {0, nullptr},      {131, nullptr}};
    for (const Case& c : cases) {
        const int32_t index = FindLandmarkSound(c.counter);
        if (!c.name) {
            EXPECT_EQ(index, -1) << c.counter;
            continue;
        }
        ASSERT_GE(index, 0) << c.counter;
        EXPECT_STREQ(LandmarkSoundTable[index].name, c.name);
        EXPECT_EQ(LandmarkSoundTable[index].counter, c.counter);
    }
}

TEST(AudioRegionFormulas, RegionPlaceAndDistance) {
    IMapElement element(3, 2);
    element.SetPosition(CKyPoint(5, 7));
    PlacedRegion region("RUIN", CKyPoint(-1, -1), CKyPoint(-1, -1));
    EXPECT_EQ(region.CalcCentreCell(element), CKyPoint(6, 8));
    EXPECT_EQ(region.CalcSoundPoint(element), CKyPoint(5 * 64 + 96, 7 * 32 + 32));
    region.SetPlace(CKyPoint(6, 8), CKyPoint(100, 100));
    EXPECT_EQ(region.GetDistance(CKyPoint(103, 104)), 5);
    // 1.414... truncates to 1.
    EXPECT_EQ(region.GetDistance(CKyPoint(101, 101)), 1);
}

// A region exactly 768 away plays at volume 1; one 769 away does not play.
TEST_F(AudioRegionMgrTest, SoundRangeEndsAt768) {
    Make(4);
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    AddAt("NEAR", CKyPoint(22, 10), view + CKyPoint(768, 0));
    AddAt("FAR", CKyPoint(10, 22), view + CKyPoint(0, 769));
    View(CKyPoint(10, 10), view);
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play NEAR 1 127 loops 0"}));
    ASSERT_EQ(manager->GetPlaying().size(), 1u);
    EXPECT_EQ(manager->GetPlaying()[0].volume, 1);
    EXPECT_EQ(samples.VolumeOf("NEAR"), 1);
    // At its target already: nothing pending.
    EXPECT_FALSE(manager->IsPending());
}

// The volume rises by the first step on every tick from the start until the target, where the last
// step is cut; then the manager idles until the next view change.
TEST_F(AudioRegionMgrTest, FadeInFollowsTheSteps) {
    Make(2);
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    // 0 away: target 100, step 6.
    AddAt("RUIN", CKyPoint(10, 10), view);
    View(CKyPoint(10, 10), view);
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play RUIN 6 64 loops 0"}));
    // The view change runs one update already.
    std::vector<int32_t> heard = {samples.VolumeOf("RUIN")};
    while (manager->IsPending()) {
        Tick();
        heard.push_back(samples.VolumeOf("RUIN"));
    }
    const std::vector<int32_t> expected = {12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 100};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(manager->GetPlaying()[0].step, 0);
    Tick(3);
    EXPECT_EQ(samples.VolumeOf("RUIN"), 100);
}

// With M = 2 the two nearest of three play; when the view moves so that the third is among the two
// nearest, the farthest fades out from its volume by a fifteenth of it while the new one fades in.
TEST_F(AudioRegionMgrTest, TwoNearestOfThreeAndTheSwap) {
    Make(2);
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    AddAt("A", CKyPoint(10, 10), view + CKyPoint(100, 0));
    AddAt("B", CKyPoint(10, 10), view + CKyPoint(200, 0));
    AddAt("C", CKyPoint(10, 10), view + CKyPoint(-300, 0));
    View(CKyPoint(10, 10), view);
    // Targets 87 (step 5) and 74 (step 4).
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play A 5 64 loops 0", "play B 4 64 loops 0"}));
    Tick(30);
    EXPECT_EQ(samples.VolumeOf("A"), 87);
    EXPECT_EQ(samples.VolumeOf("B"), 74);
    EXPECT_FALSE(manager->IsPending());

    // 160 to the west: A at 260 (67), C at 140 (82), B at 360 (54) falls out.
    View(CKyPoint(10, 10), view + CKyPoint(-160, 0));
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play C 5 64 loops 0"}));
    ASSERT_EQ(manager->GetFading().size(), 1u);
    // B: -FadeStep(74) = -4, already applied once by the view change's update.
    EXPECT_EQ(manager->GetFading()[0].step, -4);
    EXPECT_EQ(samples.VolumeOf("B"), 70);
    // A falls toward 67 by FadeStep(67 - 87) = -1.
    EXPECT_EQ(samples.VolumeOf("A"), 86);
    EXPECT_EQ(samples.VolumeOf("C"), 10);
    std::vector<int32_t> fading;
    while (samples.VolumeOf("B") > 0) {
        Tick();
        fading.push_back(samples.VolumeOf("B"));
    }
    EXPECT_EQ(fading,
              (std::vector<int32_t>{66, 62, 58, 54, 50, 46, 42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2, -1}));
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"stop B"}));
    EXPECT_TRUE(manager->GetFading().empty());
    Tick(30);
    EXPECT_EQ(samples.VolumeOf("A"), 67);
    EXPECT_EQ(samples.VolumeOf("C"), 82);
}

// A region fading out that comes back before it ended returns to the playing list and rises toward
// its new target from where it is.
TEST_F(AudioRegionMgrTest, FadingRegionComesBack) {
    Make(1);
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    AddAt("A", CKyPoint(10, 10), view);
    AddAt("B", CKyPoint(10, 10), view + CKyPoint(0, 700));
    View(CKyPoint(10, 10), view);
    Tick(20);
    ASSERT_EQ(samples.VolumeOf("A"), 100);
    samples.Take();
    // B nearest now: A fades by 6 a tick (94 after the view change's update, 88, 82).
    View(CKyPoint(10, 10), view + CKyPoint(0, 700));
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play B 6 64 loops 0"}));
    Tick(2);
    EXPECT_EQ(samples.VolumeOf("A"), 82);
    // Back: A's target 100 again from 82, FadeStep(18) = 1, without a new start; B fades out.
    View(CKyPoint(10, 10), view);
    EXPECT_TRUE(samples.Take().empty());
    ASSERT_EQ(manager->GetPlaying().size(), 1u);
    EXPECT_EQ(manager->GetPlaying()[0].region->GetSoundName(), std::string("A"));
    EXPECT_EQ(manager->GetPlaying()[0].step, 1);
    EXPECT_EQ(samples.VolumeOf("A"), 83);
    Tick(30);
    EXPECT_EQ(samples.VolumeOf("A"), 100);
    EXPECT_EQ(samples.VolumeOf("B"), -1);
}

// Without a free slot the regions wait; a view change that keeps them in range gives them the new
// volume and pan; a tick with a slot starts them with the step they had and the new pan.
TEST_F(AudioRegionMgrTest, WaitingEntriesTakeNewVolumeAndPan) {
    Make(2);
    samples.free = 0;
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    AddAt("A", CKyPoint(14, 10), view + CKyPoint(300, 0));
    View(CKyPoint(10, 10), view);
    ASSERT_EQ(manager->GetWaiting().size(), 1u);
    EXPECT_EQ(manager->GetWaiting()[0].volume, 61);
    EXPECT_EQ(manager->GetWaiting()[0].step, 4);
    EXPECT_EQ(manager->GetWaiting()[0].pan, 85);
    EXPECT_FALSE(manager->IsPending());

    View(CKyPoint(11, 10), view + CKyPoint(64, 0));
    ASSERT_EQ(manager->GetWaiting().size(), 1u);
    EXPECT_EQ(manager->GetWaiting()[0].volume, 70);
    EXPECT_EQ(manager->GetWaiting()[0].step, 4);
    EXPECT_EQ(manager->GetWaiting()[0].pan, 79);
    samples.free = 1;
    manager->UpdateSounds();
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play A 4 79 loops 0"}));
    EXPECT_TRUE(manager->GetWaiting().empty());
    EXPECT_TRUE(manager->IsPending());
    // Out of range: a waiting entry just goes.
    samples.free = 0;
    AddAt("B", CKyPoint(10, 10), view + CKyPoint(0, 10));
    View(CKyPoint(10, 10), view);
    ASSERT_EQ(manager->GetWaiting().size(), 1u);
    View(CKyPoint(40, 40), AudioTestPoint(CKyPoint(40, 40)));
    EXPECT_TRUE(manager->GetWaiting().empty());
}

// Two suspensions and one resumption keep the sounds silent; the second brings them back, fading in
// as after a view change.
TEST_F(AudioRegionMgrTest, SuspensionsNest) {
    Make(2);
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    AddAt("A", CKyPoint(10, 10), view);
    View(CKyPoint(10, 10), view);
    Tick(3);
    samples.Take();
    manager->Suspend();
    manager->Suspend();
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"stop A"}));
    EXPECT_TRUE(manager->GetPlaying().empty());
    manager->Resume();
    View(CKyPoint(10, 10), view);
    Tick(5);
    EXPECT_TRUE(samples.Take().empty());
    EXPECT_EQ(manager->GetSuspendCount(), 1);
    manager->Resume();
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play A 6 64 loops 0"}));
    EXPECT_EQ(samples.VolumeOf("A"), 12);
    EXPECT_TRUE(manager->IsPending());
}

// "AudioRegions" 0: the manager starts disabled and starts nothing; enabling with a count resumes
// and chooses the sounds of the current view.
TEST_F(AudioRegionMgrTest, OffThenEnabled) {
    Make(0, false);
    EXPECT_EQ(manager->GetSuspendCount(), 1);
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    AddAt("A", CKyPoint(10, 10), view + CKyPoint(10, 0));
    AddAt("B", CKyPoint(10, 10), view + CKyPoint(20, 0));
    View(CKyPoint(10, 10), view);
    Tick(5);
    EXPECT_TRUE(samples.Take().empty());
    manager->SetMaxSounds(1);
    manager->SetEnabled(true);
    EXPECT_EQ(manager->GetSuspendCount(), 0);
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play A 6 64 loops 0"}));
    manager->SetEnabled(false);
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"stop A"}));
    EXPECT_EQ(manager->GetSuspendCount(), 1);
}

// Pans beyond the ends are passed on as 1 and 127: the start and every tick keep the side's pan.
TEST_F(AudioRegionMgrTest, FarPansAreClamped) {
    Make(2);
    const CKyPoint view = AudioTestPoint(CKyPoint(20, 20));
    AddAt("EAST", CKyPoint(40, 20), view + CKyPoint(300, 0));
    AddAt("WEST", CKyPoint(20, 40), view + CKyPoint(-300, 0));
    View(CKyPoint(20, 20), view);
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play EAST 4 127 loops 0", "play WEST 4 1 loops 0"}));
    Tick(3);
    for (int32_t pan : samples.passedPans)
        EXPECT_TRUE(pan == 1 || pan == 127) << pan;
    EXPECT_EQ(samples.PanOf("EAST"), 127);
    EXPECT_EQ(samples.PanOf("WEST"), 1);
    // The entries keep the pans as computed.
    EXPECT_EQ(manager->GetPlaying()[0].pan, 64 + (20 * 63) / 12);
    EXPECT_EQ(manager->GetPlaying()[1].pan, 64 - (20 * 63) / 12);
}

// A sound that does not start leaves its region out until the next view change.
TEST_F(AudioRegionMgrTest, RefusedSoundIsTriedAgainAtTheNextView) {
    Make(2);
    samples.refused.insert("A");
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    AddAt("A", CKyPoint(10, 10), view);
    View(CKyPoint(10, 10), view);
    EXPECT_TRUE(manager->GetPlaying().empty());
    EXPECT_TRUE(manager->GetWaiting().empty());
    samples.refused.clear();
    View(CKyPoint(10, 10), view);
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"play A 6 64 loops 0"}));
}

// Clearing the regions stops the sounds the lists still hold and empties them; the next id goes on.
TEST_F(AudioRegionMgrTest, ClearRegionsStopsWhatPlays) {
    Make(1);
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    EXPECT_EQ(AddAt("A", CKyPoint(10, 10), view), 0);
    EXPECT_EQ(AddAt("B", CKyPoint(10, 10), view + CKyPoint(0, 500)), 1);
    AddAt("C", CKyPoint(10, 10), view + CKyPoint(0, 600));
    View(CKyPoint(10, 10), view);
    View(CKyPoint(10, 10), view + CKyPoint(0, 500));
    samples.free = 0;
    View(CKyPoint(10, 10), view + CKyPoint(0, 600));
    ASSERT_EQ(manager->GetPlaying().size(), 0u);
    ASSERT_EQ(manager->GetFading().size(), 2u);
    ASSERT_EQ(manager->GetWaiting().size(), 1u);
    samples.Take();
    manager->ClearRegions();
    EXPECT_EQ(samples.Take(), (std::vector<std::string>{"stop A", "stop B"}));
    EXPECT_TRUE(manager->GetFading().empty());
    EXPECT_TRUE(manager->GetWaiting().empty());
    EXPECT_EQ(manager->GetRegionCount(), 0u);
    EXPECT_EQ(AddAt("D", CKyPoint(10, 10), view), 3);
    Tick(3);
    EXPECT_TRUE(samples.sounds.empty());
}

// Without a sound system the manager stays disabled and asks nothing of it after the first look.
TEST_F(AudioRegionMgrTest, NoSoundSystemAsksNothing) {
    samples.available = false;
    Make(2);
    const int asked = samples.asks;
    EXPECT_FALSE(manager->IsEnabled());
    const CKyPoint view = AudioTestPoint(CKyPoint(10, 10));
    AddAt("A", CKyPoint(10, 10), view);
    View(CKyPoint(10, 10), view);
    manager->SetEnabled(true);
    manager->Suspend();
    manager->Resume();
    Tick(3);
    manager->ClearRegions();
    EXPECT_FALSE(manager->IsEnabled());
    EXPECT_EQ(samples.asks, asked);
}

// The manager ticks in the animator's 66-millisecond list while it lives.
TEST_F(AudioRegionMgrTest, RegistersWithTheAnimator) {
    Make(2);
    auto& list = presentation.Renderer().animations66;
    EXPECT_EQ(std::count(list.begin(), list.end(), manager.get()), 1);
    IKyAnimation* gone = manager.get();
    manager.reset();
    EXPECT_EQ(std::count(list.begin(), list.end(), gone), 0);
}

} // namespace

namespace {

// A phase that notes the calls of AmbientSoundPause.
class NotedAmbientPhase : public IAmbientSoundPhase {
public:
    void SuspendAmbientSound() override { calls.push_back("suspend"); }
    void ResumeAmbientSound() override { calls.push_back("resume"); }
    std::vector<std::string> calls;
};

TEST(AmbientSoundPauseTest, SuspendsForItsLife) {
    NotedAmbientPhase phase;
    {
        AmbientSoundPause outer(&phase);
        AmbientSoundPause inner(&phase);
        EXPECT_EQ(phase.calls, (std::vector<std::string>{"suspend", "suspend"}));
    }
    EXPECT_EQ(phase.calls, (std::vector<std::string>{"suspend", "suspend", "resume", "resume"}));
}

} // namespace
