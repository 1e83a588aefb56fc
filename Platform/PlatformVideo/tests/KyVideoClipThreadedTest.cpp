/*
 * Checks ky::VideoClip against clips the tests write into a temporary directory. The pictures are
 * drawn from their index, so a decoded frame can be compared byte for byte with a fresh drawing or
 * have its number read back. A test calls DoFrame for the current picture, looks at it, then steps
 * on with NextFrame. The sound test also records the mixed output to a file and judges it after
 * the driver is closed.
 */
#include "PlatformVideo/KyVideoClip.h"
#include "PlatformVideo/KyVideoWriter.h"

#include "PlatformBase/KyFileIo.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundFeed.h"
#include "PlatformSound/KySoundLibrary.h"
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace kysoundtest;

// Frame i of the 64 by 48 clip carries the number i, counted from 0. A failed write is only
// recorded, because a fatal gtest assertion cannot be used in a function that returns a value.
std::string ClipThreadedWrite(const kytest::TempDir& dir, const std::string& name, int frames,
                              std::vector<int16_t> sound = {}) {
    ky::VideoClipSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frames = frames;
    spec.draw = [](int32_t i, uint8_t* bgr, int32_t pitch) { ky::DrawNumberedFrame(i, 64, 48, bgr, pitch); };
    spec.sound = std::move(sound);
    std::string error;
    EXPECT_TRUE(ky::WriteVideoClip(dir / name, spec, error)) << error;
    return dir / name;
}

// The rows are packed at 64 * 3 = 192 bytes, so the whole picture is 9216 bytes, the same layout
// ClipThreadedPicture copies.
std::vector<uint8_t> ClipThreadedDrawn(int32_t index) {
    std::vector<uint8_t> bgr(64 * 48 * 3);
    ky::DrawNumberedFrame(index, 64, 48, bgr.data(), 64 * 3);
    return bgr;
}

// Call it only after a DoFrame that succeeded. It copies 9216 bytes in one piece, which relies on
// rows without padding.
std::vector<uint8_t> ClipThreadedPicture(const ky::VideoClip& clip) {
    return {clip.FramePixels(), clip.FramePixels() + 64 * 48 * 3};
}

TEST(VideoClipThreadedTest, DecodesEveryFrameAsDrawnAcrossPassesAndRestarts) {
    kytest::TempDir dir;
    ky::VideoClip* clip = ky::VideoClip::Open(ClipThreadedWrite(dir, "c.mkv", 5), true);
    ASSERT_NE(clip, nullptr);
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < 5; ++i) {
            // Frame numbers start at 1 and drawn indices at 0. At the start of the second pass
            // this also proves that NextFrame went from frame 5 back to 1.
            ASSERT_EQ(clip->FrameNumber(), i + 1);
            ASSERT_TRUE(clip->DoFrame());
            EXPECT_EQ(ClipThreadedPicture(*clip), ClipThreadedDrawn(i)) << "pass " << pass << " frame " << i;
            clip->NextFrame();
        }
    // Back to frame 1 from the middle of a pass.
    clip->NextFrame();
    clip->NextFrame();
    ASSERT_TRUE(clip->DoFrame());
    // Two steps from frame 1 lead to frame 3, which was drawn with index 2.
    EXPECT_EQ(ky::ReadFrameNumber(64, 48, clip->FramePixels(), clip->FramePitch()), 2);
    clip->GoToFirst();
    ASSERT_TRUE(clip->DoFrame());
    EXPECT_EQ(ClipThreadedPicture(*clip), ClipThreadedDrawn(0));
    ky::VideoClip::Close(clip);
}

