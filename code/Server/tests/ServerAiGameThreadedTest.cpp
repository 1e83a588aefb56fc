// The computer players inside the server, on a loop-back session: a scripted human and two computer
// players play ten turns, the slices measured on a test clock that moves 10 ms with every step; the
// computer player's slices run between two clients' requests; a battle against the human holds the
// computer player's turn until the human's client unpauses it.
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "Server/CServerAiHandle.h"
#include "Server/CScriptedTurnGame.h"
#include "ServerTestKit.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

using ServerAiGame = ServerWorldSuite;

// The computer player proper behind a test's watch on its steps.
class ServerAiForwardingHandle : public CForwardingAiHandle {
public:
    using CForwardingAiHandle::CForwardingAiHandle;
    CServerAiHandle& Played() const { return static_cast<CServerAiHandle&>(Inner()); }
    AiPlayer& Ai() const { return Played().GetAiHandle().GetAiPlayer(); }
};

// Each step moves the test clock on and is noted in the slice record: "S" a step with more work,
// "s" one without; the clock's reads are noted as "C".
class ClockedAiHandle : public ServerAiForwardingHandle {
public:
    ClockedAiHandle(std::unique_ptr<IServerAiHandle> inner, int64_t& clock, std::string& record)
        : ServerAiForwardingHandle(std::move(inner)), m_clock(clock), m_record(record) {}
    bool Step() override {
        m_clock += 10;
        const bool more = ServerAiForwardingHandle::Step();
        m_record += more ? "S" : "s";
        return more;
    }

private:
    int64_t& m_clock;
    std::string& m_record;
};

// Steps per slice from the record: a read of the clock after a step with more work checks the
// slice's time; any other read starts a slice.
std::vector<int32_t> ServerAiSlices(const std::string& record) {
    std::vector<int32_t> slices;
    char last = 0;
    for (char c : record) {
        if (c == 'C' && last != 'S') slices.push_back(0);
        if ((c == 'S' || c == 's') && !slices.empty()) ++slices.back();
        last = c;
    }
    return slices;
}

// The host alone on the human seat starts the game.
bool ServerAiStartAlone(ServerRig& rig, CScriptedClient& host) {
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    return rig.Join(host, "Ayla") && host.Send(human) && host.Send(start) &&
           host.PumpUntilClass("CStartScenarioMsg");
}

TEST_F(ServerAiGame, TenTurnsWithTwoComputerPlayersOnATestClock) {
    // Both are touched on the server thread only. They are made before the rig, so that they outlive
    // its server thread when an assertion ends the test early.
    int64_t clock = 0;
    std::string record;
    ServerRig rig;
    // The shortest timer: a computer player's act waits for the next slice.
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false), true, 10));
    rig.WithLogic([&](CNorServerLogic& logic) {
        logic.SetAiClock([&] {
            record += "C";
            return clock;
        });
        logic.SetAiHandleMaker([&logic, &clock, &record](const CNorvastID& player) {
            return std::make_unique<ClockedAiHandle>(logic.MakeComputerPlayer(player), clock, record);
        });
    });

    // Before the game starts the timer finds no current player: nothing is read or stepped.
    rig.WithLogic([&](CNorServerLogic& logic) {
        EXPECT_EQ(logic.CurrentPlayerIndex(), -1);
        logic.OnTimer();
    });
    CScriptedClient host;
    ASSERT_TRUE(ServerAiStartAlone(rig, host));
    std::string before;
    rig.WithLogic([&](CNorServerLogic&) { before = record; });

    CScriptedTurnGame game(host);
    std::vector<int32_t> turns;
    const bool played = game.Play(
        10, [&] { return host.GetCopy() && ObjectRecordSet(*host.GetCopy()) == rig.ModelRecords(); },
        [&](const CScriptedTurnGame::Turn& turn) { turns.push_back(turn.gameTurn); });
    ASSERT_TRUE(played) << game.GetError();
    EXPECT_EQ(turns, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    std::map<CNorvastID, int32_t> begun;
    ASSERT_TRUE(ServerBegunTurns(host, begun));
    std::string slices;
    rig.WithLogic([&](CNorServerLogic& logic) {
        slices = record;
        const CNorvastID self = logic.FindEntryByNetId(host.GetId())->player;
        int32_t computers = 0;
        for (const auto& handle : logic.GetAiHandles()) {
            const auto* clocked = dynamic_cast<const ClockedAiHandle*>(handle.get());
            ASSERT_NE(clocked, nullptr);
            if (clocked->GetPlayer() == self) {
                EXPECT_FALSE(clocked->IsOn());
                EXPECT_EQ(clocked->Played().GetEndTurnsAsked(), 0);
                continue;
            }
            ++computers;
            SCOPED_TRACE(clocked->GetPlayer().ToString().c_str());
            // One "EndTurn" per turn, each accepted: turns 1 to 9 are over, the tenth has not come.
            EXPECT_EQ(begun[clocked->GetPlayer()], 9);
            EXPECT_EQ(clocked->Played().GetEndTurnsAsked(), 9);
            EXPECT_EQ(clocked->Played().GetEndTurnsAccepted(), 9);
            EXPECT_EQ(clocked->Played().GetBonusesGranted(), 9);
        }
        EXPECT_EQ(computers, 2);
    });
    EXPECT_EQ(before.find('S'), std::string::npos) << "no step before the first turn";
    // A turn's steps never fit one slice: the third passes 25 ms and the slice ends, so every
    // computer turn fills at least one slice (the heretic's strategic layer works through several).
    const std::vector<int32_t> perSlice = ServerAiSlices(slices);
    int32_t full = 0;
    for (int32_t steps : perSlice) {
        EXPECT_LE(steps, 3);
        if (steps == 3) ++full;
    }
    EXPECT_GE(full, 18) << "at least one slice of three steps per computer turn";
}

