// Waiting, staying inside and the attacks of summoned stacks, on small fixtures in the sample
// scenario. Every attitude record here has the hire interest 20 and the stack interests 40 (neutral),
// 70 (computer) and 100 (human).
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiStayInside.h"
#include "ai/Tactic/AiSummonAttack.h"
#include "ai/Tactic/CAiSummonAction.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/CAiStackWaitAction.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/CAiAttitudes.h"
#include "Protocol/CmdBattleMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "TestSupport/KyAiTestKit/KyAiTestTactic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kytest::Id;

namespace {

// The scoring test kills with fixed losses of 90 for this leader and 60 for the soldier, so other
// unit types would need other numbers there.
constexpr const char kStayLeader[] = "G000UU00b4";  // leadership 6, 90 hit points
constexpr const char kStaySoldier[] = "G000UU0023"; // 60 hit points
constexpr const char kStaySummoned[] = "G000UU0001";
constexpr const char kStayFoe[] = "G000UU0010";

// What the tactical layer offers the evaluations, without the layer.
class StayTactic : public kytest::TestTactic {
public:
    StayTactic() : TestTactic(5) {}
};

class AiStaySummonTest : public aiworld::AiSharedSuite {
public:
    // Runs once before the tests of the suite. The table has to be changed between NewWorld and
    // LoadWorld, so that the loaded attitude records carry the interests from which the expected
    // scores are worked out.
    static void SetUpTestSuite() {
        kytest::TestWorld& world = NewWorld();
        for (const char* category : {"83", "84", "85", "86"})
            world.Set(
                "GAI.dbf", {{"CATEGORY", category}},
                {{"I_H_UNITS", "20"}, {"I_STACKS_N", "40"}, {"I_STACKS_R", "70"}, {"I_STACKS_P", "100"}});
        LoadWorld();
    }

    // The evaluations the goal of the kind generates for the stack in its own role.
    AiTacticEvals Generate(int kind, const CNorvastID& stack) {
        // The role is made from the stack itself and ends with this call, so the evaluations
        // returned must not depend on it.
        std::unique_ptr<CAiStackGeneric> role = MakeRole(Map(), stack);
        std::unique_ptr<IAiTacticActionComposed> goal = AiMakeGoal(kind);
        AiTacticEvals evals;
        // The function returns a value, which rules out a fatal assertion. The failure is recorded
        // and an empty list returned instead of using a null pointer.
        if (!role || !goal) {
            ADD_FAILURE() << "no role or no goal of kind " << kind;
            return evals;
        }
        goal->Generate(evals, Map(), *role, m_tactic);
        return evals;
    }

    // The role is a temporary that is gone when the caller reads the record, so the attitudes must
    // belong to something that lives longer.
    const CAiAttitudes* Attitudes(const CNorvastID& stack) { return MakeRole(Map(), stack)->GetAttitudes(); }

    StayTactic m_tactic;
    // The turn handed to the candidate lists, the same 5 that StayTactic passes to its base.
    int32_t m_turn = 5;
};

TEST_F(AiStaySummonTest, AWaitDoesNothingAndIsFinishedAtOnce) {
    const CNorvastID stack = NewStack(kStayLeader, m_heretic, CKyPoint(30, 40));
    // The kind is whatever the maker of the wait passes in, which lets other goals give out a wait
    // under their own kind.
    CAiStackWaitAction wait(17, stack, stack, At(stack));
    EXPECT_EQ(wait.Kind(), 17);
    EXPECT_EQ(wait.AdjustScore(Map(), 12.5, m_tactic), 12.5);
    wait.Execute(Map(), m_actions, m_tactic);
    EXPECT_TRUE(m_actions.calls.empty());
    // Finished without any message from the server, as nothing was sent that could be answered.
    EXPECT_EQ(wait.GetStatus(Map()), kAiStatusFinished);
}

TEST_F(AiStaySummonTest, StayingInsideIsProposedOnlyInsideAFortification) {
    const CNorvastID outside = NewStack(kStayLeader, m_heretic, CKyPoint(30, 40));
    EXPECT_TRUE(Generate(kAiGoalStayInside, outside).empty());
    CNorvastID inside;
    // Stops at the first stack found inside a fortification, since the second condition fails once
    // the id is set.
    for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd() && inside.IsEmpty(); it.Next())
        if (GetStack(Map(), *it.GetId())->IsInside()) inside = *it.GetId();
    ASSERT_FALSE(inside.IsEmpty()) << "the sample's human stack waits in its capital";
    AiTacticEvals evals = Generate(kAiGoalStayInside, inside);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals[0]->Kind(), 16);
    // The target is the fortification, while the position is that of the stack itself: staying
    // needs no route.
    EXPECT_EQ(evals[0]->GetTargetId(), GetStack(Map(), inside)->GetInside());
    EXPECT_EQ(evals[0]->GetTargetPosition(), GetStackPosition(Map(), inside));
}

