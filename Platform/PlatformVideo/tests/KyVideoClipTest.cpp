/*
 * Tests clips end to end: most cases write a small clip with WriteVideoClip into a temporary
 * folder and open it again with VideoClip, checking its properties, timing, byte ranges and the
 * refusal of other data. Time is stepped by hand through SetClock, so no test waits for real time
 * to pass. The writer's refusal of a bad spec and the numbered pictures are checked without
 * opening a clip.
 */
#include "PlatformVideo/KyVideoClip.h"
#include "PlatformVideo/KyVideoWriter.h"

#include "PlatformBase/KyFileIo.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A clip of numbered frames at `rate` frames a second (a fraction), without sound.
std::string ClipTestWrite(const kytest::TempDir& dir, const std::string& name, int frames, int num = 10,
                          int den = 1, int width = 64, int height = 48) {
    ky::VideoClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.rateNumerator = num;
    spec.rateDenominator = den;
    // Capturing the parameters by reference is fine here, since the spec and its callback do not
    // outlive this call.
    spec.draw = [&](int32_t i, uint8_t* bgr, int32_t pitch) { ky::DrawNumberedFrame(i, width, height, bgr, pitch); };
    std::string error;
    EXPECT_TRUE(ky::WriteVideoClip(dir / name, spec, error)) << error;
    return dir / name;
}

TEST(VideoClipTest, OpensWithItsSizeCountRateAndFrameTimes) {
    kytest::TempDir dir;
    // Frame n is due (n - 1) * den / num seconds after frame 1: frame 12 at 10 a second gives 1100
    // ms, and frame 5 at 30000/1001 gives 4 * 33.37 = 133 ms. The checks below allow 1 ms for
    // rounding. In the clip of one frame the last is also the first, so frame 2 is not asked for.
    struct Case {
        int frames, num, den;
        std::vector<int32_t> times; // of frames 1, 2 and the last
    } cases[] = {{12, 10, 1, {0, 100, 1100}}, {5, 30000, 1001, {0, 33, 133}}, {1, 10, 1, {0, 0, 0}}};
    for (const Case& c : cases) {
        ky::VideoClip* clip = ky::VideoClip::Open(ClipTestWrite(dir, "c.mkv", c.frames, c.num, c.den), false);
        ASSERT_NE(clip, nullptr) << c.frames;
        EXPECT_EQ(clip->Width(), 64);
        EXPECT_EQ(clip->Height(), 48);
        EXPECT_EQ(clip->FrameCount(), c.frames);
        EXPECT_EQ(clip->FrameNumber(), 1);
        EXPECT_EQ(clip->RateNumerator(), c.num);
        EXPECT_EQ(clip->RateDenominator(), c.den);
        EXPECT_FALSE(clip->HasSound());
        EXPECT_EQ(clip->FrameTime(1), c.times[0]);
        if (c.frames > 1) {
            EXPECT_NEAR(clip->FrameTime(2), c.times[1], 1);
        }
        EXPECT_NEAR(clip->FrameTime(c.frames), c.times[2], 1);
        ky::VideoClip::Close(clip);
    }
}

TEST(VideoClipTest, FramesComeDueByTheirTimestampsOnTheClipsClock) {
    kytest::TempDir dir;
    for (bool loop : {false, true}) {
        ky::VideoClip* clip = ky::VideoClip::Open(ClipTestWrite(dir, "c.mkv", 3), loop);
        ASSERT_NE(clip, nullptr);
        // Near the wrap of the 32-bit clock, which the timing must cross unharmed.
        uint32_t now = 0xFFFFFFFFu - 150;
        // Setting the clock restarts the timing, so frame 1 is due at this value of now. The steps
        // below add 99, 1 and 100, and the last of them takes the counter past its maximum to 49
        // while frame 3 is awaited.
        clip->SetClock([&] { return now; });
        EXPECT_TRUE(clip->IsFrameDue());
        clip->NextFrame();
        now += 99;
        EXPECT_FALSE(clip->IsFrameDue());
        now += 1;
        EXPECT_TRUE(clip->IsFrameDue());
        clip->NextFrame();
        EXPECT_EQ(clip->FrameNumber(), 3);
        now += 100;
        EXPECT_TRUE(clip->IsFrameDue());
        // Past the last frame: frame 1 again, due one frame after the last one's time when looping;
        // without a loop the clip starts over, due at once.
        clip->NextFrame();
        EXPECT_EQ(clip->FrameNumber(), 1);
        // Only 200 ms have passed since the start, and a looping clip of three frames of 100 ms
        // shows frame 1 again at 300.
        EXPECT_EQ(clip->IsFrameDue(), !loop);
        now += 100;
        EXPECT_TRUE(clip->IsFrameDue());
        clip->GoToFirst();
        EXPECT_TRUE(clip->IsFrameDue());
        ky::VideoClip::Close(clip);
    }
}

