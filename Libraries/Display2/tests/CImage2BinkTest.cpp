/*
 * Clips written to a temporary directory are opened as Bink images, and a recording renderer keeps
 * the textures and draws that result. An image makes its texture while it is constructed, so the
 * tests read the texture list straight after that, and put each Draw between BeginFrame and
 * EndFrame so that it can be recorded. The last test uses no image: it follows the sound switch
 * from the register to the players registered there.
 */
#include "Display2/CBinkAnim.h"
#include "Display2/CImage2Bink.h"
#include "Display2/CRADRegister.h"

#include "PlatformBase/KyFileIo.h"
#include "PlatformVideo/KyVideoClip.h"
#include "PlatformVideo/KyVideoWriter.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Returns the path even when writing failed, because ASSERT cannot be used in a function that
// returns a value. Such a failure shows here and again where the clip is opened.
std::string BinkTestClip(const kytest::TempDir& dir, const std::string& name, int frames, int width = 64,
                         int height = 48) {
    ky::VideoClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    // The sizes are captured by reference, which holds only because the clip is written before
    // this function returns.
    spec.draw = [&](int32_t i, uint8_t* bgr, int32_t pitch) { ky::DrawNumberedFrame(i, width, height, bgr, pitch); };
    std::string error;
    EXPECT_TRUE(ky::WriteVideoClip(dir / name, spec, error)) << error;
    return dir / name;
}

// The image must answer as one frame of 8 by 8 and take SetFrame and StartAnimation without
// effect. Drawing happens inside a frame, so an empty draw list is due to the image. The texture
// list must be empty too, so no image with a player may be alive in the same renderer.
void BinkExpectNoPlayer(IKyImage2& image, kytest::RecordingRenderer& renderer, const std::string& what) {
    CKyPoint size;
    image.GetSize(&size);
    EXPECT_EQ(size, CKyPoint(8, 8)) << what;
    EXPECT_EQ(image.GetFrameCount(), 1u) << what;
    EXPECT_EQ(image.GetFrame(), 0u) << what;
    image.SetFrame(0);
    image.StartAnimation();
    renderer.BeginFrame();
    const CKyPoint at(0, 0);
    image.Draw(&renderer, &at, nullptr, nullptr, nullptr);
    renderer.EndFrame();
    EXPECT_TRUE(renderer.draws.empty()) << what;
    EXPECT_TRUE(renderer.textures.empty()) << what;
}

