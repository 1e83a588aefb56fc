#include "Display2/CStreamHolder.h"

#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemStream.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundStream.h"
#include "PlatformWindow/KyWindow.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Levels of the pieces: A plays at full music volume as 12700, at half (63 of 127) as 6300; B is
// told apart by its own level.
constexpr int16_t kHolderLevelA = 12700;
constexpr int16_t kHolderLevelB = 3000;

// The UI manager, the sound system on a recorded output, the stream player, two constant-level
// pieces and a holder whose loop clock the test sets.
class StreamHolderTest : public kytest::KernelTest {
protected:
    void SetUp() override {
        kytest::KernelTest::SetUp();
        if (HasFatalFailure()) return;
        kysoundtest::RecordOutputTo(Output());
        ASSERT_TRUE(CSoundSystem::Create(CUIManager::GetRef(), false));
        streams = CSoundSystemStream::GetRef();
        ASSERT_TRUE(streams);
        a = dir / "A.wav";
        b = dir / "B.wav";
        kytest::WriteBytes(
            a, kysoundtest::MakeLevelWave(kysoundtest::Frames(20000), kHolderLevelA, kHolderLevelA));
        kytest::WriteBytes(
            b, kysoundtest::MakeLevelWave(kysoundtest::Frames(24000), kHolderLevelB, kHolderLevelB));
    }
    void TearDown() override {
        holder.reset();
        StopSound();
        kytest::KernelTest::TearDown();
    }
    void MakeHolder(uint32_t start) {
        now = start;
        holder = std::make_unique<CStreamHolder>([this] { return now; });
    }
    void StopSound() {
        streams.reset();
        CSoundSystemStream::Destroy();
        CSoundSystem::Release();
    }
    // Dispatches the messages waiting now (the fade message among them).
    void Pump() {
        ky::Msg m;
        while (ky::PeekMessage(&m, true))
            ky::DispatchMessage(m);
    }
    // Whether the stream `seen` stands for is still open. A closed stream's block may be taken by the
    // next stream opened, so an open handle equal to it does not show by itself that the old stream
    // stayed: the pieces differ in length, which tells them apart.
    struct Seen {
        KyStreamHandle handle = nullptr;
        int32_t length = 0;
    };
    static Seen See(KyStreamHandle handle) { return {handle, handle ? handle->Length() : 0}; }
    bool StillOpen(const Seen& seen) const {
        return streams->IsOpen(seen.handle) && seen.handle->Length() == seen.length;
    }
    ky::SoundDriver* Driver() const { return CSoundSystem::GetRef()->GetDriver(); }
    std::string Output() const { return dir / "output.raw"; }

    kytest::TempDir dir;
    refcount_ptr<CSoundSystemStream> streams;
    std::unique_ptr<CStreamHolder> holder;
    uint32_t now = 0;
    std::string a, b;
};

class StreamHolderFadeTest : public StreamHolderTest, public ::testing::WithParamInterface<uint32_t> {};

// A fade of 2000 milliseconds from the start time: half the music volume halfway, the next piece at
// the end; the same when the 32-bit loop clock wraps during the fade.
TEST_P(StreamHolderFadeTest, FallsLinearlyAndStartsTheNextPieceAtTheEnd) {
    const uint32_t start = GetParam();
    MakeHolder(start);
    ASSERT_TRUE(holder->Play(a.c_str()));
    const KyStreamHandle first = holder->GetCurrentStream();
    const Seen firstSeen = See(first);
    ASSERT_TRUE(kysoundtest::WaitForMixing(Driver(), kysoundtest::Frames(60)));
    EXPECT_TRUE(holder->FadeTo(b.c_str(), 2000));
    EXPECT_TRUE(holder->IsFading());

    now = start + 1000;
    EXPECT_TRUE(holder->OnFadeTick());
    EXPECT_EQ(streams->GetStreamVolume(first), 63);
    ASSERT_TRUE(kysoundtest::WaitForMixing(Driver(), kysoundtest::Frames(60)));
    now = start + 1500;
    holder->OnFadeTick();
    EXPECT_EQ(streams->GetStreamVolume(first), 31);
    now = start + 1999;
    holder->OnFadeTick();
    Pump();
    EXPECT_EQ(holder->GetCurrentStream(), first);
    EXPECT_TRUE(holder->IsFading());

    now = start + 2000;
    holder->OnFadeTick();
    EXPECT_FALSE(holder->IsFading());
    Pump();
    const KyStreamHandle second = holder->GetCurrentStream();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(StillOpen(firstSeen));
    EXPECT_FALSE(holder->IsMainPlaying());
    EXPECT_EQ(streams->GetStreamVolume(second), streams->GetMusicVolume());
    ASSERT_TRUE(kysoundtest::WaitForMixing(Driver(), kysoundtest::Frames(60)));

    StopSound();
    const std::vector<kysoundtest::Run> runs =
        kysoundtest::LevelRuns(kysoundtest::ReadOutput(Output()), kysoundtest::Frames(20));
    // Full, then half, then the next piece at its own level, in that order.
    std::vector<int> levels;
    for (const kysoundtest::Run& r : runs)
        if (levels.empty() || levels.back() != r.left) levels.push_back(r.left);
    ASSERT_GE(levels.size(), 3u);
    EXPECT_NEAR(levels[0], kHolderLevelA, 60);
    EXPECT_NEAR(levels[1], kHolderLevelA * 63 / 127, 60);
    EXPECT_NEAR(levels[levels.size() - 1], kHolderLevelB, 60);
}

