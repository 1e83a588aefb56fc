#include "PlatformSound/KySoundStream.h"

#include "PlatformSound/tests/KySoundOutputFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace kysoundtest;

struct StreamEnds {
    std::atomic<int> count{0};
    std::atomic<ky::SoundStream*> last{nullptr};
    static void Routine(ky::SoundStream* s, void* user) {
        auto* log = static_cast<StreamEnds*>(user);
        log->last.store(s);
        ++log->count;
    }
};

class SoundStreamTest : public SoundOutputTest {
protected:
    ky::SoundStream* OpenLevel(const std::string& name, int ms, int16_t left, int16_t right) {
        ky::SoundStream* s =
            ky::SoundStream::Open(driver, WriteFile(name, MakeLevelWave(Frames(ms), left, right)));
        if (s) s->SetEndRoutine(&StreamEnds::Routine, &ends);
        return s;
    }
    StreamEnds ends;
};

TEST_F(SoundStreamTest, PlaysAtItsVolumeToTheEndAndReportsOnce) {
    ky::SoundStream* s = OpenLevel("a.wav", 100, 8000, 4000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Status(), ky::SoundStream::STATUS_STOPPED);
    EXPECT_EQ(s->Length(), 100);
    s->SetVolume(63);
    EXPECT_EQ(s->Volume(), 63);
    ASSERT_TRUE(WaitMixed(40));
    EXPECT_EQ(s->Position(), 0); // opened streams wait for Start
    s->Start();
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 1; }));
    EXPECT_EQ(ends.last.load(), s);
    EXPECT_EQ(s->Status(), ky::SoundStream::STATUS_DONE);
    EXPECT_EQ(s->Position(), 100);
    ASSERT_TRUE(WaitMixed(60));
    EXPECT_EQ(ends.count.load(), 1);
    ky::SoundStream::Close(s);
    // 8000 and 4000 at 63/127: 3969 and 1984.
    const auto pcm = CloseAndRead();
    EXPECT_EQ(FramesAtLevel(LevelRuns(pcm, 1), 3969, 1984, 1), Frames(100));
    EXPECT_EQ(SoundingFrames(pcm), Frames(100));
}

TEST_F(SoundStreamTest, SeveralStreamsPlayTogether) {
    ky::SoundStream* a = OpenLevel("a.wav", 150, 4000, 4000);
    ky::SoundStream* b = OpenLevel("b.wav", 150, 3000, 1000);
    ky::SoundStream* c = OpenLevel("c.wav", 150, 500, 500);
    ASSERT_TRUE(a && b && c);
    // Started while the output holds, and decoded ahead, they begin in one mixing pass however busy
    // the machine is.
    driver->Release();
    a->Start();
    b->Start();
    c->Start();
    ASSERT_TRUE(
        kytest::WaitUntil([&] { return a->IsDecodedAhead() && b->IsDecodedAhead() && c->IsDecodedAhead(); }));
    ASSERT_TRUE(driver->Reacquire());
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 3; }));
    for (auto* s : {a, b, c})
        ky::SoundStream::Close(s);
    EXPECT_GT(FramesAtLevel(LevelRuns(CloseAndRead(), 1), 7500, 5500), Frames(100));
}

TEST_F(SoundStreamTest, LoopCountRepeatsAndZeroLoopsUntilClosed) {
    ky::SoundStream* s = OpenLevel("a.wav", 50, 6000, 6000);
    ASSERT_NE(s, nullptr);
    s->SetLoopCount(3);
    EXPECT_EQ(s->LoopCount(), 3);
    s->Start();
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 1; }));
    ky::SoundStream::Close(s);

    ky::SoundStream* forever = OpenLevel("b.wav", 30, 2000, 2000);
    ASSERT_NE(forever, nullptr);
    forever->SetLoopCount(0);
    forever->Start();
    // Waits for six loops (the position falls back at each) rather than for a time, so that a busy
    // machine that feeds the output late still hears more than 150 ms.
    int wraps = 0;
    int32_t last = 0;
    ASSERT_TRUE(kytest::WaitUntil([&] {
        const int32_t now = forever->Position();
        if (now < last) ++wraps;
        last = now;
        return wraps >= 6;
    }));
    EXPECT_EQ(forever->Status(), ky::SoundStream::STATUS_PLAYING);
    ky::SoundStream::Close(forever);
    EXPECT_EQ(ends.count.load(), 1);

    const auto runs = LevelRuns(CloseAndRead(), 1);
    EXPECT_EQ(FramesAtLevel(runs, 6000, 6000), 3 * Frames(50));
    EXPECT_GT(FramesAtLevel(runs, 2000, 2000), Frames(150));
}