// Whatever does not give a player gives the image without one: no texture, nothing drawn.
TEST(CImage2BinkTest, AVideoThatDoesNotOpenGivesAnImageWithoutPlayer) {
    kytest::TempDir dir;
    kytest::RecordingPresentation presentation;
    kytest::RecordingRenderer& renderer = presentation.Renderer();
    kytest::WriteBytes(dir / "broken.mkv", std::vector<uint8_t>(300, 0x42));
    // These two clips are well formed, but one side is 1153, one more than the largest texture
    // side of 1152. Width and height are each tried alone.
    const std::string large = BinkTestClip(dir, "large.mkv", 1, 1153, 16);
    const std::string tall = BinkTestClip(dir, "tall.mkv", 1, 16, 1153);
    for (const std::string& path : {dir / "missing.mkv", dir / "broken.mkv", large, tall, std::string()}) {
        CImage2FullBink image(path.c_str());
        EXPECT_FALSE(image.HasPlayer()) << path;
        BinkExpectNoPlayer(image, renderer, path);
    }
    // Tested apart from the list above, since a std::string cannot be made from a null pointer.
    CImage2FullBink nullPath(nullptr);
    BinkExpectNoPlayer(nullPath, renderer, "null path");
    // The looping kind from a descriptor: a bad one, and one on a file that holds no clip, which
    // the refused player closes.
    CImage2Bink badFd(-1);
    BinkExpectNoPlayer(badFd, renderer, "descriptor -1");
    // Opened here and not inside the call, because the number is needed again after the image is
    // gone.
    const int fd = ky::OpenFile((dir / "broken.mkv").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        CImage2Bink image(fd, 300);
        BinkExpectNoPlayer(image, renderer, "no clip in the record");
    }
    // fcntl answers -1 for a number that is not open. Nothing may be opened between the block and
    // this check, or the number could be in use again.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// With one frame there is nothing to advance to, so StartAnimation must leave the image stopped.
TEST(CImage2BinkTest, AVideoOfOneFrameIsMadeStoppedAndDoesNotStart) {
    kytest::TempDir dir;
    kytest::RecordingPresentation presentation;
    CImage2FullBink image(BinkTestClip(dir, "one.mkv", 1).c_str());
    ASSERT_TRUE(image.HasPlayer());
    EXPECT_FALSE(image.IsPlaying());
    image.StartAnimation();
    EXPECT_FALSE(image.IsPlaying());
    EXPECT_EQ(image.GetFrameCount(), 1u);
    // Its texture: the video's size, hint 2, opaque.
    ASSERT_EQ(presentation.Renderer().textures.size(), 1u);
    const kytest::RecordingRenderer::Texture& t = presentation.Renderer().textures.begin()->second;
    EXPECT_EQ(t.size, CKyPoint(64, 48));
    EXPECT_EQ(t.hint, 2);
    EXPECT_EQ(t.blend, 255);
    // Drawn with the video's size unless told another.
    presentation.Renderer().BeginFrame();
    const CKyPoint at(5, 6), from(1, 2), part(10, 11);
    image.Draw(&presentation.Renderer(), &at, nullptr, nullptr, nullptr);
    // The part of 10 by 11 at (1, 2) lies inside 64 by 48, so nothing has to be cut and both
    // values must arrive unchanged.
    image.Draw(&presentation.Renderer(), &at, &from, &part, nullptr);
    presentation.Renderer().EndFrame();
    ASSERT_EQ(presentation.Renderer().draws.size(), 2u);
    EXPECT_EQ(presentation.Renderer().draws[0].size, CKyPoint(64, 48));
    EXPECT_EQ(presentation.Renderer().draws[0].srcOffset, CKyPoint(0, 0));
    EXPECT_EQ(presentation.Renderer().draws[1].srcOffset, from);
    EXPECT_EQ(presentation.Renderer().draws[1].size, part);
}

// A clip below the renderer's smallest texture side still gets a texture, and draws at its size.
TEST(CImage2BinkTest, ATinyVideoTakesTheSmallestTexture) {
    kytest::TempDir dir;
    kytest::RecordingPresentation presentation;
    // Both sides are below 8, so the texture becomes 8 by 8. Drawing all of it would show texels
    // that no video pixel fills, hence the draw of 4 by 6.
    CImage2FullBink image(BinkTestClip(dir, "tiny.mkv", 2, 4, 6).c_str());
    ASSERT_TRUE(image.HasPlayer());
    ASSERT_EQ(presentation.Renderer().textures.size(), 1u);
    EXPECT_EQ(presentation.Renderer().textures.begin()->second.size, CKyPoint(8, 8));
    presentation.Renderer().BeginFrame();
    const CKyPoint at(0, 0);
    image.Draw(&presentation.Renderer(), &at, nullptr, nullptr, nullptr);
    presentation.Renderer().EndFrame();
    ASSERT_EQ(presentation.Renderer().draws.size(), 1u);
    EXPECT_EQ(presentation.Renderer().draws[0].size, CKyPoint(4, 6));
}

// Keeps every switch in the order it came, so a missed call and a repeated one both show.
struct BinkNotedPlayer : IRADAnim {
    void SetSoundOnOff(bool on) override { told.push_back(on); }
    std::vector<bool> told;
};

TEST(CImage2BinkTest, TheRegisterSwitchesEveryOpenPlayersSound) {
    kytest::TempDir dir;
    refcount_ptr<CRADRegister> reg = CRADRegister::GetRef();
    // Later counts are relative to this one, so players registered before the test do not matter.
    const size_t before = reg->GetPlayerCount();
    BinkNotedPlayer a, b;
    reg->Register(&a);
    reg->Register(&b);
    // Registering twice has no effect: a, b and the clip's player give the 3 counted below, and a
    // hears each switch once.
    reg->Register(&a);
    CBinkAnim* player = CreateBinkAnim(ky::OpenFile(BinkTestClip(dir, "c.mkv", 3).c_str(), O_RDONLY));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(reg->GetPlayerCount(), before + 3);
    // Without a sample manager the sample volume is the full 127: the clip plays as decoded.
    EXPECT_EQ(player->GetVideo()->Volume(), 127 * 100 / 127 * 32768 / 100);
    reg->SetSoundOnOff(false);
    EXPECT_FALSE(player->GetVideo()->IsSoundOn());
    // Leaves between the two switches, so b hears only the first.
    reg->Unregister(&b);
    reg->SetSoundOnOff(true);
    EXPECT_TRUE(player->GetVideo()->IsSoundOn());
    EXPECT_EQ(a.told, (std::vector<bool>{false, true}));
    EXPECT_EQ(b.told, (std::vector<bool>{false}));
    // Deleting the player also takes it out of the register, which the final count relies on.
    delete player;
    reg->Unregister(&a);
    EXPECT_EQ(reg->GetPlayerCount(), before);
}

} // namespace