TEST_F(AiStaySummonTest, StayingInsideScoresRoomToHireOrHitPointsToHeal) {
    struct Row {
        const char* what;
        int32_t soldiers; // added to the leader; -1 fills the group
        int32_t hurt;     // hit points the first soldier loses
        bool killSoldier; // the last soldier dies
        bool killLeader;
        double score; // kAiNoScore: no candidate
    };
    // Damage adds half the lost hit points to the hire interest of 20: 10 lost give 25, doubled
    // 50. A dead soldier of 60 makes it 70 lost, so 20 + 35 = 55, and the score is 54 because one
    // is dead and the doubling is gone. The leader's 90 give 65, and his death does not prevent
    // the doubling: 130.
    const std::vector<Row> rows = {
        {"full, unhurt", -1, 0, false, false, kAiNoScore},
        {"full, 10 damage: 20 + 5, doubled", -1, 10, false, false, 50.0},
        {"full, 10 damage and a dead soldier: 20 + 35, less 1", -1, 10, true, false, 54.0},
        {"full, a dead leader: 20 + 45, doubled", -1, 0, false, true, 130.0},
    };
    for (const Row& row : rows) {
        const CNorvastID stack = NewStack(kStayLeader, m_heretic, CKyPoint(30, 40));
        // The leader's place is taken already, so the loop below passes over it.
        const int32_t leaderPlace = GetStack(Map(), stack)->GetGroup().GetUnitPosition(LeaderOf(stack));
        std::vector<CNorvastID> soldiers;
        // Adds soldiers until the capacity is used up, because a group with room would be scored
        // for hiring instead. The condition is read again after each soldier.
        for (int32_t place = 0; place < 6 && GetStack(Map(), stack)->GetGroup().FreeCapacity(Map()) > 0;
             ++place)
            if (place != leaderPlace) soldiers.push_back(AddUnit(stack, kStaySoldier, place));
        ASSERT_EQ(GetStack(Map(), stack)->GetGroup().FreeCapacity(Map()), 0) << row.what;
        // The first soldier is hurt and the last one killed, so they have to be two different
        // units.
        ASSERT_GE(soldiers.size(), 2u) << row.what;
        if (row.hurt) Hurt(soldiers.front(), -row.hurt);
        if (row.killSoldier) Hurt(soldiers.back(), -60);
        if (row.killLeader) Hurt(LeaderOf(stack), -90);
        EXPECT_EQ(GetStack(Map(), stack)->IsLeaderAlive(), !row.killLeader) << row.what;
        // Built directly and without a fortification, because the stack stands in the open and the
        // goal would propose nothing there.
        CAiStayInsideActionEval eval(stack, Attitudes(stack), CNorvastID(), At(stack));
        EXPECT_DOUBLE_EQ(eval.Score(Map()), row.score) << row.what;
        AiTacticCandidates candidates(m_tactic.history, m_turn);
        eval.Evaluate(candidates, Map(), m_tactic);
        // A result of kAiNoScore must lead to no candidate, not to one with a very low score.
        ASSERT_EQ(candidates.Entries().size(), AiHasScore(row.score) ? 1u : 0u) << row.what;
        if (AiHasScore(row.score)) {
            IAiTacticAction& action = *candidates.Entries()[0].action;
            EXPECT_EQ(action.Kind(), 16);
            EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
        }
    }
    // Room for more: the interest times the free places plus one, doubled while nobody is dead.
    const CNorvastID alone = NewStack(kStayLeader, m_heretic, CKyPoint(30, 40));
    const int32_t free = GetStack(Map(), alone)->GetGroup().FreeCapacity(Map());
    ASSERT_GT(free, 0);
    CAiStayInsideActionEval eval(alone, Attitudes(alone), CNorvastID(), At(alone));
    // With 5 free places, for example, this is 20 * 6 * 2 = 240.
    EXPECT_DOUBLE_EQ(eval.Score(Map()), 20.0 * (free + 1) * 2.0);
    // Without an attitude record there is no interest to work with, so the evaluation declines and
    // does not read through the null pointer.
    CAiStayInsideActionEval noAttitudes(alone, nullptr, CNorvastID(), At(alone));
    EXPECT_EQ(noAttitudes.Score(Map()), kAiNoScore);
}