TEST(VideoClipTest, OpensTheClipInAByteRangeOfAFile) {
    kytest::TempDir dir;
    const std::vector<uint8_t> clipBytes = kytest::ReadBytes(ClipTestWrite(dir, "c.mkv", 4));
    // Filler on both sides makes the test fail if the range's start is ignored.
    std::vector<uint8_t> pack(1000 + clipBytes.size() + 500, 0xAB);
    std::copy(clipBytes.begin(), clipBytes.end(), pack.begin() + 1000);
    kytest::WriteBytes(dir / "pack.bin", pack);
    const int fd = ky::OpenFile((dir / "pack.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 1000, SEEK_SET), 1000);
    ky::VideoClip* clip = ky::VideoClip::OpenRange(fd, clipBytes.size(), false);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->FrameCount(), 4);
    // Moving by 0 from the current position only reports it: opening and decoding must not have
    // shifted the caller's descriptor.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1000);
    ky::VideoClip::Close(clip);
    // A range that starts elsewhere holds no clip.
    ASSERT_EQ(lseek(fd, 10, SEEK_SET), 10);
    // The range now begins with 990 bytes of filler instead of the clip's header.
    EXPECT_EQ(ky::VideoClip::OpenRange(fd, clipBytes.size(), false), nullptr);
    close(fd);
    EXPECT_EQ(ky::VideoClip::OpenRange(-1, 0, false), nullptr);
}

TEST(VideoClipTest, RefusesWhatIsNoClip) {
    kytest::TempDir dir;
    const std::vector<uint8_t> good = kytest::ReadBytes(ClipTestWrite(dir, "c.mkv", 4));
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E'};
    riff.resize(64, 0);
    // The cut clip keeps its genuine first 40 bytes but no picture, and the wave header names a
    // known format that carries no video.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"garbage", std::vector<uint8_t>(4096, 0x5A)},
        {"a wave file", riff},
    };
    for (const auto& [name, bytes] : cases) {
        kytest::WriteBytes(dir / "x.mkv", bytes);
        EXPECT_EQ(ky::VideoClip::Open(dir / "x.mkv", false), nullptr) << name;
    }
    EXPECT_EQ(ky::VideoClip::Open(dir / "missing.mkv", false), nullptr);
    EXPECT_EQ(ky::VideoClip::Open(dir.Path(), false), nullptr);
    EXPECT_EQ(ky::VideoClip::Open("", false), nullptr);
}

TEST(VideoClipTest, WriterRefusesABadDescription) {
    kytest::TempDir dir;
    // The default spec has no size, no frames and no draw callback, so it is refused before FFmpeg
    // is loaded or a file is created.
    ky::VideoClipSpec spec;
    std::string error;
    EXPECT_FALSE(ky::WriteVideoClip(dir / "a.mkv", spec, error));
    EXPECT_NE(error.find("bad clip description"), std::string::npos);
}

TEST(VideoClipTest, NumberedFramesReadBackTheirNumber) {
    std::vector<uint8_t> bgr(64 * 48 * 3);
    // 0 leaves all blocks black, 255 fills the low eight, and 40000 is above 32768 and so needs
    // the highest bit, the leftmost block.
    for (int32_t n : {0, 1, 5, 255, 40000}) {
        ky::DrawNumberedFrame(n, 64, 48, bgr.data(), 64 * 3);
        EXPECT_EQ(ky::ReadFrameNumber(64, 48, bgr.data(), 64 * 3), n);
    }
}

} // namespace
