#include "Display2/CBinkAnim.h"
#include "Display2/CColorConversion.h"
#include "Display2/CImage2Bink.h"
#include "Display2/CLockedSurface.h"
#include "Display2/IKyTexture.h"

#include "Display2/CRADRegister.h"
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"
#include "KyKernel/CUIManager.h"
#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemSample.h"
#include "PlatformBase/KyFileIo.h"
#include "PlatformVideo/KyVideoClip.h"
#include "PlatformWindow/KyWindow.h"
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"
#include "PlatformVideo/KyVideoWriter.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kBinkW = 64;
constexpr int kBinkH = 48;

std::string BinkThreadedClip(const kytest::TempDir& dir, const std::string& name, int frames) {
    ky::VideoClipSpec spec;
    spec.width = kBinkW;
    spec.height = kBinkH;
    spec.frames = frames;
    spec.draw = [](int32_t i, uint8_t* bgr, int32_t pitch) { ky::DrawNumberedFrame(i, kBinkW, kBinkH, bgr, pitch); };
    std::string error;
    EXPECT_TRUE(ky::WriteVideoClip(dir / name, spec, error)) << error;
    return dir / name;
}

// Drawn frame `index` packed by the converter of `format`.
std::vector<uint16_t> BinkPacked(int32_t index, CColorConversion::LFormat format) {
    std::vector<uint8_t> bgr(kBinkW * kBinkH * 3);
    ky::DrawNumberedFrame(index, kBinkW, kBinkH, bgr.data(), kBinkW * 3);
    std::vector<uint16_t> pixels(kBinkW * kBinkH);
    CColorConversion::Get(format).BGR24ToPixels(bgr.data(), kBinkW * 3, pixels.data(), kBinkW * 2,
                                               CKyRect(0, 0, kBinkW, kBinkH));
    return pixels;
}