// Two clients send requests while the neutral seat's computer player plays: its slices and the
// requests alternate on the server thread.
TEST_F(ServerAiGame, SlicesRunBetweenTwoClientsRequests) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    CNorvastID humanPlayer, hereticPlayer, neutralPlayer;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const CNorvastID scenario = logic.GetObjectMap()->GetId();
        humanPlayer = CSampleScenarioBuilder::PlayerId(scenario, 1);
        hereticPlayer = CSampleScenarioBuilder::PlayerId(scenario, 2);
        neutralPlayer = CSampleScenarioBuilder::PlayerId(scenario, 3);
    });
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CReqEndTurnMsg end;
        size_t mark = guest.GetReceived().size();
        ASSERT_TRUE(host.Send(end));
        ASSERT_TRUE(guest.Pump([&] { return ServerTurnInfoSince(guest, mark, hereticPlayer); }));
        mark = host.GetReceived().size();
        ASSERT_TRUE(guest.Send(end));
        // The neutral seat plays while both clients keep asking; the deadline only guards a hang.
        bool back = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!back && std::chrono::steady_clock::now() < deadline) {
            ASSERT_NE(ServerFlush(host, host.GetReceived().size()), std::vector<std::string>{"(no answer)"});
            ASSERT_NE(ServerFlush(guest, guest.GetReceived().size()),
                      std::vector<std::string>{"(no answer)"});
            back = ServerTurnInfoSince(host, mark, humanPlayer);
        }
        ASSERT_TRUE(back) << "the human's turn did not come back";
    }
    rig.WithLogic([&](CNorServerLogic& logic) {
        const auto* neutral = dynamic_cast<const CServerAiHandle*>(logic.FindAiHandle(neutralPlayer));
        ASSERT_NE(neutral, nullptr);
        EXPECT_EQ(neutral->GetEndTurnsAccepted(), 3);
    });
}

// Asks the server thread until no command waits for the computer players and `also` holds; false
// when that does not come within a minute (a hang).
bool ServerAiQueueDrained(ServerRig& rig, const std::function<bool(CNorServerLogic&)>& also = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        rig.WithLogic(
            [&](CNorServerLogic& logic) { done = logic.GetAiQueueLength() == 0 && (!also || also(logic)); });
        if (!done) std::this_thread::yield();
    }
    return done;
}

// Its steps wait while `hold` is set.
class HeldAiHandle : public ServerAiForwardingHandle {
public:
    using ServerAiForwardingHandle::ServerAiForwardingHandle;
    bool Step() override { return !hold && ServerAiForwardingHandle::Step(); }

    // Set and read on the server thread.
    bool hold = true;
};

