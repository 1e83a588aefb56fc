#include "SampleData/SampleImgs/SampleVideo.h"

#include "Display2/CColorConversion.h"
#include "Display2/CBinkAnim.h"
#include "Display2/CImage2Bink.h"
#include "Display2/CLockedSurface.h"
#include "Display2/IKyTexture.h"
#include "KyPack/CNamedRecordDb.h"
#include "PlatformVideo/KyVideoClip.h"
#include "PlatformVideo/KyVideoWriter.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class SampleVideoThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(WriteSampleVideos(dir.Path(), error)) << error;
    }
    kytest::TempDir dir;
};

TEST_F(SampleVideoThreadedTest, TheClipsOpenWithTheirSizeFramesRateAndSound) {
    for (const SampleClipInfo& info : {kSampleClip, kSampleOneFrameClip}) {
        ky::VideoClip* clip = ky::VideoClip::Open(dir / info.file, false);
        ASSERT_NE(clip, nullptr) << info.file;
        EXPECT_EQ(clip->Width(), info.width);
        EXPECT_EQ(clip->Height(), info.height);
        EXPECT_EQ(clip->FrameCount(), info.frames);
        EXPECT_EQ(clip->RateNumerator(), info.rate);
        EXPECT_EQ(clip->RateDenominator(), 1);
        EXPECT_EQ(clip->HasSound(), std::string(info.file) == kSampleClip.file);
        ky::VideoClip::Close(clip);
    }
}

// The pack's record plays as the looping video image, frame N as drawn frame N packed 565.
TEST_F(SampleVideoThreadedTest, ThePackedClipPlaysFromItsRecord) {
    kytest::RecordingPresentation presentation;
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open((dir / kSamplePackedClip.file).c_str()));
    ASSERT_NE(db, nullptr);
    const int fd = db->OpenRecordFile(kSamplePackedClipRecord);
    ASSERT_GE(fd, 0);
    CImage2Bink image(fd, db->GetRecordSize(kSamplePackedClipRecord));
    ASSERT_TRUE(image.HasPlayer());
    EXPECT_EQ(image.GetFrameCount(), uint32_t(kSamplePackedClip.frames));
    const int32_t w = kSamplePackedClip.width, h = kSamplePackedClip.height;
    const uint32_t id = presentation.Renderer().textures.begin()->first;
    std::vector<uint8_t> bgr(size_t(w * h * 3));
    std::vector<uint16_t> expected(size_t(w * h));
    for (int32_t n : {0, 1, 2}) {
        // Stopped, the image copies its current frame; SetFrame and StartAnimation are not needed.
        image.StopAnimation();
        ky::DrawNumberedFrame(n, w, h, bgr.data(), w * 3);
        CColorConversion::Get(CColorConversion::RGB565)
            .BGR24ToPixels(bgr.data(), w * 3, expected.data(), w * 2, CKyRect(0, 0, w, h));
        EXPECT_EQ(presentation.Renderer().Upload(id), expected) << "frame " << n;
        // One step through the playing image: copy and advance (the first frame is due at once; the
        // others are made due by the clip's own clock running).
        image.StartAnimation();
        while (image.GetFrame() == uint32_t(n))
            presentation.Renderer().Upload(id);
    }
}

// The truncated clip keeps the frames it holds whole: each one plays with its own number, and the
// full-screen player stops on the last of them.
TEST_F(SampleVideoThreadedTest, TheTruncatedClipPlaysTheFramesItHolds) {
    CFullScreenBink* player = CreateFullScreenBink((dir / kSampleTruncatedClip).c_str());
    ASSERT_NE(player, nullptr);
    const uint32_t count = player->GetFrameCount();
    EXPECT_GT(count, 1u);
    EXPECT_LT(count, uint32_t(kSampleClip.frames));
    const int32_t w = kSampleClip.width, h = kSampleClip.height;
    std::vector<uint16_t> pixels(size_t(w * h));
    std::vector<uint8_t> bgr(size_t(w * h * 3));
    for (uint32_t i = 0; i < count + 2; ++i) {
        CLockedSurface surface(pixels.data(), CKyRect(0, 0, w, h), w, h, w * 2, 0xF800, 0x7E0, 0x1F, 0);
        player->CopyFrame(surface, CKyPoint(0, 0));
        CColorConversion::Get(CColorConversion::RGB565).PixelsToBGR24(pixels.data(), w * 2, 0xF800, 0x7E0, 0x1F, 0,
                                                                      bgr.data(), w * 3, CKyRect(0, 0, w, h));
        EXPECT_EQ(ky::ReadFrameNumber(w, h, bgr.data(), w * 3), int32_t(player->GetCurrentFrame()));
        player->Advance();
    }
    EXPECT_EQ(player->GetCurrentFrame(), count - 1);
    delete player;
}

} // namespace
