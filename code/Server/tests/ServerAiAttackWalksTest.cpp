// The computer players' attacks on towns and rods played through the server's own "StackMove" on the
// sample scenario: the action's walk reaches the server's move builder, the battles run to their end
// inside their start, and every command the server sends reaches the action as the computer player's
// command reactions hand it on. A town without a garrison is taken, a garrisoned one is fought, a
// rod next to the stack is broken; each action then reports what the tactical layer reads (1 done,
// 4 retreated), never the 2 of a walk that ended short of its target. A stack in a town, sent by a
// computer player or a client, walks out of it.
#include "Server/CServerAiHandle.h"
#include "Server/CServerBattles.h"
#include "Server/EventMgr/BuildEndBattleEffects.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/MoveActionOperations.h"
#include "Server/ServerActions.h"
#include "Server/tests/ChainFixture.h"
#include "Server/tests/EffectTextFixture.h"

#include "ai/AiRouteFinding.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/AiTacticalMemory.h"
#include "ai/AiTargetFinder.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/IAiReaction.h"
#include "Rules/CStackMovePath.h"
#include "ai/Tactic/AiAttackActions.h"
#include "ai/Tactic/CAiTactic.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CCurrency.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CCommandMsg.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyAiTestKit/KyAiTestTactic.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace effecttest;

namespace {

// What the tactical layer offers an action, without the layer.
class WalkTactic : public kytest::TestTactic {
public:
    WalkTactic() : TestTactic(1) {}
};

// Writes what goes out, hands each command meant for the acting player to the running action's
// reaction (as the computer player's dispatcher does), and runs the battles with their ends.
class WalkSender : public TextSender {
public:
    bool SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) override {
        command.SetPlayer(player);
        return SendCommand(command, refreshAfter);
    }
    bool SendCommand(CCommandMsg& command, bool refreshAfter) override {
        TextSender::SendCommand(command, refreshAfter);
        if (reaction && (command.GetPlayer().IsEmpty() || command.GetPlayer() == player)) Tell(command);
        return true;
    }
    bool StartBattle(bool duel, const CNorvastID& attacker, const CNorvastID& defender) override {
        TextSender::StartBattle(duel, attacker, defender);
        return battles.StartBattle(*map, duel, attacker, defender, false);
    }
    bool EndBattle(CBatLogic& logic, const CBattleState& state) override {
        TextSender::EndBattle(logic, state);
        ApplyEndBattleEffects(*map, *this, logic, state);
        return true;
    }

    INorvastObjectMap* map = nullptr;
    IAiReaction* reaction = nullptr;
    CNorvastID player;
    CServerBattles battles{*this};

private:
    void Tell(const CCommandMsg& command) {
        switch (command.GetType()) {
        case CCmdBattleStartMsg::kType:
            reaction->BattleStart(static_cast<const CCmdBattleStartMsg&>(command));
            break;
        case CCmdBattleEndMsg::kType:
            reaction->BattleEnd(static_cast<const CCmdBattleEndMsg&>(command));
            break;
        case CCmdMoveStackMsg::kType: {
            const auto& moved = static_cast<const CCmdMoveStackMsg&>(command);
            if (moved.moveKind == CCmdMoveStackMsg::kMoveEnterCity)
                reaction->MoveStackIntoCity(moved);
            else if (moved.moveKind == CCmdMoveStackMsg::kMoveOnMap)
                reaction->MoveStack(moved);
            break;
        }
        case CCmdBreakRodMsg::kType:
            reaction->BreakRod(static_cast<const CCmdBreakRodMsg&>(command));
            break;
        default:
            break;
        }
    }
};