TEST_F(AiStaySummonTest, ASummonedStackLooksAtEveryStackOfAnotherSubRace) {
    const CNorvastID own = NewStack(kStaySummoned, m_heretic, CKyPoint(30, 40));
    const CNorvastID human = NewStack(kStayFoe, m_human, CKyPoint(33, 40));
    const CNorvastID hidden = NewStack(kStayFoe, m_human, CKyPoint(30, 44));
    // This stack would otherwise qualify just as the visible human one does, so its absence from
    // the targets is due to the flag.
    GetStack(Map(), hidden)->SetInvisible(true);
    const CNorvastID neutral = NewStack(kStayFoe, m_neutral, CKyPoint(27, 40));
    const CNorvastID friendStack = NewStack(kStayLeader, m_heretic, CKyPoint(30, 37));
    int plain = 0;
    int neutrals = 0;
    bool sawHuman = false;
    bool sawNeutral = false;
    for (const auto& eval : Generate(kAiGoalSummonAttack, own)) {
        EXPECT_EQ(eval->Kind(), 4);
        EXPECT_EQ(eval->GetTargetPosition(), GetStackPosition(Map(), eval->GetTargetId()));
        EXPECT_NE(eval->GetTargetId(), own);
        EXPECT_NE(eval->GetTargetId(), hidden);
        EXPECT_NE(eval->GetTargetId(), friendStack);
        const CNorStack* target = GetStack(Map(), eval->GetTargetId());
        // Neutral targets come with an evaluation class of their own, and the two branches check
        // that each class is used for the right owners. The sample's own stacks may turn up as
        // well, hence flags and minimum counts instead of exact totals.
        if (dynamic_cast<CAiSummonNeutralActionEval*>(eval.get())) {
            ++neutrals;
            EXPECT_TRUE(IsNeutralPlayer(target->GetOwner(), Map()));
            sawNeutral |= eval->GetTargetId() == neutral;
        } else {
            ++plain;
            EXPECT_FALSE(IsNeutralPlayer(target->GetOwner(), Map()));
            EXPECT_NE(target->GetSubRace(), GetStack(Map(), own)->GetSubRace());
            sawHuman |= eval->GetTargetId() == human;
        }
    }
    EXPECT_TRUE(sawHuman);
    EXPECT_TRUE(sawNeutral);
    EXPECT_GT(plain, 0);
    EXPECT_GT(neutrals, 0);
}

