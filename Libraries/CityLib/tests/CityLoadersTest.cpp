/*
 * Tests the process-wide CCityLoaders against files on disk: a sample capital's picture pack and
 * wave store, written by WriteSample into the test's temporary folder. Each test opens its files
 * through Init, takes the loaders with GetRef, asks for pictures or sounds by name and compares
 * the logged errors. Sounds need Activate first, and the test that expects them to play also
 * creates the sound system around the loaders.
 */
#include "CityLib/CCityLoaders.h"
#include "CityLib/tests/CityTestFixture.h"
#include "KyKernel/CUIManager.h"
#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemSample.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleImgs/SampleCapital.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CityLoadersTest : public kytest::KernelTest {
protected:
    void TearDown() override {
        // The loaders are shared by the whole process and may hold this fixture's log, so they
        // must go before the log does. The test of Init also relies on finding none installed.
        CCityLoaders::Install({});
        kytest::KernelTest::TearDown();
    }
    // The sample capital's pack and wave store in the test's folder.
    void WriteSample() {
        std::string error;
        ASSERT_TRUE(WriteSampleCapital(SampleDataSourceDir() + "/Globals/GBuild.csv", dir / "Imgs",
                                       dir / "Sounds", "", error))
            << error;
    }
    std::string Pack() const { return dir / "Imgs/Capital.ff"; }
    std::string Sounds() const { return dir / "Sounds/Capital.wdb"; }

    kytest::TempDir dir;
    kytest::RecordingPresentation presentation;
    kytest::RecordingLog log;
};

TEST_F(CityLoadersTest, InitAnswersTrueAndLogsEachFileThatDidNotOpen) {
    const std::string pack = dir / "none.ff", sounds = dir / "none.wdb";
    EXPECT_FALSE(CCityLoaders::GetRef());
    EXPECT_TRUE(CCityLoaders::Init(&log, pack.c_str(), sounds.c_str()));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CityLoaders: Error opening '" + pack + "'",
                                                   "CityLoaders: Error opening '" + sounds + "'"}));
    refcount_ptr<CCityLoaders> loaders = CCityLoaders::GetRef();
    ASSERT_TRUE(loaders);
    EXPECT_FALSE(loaders->IsActive());
    log.lines.clear();
    // With active loaders the sound can only fail because its file did not open, not because
    // playing is switched off.
    loaders->Activate();
    EXPECT_EQ(loaders->GetImage("CAHUFLAG", false), nullptr);
    EXPECT_FALSE(loaders->PlaySound("CAHUFLAG"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CityLoaders: Error of type IMAGE with 'CAHUFLAG'",
                                                   "CityLoaders: Error of type SOUND with 'CAHUFLAG'"}));
    // A second Init replaces the loaders; without a log failures are silent.
    WriteSample();
    EXPECT_TRUE(CCityLoaders::Init(nullptr, Pack().c_str(), Sounds().c_str()));
    // The local reference still holds the old object, so the new one cannot have been given the
    // same address.
    EXPECT_NE(CCityLoaders::GetRef().get(), loaders.get());
    EXPECT_EQ(CCityLoaders::GetRef()->GetImage("NOSUCHPICTURE", false), nullptr);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(CityLoadersTest, PicturesComeFromThePackWhateverTheImageFlag) {
    WriteSample();
    ASSERT_TRUE(CCityLoaders::Init(&log, Pack().c_str(), Sounds().c_str()));
    EXPECT_TRUE(log.lines.empty());
    refcount_ptr<CCityLoaders> loaders = CCityLoaders::GetRef();
    for (bool flag : {false, true}) {
        std::unique_ptr<ICity2DImage> flagImage(loaders->GetImage("CAHUFLAG", flag));
        std::unique_ptr<ICity2DImage> still(loaders->GetImage("CAHU01", flag));
        ASSERT_TRUE(flagImage && still) << flag;
        EXPECT_EQ(flagImage->GetFrameCount(), 3u);
        EXPECT_EQ(still->GetFrameCount(), 1u);
        CKyPoint size;
        EXPECT_EQ(still->GetSize(&size)->y, 80);
        // Stopped first, so that the later true can only come from StartAnimation.
        flagImage->StopAnimation();
        EXPECT_FALSE(flagImage->IsAnimating());
        flagImage->StartAnimation();
        EXPECT_TRUE(flagImage->IsAnimating());
    }
    EXPECT_EQ(loaders->GetImage("CAHUNONE", false), nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CityLoaders: Error of type IMAGE with 'CAHUNONE'"}));
}

TEST_F(CityLoadersTest, SoundsPlayOnlyWhileActive) {
    WriteSample();
    kysoundtest::RecordOutputTo(dir / "output.raw");
    ASSERT_TRUE(CSoundSystem::Create(CUIManager::GetRef(), false));
    ASSERT_TRUE(CSoundSystemSample::Create());
    {
        ASSERT_TRUE(CCityLoaders::Init(&log, Pack().c_str(), Sounds().c_str()));
        refcount_ptr<CCityLoaders> loaders = CCityLoaders::GetRef();
        EXPECT_FALSE(loaders->PlaySound("CAHUFLAG"));
        loaders->Activate();
        EXPECT_TRUE(loaders->PlaySound("CAHUFLAG"));
        EXPECT_TRUE(loaders->PlaySound("cahu01a"));
        EXPECT_FALSE(loaders->PlaySound("CAHU01"));
        loaders->Deactivate();
        EXPECT_FALSE(loaders->PlaySound("CAHUFLAG"));
        // Inactive loaders and an unknown name give the same message. The first and third lines
        // come from asking for CAHUFLAG while inactive, the second from CAHU01, which is a picture
        // in the pack but not a sound.
        EXPECT_EQ(log.lines, (std::vector<std::string>{"CityLoaders: Error of type SOUND with 'CAHUFLAG'",
                                                       "CityLoaders: Error of type SOUND with 'CAHU01'",
                                                       "CityLoaders: Error of type SOUND with 'CAHUFLAG'"}));
        // Drops the installed reference, and the end of the block drops the local one, so the
        // loaders are gone before the sound system is torn down in the reverse order of its
        // creation.
        CCityLoaders::Install({});
    }
    CSoundSystemSample::Destroy();
    CSoundSystem::Release();
}

} // namespace
