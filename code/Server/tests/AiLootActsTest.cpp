// The computer players' looting and hiring walks through the server's own "StackMove" action on the
// sample scenario: a stack beside a ruin's entrance makes the server fight its guards, and loots it
// once they fall; a stack beside a bag takes it; a stack walking to a mercenary camp visits it and
// hires there.
#include "Server/CServerAiHandle.h"
#include "Server/CServerBattles.h"
#include "Server/EventMgr/BuildEndBattleEffects.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/MoveActionOperations.h"
#include "Server/ServerActions.h"
#include "Server/ServerDirectActions.h"
#include "Server/tests/ChainFixture.h"
#include "Server/tests/EffectTextFixture.h"

#include "BattleRecord/BattleRandom.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "ai/AiRouteFinding.h"
#include "ai/AiStackList.h"
#include "ai/AiTacticalMemory.h"
#include "ai/AiTargetFinder.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiApproach.h"
#include "ai/Tactic/AiHireMercs.h"
#include "ai/Tactic/AiRuinsBags.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/CCurrency.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyAiTestKit/KyAiTestTactic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace effecttest;

namespace {

// The tactical layer's services the walks use, with the real route search.
class LootActsTactic : public kytest::TestTactic {
public:
    LootActsTactic() : TestTactic(3) {}
};

// Writes what goes out; a battle the move starts is fought by the server's battles to its end, and
// its end's effects run on the map. The draws come from a fixed sequence.
class LootBattleSender : public TextSender {
public:
    bool StartBattle(bool duel, const CNorvastID& attacker, const CNorvastID& defender) override {
        TextSender::StartBattle(duel, attacker, defender);
        return battles.StartBattle(*map, duel, attacker, defender, false);
    }
    bool EndBattle(CBatLogic& logic, const CBattleState& state) override {
        TextSender::EndBattle(logic, state);
        ApplyEndBattleEffects(*map, *this, logic, state);
        return true;
    }
    bool SendCommand(CCommandMsg& command, bool refreshAfter) override {
        if (auto* start = dynamic_cast<CCmdBattleStartMsg*>(&command)) started.push_back(start->battle);
        return TextSender::SendCommand(command, refreshAfter);
    }

    INorvastObjectMap* map = nullptr;
    CServerBattles battles{*this};
    std::vector<CBattleState> started;
};

// The chain's recording operations, with the direct actions (a site's purchases) carried out on the map.
class LootDirectOperations : public chaintest::RecordingOperations {
public:
    LootDirectOperations(chaintest::Journal& journal, IServerActionHost& host)
        : RecordingOperations(journal), m_direct(host) {}
    bool RunDirect(ServerActionId action, const ServerActionArgs& args) override {
        RecordingOperations::RunDirect(action, args);
        return m_direct.Run(action, args);
    }

private:
    ServerDirectActions m_direct;
};

class AiLootActsTest : public EffectWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        evaluator = std::make_unique<chaintest::ScriptedEvaluator>(journal);
        battleSender = std::make_unique<LootBattleSender>();
        battleSender->map = &Map();
        host = std::make_unique<chaintest::RecordingHost>(hostJournal, Map(), fight ? *battleSender : sender);
        others = direct ? std::make_unique<LootDirectOperations>(hostJournal, *host)
                        : std::make_unique<chaintest::RecordingOperations>(hostJournal);
        operations = std::make_unique<MoveActionOperations>(*host, *others, *evaluator, true);
        actions = std::make_unique<ServerActions>(*host, *operations, *evaluator, nullptr);
        aiActions = std::make_unique<ServerAiActions>(
            [this](ServerActionId id, const ServerActionArgs& args) { return actions->Run(id, args); });
    }
    static constexpr char kHereticLeader[] = "G000UU0040";
    CNorvastID Owned(const char* leader, const CKyPoint& at, int owner) {
        const CNorvastID stack = kytest::CreateStackFrom(&Map(), leader, at);
        EXPECT_TRUE(VisitorChangeStackOwner(stack, Player(owner), SubRaceOf(owner), &Map(), kVisitorApply));
        host->hasCurrent = true;
        host->current = Player(owner);
        return stack;
    }

    chaintest::Journal journal, hostJournal;
    std::unique_ptr<chaintest::ScriptedEvaluator> evaluator;
    std::unique_ptr<chaintest::RecordingHost> host;
    std::unique_ptr<chaintest::RecordingOperations> others;
    std::unique_ptr<MoveActionOperations> operations;
    std::unique_ptr<ServerActions> actions;
    std::unique_ptr<ServerAiActions> aiActions;
    LootActsTactic tactic;
    // The battles a move starts are fought to their end.
    bool fight = false;
    // The direct actions change the map.
    bool direct = false;
    std::unique_ptr<LootBattleSender> battleSender;
};