TEST(VideoClipThreadedTest, DecodesTheClipOfAByteRangeAndClosesWhileTheDecoderWaits) {
    kytest::TempDir dir;
    const std::vector<uint8_t> clipBytes = kytest::ReadBytes(ClipThreadedWrite(dir, "c.mkv", 6));
    // The 333 filler bytes put the clip away from the file's start, so a reader that ignored the
    // offset would meet filler first.
    std::vector<uint8_t> pack(333 + clipBytes.size(), 1);
    std::copy(clipBytes.begin(), clipBytes.end(), pack.begin() + 333);
    kytest::WriteBytes(dir / "pack.bin", pack);
    const int fd = ky::OpenFile((dir / "pack.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // OpenRange is given a length but no offset, so the descriptor's position marks where the clip
    // begins.
    ASSERT_EQ(lseek(fd, 333, SEEK_SET), 333);
    ky::VideoClip* clip = ky::VideoClip::OpenRange(fd, clipBytes.size(), false);
    ASSERT_NE(clip, nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(clip->DoFrame());
        EXPECT_EQ(ClipThreadedPicture(*clip), ClipThreadedDrawn(i));
        clip->NextFrame();
    }
    // The decoder is blocked on its full queue here.
    ky::VideoClip::Close(clip);
    close(fd);
}

// The sound track joins the output at the clip's level; switched off, it is silent from the next
// mixing pass on, and it sounds again when switched on.
TEST(VideoClipThreadedTest, SoundTrackPlaysAtItsLevelAndFallsSilentWhenSwitchedOff) {
    kytest::TempDir dir;
    const std::string out = dir / "output.raw";
    RecordOutputTo(out);
    ASSERT_TRUE(ky::SoundStartup());
    ky::SoundDriver* driver = ky::SoundDriver::Open(ky::SoundFormat{});
    ASSERT_NE(driver, nullptr);
    ky::VideoClip::SetSoundOutput(driver);
    // One second of sound under ten frames.
    std::vector<int16_t> sound;
    // Left and right differ, so swapped channels would show in the recording.
    for (int i = 0; i < 44100; ++i) {
        sound.push_back(8000);
        sound.push_back(4000);
    }
    ky::VideoClip* clip = ky::VideoClip::Open(ClipThreadedWrite(dir, "s.mkv", 10, sound), false);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->HasSound());
    // Half of unity turns 8000 and 4000 into the 4000 and 2000 expected below.
    clip->SetVolume(ky::SoundFeed::LEVEL_UNITY / 2);
    // Taking every frame has the decoder read the whole sound track.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(clip->DoFrame());
        if (i < 9) clip->NextFrame();
    }
    // Some sound must be mixed before the mute, or the silence would not lie between two sounding
    // stretches.
    ASSERT_TRUE(kytest::WaitUntil([&] { return clip->SoundFramesMixed() >= Frames(200); }));
    clip->SetSoundOnOff(false);
    // The mute lasts at least this much mixing, the length that the silence checks below count on.
    ASSERT_TRUE(WaitForMixing(driver, Frames(200)));
    clip->SetSoundOnOff(true);
    // The count goes on through the mute, so it reaches the full 44100 although part of the track
    // was silent.
    ASSERT_TRUE(kytest::WaitUntil([&] { return clip->SoundFramesMixed() >= 44100; }));
    ASSERT_TRUE(WaitForMixing(driver, 1));
    ky::VideoClip::Close(clip);
    ky::VideoClip::SetSoundOutput(nullptr);
    ky::SoundDriver::Close(driver);
    ky::SoundShutdown();

    const std::vector<int16_t> pcm = ReadOutput(out);
    const std::vector<kysoundtest::Run> runs = LevelRuns(pcm, 64);
    // With no runs the loop below would check nothing and pass.
    ASSERT_FALSE(runs.empty());
    for (const kysoundtest::Run& r : runs) {
        EXPECT_EQ(r.left, 4000);
        EXPECT_EQ(r.right, 2000);
    }
    EXPECT_GE(LongestInnerSilence(pcm), Frames(200));
    // What was muted is lost, not delayed: the track still ends with its second.
    EXPECT_LE(SoundingFrames(pcm), 44100 - Frames(200));
    // Sound after the long gap shows that switching on again took effect.
    EXPECT_GT(SoundingFramesAfterSilence(pcm, Frames(200)), 0);
}

TEST(VideoClipThreadedTest, ATruncatedClipGivesTheFramesItHoldsAndNoMore) {
    kytest::TempDir dir;
    const std::vector<uint8_t> good = kytest::ReadBytes(ClipThreadedWrite(dir, "c.mkv", 8));
    kytest::WriteBytes(dir / "t.mkv", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
    ky::VideoClip* clip = ky::VideoClip::Open(dir / "t.mkv", true);
    if (!clip) return; // refused at opening is as good
    ASSERT_LT(clip->FrameCount(), 8);
    // Goes round the shortened clip twice and two steps more: with 3 frames that is 8 steps.
    // DoFrame may fail on the way, but a picture it does give must match its frame number.
    for (int i = 0; i < 2 * clip->FrameCount() + 2; ++i) {
        if (clip->DoFrame()) {
            EXPECT_EQ(ky::ReadFrameNumber(64, 48, clip->FramePixels(), clip->FramePitch()), clip->FrameNumber() - 1);
        }
        clip->NextFrame();
    }
    ky::VideoClip::Close(clip);
}

} // namespace