class ServerAiAttackWalksTest : public EffectWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        m_out.map = &Map();
        m_out.lines.clear();
        m_out.battles.Clear();
        m_randomScope.reset();
        m_random.emplace(7u);
        m_randomScope = std::make_unique<CBattleRandomScope>(*m_random);
        m_evaluator = std::make_unique<chaintest::ScriptedEvaluator>(m_journal);
        m_host = std::make_unique<chaintest::RecordingHost>(m_journal, Map(), m_out);
        m_others = std::make_unique<chaintest::RecordingOperations>(m_journal);
        m_operations = std::make_unique<MoveActionOperations>(*m_host, *m_others, *m_evaluator, true);
        m_actions = std::make_unique<ServerActions>(*m_host, *m_operations, *m_evaluator, nullptr);
        m_aiActions = std::make_unique<ServerAiActions>(
            [this](ServerActionId id, const ServerActionArgs& args) { return m_actions->Run(id, args); });
        // Both sides are the computer's: a battle runs to its end inside its start.
        for (int player : {1, 2})
            ASSERT_TRUE(VisitorChangePlayerType(Player(player), false, &Map(), kVisitorApply));
    }
    void TearDown() override { m_randomScope.reset(); }

    // The stack of the player's, led by the type, on the first free cell from `from`, with full movement.
    CNorvastID Owned(const char* leader, const CKyPoint& from, int owner) {
        const CNorvastID stack = kytest::CreateStackFrom(&Map(), leader, from);
        EXPECT_TRUE(VisitorChangeStackOwner(stack, Player(owner), SubRaceOf(owner), &Map(), kVisitorApply));
        return stack;
    }
    // A town of the sample that is not the player's and that no stack holds.
    CNorvastID ForeignTown(int player) {
        for (iterator_omap it(&Map(), kIdTypeFortification); !it.IsEnd(); it.Next()) {
            const CFortification* town = GetFortification(&Map(), *it.GetId());
            if (town && town->GetOwner() != Player(player) && town->GetVisitingStack().IsEmpty() &&
                town->GetCategory() != LFortCategory::L_CAPITAL)
                return *it.GetId();
        }
        return CNorvastID();
    }
    CKyPoint Entrance(const CNorvastID& town) {
        CKyPoint entrance(-1, -1);
        GetFortificationEntrance(town, &Map(), entrance);
        return entrance;
    }
    // Scores, executes on the player's turn and hands the server's answers to the action; the status.
    int32_t Play(IAiTacticAction& action, int owner) {
        m_host->hasCurrent = true;
        m_host->current = Player(owner);
        m_out.player = Player(owner);
        m_out.reaction = &action.GetReaction();
        EXPECT_NE(action.AdjustScore(&Map(), 100.0, m_tactic), kAiNoScore) << "no route";
        action.Execute(&Map(), *m_aiActions, m_tactic);
        m_out.reaction = nullptr;
        return action.GetStatus(&Map());
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& line : m_out.lines)
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    WalkSender m_out;
    WalkTactic m_tactic;
    chaintest::Journal m_journal;
    std::optional<FixedBattleRandom> m_random;
    std::unique_ptr<CBattleRandomScope> m_randomScope;
    std::unique_ptr<chaintest::ScriptedEvaluator> m_evaluator;
    std::unique_ptr<chaintest::RecordingHost> m_host;
    std::unique_ptr<chaintest::RecordingOperations> m_others;
    std::unique_ptr<MoveActionOperations> m_operations;
    std::unique_ptr<ServerActions> m_actions;
    std::unique_ptr<ServerAiActions> m_aiActions;
};