INSTANTIATE_TEST_SUITE_P(LoopTimes, StreamHolderFadeTest, ::testing::Values(10000u, 0xFFFFFFFFu - 999u));

// The same fade driven by the UI loop: the idle handler steps it, the posted message switches.
TEST_F(StreamHolderTest, TheMessageLoopDrivesTheFade) {
    Place();
    MakeHolder(10000);
    ASSERT_TRUE(holder->Play(a.c_str()));
    const KyStreamHandle first = holder->GetCurrentStream();
    const Seen firstSeen = See(first);
    EXPECT_TRUE(holder->FadeTo(b.c_str(), 2000));
    now = 11000;
    KyStreamHandle second = nullptr;
    int steps = 0;
    EXPECT_EQ(RunScript({[&] {
                             EXPECT_EQ(streams->GetStreamVolume(first), 63);
                             EXPECT_EQ(holder->GetCurrentStream(), first);
                             now = 12000;
                         },
                         [&] {},
                         [&] {
                             second = holder->GetCurrentStream();
                             steps = 3;
                         }}),
              0);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(holder->IsFading());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->Length(), firstSeen.length);
    EXPECT_FALSE(StillOpen(firstSeen));
}

TEST_F(StreamHolderTest, ZeroDurationSwitchesAtTheNextLoopTurnWithoutAVolumeChange) {
    MakeHolder(5000);
    ASSERT_TRUE(holder->Play(a.c_str()));
    const KyStreamHandle first = holder->GetCurrentStream();
    const Seen firstSeen = See(first);
    streams->SetStreamVolume(first, 90);
    EXPECT_TRUE(holder->FadeTo(b.c_str(), 0));
    EXPECT_FALSE(holder->IsFading());
    EXPECT_EQ(holder->GetCurrentStream(), first);
    EXPECT_EQ(streams->GetStreamVolume(first), 90);
    Pump();
    EXPECT_FALSE(StillOpen(firstSeen));
    ASSERT_NE(holder->GetCurrentStream(), nullptr);
    EXPECT_EQ(streams->GetStreamVolume(holder->GetCurrentStream()), streams->GetMusicVolume());

    // While the main piece is not playing, a fade switches at once as well.
    const KyStreamHandle second = holder->GetCurrentStream();
    const Seen secondSeen = See(second);
    EXPECT_TRUE(holder->FadeTo(a.c_str(), 3000));
    EXPECT_FALSE(holder->IsFading());
    Pump();
    EXPECT_FALSE(StillOpen(secondSeen));
    EXPECT_TRUE(streams->IsOpen(holder->GetCurrentStream()));

    // An empty next name closes and plays nothing.
    EXPECT_TRUE(holder->FadeTo("", 0));
    Pump();
    EXPECT_EQ(holder->GetCurrentStream(), nullptr);
}

TEST_F(StreamHolderTest, ResumeContinuesTheMainPieceWhereTheNextOneBegan) {
    MakeHolder(100);
    ASSERT_TRUE(holder->Play(a.c_str()));
    const KyStreamHandle first = holder->GetCurrentStream();
    ASSERT_TRUE(kysoundtest::WaitForMixing(Driver(), kysoundtest::Frames(150)));
    EXPECT_TRUE(holder->FadeTo(b.c_str(), 1000));
    now = 1100;
    holder->OnFadeTick();
    // The output holds from here, so the position the fade message saves is the one to come back to.
    Driver()->Release();
    const int32_t position = streams->GetPosition(first);
    EXPECT_GT(position, 0);
    Pump();
    EXPECT_EQ(holder->GetSavedPosition(), position);
    EXPECT_EQ(holder->GetMainStream(), a);

    holder->Resume(-1);
    const KyStreamHandle again = holder->GetCurrentStream();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(holder->IsMainPlaying());
    // Positions go to whole output frames and back to milliseconds: within one millisecond.
    EXPECT_NEAR(streams->GetPosition(again), position, 1);
    EXPECT_EQ(streams->GetStreamVolume(again), streams->GetMusicVolume());
    holder->Resume(40);
    EXPECT_EQ(streams->GetStreamVolume(holder->GetCurrentStream()), 40);
    EXPECT_NEAR(streams->GetPosition(holder->GetCurrentStream()), position, 1);
    ASSERT_TRUE(Driver()->Reacquire());

    // Play starts the main piece again from its beginning.
    ASSERT_TRUE(holder->Play(b.c_str()));
    EXPECT_EQ(holder->GetSavedPosition(), 0);
    EXPECT_EQ(holder->GetMainStream(), b);
}

