// The frame loop as the program runs it: the presentation manager over a renderer on a recording
// device, drawing from the UI loop's idle turns, with the manual clock stepping the loop's time.
#include "Display2/CRendererImpl.h"

#include "Display2/CLockedSurface.h"
#include "Display2/IKyAnimation.h"
#include "Display2/IKyTexture.h"
#include "PlatformWindow/KyTimerClock.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::RasterizerJournal;

// One colour and no upload requests: these tests look at the order and number of draws, not at
// pixels.
class PlSolid : public IKyTexture {
public:
    void WritePixels(CLockedSurface& surface) override { surface.FillRect(0x1234, surface.GetArea()); }
    bool NeedsUpload() override { return false; }
};

// A presentation that notes its level and draws its texture at a place of its own.
class PlLevel : public CKyPresentationManager::IPresentation {
public:
    // The x position identifies the level in the device's journal, where no name is recorded. The
    // list of names is held by reference and must outlive the presentation.
    PlLevel(std::string name, std::vector<std::string>& out, CKyTextureHandle texture, int x)
        : m_name(std::move(name)), m_out(out), m_texture(std::move(texture)), m_x(x) {}
    void Present(IKyRenderer2* renderer) override {
        m_out.push_back(m_name);
        const CKyPoint at(m_x, 0);
        renderer->DrawTexture(m_texture, &at, nullptr, nullptr, nullptr);
        // Runs after the level is noted and drawn but still inside the frame, so a test can change
        // things while presenting is under way.
        if (action) action();
    }
    std::function<void()> action;

private:
    std::string m_name;
    std::vector<std::string>& m_out;
    CKyTextureHandle m_texture;
    int m_x;
};

// An animation that notes the loop time of each update, in milliseconds after the start.
class PlTimes : public IKyAnimation {
public:
    PlTimes(CUIManager& ui, uint32_t start) : m_ui(ui), m_start(start) {}
    // The unsigned subtraction stays right across the wrap: with a start of 0xFFFFFFB9, which is
    // 71 below 2^32, a loop time of 2 gives 73.
    void Update() override { times.push_back(m_ui.GetLoopTime() - m_start); }
    std::vector<uint32_t> times;

private:
    CUIManager& m_ui;
    uint32_t m_start;
};

// Gives each test a kernel, a presentation manager and a renderer over a recording rasterizer,
// taken down in the opposite order. A test may call TearDown and SetUp itself to start afresh,
// after which journal, pm and renderer are new.
class PresentationLoopTest : public kytest::KernelTest {
public:
    void SetUp() override {
        // The kernel and the renderer read the loop's time at their creation: the clock is set first.
        clock.SetMs(start);
        KernelTest::SetUp();
        Place();
        auto factory = std::make_unique<kytest::RecordingRasterizerFactory>();
        // Taken before the factory is moved away. The journal is shared, so it can still be read
        // after the rasterizer has been destroyed.
        journal = factory->Journal();
        ASSERT_TRUE(CreatePresentationManager(&log, std::move(factory), manager, CRendererCreateInfo()));
        pm = GetPresentationManager();
        renderer = static_cast<CRendererImpl*>(pm->GetRenderer());
    }
    void TearDown() override {
        // The fixture lets go of its own pointer and reference first, so that they do not outlast
        // the release below. The kernel goes last, as it was made first.
        renderer = nullptr;
        pm = {};
        ReleasePresentationManager();
        KernelTest::TearDown();
    }

    // The renderer is given the owner's address, so tests declare the owner before the handles
    // made from it.
    CKyTextureHandle Texture(IKyTexture& owner) {
        const CKyPoint size(8, 8);
        return renderer->CreateTexture(&owner, &size, 0, 255);
    }

    ky::ManualTimerClock clock;
    // The zero point for the times in the tests, far from the wrap. A derived fixture can change
    // it in its constructor, which runs before SetUp reads it.
    uint32_t start = 1000000;
    kytest::RecordingLog log;
    std::shared_ptr<RasterizerJournal> journal;
    refcount_ptr<CKyPresentationManager> pm;
    CRendererImpl* renderer = nullptr;
};

// The loop's clock starts just before it wraps at 2^32.
class PresentationLoopWrapTest : public PresentationLoopTest {
public:
    // The second tick is due 5 ms before the wrap and comes after it.
    PresentationLoopWrapTest() { start = 0xFFFFFFB9u; }
};