TEST_F(AiStaySummonTest, ASummonedStackScoresNearTargetsFarHigher) {
    const CNorvastID own = NewStack(kStaySummoned, m_heretic, CKyPoint(30, 40));
    const CKyPoint here = At(own);
    struct Row {
        const char* what;
        bool neutral;
        int32_t distance;
        double score; // kAiNoScore: no candidate
        bool attack;  // the attack itself, else a walk towards the target
    };
    // The bonus is 80 * (8 - distance) and ends at 8: 560 at 1, 400 at 3, 80 at 7. A human stack
    // starts from the interest of 100 less 3 per cell, and the sum doubles up to distance 3: (97 +
    // 560) * 2 = 1314 at 1, but 88 + 320 = 408 at 4. A neutral one starts from 1, is not doubled,
    // and gives no candidate at 8.
    const std::vector<Row> rows = {
        {"a human stack next to it: (100 - 3) + 560, doubled", false, 1, ((100.0 - 3.0) + 560.0) * 2.0, true},
        {"at 3: (100 - 9) + 400, doubled", false, 3, ((100.0 - 9.0) + 400.0) * 2.0, false},
        {"at 4: not doubled", false, 4, (100.0 - 12.0) + 320.0, false},
        {"at 7: the last bonus", false, 7, (100.0 - 21.0) + 80.0, false},
        {"at 8: no bonus", false, 8, 100.0 - 24.0, false},
        {"a neutral stack next to it: 1 + 560", true, 1, 561.0, true},
        {"a neutral stack at 7", true, 7, 81.0, false},
        {"a neutral stack at 8 is not considered", true, 8, kAiNoScore, false},
    };
    for (const Row& row : rows) {
        // A negative x means that no cell has been found yet, and it also ends both loops after
        // the first hit.
        CKyPoint cell(-1, -1);
        for (int32_t dx = -row.distance; dx <= row.distance && cell.x < 0; ++dx)
            for (int32_t dy = -row.distance; dy <= row.distance && cell.x < 0; ++dy) {
                const CKyPoint at(here.x + dx, here.y + dy);
                // The loops cover a whole square; the comparison keeps the cells at exactly the
                // row's distance, and the second test drops those where a stack cannot stand.
                if (AiCellDistance(at, here) == row.distance && StackMayStandOn(Map(), at, CNorvastID()))
                    cell = at;
            }
        ASSERT_GE(cell.x, 0) << row.what;
        const CNorvastID target = NewStack(kStayFoe, row.neutral ? m_neutral : m_human, cell);
        // The expected score holds for this distance alone, so a stack placed on some other cell
        // must end the test.
        ASSERT_EQ(At(target), cell) << row.what;
        std::unique_ptr<IAiTacticActionEval> eval;
        if (row.neutral)
            eval = std::make_unique<CAiSummonNeutralActionEval>(own, Attitudes(own), target, cell);
        else
            eval = std::make_unique<CAiSummonActionEval>(own, Attitudes(own), target, cell);
        AiTacticCandidates candidates(m_tactic.history, m_turn);
        eval->Evaluate(candidates, Map(), m_tactic);
        ASSERT_EQ(candidates.Entries().size(), AiHasScore(row.score) ? 1u : 0u) << row.what;
        if (AiHasScore(row.score)) {
            EXPECT_DOUBLE_EQ(candidates.Entries()[0].score, row.score) << row.what;
            IAiTacticAction* action = candidates.Entries()[0].action.get();
            EXPECT_EQ(action->Kind(), 4) << row.what;
            EXPECT_EQ(action->GetTargetId(), target) << row.what;
            EXPECT_EQ(dynamic_cast<CAiSummonAction*>(action) != nullptr, row.attack) << row.what;
            // The cast has to succeed for the attack as well as for the walk, so both are moves
            // and can be asked for their route.
            const auto* move = dynamic_cast<CAiMoveStackAction*>(action);
            ASSERT_NE(move, nullptr) << row.what;
            EXPECT_EQ(move->GetRouteMode(), 1) << row.what;
            // The attack goes right onto the target's cell, while the walk stops one cell before
            // it.
            EXPECT_EQ(move->GetStopShort(), row.attack ? 0 : 1) << row.what;
        }
        // Removed so that the next row can search for its cell without the earlier target standing
        // in the way.
        ASSERT_TRUE(VisitorEraseStack(target, Map(), kVisitorApply)) << row.what;
    }
}

TEST_F(AiStaySummonTest, ASummonedAttackIsFinishedByItsOwnBattle) {
    const CNorvastID own = NewStack(kStaySummoned, m_heretic, CKyPoint(30, 40));
    const CNorvastID foe = NewStack(kStayFoe, m_human, CKyPoint(31, 40));
    const CNorvastID other = NewStack(kStayFoe, m_human, CKyPoint(30, 36));
    struct Row {
        const char* what;
        CNorvastID attacker, defender;
        int32_t status;
    };
    // Own stack and target must match in their roles: the same two stacks with attacker and
    // defender exchanged do not finish the action, nor does a third stack attacking the target.
    const std::vector<Row> rows = {
        {"its own attack", own, foe, kAiStatusFinished},
        {"attacked by the target", foe, own, kAiStatusInterrupted},
        {"another battle", other, foe, kAiStatusInterrupted},
    };
    for (const Row& row : rows) {
        // A new action for each row, since the first row would otherwise leave its finished status
        // to the next.
        CAiSummonAction action(own, foe, At(foe));
        EXPECT_EQ(action.Kind(), 4);
        CCmdBattleStartMsg start;
        start.battle.Init(Map(), row.attacker, row.defender, nullptr);
        action.GetReaction().BattleStart(start);
        EXPECT_EQ(action.GetStatus(Map()), row.status) << row.what;
    }
}

} // namespace
