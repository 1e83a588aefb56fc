// A battle of the human seat against a neutral stack, played over the loop-back session by the
// scripted clients: the server asks the human, acts only on the human's answer to the record it
// kept, refuses the other client's, repeated and late answers, ignores a forged record, and lets
// the computer finish the battle of a human who leaves. Over TCP the guest answers from this
// process or from a process of his own (RunServer's client mode).
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/CBattleState.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ServerTcpGuest.h"
#include "ServerTestKit.h"
#include "TestSupport/KyChildProcess.h"

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

using ServerBattles = ServerWorldSuite;

const std::vector<std::string> kBattleRefused = {"CRefreshInfo", "CNorChatMsg"};
constexpr CKyPoint kLoopNeutral(19, 30);
constexpr CKyPoint kLoopHeretic(33, 24);

CNorvastID LoopStackAt(CNorServerLogic& logic, const CKyPoint& cell) {
    for (iterator_omap walk(logic.GetObjectMap(), kIdTypeStack); !walk.IsEnd(); walk.Next())
        if (const CNorStack* stack = GetStack(logic.GetObjectMap(), *walk.GetId());
            stack && !stack->IsInside() && stack->GetPosition() == cell)
            return *walk.GetId();
    return CNorvastID();
}

// The human company of three that waits in its capital.
CNorvastID LoopHumanCompany(CNorServerLogic& logic) {
    for (iterator_omap walk(logic.GetObjectMap(), kIdTypeStack); !walk.IsEnd(); walk.Next())
        if (const CNorStack* stack = GetStack(logic.GetObjectMap(), *walk.GetId());
            stack && stack->IsInside() && stack->GetGroup().GetUnits().size() >= 3 &&
            IsHumanPlayer(stack->GetOwner(), logic.GetObjectMap()))
            return *walk.GetId();
    return CNorvastID();
}

class BattleGame {
public:
    // Over the loop-back session the host's company fights; over TCP the guest's heretic stack,
    // the guest in a service of his own.
    explicit BattleGame(const std::string& gameDir, bool tcp = false) : fighter(tcp ? guest : host) {
        started = tcp ? StartOverTcp(gameDir)
                      : rig.Start(ServerTablesBuilder(gameDir, "S001SC0000", true, false)) &&
                            ServerStartTwoPlayers(rig, host, guest);
        if (!started) return;
        rig.WithLogic([&](CNorServerLogic& logic) {
            human = tcp ? LoopStackAt(logic, kLoopHeretic) : LoopHumanCompany(logic);
            neutral = LoopStackAt(logic, kLoopNeutral);
        });
        started = !human.IsEmpty() && !neutral.IsEmpty();
    }
    // Starts the battle on the server thread and waits until the fighter is asked.
    bool Start() {
        const size_t mark = fighter.GetReceived().size();
        rig.WithLogic([&](CNorServerLogic& logic) { logic.StartBattle(false, human, neutral); });
        return fighter.PumpUntilClass("CCmdBattleChooseActionMsg", mark);
    }
    bool StartOverTcp(const std::string& gameDir) {
        rig.service = TcpService(0);
        uint16_t sessionPort = 0, listingPort = 0;
        if (!rig.service || !rig.service->CreateSession(rig.session, kTcpTestApplication, "Battle", nullptr))
            return false;
        rig.server = std::make_unique<CNorServer>(rig.session.get(),
                                                  ServerTablesBuilder(gameDir, "S001SC0000", true, false));
        if (!rig.server->Start() || !KyNetGetHostPorts(rig.session.get(), sessionPort, listingPort) ||
            !rig.Join(host, "Ayla") || !remote.Join(listingPort) || !guest.Join(remote.session.get(), "Bram"))
            return false;
        const bool seen = guest.Pump([&] {
            bool joined = false;
            rig.WithLogic([&](CNorServerLogic& logic) { joined = logic.HasSeenJoin(guest.GetId()); });
            return joined;
        });
        CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
        CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
        CMenusReqStartGameMsg start;
        if (!seen || !host.Send(human) || !host.PumpUntilClass("CMenusAnsRaceMsg") || !guest.Send(heretic) ||
            !guest.PumpUntilClass("CMenusAnsRaceMsg") || !host.Send(start) ||
            !host.PumpUntilClass("CStartScenarioMsg"))
            return false;
        const size_t mark = guest.GetReceived().size();
        return guest.Send(start) && guest.PumpUntilClass("CStartScenarioMsg", mark);
    }
    std::optional<CServerBattles::KeptChoice> Kept() {
        std::optional<CServerBattles::KeptChoice> kept;
        rig.WithLogic([&](CNorServerLogic& logic) { kept = logic.GetBattles().GetKeptChoice(); });
        return kept;
    }
    // The computer's answer to the kept choice, carrying the kept record.
    CStackBattleActionMsg Answer(const CServerBattles::KeptChoice& kept) {
        CStackBattleActionMsg answer;
        rig.WithLogic([&](CNorServerLogic& logic) {
            CBattleState copy = kept.battle;
            CBatActionChoices choices;
            GetBattleActionChoices(logic.GetObjectMap(), &copy, kept.unit, choices);
            const CBattleChoice choice =
                CComputerBattleChooser().Choose(logic.GetObjectMap(), copy, kept.unit, choices);
            answer.kind = choice.kind;
            answer.target = choice.target;
            answer.attackOwner = choice.owner;
        });
        answer.battle = kept.battle;
        return answer;
    }
    // Sends the request and answers what the client received for it.
    std::vector<std::string> Send(CScriptedClient& client, CNetMsg& request) {
        // What was sent to the client before the request is not its answer.
        ServerFlush(client, client.GetReceived().size());
        const size_t mark = client.GetReceived().size();
        if (!client.Send(request)) return {"(not sent)"};
        return ServerFlush(client, mark);
    }
    bool StackExists(const CNorvastID& stack) {
        bool exists = false;
        rig.WithLogic(
            [&](CNorServerLogic& logic) { exists = GetStack(logic.GetObjectMap(), stack) != nullptr; });
        return exists;
    }