TEST_F(PresentationLoopTest, LevelsArePresentedInAscendingOrderEveryFrame) {
    PlSolid solid;
    std::vector<std::string> out;
    PlLevel l1("1", out, Texture(solid), 0), l5("5", out, Texture(solid), 10),
        l10("10", out, Texture(solid), 20), l16("16", out, Texture(solid), 30),
        lMax("4294967295", out, Texture(solid), 40);
    // Added out of order on purpose, so that the order seen can only come from the level numbers.
    EXPECT_TRUE(pm->AddPresentation(&l16, 16));
    EXPECT_TRUE(pm->AddPresentation(&lMax, 4294967295u));
    EXPECT_TRUE(pm->AddPresentation(&l1, 1));
    EXPECT_TRUE(pm->AddPresentation(&l10, 10));
    EXPECT_TRUE(pm->AddPresentation(&l5, 5));
    // Level 10 already holds l10 and takes no second presentation. The refusal leaves l1 at level
    // 1, where it still appears once per frame.
    EXPECT_FALSE(pm->AddPresentation(&l1, 10));
    int frames = 0;
    EXPECT_EQ(RunScript({[&] { frames = renderer->GetFrameNumber(); }, [] {}}), 0);
    ASSERT_GT(frames, 0);
    // At least two whole frames; the remainder check below shows that none was cut short.
    ASSERT_GE(out.size(), 10u);
    ASSERT_EQ(out.size() % 5, 0u);
    for (size_t i = 0; i < out.size(); i += 5)
        EXPECT_EQ(std::vector<std::string>(out.begin() + i, out.begin() + i + 5),
                  (std::vector<std::string>{"1", "5", "10", "16", "4294967295"}));
    // The device drew them in that order too.
    std::vector<std::string> first;
    // The first five blits belong to one frame, and their x values 0 to 40 stand for the five
    // levels in ascending order.
    for (const kytest::RecordedBlit& b : journal->blits)
        if (first.size() < 5) first.push_back(std::to_string(b.at.x));
    EXPECT_EQ(first, (std::vector<std::string>{"0", "10", "20", "30", "40"}));
}