// A switch already posted does not undo a later call.
TEST_F(StreamHolderTest, ALaterCallSupersedesAPostedSwitch) {
    MakeHolder(0);
    ASSERT_TRUE(holder->Play(a.c_str()));
    EXPECT_TRUE(holder->FadeTo(b.c_str(), 0));
    holder->Stop();
    Pump();
    EXPECT_EQ(holder->GetCurrentStream(), nullptr);

    EXPECT_TRUE(holder->FadeTo(b.c_str(), 0));
    ASSERT_TRUE(holder->Play(a.c_str()));
    const KyStreamHandle main = holder->GetCurrentStream();
    const Seen mainSeen = See(main);
    Pump();
    EXPECT_EQ(holder->GetCurrentStream(), main);
    EXPECT_TRUE(holder->IsMainPlaying());

    // Of two switches the later one wins; a fade begun after a posted switch runs on the main piece.
    EXPECT_TRUE(holder->FadeTo("", 0));
    EXPECT_TRUE(holder->FadeTo(b.c_str(), 1000));
    Pump();
    EXPECT_EQ(holder->GetCurrentStream(), main);
    EXPECT_TRUE(holder->IsFading());
    now = 1000;
    holder->OnFadeTick();
    Pump();
    EXPECT_FALSE(StillOpen(mainSeen));
    EXPECT_NE(holder->GetCurrentStream(), nullptr);
}

TEST_F(StreamHolderTest, ResumeBeforePlayOnlyCloses) {
    MakeHolder(0);
    EXPECT_TRUE(holder->FadeTo(b.c_str(), 500));
    Pump();
    const KyStreamHandle next = holder->GetCurrentStream();
    ASSERT_NE(next, nullptr);
    holder->Resume(-1);
    EXPECT_FALSE(streams->IsOpen(next));
    EXPECT_EQ(holder->GetCurrentStream(), nullptr);
    EXPECT_FALSE(holder->IsMainPlaying());
}

TEST_F(StreamHolderTest, StreamsClosedElsewhereAndMissingFilesAreHarmless) {
    MakeHolder(0);
    EXPECT_FALSE(holder->Play((dir / "none.wav").c_str()));
    EXPECT_EQ(holder->GetCurrentStream(), nullptr);
    EXPECT_TRUE(holder->GetMainStream().empty());

    ASSERT_TRUE(holder->Play(a.c_str()));
    EXPECT_TRUE(holder->FadeTo(b.c_str(), 1000));
    // The sound system closes every stream (program end, for one): the fade ends at the next tick
    // and the switch still happens.
    const KyStreamHandle first = holder->GetCurrentStream();
    streams->Close(first);
    now = 10;
    holder->OnFadeTick();
    EXPECT_FALSE(holder->IsFading());
    Pump();
    EXPECT_EQ(holder->GetSavedPosition(), 0);
    ASSERT_NE(holder->GetCurrentStream(), nullptr);

    // Stop keeps the main piece for a later Resume.
    holder->Stop();
    EXPECT_EQ(holder->GetCurrentStream(), nullptr);
    holder->Resume(-1);
    EXPECT_NE(holder->GetCurrentStream(), nullptr);
}

TEST_F(StreamHolderTest, DestroyingTheHolderClearsTheEndListeners) {
    MakeHolder(0);
    int calls = 0;
    holder->SetStreamEndHandler(MakeFunctorFn<KyStreamEndFunctor>([&](KyStreamHandle) { ++calls; }));
    holder->SetStreamEndOverride(MakeFunctorFn<KyStreamEndFunctor>([&](KyStreamHandle) { ++calls; }));
    const std::string shortPiece = dir / "short.wav";
    kytest::WriteBytes(shortPiece, kysoundtest::MakeLevelWave(kysoundtest::Frames(20), 1000, 1000));
    ASSERT_TRUE(holder->Play(shortPiece.c_str()));
    holder.reset();
    // The closed stream reports nothing; another one's end reaches no listener of the holder.
    KyStreamHandle other = streams->Open(shortPiece.c_str());
    ASSERT_NE(other, nullptr);
    streams->Start(other);
    ASSERT_TRUE(kysoundtest::WaitForMixing(Driver(), kysoundtest::Frames(100)));
    Pump();
    EXPECT_EQ(calls, 0);
}

} // namespace
