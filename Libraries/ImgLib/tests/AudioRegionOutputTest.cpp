#include "ImgLib/AudioRgn/AudioRgn.h"
#include "ImgLib/AudioRgn/CAudioRegionCtrl.h"
#include "ImgLib/AudioRgn/CAudioRegionMgr.h"

#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemSample.h"
#include "PlatformSound/KySoundLibrary.h"
#include "SampleData/SampleImgs/SampleAmbientSounds.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A region placed by hand.
class OutputTestRegion : public CAudioRgn {
public:
    OutputTestRegion(const char* name, CKyPoint cell, CKyPoint soundPoint) {
        SetSoundName(name);
        SetPlace(cell, soundPoint);
    }
    int32_t GetPriority() const override { return 4; }
};

// The control over the sample's ambient store with the real sound system, its output recorded by
// the disk audio driver.
class AudioRegionOutputTest : public kytest::KernelTest {
protected:
    void SetUp() override {
        kysoundtest::RecordOutputTo(dir / "output.raw");
        KernelTest::SetUp();
        std::string error;
        ASSERT_TRUE(WriteSampleAmbientSounds(dir / "Sounds", error)) << error;
        ASSERT_TRUE(CSoundSystem::Create(CUIManager::GetRef(), false));
        ASSERT_TRUE(CSoundSystemSample::Create());
        // Plays reach the library at their own volume: v of 127.
        CSoundSystemSample::GetRef()->SetEffectsVolume(100);
    }
    void TearDown() override {
        CSoundSystemSample::Destroy();
        CSoundSystem::Release();
        KernelTest::TearDown();
    }
    ky::SoundDriver* Driver() const { return CSoundSystem::GetRef()->GetDriver(); }

    kytest::TempDir dir;
    kytest::RecordingPresentation presentation;
    kytest::RecordingLog log;
};

// A region four columns to the right at the view's sound point: target 100 in steps of 6, pan 85.
// Every tick's level holds in the output, on the left at the pan law's share of the right.
TEST_F(AudioRegionOutputTest, LevelRisesStepByStepAndSplitsByThePan) {
    int16_t level = 0;
    for (const SampleAmbientSound& s : SampleAmbientSounds())
        if (s.name == "RUIN") level = s.level;
    ASSERT_NE(level, 0);
    std::vector<int32_t> volumes;
    {
        CAudioRegionCtrl control(nullptr, (dir / "Sounds").c_str(), 1, &log);
        ASSERT_TRUE(control.IsStoreOpen());
        EXPECT_TRUE(log.lines.empty());
        const CKyPoint view(10 * 64 + 32, 10 * 32 + 16);
        control.AddRegion(new OutputTestRegion("RUIN", CKyPoint(14, 10), view));
        CAudioRegionMgr& manager = control.GetManager();
        manager.OnViewChanged(CKyPoint(10, 10), view);
        ASSERT_EQ(manager.GetPlaying().size(), 1u);
        EXPECT_EQ(manager.GetPlaying()[0].pan, 85);
        const uint32_t handle = manager.GetPlaying()[0].handle;
        auto& animations = presentation.Renderer().animations66;
        ASSERT_EQ(animations.size(), 1u);
        for (;;) {
            volumes.push_back(CSoundSystemSample::GetRef()->GetVolume(handle));
            ASSERT_TRUE(kysoundtest::WaitForMixing(Driver(), kysoundtest::Frames(60)));
            if (!manager.IsPending()) break;
            animations[0]->Update();
        }
    }
    ASSERT_EQ(volumes,
              (std::vector<int32_t>{12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 100}));
    CSoundSystemSample::Destroy();
    CSoundSystem::Release();
    const auto runs =
        kysoundtest::LevelRuns(kysoundtest::ReadOutput(dir / "output.raw"), kysoundtest::Frames(20));
    double left = 0, right = 0;
    ky::SoundPanGains(85, &left, &right);
    ASSERT_LT(left, 1.0);
    size_t at = 0;
    for (int32_t v : volumes) {
        const double gain = ky::SoundVolumeGain(v) * level;
        const int expectLeft = int(std::lround(gain * left)), expectRight = int(std::lround(gain * right));
        while (at < runs.size() &&
               !(std::abs(runs[at].left - expectLeft) <= 2 && std::abs(runs[at].right - expectRight) <= 2))
            ++at;
        ASSERT_LT(at, runs.size()) << "no run at volume " << v << " (" << expectLeft << ", " << expectRight
                                   << ")";
    }
}

// The view's moves reach the manager through the control, at the sound point of the view's centre:
// its centre cell and the offset inside it, as the engine tells them.
TEST_F(AudioRegionOutputTest, ScrollChoosesTheSoundsOfTheView) {
    ASSERT_TRUE(IsoEngineCreate(48, nullptr));
    IsoEngineSetViewRect(CKyRect(0, 0, 800, 600));
    {
        CAudioRegionCtrl control(nullptr, (dir / "Sounds").c_str(), 2, &log);
        IsoEngineCenterOn(CKyPoint(10, 10), 0, 0);
        CKyPoint cell;
        int32_t dx = 0, dy = 0;
        IsoEngineGetCenterCell(cell, &dx, &dy);
        const CKyPoint view(cell.x * 64 + dx, cell.y * 32 + dy);
        control.AddRegion(new OutputTestRegion("RUIN", cell, view + CKyPoint(0, 300)));
        control.AddRegion(new OutputTestRegion("CITY", cell, view + CKyPoint(0, 769)));
        EXPECT_TRUE(control.AddRegion(nullptr));
        IsoEngineCenterOn(cell, dx, dy);
        ASSERT_EQ(control.GetManager().GetPlaying().size(), 1u);
        EXPECT_STREQ(control.GetManager().GetPlaying()[0].region->GetSoundName(), "RUIN");
        EXPECT_EQ(control.GetManager().GetPlaying()[0].volume, 61);
    }
    IsoEngineDestroy();
}

// A store that does not open is logged; the control goes on without sounds.
TEST_F(AudioRegionOutputTest, MissingStoreIsLogged) {
    CAudioRegionCtrl control(nullptr, (dir / "Nowhere").c_str(), 2, &log);
    EXPECT_FALSE(control.IsStoreOpen());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "AudioRegions: the ambient sounds " + (dir / "Nowhere") + "/AudioRgn.wdb do not open");
    const CKyPoint view(10 * 64, 10 * 32);
    control.AddRegion(new OutputTestRegion("RUIN", CKyPoint(10, 10), view));
    control.GetManager().OnViewChanged(CKyPoint(10, 10), view);
    EXPECT_TRUE(control.GetManager().GetPlaying().empty());
}

} // namespace
