// The computer players' time slice on the server thread, measured on a test clock that moves 10 ms
// with every step: a slice ends after the step past 25 ms, when the handle has no more work, or at
// once when a command for the computer players waits; the handles that are on take the slices in
// turn; the timer does nothing without a current player; the scenario's end stops a slice.
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Server/CNorServerLogic.h"
#include "Server/IServerAiHandle.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A handle with `work` steps to do; each step moves the test clock on by 10 ms and may run `during`.
class SliceCountingHandle : public IServerAiHandle {
public:
    SliceCountingHandle(const CNorvastID& player, int64_t& clock, bool on)
        : m_player(player), m_clock(clock), m_on(on) {}
    const CNorvastID& GetPlayer() const override { return m_player; }
    bool IsOn() const override { return m_on; }
    void SetOn(bool on) override { m_on = on; }
    bool WantsCommand(int32_t) const override { return true; }
    void OnCommand(const CCommandMsg&) override {}
    void TakeOverTurn(int32_t) override {}
    bool Step() override {
        ++steps;
        m_clock += 10;
        if (during) during();
        return --work > 0;
    }

    int32_t steps = 0;
    int32_t work = 1000;
    std::function<void()> during;

private:
    CNorvastID m_player;
    int64_t& m_clock;
    bool m_on;
};

class ServerAiSliceTest : public kytest::WorldSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        m_logic = std::make_unique<CNorServerLogic>(nullptr, false, false, 3);
        m_logic->SetAiClock([this] { return m_clock; });
    }
    SliceCountingHandle& Add(const char* player, bool on) {
        auto handle = std::make_unique<SliceCountingHandle>(CNorvastID::FromString(player), m_clock, on);
        SliceCountingHandle& added = *handle;
        m_logic->AddAiHandle(std::move(handle));
        return added;
    }

    int64_t m_clock = 1000;
    std::unique_ptr<CNorServerLogic> m_logic;
};

TEST_F(ServerAiSliceTest, ASliceEndsAfterTheStepPastItsTimeOrWhenTheWorkIsDone) {
    SliceCountingHandle& only = Add("S001PL0001", true);
    m_logic->SetCurrentPlayerIndex(0);
    m_logic->OnTimer();
    // 10, 20, 30 ms: the third step passes 25 ms.
    EXPECT_EQ(only.steps, 3);
    // A single handle that is on stays current.
    EXPECT_EQ(m_logic->GetCurrentAiHandle(), 0u);
    only.work = 2;
    m_logic->OnTimer();
    EXPECT_EQ(only.steps, 5) << "the slice ends when the handle has no more work";
}

TEST_F(ServerAiSliceTest, HandlesThatAreOnTakeTheSlicesInTurn) {
    SliceCountingHandle& a = Add("S001PL0001", true);
    SliceCountingHandle& off = Add("S001PL0002", false);
    SliceCountingHandle& c = Add("S001PL0003", true);
    m_logic->SetCurrentPlayerIndex(0);
    const size_t expected[] = {2, 0, 2, 0};
    for (size_t tick = 0; tick < 4; ++tick) {
        EXPECT_TRUE(m_logic->AiTimeSlice());
        EXPECT_EQ(m_logic->GetCurrentAiHandle(), expected[tick]) << "after tick " << tick;
    }
    EXPECT_EQ(a.steps, 6);
    EXPECT_EQ(c.steps, 6);
    EXPECT_EQ(off.steps, 0);
}

TEST_F(ServerAiSliceTest, TheTimerIdlesWithoutACurrentPlayerOrHandle) {
    EXPECT_FALSE(m_logic->AiTimeSlice()) << "no handle: no current handle";
    SliceCountingHandle& only = Add("S001PL0001", true);
    m_logic->SetCurrentPlayerIndex(-1);
    m_logic->OnTimer();
    EXPECT_EQ(only.steps, 0);
}

TEST_F(ServerAiSliceTest, AQueuedCommandEndsTheSliceBeforeAnyStep) {
    SliceCountingHandle& a = Add("S001PL0001", true);
    Add("S001PL0003", true);
    m_logic->SetCurrentPlayerIndex(0);
    CCmdUnpauseAIMsg unpause;
    m_logic->SendCommand(unpause, false);
    ASSERT_EQ(m_logic->GetAiQueueLength(), 1u);
    EXPECT_TRUE(m_logic->AiTimeSlice());
    EXPECT_EQ(a.steps, 0);
    EXPECT_EQ(m_logic->GetCurrentAiHandle(), 1u) << "the slice still moves the current handle on";
}

TEST_F(ServerAiSliceTest, TheScenarioEndingInAStepEndsTheSlice) {
    SliceCountingHandle& a = Add("S001PL0001", true);
    SliceCountingHandle& b = Add("S001PL0003", true);
    m_logic->SetCurrentPlayerIndex(0);
    a.during = [&] {
        m_logic->ScenarioWon(a.GetPlayer());
        m_logic->CheckScenarioEnd();
    };
    EXPECT_TRUE(m_logic->AiTimeSlice());
    EXPECT_EQ(a.steps, 1);
    EXPECT_TRUE(m_logic->HasWinnerRecord());
    // The end switched every handle off: no handle is current and the timer has nothing to do.
    EXPECT_EQ(m_logic->GetCurrentAiHandle(), CNorServerLogic::kNoAiHandle);
    EXPECT_FALSE(m_logic->AiTimeSlice());
    EXPECT_EQ(b.steps, 0);
}

} // namespace