// A walk from afar ends beside the ruin or the bag (its end is the route's last point); from there
// the goal's own action makes the server fight the ruin's guards or hand over the bag, with the
// stack still beside it: a stack never stands on a ruin's cell, and takes a bag from beside.
TEST_F(AiLootActsTest, RuinsAreFoughtAndBagsTakenThroughTheServersMove) {
    struct Case {
        const char* what;
        bool ruin;
        int32_t distance;
    } cases[] = {
        {"beside the ruin", true, 1},
        {"three cells off the ruin", true, 3},
        {"beside the bag", false, 1},
        {"three cells off the bag", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        sender.lines.clear();
        const CNorvastID ruin = GetNorvastPlan(&Map())->GetObjectAt(kSampleRuin, kIdTypeRuin);
        const CNorvastID bag = GetNorvastPlan(&Map())->GetObjectAt(kHereticBag, kIdTypeBag);
        ASSERT_FALSE(ruin.IsEmpty());
        ASSERT_FALSE(bag.IsEmpty());
        const CNorvastID target = c.ruin ? ruin : bag;
        const CKyPoint cell = c.ruin ? MapElementLastCell(*GetRuin(&Map(), ruin)) : kHereticBag;
        const CKyPoint from(cell.x + c.distance, cell.y);
        ASSERT_EQ(FreeCellFrom(from, kHumanLeader), from);
        const int owner = c.ruin ? 1 : 2;
        const CNorvastID stack = Owned(c.ruin ? kHumanLeader : kHereticLeader, from, owner);
        const auto distance = [&] {
            const CKyPoint at = GetStackPosition(&Map(), stack);
            return std::max(std::abs(at.x - cell.x), std::abs(at.y - cell.y));
        };
        if (c.distance > 1) {
            // The evaluations' plain walk: kind 5, route mode 1 to a ruin; the bag's kind, mode 2.
            CAiMoveStackAction walk(c.ruin ? 5 : 0, stack, target, cell, c.ruin ? 1 : 2, 0);
            ASSERT_EQ(walk.AdjustScore(&Map(), 10.0, tactic), 10.0);
            walk.Execute(&Map(), *aiActions, tactic);
            EXPECT_EQ(distance(), 1);
            EXPECT_EQ(walk.GetStatus(&Map()), kAiStatusRunning);
        }
        std::unique_ptr<CAiMoveStackAction> own;
        if (c.ruin)
            own = std::make_unique<CAiVisitRuinAction>(stack, ruin, cell);
        else
            own = std::make_unique<CAiTakeBagAction>(0, stack, bag, cell);
        ASSERT_EQ(own->AdjustScore(&Map(), 10.0, tactic), 10.0);
        sender.lines.clear();
        own->Execute(&Map(), *aiActions, tactic);
        EXPECT_EQ(distance(), 1) << "the stack stays beside";
        if (c.ruin) {
            EXPECT_THAT(sender.lines, ::testing::Contains("battle " + IdText(stack) + " " + IdText(ruin)));
        } else {
            EXPECT_EQ(GetBag(&Map(), bag), nullptr) << "the bag is taken";
            EXPECT_THAT(sender.lines,
                        ::testing::Contains(::testing::StartsWith("GiveItem to " + IdText(Player(2)))));
        }
    }
}

// A strong stack beside the ruin: the walk's one act makes the server fight the guards; they fall,
// the ruin is looted by the stack's player, and the visit reports itself finished once the battle
// with the ruin began.
TEST_F(AiLootActsTest, AStrongStackBesideARuinLootsIt) {
    fight = true;
    SetUp();
    FixedBattleRandom draws(7u);
    CBattleRandomScope scope(draws);
    for (int counter : {1, 2})
        ASSERT_TRUE(VisitorChangePlayerType(Player(counter), false, &Map(), kVisitorApply));
    const CNorvastID ruin = GetNorvastPlan(&Map())->GetObjectAt(kSampleRuin, kIdTypeRuin);
    ASSERT_FALSE(ruin.IsEmpty());
    const CKyPoint entrance = MapElementLastCell(*GetRuin(&Map(), ruin));
    const CKyPoint from(entrance.x + 1, entrance.y);
    ASSERT_EQ(FreeCellFrom(from, kHumanLeader), from);
    const CNorvastID stack = Owned(kHumanLeader, from, 1);
    // Soldiers and archers on the places the leader leaves free, as many as it leads.
    int32_t added = 0;
    for (int32_t place = 0; place < 6; ++place)
        added += kytest::AddUnitAt(&Map(), stack, place % 2 ? kHumanArcher : kHumanSoldier, place).IsEmpty()
                     ? 0
                     : 1;
    ASSERT_GE(added, 2);
    CAiVisitRuinAction visit(stack, ruin, entrance);
    ASSERT_EQ(visit.AdjustScore(&Map(), 10.0, tactic), 10.0);
    visit.Execute(&Map(), *aiActions, tactic);
    ASSERT_EQ(battleSender->started.size(), 1u) << ::testing::PrintToString(battleSender->lines);
    CCmdBattleStartMsg start;
    start.battle = battleSender->started.front();
    visit.BattleStart(start);
    EXPECT_EQ(visit.GetStatus(&Map()), kAiStatusFinished);
    EXPECT_THAT(battleSender->lines, ::testing::Contains(::testing::StartsWith("LootRuin: " + IdText(ruin) +
                                                                               " by " + IdText(Player(1)))));
    EXPECT_EQ(GetStackPosition(&Map(), stack), from) << "the stack never stands on the ruin";
}

// The mercenary walk from three cells off and from beside the camp ends on the camp's entrance, so the
// server makes the visit; the visit's message makes the action buy through the server, the mercenaries
// join the stack and the action is finished.
TEST_F(AiLootActsTest, TheMercenaryWalkVisitsTheCampAndHiresThroughTheServer) {
    direct = true;
    for (const int32_t distance : {3, 1}) {
        SCOPED_TRACE(distance);
        SetUp();
        const CKyPoint campCell(44, 2);
        const CNorvastID campId = GetNorvastPlan(&Map())->GetObjectAt(campCell, kIdTypeSite);
        const auto* camp = dynamic_cast<const CNorSiteMercs*>(GetSite(&Map(), campId));
        ASSERT_NE(camp, nullptr);
        const CKyPoint entrance = MapElementLastCell(*camp);
        const CKyPoint from(entrance.x, entrance.y + distance);
        ASSERT_EQ(FreeCellFrom(from, kHereticLeader), from);
        const CNorvastID stack = Owned(kHereticLeader, from, 2);
        ASSERT_TRUE(VisitorChangePlayerBank(Player(2), CCurrency("G1000:R0000:Y0000:E0000:W0000"), &Map(),
                                            kVisitorApply));
        const int32_t before = GetStack(&Map(), stack)->GetGroup().GetUnitCount();
        ASSERT_GT(AiFreePlaces(&Map(), stack), 0);
        tactic.budget = CCurrency("G1000:R0000:Y0000:E0000:W0000");
        CAiHireMercsAction hire(stack, campId, entrance);
        ASSERT_EQ(hire.AdjustScore(&Map(), 10.0, tactic), 10.0);
        sender.lines.clear();
        hire.Execute(&Map(), *aiActions, tactic);
        const std::string visitLine =
            "StackVisit to " + IdText(Player(2)) + ": " + IdText(stack) + " " + IdText(campId);
        ASSERT_THAT(sender.lines, ::testing::Contains(visitLine));
        FixedBattleRandom draws(3u);
        CBattleRandomScope scope(draws);
        CCmdStackVisitMsg visit;
        visit.stack = stack;
        visit.site = campId;
        hire.StackVisit(visit);
        EXPECT_GT(GetStack(&Map(), stack)->GetGroup().GetUnitCount(), before);
        EXPECT_EQ(hire.GetStatus(&Map()), kAiStatusFinished);
    }
}

} // namespace