// The plain, reckless and roaming attacks, from a few cells off and from right beside the entrance,
// on a town whose garrison is down (taken and entered) and on one whose garrison stands (fought).
TEST_F(ServerAiAttackWalksTest, ATownAttackReachesTheTownAndTakesOrFightsIt) {
    struct Row {
        const char* what;
        int kind;
        bool garrison;
        CKyPoint offset; // of the attacker's cell from the entrance
    };
    const Row rows[] = {
        {"plain, empty town, from afar", 2, false, {-4, -6}},
        {"plain, empty town, from beside", 2, false, {-1, 1}},
        {"plain, garrisoned town, from afar", 2, true, {-4, -6}},
        {"plain, garrisoned town, from beside", 2, true, {-1, 1}},
        {"reckless, empty town", 26, false, {-4, -6}},
        {"roaming, garrisoned town", 29, true, {-1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        const CNorvastID town = ForeignTown(1);
        ASSERT_FALSE(town.IsEmpty());
        const CKyPoint entrance = Entrance(town);
        if (!row.garrison) {
            for (const CNorvastID& unit : GetFortification(&Map(), town)->GetGroup().GetUnits())
                ASSERT_TRUE(VisitorChangeUnitHP(unit, -10000, &Map(), kVisitorApply));
        }
        ASSERT_EQ(QueryUnitGroupOf(&Map(), town) > 0, row.garrison);
        const CNorvastID stack =
            Owned(kHumanLeader, CKyPoint(entrance.x + row.offset.x, entrance.y + row.offset.y), 1);
        ASSERT_FALSE(stack.IsEmpty());
        const bool beside = row.offset.x >= -1 && row.offset.y <= 1;
        if (beside) {
            ASSERT_EQ(AiCellDistance(GetStackPosition(&Map(), stack), entrance), 1);
        }
        std::unique_ptr<IAiTacticAction> action;
        if (row.kind == 2)
            action = std::make_unique<CAiAttackCityAction>(2, stack, town, entrance, false, 0);
        else
            action = std::make_unique<CAiBasicAttackCityAction>(row.kind, stack, town, entrance, 1, 0);
        const int32_t status = Play(*action, 1);
        if (row.garrison) {
            EXPECT_EQ(Count("battle " + IdText(stack) + " " + IdText(town)), 1u);
            EXPECT_EQ(Count("end battle"), 1u);
            // The battle ended with the attacker's side standing: done.
            EXPECT_EQ(status, kAiStatusFinished);
        } else {
            EXPECT_EQ(Count("battle "), 0u);
            EXPECT_EQ(GetFortification(&Map(), town)->GetOwner(), Player(1));
            EXPECT_EQ(GetStack(&Map(), stack)->GetInside(), town);
            EXPECT_EQ(status, kAiStatusFinished);
        }
    }
}

// A rod of another player right beside the stack is broken by the one step onto it; from afar the
// plain walk brings the stack beside it first.
TEST_F(ServerAiAttackWalksTest, ARodBesideTheStackIsBrokenAndOneFarOffWalkedTo) {
    CNorvastID rodId;
    for (iterator_omap it(&Map(), kIdTypeRod); !it.IsEnd() && rodId.IsEmpty(); it.Next())
        if (const CNorRod* rod = GetRod(&Map(), *it.GetId()); rod && rod->GetOwner() == Player(2))
            rodId = *it.GetId();
    ASSERT_FALSE(rodId.IsEmpty());
    const CKyPoint cell = GetRod(&Map(), rodId)->GetPosition();
    // The human rod planter may break rods.
    const CNorvastID planter = StackAt(kHumanRodPlanter);
    ASSERT_FALSE(planter.IsEmpty());
    ASSERT_TRUE(VisitorMoveStack(planter, FreeCellFrom(CKyPoint(cell.x - 4, cell.y - 4), kHumanLeader),
                                 &Map(), kVisitorApply));
    ASSERT_GT(AiCellDistance(GetStackPosition(&Map(), planter), cell), 1);

    CAiMoveStackAction walk(12, planter, rodId, cell, 1, 0);
    Play(walk, 1);
    ASSERT_EQ(AiCellDistance(GetStackPosition(&Map(), planter), cell), 1) << "the walk ends beside the rod";
    ASSERT_NE(GetRod(&Map(), rodId), nullptr);

    CAiAttackRodAction attack(planter, rodId, cell);
    m_out.lines.clear();
    const int32_t status = Play(attack, 1);
    EXPECT_EQ(GetRod(&Map(), rodId), nullptr) << "the rod is broken";
    EXPECT_EQ(status, kAiStatusFinished);
}

// A stack in a town walks out along its path: the path starts on the entrance, and the stack leaves
// onto the first cell outside and moves on from there (before, the exit onto the entrance was
// refused and the stack stayed in its town whatever it was sent to do).
TEST_F(ServerAiAttackWalksTest, AnAttackFromInsideATownLeavesTheTown) {
    const CNorvastID inside = StackAt(kHumanCapital);
    ASSERT_FALSE(inside.IsEmpty());
    ASSERT_TRUE(GetStack(&Map(), inside)->IsInside());
    const int32_t move = GetStack(&Map(), inside)->GetMove();
    const CKyPoint home = Entrance(FortificationAt(kHumanCapital));
    const CNorvastID town = ForeignTown(1);
    ASSERT_FALSE(town.IsEmpty());
    CAiAttackCityAction action(2, inside, town, Entrance(town), false, 0);
    EXPECT_EQ(Play(action, 1), kAiStatusInterrupted) << "still on its way";
    const CNorStack* stack = GetStack(&Map(), inside);
    EXPECT_FALSE(stack->IsInside());
    EXPECT_LT(stack->GetMove(), move);
    EXPECT_LT(AiCellDistance(GetStackPosition(&Map(), inside), Entrance(town)),
              AiCellDistance(home, Entrance(town)));
    EXPECT_EQ(Count("MoveStack: " + IdText(inside) + " kind 2 "), 1u) << "the move tells the town was left";
}

// The same for a path a client sends, one step out or several: its first point is the entrance,
// and the stack ends the move outside on the route's stop point, its movement spent and the move told
// as one that left a town.
TEST_F(ServerAiAttackWalksTest, AClientPathOutOfATownLeavesItAndEndsOnTheStopPoint) {
    for (const int32_t steps : {1, 3}) {
        SCOPED_TRACE(steps);
        SetUp();
        const CNorvastID inside = StackAt(kHumanCapital);
        ASSERT_FALSE(inside.IsEmpty());
        const int32_t move = GetStack(&Map(), inside)->GetMove();
        const CKyPoint home = Entrance(FortificationAt(kHumanCapital));
        const CKyPoint to(home.x + steps, home.y + steps);
        CStackMovePath route(&Map(), inside, to, false, false, CStackMovePath::kModePlain, false, false,
                             false, false);
        ASSERT_TRUE(route.HasRoute());
        ASSERT_EQ(route.GetRoute().front().cell, home);
        ServerActionArgs args;
        args.player = Player(1);
        args.stack = inside;
        for (const CRoutePoint& point : route.GetRoute())
            args.path.push_back(point);
        args.cell = home;
        args.value = to.x;
        args.value2 = to.y;
        m_host->hasCurrent = true;
        m_host->current = Player(1);
        m_actions->StackMove(args);
        const CNorStack* stack = GetStack(&Map(), inside);
        EXPECT_FALSE(stack->IsInside());
        EXPECT_EQ(stack->GetPosition(), route.GetStopPoint());
        EXPECT_EQ(stack->GetMove(), move - route.GetRoute().back().cost);
        EXPECT_TRUE(GetFortification(&Map(), FortificationAt(kHumanCapital))->GetVisitingStack().IsEmpty());
        EXPECT_EQ(Count("MoveStack: " + IdText(inside) + " kind 2 "), 1u);
    }
}

} // namespace