// The frame number an uploaded RGB565 picture carries.
int32_t BinkShownNumber(const std::vector<uint16_t>& pixels) {
    std::vector<uint8_t> bgr(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        bgr[i * 3 + 1] = uint8_t((pixels[i] >> 5 & 0x3F) << 2);
    return ky::ReadFrameNumber(kBinkW, kBinkH, bgr.data(), kBinkW * 3);
}

// A stepped clock for the players made in the test's scope.
struct BinkSteppedClock {
    BinkSteppedClock() {
        SetBinkClock([this] { return now; });
    }
    ~BinkSteppedClock() { SetBinkClock(nullptr); }
    uint32_t now = 0xFFFFFFFFu - 250; // the run crosses the clock's wrap
};

// The renderer's end of a frame: the texture is uploaded when it asks to be.
struct BinkUploads {
    BinkUploads(kytest::RecordingRenderer& r, uint32_t texture) : renderer(r), id(texture) {}
    void EndFrame() {
        if (!renderer.textures.at(id).owner->NeedsUpload()) return;
        shown = BinkShownNumber(renderer.Upload(id));
    }
    kytest::RecordingRenderer& renderer;
    uint32_t id;
    int32_t shown = -1;
};

// Stepping the clock 10 ms at a time with a frame at each step, the frame on the screen is the
// one due by the clip's timestamps (10 frames a second); the full-screen kind stops on its last
// frame, the looping kind wraps to the first.
TEST(CImage2BinkThreadedTest, TheFrameShownIsTheOneDueAndTheKindsEndDifferently) {
    kytest::TempDir dir;
    kytest::RecordingPresentation presentation;
    BinkSteppedClock clock;
    const uint32_t start = clock.now;
    const std::string path = BinkThreadedClip(dir, "c.mkv", 4);
    const int fd = ky::OpenFile(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    CImage2FullBink full(path.c_str());
    CImage2Bink looping(fd);
    ASSERT_TRUE(full.HasPlayer());
    ASSERT_TRUE(looping.HasPlayer());
    ASSERT_EQ(presentation.Renderer().textures.size(), 2u);
    BinkUploads fullUp{presentation.Renderer(), presentation.Renderer().textures.begin()->first};
    BinkUploads loopUp{presentation.Renderer(), std::next(presentation.Renderer().textures.begin())->first};
    for (int32_t t = 0; t <= 1000; t += 10) {
        clock.now = start + uint32_t(t);
        fullUp.EndFrame();
        loopUp.EndFrame();
        EXPECT_EQ(fullUp.shown, std::min(t / 100, 3)) << "full-screen at " << t;
        EXPECT_EQ(loopUp.shown, (t / 100) % 4) << "looping at " << t;
        EXPECT_LE(full.GetFrame(), 3u);
    }
    EXPECT_EQ(full.GetFrame(), 3u);
    EXPECT_FALSE(full.IsPlaying());
    EXPECT_TRUE(looping.IsPlaying());
    // Stopped, the full-screen image asks for nothing; SetFrame plays it again from the start.
    EXPECT_FALSE(presentation.Renderer().textures.at(fullUp.id).owner->NeedsUpload());
    full.SetFrame(2);
    full.StartAnimation();
    const uint32_t again = clock.now;
    fullUp.EndFrame();
    EXPECT_EQ(fullUp.shown, 0);
    clock.now = again + 100;
    fullUp.EndFrame();
    EXPECT_EQ(fullUp.shown, 1);
    // A stopped looping image keeps its frame.
    looping.StopAnimation();
    const int32_t kept = loopUp.shown;
    clock.now += 500;
    loopUp.EndFrame();
    EXPECT_EQ(loopUp.shown, kept);
}

// Frame N's pixels are drawn frame N packed for the surface: 565, and 555 on an ARGB1555 surface
// (the masks without alpha decide), also when the clip is a record of a pack.
TEST(CImage2BinkThreadedTest, FramesArePackedForTheSurfacesMasks) {
    kytest::TempDir dir;
    kytest::RecordingPresentation presentation;
    BinkSteppedClock clock;
    const std::vector<uint8_t> clip = kytest::ReadBytes(BinkThreadedClip(dir, "c.mkv", 3));
    std::vector<uint8_t> pack(700 + clip.size() + 90, 7);
    std::copy(clip.begin(), clip.end(), pack.begin() + 700);
    kytest::WriteBytes(dir / "pack.bin", pack);
    const int fd = ky::OpenFile((dir / "pack.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 700, SEEK_SET), 700);
    CImage2Bink image(fd, uint32_t(clip.size()));
    ASSERT_TRUE(image.HasPlayer());
    IKyTexture* texture = presentation.Renderer().textures.begin()->second.owner;
    const uint32_t id = presentation.Renderer().textures.begin()->first;
    for (int32_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(texture->NeedsUpload());
        // The frame into an ARGB1555 surface first (copying does not advance), then the renderer's
        // 565 upload, which advances.
        image.StopAnimation();
        std::vector<uint16_t> argb(kBinkW * kBinkH);
        CLockedSurface surface(argb.data(), CKyRect(0, 0, kBinkW, kBinkH), kBinkW, kBinkH, kBinkW * 2, 0x7C00,
                               0x3E0, 0x1F, 0x8000);
        texture->WritePixels(surface);
        EXPECT_EQ(argb, BinkPacked(n, CColorConversion::RGB555)) << "frame " << n;
        image.StartAnimation();
        EXPECT_EQ(presentation.Renderer().Upload(id), BinkPacked(n, CColorConversion::RGB565)) << "frame " << n;
        clock.now += 100;
    }
}

TEST(CImage2BinkThreadedTest, CopiesNothingIntoAnUnknownLayoutOrOutsideTheArea) {
    kytest::TempDir dir;
    CFullScreenBink* player = CreateFullScreenBink(BinkThreadedClip(dir, "c.mkv", 2).c_str());
    ASSERT_NE(player, nullptr);
    std::vector<uint16_t> pixels(kBinkW * kBinkH, 0x1234);
    const std::vector<uint16_t> untouched = pixels;
    CLockedSurface rgb444(pixels.data(), CKyRect(0, 0, kBinkW, kBinkH), kBinkW, kBinkH, kBinkW * 2, 0xF00, 0xF0,
                          0xF, 0);
    player->CopyFrame(rgb444, CKyPoint(0, 0));
    EXPECT_EQ(pixels, untouched);
    CLockedSurface rgb565(pixels.data(), CKyRect(0, 0, kBinkW, kBinkH), kBinkW, kBinkH, kBinkW * 2, 0xF800,
                          0x7E0, 0x1F, 0);
    for (const CKyPoint& at : {CKyPoint(-1, 0), CKyPoint(0, -1), CKyPoint(kBinkW + 1, 0), CKyPoint(0, kBinkH + 1)})
        player->CopyFrame(rgb565, at);
    EXPECT_EQ(pixels, untouched);
    // At an offset the frame is cut to the surface.
    player->CopyFrame(rgb565, CKyPoint(60, 40));
    const std::vector<uint16_t> frame = BinkPacked(0, CColorConversion::RGB565);
    EXPECT_EQ(pixels[40 * kBinkW + 60], frame[0]);
    EXPECT_EQ(pixels[47 * kBinkW + 63], frame[7 * kBinkW + 3]);
    EXPECT_EQ(pixels[39 * kBinkW + 63], 0x1234);
    delete player;
}

} // namespace

namespace {

// With the sound system and its sample player: a video's track plays at the sample volume's share,
// and the sound system's on/off listener, which the register holds, switches every open video.
class CImage2BinkSoundThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        kysoundtest::RecordOutputTo(dir / "output.raw");
        controller = new CKyUIControllerSimple;
        kernel = new CKyUIKernelSimple("Video sound test", &module, 103, KY_IDC_ARROW);
        ASSERT_TRUE(CUIManager::Create(controller, kernel));
        ASSERT_TRUE(CSoundSystem::Create(CUIManager::GetRef(), false));
        ASSERT_TRUE(CSoundSystemSample::Create());
        // A register of an earlier sound system must not stay.
        CRADRegister::Release();
    }
    void TearDown() override {
        CRADRegister::Release();
        CSoundSystemSample::Destroy();
        CSoundSystem::Release();
        CUIManager::Shutdown();
        ky::Msg m;
        while (ky::PeekMessage(&m, true)) {
        }
    }
    kytest::TempDir dir;
    CKyModule module{"VideoSoundTest"};
    CKyUIControllerSimple* controller = nullptr;
    CKyUIKernelSimple* kernel = nullptr;
};

TEST_F(CImage2BinkSoundThreadedTest, TheTrackFollowsTheSampleVolumeAndTheSoundSwitch) {
    ky::VideoClipSpec spec;
    spec.width = kBinkW;
    spec.height = kBinkH;
    spec.frames = 2;
    spec.draw = [](int32_t i, uint8_t* bgr, int32_t pitch) { ky::DrawNumberedFrame(i, kBinkW, kBinkH, bgr, pitch); };
    spec.sound.assign(size_t(44100 / 10 * 2 * 2), 500);
    std::string error;
    ASSERT_TRUE(ky::WriteVideoClip(dir / "s.mkv", spec, error)) << error;
    CSoundSystemSample::GetRef()->SetEffectsVolume(64);
    CFullScreenBink* first = CreateFullScreenBink((dir / "s.mkv").c_str());
    CSoundSystemSample::GetRef()->SetEffectsVolume(127);
    CBinkAnim* second = CreateBinkAnim(ky::OpenFile((dir / "s.mkv").c_str(), O_RDONLY));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // 64 x 100 / 127 = 50, x 32768 / 100 = 16384; 127 gives the track unchanged.
    EXPECT_EQ(first->GetVideo()->Volume(), 16384);
    EXPECT_EQ(second->GetVideo()->Volume(), 32768);
    EXPECT_TRUE(first->GetVideo()->HasSound());
    // The main window losing the activation switches the sound off, and back on with it.
    controller->OnActivate(false);
    EXPECT_FALSE(first->GetVideo()->IsSoundOn());
    EXPECT_FALSE(second->GetVideo()->IsSoundOn());
    controller->OnActivate(true);
    EXPECT_TRUE(first->GetVideo()->IsSoundOn());
    EXPECT_TRUE(second->GetVideo()->IsSoundOn());
    delete first;
    delete second;
}

} // namespace