TEST_F(SoundStreamTest, PauseHoldsAndPositionMoves) {
    ky::SoundStream* s = OpenLevel("a.wav", 400, 3000, 3000);
    ASSERT_NE(s, nullptr);
    // Looping until the pause, so that it cannot play out first however late the test runs.
    s->SetLoopCount(0);
    s->Start();
    ASSERT_TRUE(kytest::WaitUntil([&] { return s->Position() > 0; }));
    s->Pause(true);
    EXPECT_TRUE(s->IsPaused());
    // The pass under way at the pause may still take frames; none after it does.
    ASSERT_TRUE(WaitMixed(0));
    const int32_t held = s->Position();
    EXPECT_GT(held, 0);
    ASSERT_TRUE(WaitMixed(100));
    EXPECT_EQ(s->Position(), held);
    // One more play (the loops decoded so far count), from 350 ms on.
    s->SetLoopCount(1);
    s->SetPosition(350);
    EXPECT_EQ(s->Position(), 350);
    // The rest decoded first, so that it plays in one piece.
    ASSERT_TRUE(kytest::WaitUntil([&] { return s->IsDecodedAhead(); }));
    s->Pause(false);
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 1; }));
    ky::SoundStream::Close(s);

    ky::SoundStream* other = OpenLevel("b.wav", 60, 1000, 1000);
    ASSERT_NE(other, nullptr);
    other->SetPosition(5000);
    EXPECT_EQ(other->Position(), 60); // clamped to the length
    ky::SoundStream::Close(other);

    // Played: the part before the pause, a silence at least as long as the wait, and the last 50 ms.
    const auto pcm = CloseAndRead();
    EXPECT_GE(LongestInnerSilence(pcm), Frames(100));
    EXPECT_EQ(SoundingFramesAfterSilence(pcm, Frames(100)), Frames(50));
    EXPECT_GE(SoundingFrames(pcm) - Frames(50), int64_t(held) * 441 / 10);
}

TEST_F(SoundStreamTest, AStreamThatPlayedOutStartsAgainFromTheBeginning) {
    ky::SoundStream* s = OpenLevel("a.wav", 40, 5000, 5000);
    ASSERT_NE(s, nullptr);
    s->Start();
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 1; }));
    s->Start();
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 2; }));
    ky::SoundStream::Close(s);
    EXPECT_EQ(SoundingFrames(CloseAndRead()), 2 * Frames(40));
}

TEST_F(SoundStreamTest, Mp3FileStreams) {
    const std::string wav = WriteFile("tone.wav", MakeToneWave(Frames(200), 10000, 330));
    if (!EncodeMp3(wav, dir / "tone.mp3")) GTEST_SKIP() << "no MP3 encoder";
    ky::SoundStream* s = ky::SoundStream::Open(driver, dir / "tone.mp3");
    ASSERT_NE(s, nullptr);
    s->SetEndRoutine(&StreamEnds::Routine, &ends);
    EXPECT_NEAR(s->Length(), 200, 40);
    s->Start();
    ASSERT_TRUE(kytest::WaitUntil([&] { return ends.count.load() == 1; }));
    ky::SoundStream::Close(s);
    const auto pcm = CloseAndRead();
    EXPECT_GT(SoundingFrames(pcm), Frames(180));
    EXPECT_NEAR(Peak(pcm), 10000, 1000);
}

// File names are local file paths only: protocol prefixes and playlists do not open other sources.
TEST_F(SoundStreamTest, OnlyLocalMusicFilesOpen) {
    WriteFile("a.wav", MakeLevelWave(Frames(20), 1000, 1000));
    WriteFile("b.wav", MakeLevelWave(Frames(20), 1000, 1000));
    kytest::WriteText(dir / "list.m3u8", "#EXTM3U\n#EXTINF:1,\n" + (dir / "a.wav") + "\n");
    kytest::WriteText(dir / "junk.mp3", std::string(3000, 'x'));
    const std::string refused[] = {
        dir / "missing.wav",        dir / "junk.mp3",
        dir / "list.m3u8",          "concat:" + (dir / "a.wav") + "|" + (dir / "b.wav"),
        "http://127.0.0.1:9/x.mp3", "",
    };
    for (const std::string& path : refused)
        EXPECT_EQ(ky::SoundStream::Open(driver, path), nullptr) << path;
    EXPECT_EQ(ky::SoundStream::Open(nullptr, dir / "a.wav"), nullptr);
    ky::SoundStream* ok = ky::SoundStream::Open(driver, dir / "a.wav");
    EXPECT_NE(ok, nullptr);
    ky::SoundStream::Close(ok);
}

} // namespace