// A battle of the heretic's computer player against the human keeps it waiting until the human's
// client asks the server to unpause it; one against the neutral seat's computer player ends the
// wait by itself.
TEST_F(ServerAiGame, ABattleAgainstTheHumanHoldsTheTurnUntilTheUnpause) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    rig.WithLogic([&](CNorServerLogic& logic) {
        logic.SetAiHandleMaker([&logic](const CNorvastID& player) {
            return std::make_unique<HeldAiHandle>(logic.MakeComputerPlayer(player));
        });
    });
    CScriptedClient host;
    ASSERT_TRUE(ServerAiStartAlone(rig, host));
    ASSERT_NE(ServerFlush(host, 0), std::vector<std::string>{"(no answer)"});

    CNorvastID humanPlayer, hereticPlayer, neutralPlayer, humanStack, hereticStack, neutralStack;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const INorvastObjectMap* map = logic.GetObjectMap();
        humanPlayer = CSampleScenarioBuilder::PlayerId(map->GetId(), 1);
        hereticPlayer = CSampleScenarioBuilder::PlayerId(map->GetId(), 2);
        neutralPlayer = CSampleScenarioBuilder::PlayerId(map->GetId(), 3);
        for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(map, *it.GetId());
            CNorvastID& kept = stack->GetOwner() == humanPlayer     ? humanStack
                               : stack->GetOwner() == hereticPlayer ? hereticStack
                                                                    : neutralStack;
            if (kept.IsEmpty()) kept = *it.GetId();
        }
        // Only the heretic's steps wait.
        static_cast<HeldAiHandle*>(logic.FindAiHandle(neutralPlayer))->hold = false;
    });
    ASSERT_FALSE(humanStack.IsEmpty() || hereticStack.IsEmpty() || neutralStack.IsEmpty());

    CReqEndTurnMsg end;
    ASSERT_TRUE(host.Send(end));
    // The heretic's turn has started once its computer player has taken the turn info.
    HeldAiHandle* heretic = nullptr;
    ASSERT_TRUE(ServerAiQueueDrained(rig, [&](CNorServerLogic& logic) {
        heretic = static_cast<HeldAiHandle*>(logic.FindAiHandle(hereticPlayer));
        return heretic->Ai().IsTurnActive();
    }));

    // Sends the battle's start and end as the server would, and lets the computer players read them.
    auto battle = [&](const CNorvastID& defender) {
        rig.WithLogic([&](CNorServerLogic& logic) {
            CCmdBattleStartMsg startMsg;
            startMsg.battle.Init(logic.GetObjectMap(), hereticStack, defender, nullptr);
            logic.SendCommand(startMsg, false);
            CCmdBattleEndMsg endMsg;
            endMsg.battle = startMsg.battle;
            logic.SendCommand(endMsg, false);
        });
        ASSERT_TRUE(ServerAiQueueDrained(rig));
    };
    int32_t waiting = -1;
    ASSERT_NO_FATAL_FAILURE(battle(neutralStack));
    rig.WithLogic([&](CNorServerLogic&) { waiting = heretic->Ai().GetWaitingCounter(); });
    EXPECT_EQ(waiting, 0) << "a battle between the computers ends the wait by itself";

    ASSERT_NO_FATAL_FAILURE(battle(humanStack));
    rig.WithLogic([&](CNorServerLogic& logic) {
        waiting = heretic->Ai().GetWaitingCounter();
        heretic->hold = false;
        // Its slices come, and it does not step on.
        for (size_t slice = 0; slice < 2 * logic.GetAiHandles().size(); ++slice)
            logic.AiTimeSlice();
        EXPECT_TRUE(heretic->Ai().IsTurnActive());
        EXPECT_EQ(heretic->Ai().GetCurrentIndex(), 0u);
        EXPECT_EQ(heretic->Played().GetEndTurnsAsked(), 0);
    });
    EXPECT_EQ(waiting, 1);

    const size_t mark = host.GetReceived().size();
    CUnpauseAIMsg unpause;
    ASSERT_TRUE(host.Send(unpause));
    // The rest of its turn may bring more battles against him: he answers them as a client does.
    ASSERT_TRUE(ServerPumpAnsweringBattles(host, humanPlayer, mark,
                                           [&] { return ServerTurnInfoSince(host, mark, humanPlayer); }));
    rig.WithLogic([&](CNorServerLogic&) {
        EXPECT_EQ(heretic->Played().GetEndTurnsAsked(), 1);
        EXPECT_EQ(heretic->Played().GetEndTurnsAccepted(), 1);
    });
}

} // namespace