// AddAnimation's list is due every 66 ms and AddAnimation2's every 33 ms, but a list ticks at most
// once per frame. Missed ticks are not made up: a step of 100 ms gives one tick, not three.
TEST_F(PresentationLoopTest, AnimationListsTickByTheLoopsClock) {
    struct Case {
        const char* name;
        uint32_t step;
        // Expected update times in milliseconds after the case began, for the two lists.
        std::vector<uint32_t> times66, times33;
    };
    const Case cases[] = {
        // Many frames between steps of 33 ms: the 33 ms list ticks twice per tick of the other.
        {"high frame rate", 33, {66, 132, 198, 264}, {33, 66, 99, 132, 165, 198, 231, 264}},
        // One frame per 100 ms: both lists tick once per frame.
        {"10 frames a second",
         100,
         {100, 200, 300, 400, 500, 600, 700, 800},
         {100, 200, 300, 400, 500, 600, 700, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, so that the times count from the loop time of the kernel now
        // in use.
        const uint32_t at = manager->GetLoopTime();
        PlTimes slow(*manager, at), fast(*manager, at);
        ASSERT_TRUE(renderer->AddAnimation(&slow));
        ASSERT_TRUE(renderer->AddAnimation2(&fast));
        std::vector<std::function<void()>> steps;
        for (int i = 0; i < 8; ++i)
            steps.push_back([&] { clock.Advance(c.step); });
        // Leaves the loop a turn after the eighth advance, whose tick at 264 or 800 ms is expected
        // too.
        steps.push_back([] {});
        EXPECT_EQ(RunScript(steps), 0);
        // Both animations live only for this pass of the loop, so the renderer must not keep their
        // addresses.
        renderer->RemoveAnimation(&slow);
        renderer->RemoveAnimation2(&fast);
        EXPECT_EQ(slow.times, c.times66);
        EXPECT_EQ(fast.times, c.times33);
        // The loop ended with the window: the next case gets a fresh kernel and renderer.
        TearDown();
        // Needed after the last case as well, because the framework's own TearDown follows and
        // expects a fixture that is set up.
        SetUp();
    }
}

// The steps add up to 33, 73, 106, 139 and 172 ms, and the start is 71 ms before the wrap. The
// second tick is due at 2^32 - 5, but the frame comes at loop time 2. Comparing the two as plain
// numbers would find 2 too early and stop the ticking.
TEST_F(PresentationLoopWrapTest, ALoopTimeCrossing2To32KeepsTicking) {
    PlTimes fast(*manager, start);
    ASSERT_TRUE(renderer->AddAnimation2(&fast));
    std::vector<std::function<void()>> steps;
    for (uint32_t ms : {33u, 40u, 33u, 33u, 33u})
        steps.push_back([this, ms] { clock.Advance(ms); });
    steps.push_back([] {});
    EXPECT_EQ(RunScript(steps), 0);
    EXPECT_EQ(fast.times, (std::vector<uint32_t>{33, 73, 106, 139, 172}));
}

TEST_F(PresentationLoopTest, TheAnimationListsDoNotChangeWhilePresenting) {
    PlSolid solid;
    std::vector<std::string> out;
    PlLevel level("1", out, Texture(solid), 0);
    PlTimes late(*manager, start), kept(*manager, start);
    ASSERT_TRUE(renderer->AddAnimation2(&kept));
    bool answer = false;
    // Runs in every frame. The add answers true and still leaves late out of the list, and the
    // removal leaves kept in it, so callers cannot take the answer as proof that the animation
    // will run.
    level.action = [&] {
        answer = renderer->AddAnimation2(&late);
        renderer->RemoveAnimation2(&kept);
    };
    pm->AddPresentation(&level, 1);
    EXPECT_EQ(RunScript({[&] { clock.Advance(100); }, [] {}, [&] { clock.Advance(100); }, [] {}}), 0);
    EXPECT_TRUE(answer);
    EXPECT_TRUE(late.times.empty());
    EXPECT_EQ(kept.times, (std::vector<uint32_t>{100, 200}));
}

// Each note comes one empty step after its advance, so that a frame with the new duration has been
// drawn before the rate is read.
TEST_F(PresentationLoopTest, FrameRateFromTheFramesDurations) {
    std::vector<float> rates;
    const auto note = [&] { rates.push_back(renderer->GetFps()); };
    // Frames without time passing leave the rate as it is; the first one with a duration sets it.
    EXPECT_EQ(RunScript({note, [&] { clock.Advance(50); }, [] {}, note, [&] { clock.Advance(25); }, [] {},
                         note, [&] { clock.Advance(100); }, [] {}, note}),
              0);
    ASSERT_EQ(rates.size(), 4u);
    // No time has passed yet, so there is no duration to work from.
    EXPECT_EQ(rates[0], 0.0f);
    EXPECT_FLOAT_EQ(rates[1], 20.0f);
    // Later durations are smoothed, with 0.8 of the old rate and 0.2 of the new. 25 ms is 40
    // frames a second, so 16 + 8 = 24; then 100 ms is 10 a second, and 19.2 + 2 = 21.2.
    EXPECT_FLOAT_EQ(rates[2], 0.8f * 20 + 0.2f * 40);
    EXPECT_FLOAT_EQ(rates[3], 0.8f * 24 + 0.2f * 10);
}

TEST_F(PresentationLoopTest, NoFramesWhileInactiveOrMinimised) {
    int frames = 0;
    ky::MainWindow* window = kernel->GetWindow();
    // Runs one step after the event was pushed, when the loop has handled it, and takes the frame
    // count that the following steps compare with.
    const auto quiet = [&] {
        EXPECT_FALSE(manager->IsActive());
        EXPECT_FALSE(pm->OnIdle());
        frames = renderer->GetFrameNumber();
    };
    // Advances the clock after its check, so the next step also shows that 100 ms of elapsed time
    // bring no frame.
    const auto stillQuiet = [&] {
        EXPECT_EQ(renderer->GetFrameNumber(), frames);
        clock.Advance(100);
    };
    EXPECT_EQ(RunScript({
                  [&] { kytest::PushWindowEvent(kytest::WindowEvent::FocusLost); },
                  quiet,
                  stillQuiet,
                  [&] {
                      EXPECT_EQ(renderer->GetFrameNumber(), frames);
                      // The event is only queued here and takes effect after this step, so the
                      // count above still belongs to the inactive time.
                      kytest::PushWindowEvent(kytest::WindowEvent::FocusGained);
                  },
                  [&] {
                      // Only more frames are asked for, since the number of idle turns between two
                      // steps is not fixed.
                      EXPECT_GT(renderer->GetFrameNumber(), frames);
                      kytest::PushWindowEvent(kytest::WindowEvent::Minimized);
                  },
                  quiet,
                  stillQuiet,
                  [&] {
                      EXPECT_EQ(renderer->GetFrameNumber(), frames);
                      kytest::PushWindowEvent(kytest::WindowEvent::Restored);
                  },
                  [&] { EXPECT_GT(renderer->GetFrameNumber(), frames); },
              }),
              0);
    (void)window;
}

// The device goes with the window, while the renderer and the manager stay until TearDown and must
// still answer questions.
TEST_F(PresentationLoopTest, DestroyingTheMainWindowWhileTheLoopRuns) {
    PlSolid solid;
    std::vector<std::string> out;
    PlLevel level("1", out, Texture(solid), 0);
    pm->AddPresentation(&level, 1);
    int frames = 0;
    size_t presented = 0;
    EXPECT_EQ(RunScript({[&] {
                  // Both counts are taken just before the window goes. Equal values afterwards
                  // mean that no frame was started and no level was called.
                  frames = renderer->GetFrameNumber();
                  presented = out.size();
                  EXPECT_GT(frames, 0);
                  kernel->GetWindow()->Destroy();
              }}),
              0);
    EXPECT_EQ(journal->device, nullptr);
    EXPECT_EQ(journal->destroyed, 1);
    EXPECT_FALSE(renderer->CanDraw());
    EXPECT_EQ(renderer->GetFrameNumber(), frames);
    EXPECT_EQ(out.size(), presented);
    // The destructor is the last entry, so nothing was called on the device after its end.
    EXPECT_EQ(journal->calls.back(), "~RecordingRasterizer");
    // Asked directly, the manager draws nothing either.
    pm->PresentFrame();
    EXPECT_EQ(out.size(), presented);
}

} // namespace