    ServerRig rig;
    TcpGuest remote;
    CScriptedClient host;
    CScriptedClient guest;
    CScriptedClient& fighter;
    bool started = false;
    CNorvastID human, neutral;
};

TEST_F(ServerBattles, HumanAgainstNeutralOverLoopBack) {
    BattleGame game(GameDir());
    ASSERT_TRUE(game.started);
    ASSERT_FALSE(game.human.IsEmpty());
    ASSERT_FALSE(game.neutral.IsEmpty());
    ASSERT_TRUE(game.Start());
    std::optional<CServerBattles::KeptChoice> kept = game.Kept();
    ASSERT_TRUE(kept);

    // The other client's answer is refused and changes nothing.
    CStackBattleActionMsg answer = game.Answer(*kept);
    EXPECT_EQ(game.Send(game.guest, answer), kBattleRefused);
    ASSERT_TRUE(game.Kept());
    EXPECT_TRUE(game.Kept()->battle == kept->battle);

    // A forged record: every enemy dead, round 200. The server goes on from its own record.
    CStackBattleActionMsg forged = game.Answer(*kept);
    forged.battle.SetRound(200);
    KyVector<CBattleUnitEntry> entries;
    forged.battle.CollectUnits(entries, false);
    for (const CBattleUnitEntry& entry : entries)
        if (!entry.IsAttacker()) forged.battle.SetStatus(entry.unitId, CBattleState::kStatusDead, true);
    const std::vector<std::string> acted = game.Send(game.host, forged);
    EXPECT_NE(acted, kBattleRefused);
    std::optional<CServerBattles::KeptChoice> next = game.Kept();
    ASSERT_TRUE(next);
    EXPECT_LT(next->battle.GetRound(), 100);
    // Repeated: the same answer again, now that the server asks about another unit, is refused.
    ASSERT_NE(next->unit, forged.attackOwner);
    EXPECT_EQ(game.Send(game.host, forged), kBattleRefused);
    ASSERT_TRUE(game.Kept());
    EXPECT_TRUE(game.Kept()->battle == next->battle);

    int answers = 0;
    for (kept = game.Kept(); kept && answers < 500; kept = game.Kept(), ++answers) {
        CStackBattleActionMsg honest = game.Answer(*kept);
        EXPECT_NE(game.Send(game.host, honest), kBattleRefused);
    }
    ASSERT_FALSE(game.Kept());
    bool open = true;
    game.rig.WithLogic([&](CNorServerLogic& logic) { open = !logic.NoOpenInteraction(); });
    EXPECT_FALSE(open);
    size_t ends = 0;
    for (const std::string& name : game.host.ClassesSince(0))
        ends += name == "CCmdBattleEndMsg";
    EXPECT_EQ(ends, 1u);
    // The loser is removed.
    EXPECT_NE(game.StackExists(game.human), game.StackExists(game.neutral));

    // A late answer is refused.
    EXPECT_EQ(game.Send(game.host, answer), kBattleRefused);
}

TEST_F(ServerBattles, HumanLeavingMidBattleLetsTheComputerFinish) {
    BattleGame game(GameDir());
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Kept());
    game.host.Leave();
    // The server hears of the leave on its own thread; the battle ends there.
    bool waiting = true;
    for (int i = 0; i < 100000 && waiting; ++i) {
        game.rig.WithLogic([&](CNorServerLogic& logic) {
            waiting = logic.GetBattles().GetKeptChoice().has_value() || !logic.NoOpenInteraction();
        });
        game.guest.PumpOnce();
    }
    EXPECT_FALSE(waiting);
    EXPECT_NE(game.StackExists(game.human), game.StackExists(game.neutral));
}

// A battle lives in memory only: a save while it waits for the human writes nothing, answers false
// and leaves the battle and the objects as they were; so too when a unit of the battle is transformed,
// whose saved modifiers a save could not keep.
TEST_F(ServerBattles, SaveWhileTheBattleWaitsIsRefused) {
    for (const bool transformed : {false, true}) {
        SCOPED_TRACE(transformed ? "a transformed unit in the battle" : "ordinary units");
        BattleGame game(GameDir());
        ASSERT_TRUE(game.started);
        ASSERT_TRUE(game.Start());
        const std::optional<CServerBattles::KeptChoice> kept = game.Kept();
        ASSERT_TRUE(kept);
        CNorvastID changed;
        if (transformed) {
            game.rig.WithLogic([&](CNorServerLogic& logic) {
                const CNorStack* company = GetStack(logic.GetObjectMap(), game.human);
                if (!company || company->GetGroup().GetUnits().empty()) return;
                changed = company->GetGroup().GetUnits()[company->GetGroup().GetUnits().size() - 1];
                if (!VisitorTransformUnit(changed, CNorvastID::FromString("G000UU0061"), false,
                                          logic.GetObjectMap(), kVisitorApply))
                    changed = CNorvastID();
            });
            ASSERT_FALSE(changed.IsEmpty()) << "no unit of the company transformed";
        }
        const auto isTransformed = [&] {
            bool is = false;
            game.rig.WithLogic([&](CNorServerLogic& logic) {
                const CNorUnit* unit = GetUnit(logic.GetObjectMap(), changed);
                is = unit && unit->IsTransformed();
            });
            return is;
        };
        const std::vector<std::string> records = game.rig.ModelRecords();
        std::string folder;
        game.rig.WithLogic([&](CNorServerLogic& logic) { folder = logic.GetSaveFolder(); });

        CSaveGameMsg save;
        save.saveName = "InBattle";
        save.flag = 3;
        const size_t mark = game.host.GetReceived().size();
        ASSERT_TRUE(game.host.Send(save));
        ASSERT_TRUE(game.host.PumpUntilClass("CCmdGameSavedMsg", mark));
        const auto& received = game.host.GetReceived();
        const auto it =
            std::find_if(received.begin() + std::ptrdiff_t(mark), received.end(),
                         [](const auto& r) { return r.className == CCmdGameSavedMsg::kWireName; });
        ASSERT_NE(it, received.end());
        CCmdGameSavedMsg answer;
        CStreamBits stream(it->frame.data(), int32_t(it->frame.size()), false);
        ASSERT_TRUE(StreamNetMsg(answer, stream));
        EXPECT_FALSE(answer.succeeded);
        EXPECT_EQ(answer.requestFlag, 3);
        EXPECT_FALSE(std::filesystem::exists(folder + "/InBattle.sg"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/InBattle.sg.tmp"));
        ASSERT_TRUE(game.Kept());
        EXPECT_TRUE(game.Kept()->battle == kept->battle);
        EXPECT_EQ(game.rig.ModelRecords(), records);
        if (transformed) {
            EXPECT_TRUE(isTransformed());
        }
    }
}

// The guest's heretic stack against the neutral one, the guest answering over TCP until the end.
TEST_F(ServerBattles, HumanAgainstNeutralOverTcp) {
    BattleGame game(GameDir(), true);
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.Start());
    int answers = 0;
    for (auto kept = game.Kept(); kept && answers < 500; kept = game.Kept(), ++answers) {
        EXPECT_EQ(kept->player,
                  CSampleScenarioBuilder::PlayerId(CSampleScenarioBuilder::SampleScenarioId(), 2));
        CStackBattleActionMsg answer = game.Answer(*kept);
        EXPECT_NE(game.Send(game.guest, answer), kBattleRefused);
    }
    EXPECT_GT(answers, 0);
    EXPECT_FALSE(game.Kept());
    size_t ends = 0;
    for (const std::string& name : game.guest.ClassesSince(0))
        ends += name == "CCmdBattleEndMsg";
    EXPECT_EQ(ends, 1u);
    EXPECT_NE(game.StackExists(game.human), game.StackExists(game.neutral));
}

// The guest's process takes the heretic's seat and answers every choice of the battle with the
// computer's choice on its copy; the server ends the battle once and removes the loser.
TEST_F(ServerBattles, HumanAgainstNeutralBetweenTwoProcessesOverTcp) {
    ServerRig rig;
    CScriptedClient host;
    std::unique_ptr<kytest::ChildProcess> guestProcess;
    ASSERT_NO_FATAL_FAILURE(
        ServerStartTcpGameWithGuest(GameDir(), rig, ServerTablesBuilder(GameDir(), "S001SC0000", true, false),
                                    "Battle", host, "--battle", guestProcess));
    kytest::ChildProcess& guest = *guestProcess;

    CNorvastID heretic, neutral;
    rig.WithLogic([&](CNorServerLogic& logic) {
        heretic = LoopStackAt(logic, kLoopHeretic);
        neutral = LoopStackAt(logic, kLoopNeutral);
        if (!heretic.IsEmpty() && !neutral.IsEmpty()) logic.StartBattle(false, heretic, neutral);
    });
    ASSERT_FALSE(heretic.IsEmpty());
    ASSERT_FALSE(neutral.IsEmpty());
    std::string over;
    ASSERT_TRUE(guest.WaitFor("guest: battle over", &over)) << guest.Transcript();
    EXPECT_EQ(over.find(", 0 answers"), std::string::npos) << over;
    const int status = guest.Reap();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << guest.Transcript();

    // The server has closed the battle before the end reached the guest.
    bool open = true, heretics = false, neutrals = false;
    rig.WithLogic([&](CNorServerLogic& logic) {
        open = logic.GetBattles().GetKeptChoice().has_value() || !logic.NoOpenInteraction();
        heretics = GetStack(logic.GetObjectMap(), heretic) != nullptr;
        neutrals = GetStack(logic.GetObjectMap(), neutral) != nullptr;
    });
    EXPECT_FALSE(open);
    EXPECT_NE(heretics, neutrals);
    host.Leave();
}

} // namespace
