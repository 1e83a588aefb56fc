// Retreat to the capital, securing an ordered city and the attack on the top blocker, on small
// fixtures of the sample scenario: heretic stacks act, human stacks threaten or block them, and the
// recording server stand-in keeps every act without changing the map.
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiAttackActions.h"
#include "ai/Tactic/AiEnterCity.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiRetreatSecure.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Rules/BattleStrength.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "TestSupport/KyAiTestKit/KyAiTestTactic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The leaders pick the side in these tests: kHoldLeader heads the heretic stacks and one neutral
// stack, kHoldFoe the human ones. Strength is then tuned by adding kHoldSoldier or by wounding,
// and asserted through Ratio, so changed unit data shows up as a failed precondition first.
constexpr const char kHoldLeader[] = "G000UU0040";    // a heretic leader
constexpr const char kHoldSoldier[] = "G000UU0020";   // a soldier to make a stack stronger
constexpr const char kHoldFoe[] = "G000UU0011";       // a human leader
constexpr const char kHoldSummoned[] = "G000UU0001";  // a summoned unit
constexpr const char kHoldSeaLeader[] = "G000UU0069"; // moves on water only

// Fixes the constructor argument so that the fixture can hold the tactic as a plain member.
class HoldTactic : public kytest::TestTactic {
public:
    HoldTactic() : TestTactic(5) {}
};

// The stack's role on the real map, taking every evaluation.
class HoldRole : public CAiStackGeneric {
public:
    HoldRole(const INorvastObjectMap* map, const CNorvastID& stack) : CAiStackGeneric(map, stack, nullptr) {}
    AiRoleKind Kind() const override { return AiRoleKind::kFighter; }
    // Stays empty because the tests call the goal's Generate themselves and plan nothing through
    // the role.
    void Plan(INorvastObjectMap*, IAiServerActions&, CCurrency&) override {}
    // Takes ownership and appends without filtering, so the number of evaluations a test counts is
    // exactly what the goal handed over.
    void AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) override {
        evals.push_back(std::move(eval));
    }
};

// Shared path of most tests: place stacks on exact cells, let Generate ask one goal for its
// evaluations, let Offer turn an evaluation into scored candidates, then check the class and
// settings of the action offered. A goal can refuse at either step, with no evaluation or with an
// evaluation that offers nothing, and the tests tell the two apart.
class AiRetreatSecureTest : public aiworld::AiSharedSuite {
public:
    // The base set-up must succeed first, since the loop needs its map and players. Neutral stacks
    // keep their orders. The retreat test relies on this: it expects its own foe at the front of
    // the rebuilt enemy list.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        // Only the stacks a test makes move or show up in the enemy list.
        for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(Map(), *it.GetId());
            if (stack && stack->GetOwner() != m_neutral)
                SetOrder(*it.GetId(), LOrderCategory::L_STAND, {}, false);
        }
    }
    // Makes a calm town whose entrance is the given cell. The player is a number here, not an id:
    // the tests pass 2 for the heretics' own town and 1 for a foreign one.
    CNorvastID Town(int player, const CKyPoint& entrance) {
        std::string error;
        aiworld::AiObjectMaker maker(*m_map, error);
        // The maker wants the town's corner, three cells up and left of the entrance: an entrance
        // at 30,40 gives the corner 27,37.
        const CNorvastID town = maker.Town(player, entrance - CKyPoint(3, 3));
        EXPECT_FALSE(town.IsEmpty()) << error;
        // Turn 0 means no riot. A town with a later riot turn is not secured at all, as
        // OnlyACalmFortificationIsSecured shows with turn 3.
        if (auto* village = dynamic_cast<CNorVillage*>(GetFortificationForChange(Map(), town)))
            village->SetRiotTurn(TurnValue(0));
        return town;
    }
    // Insists on the exact cell, because the tests compute distances from it. A stack that ended
    // up elsewhere would change which rule is being tested.
    CNorvastID StackOn(const char* leader, const CNorvastID& owner, const CKyPoint& cell) {
        const CNorvastID stack = NewStack(leader, owner, cell);
        EXPECT_EQ(At(stack), cell) << "the cell " << cell.x << "," << cell.y << " is not free";
        return stack;
    }
    // The stack is made outside and then entered through the visitor. Its starting cell is not
    // checked, unlike in StackOn, since only the entering counts.
    CNorvastID StackInside(const CNorvastID& owner, const CNorvastID& town) {
        const CNorvastID stack = NewStack(kHoldLeader, owner, CKyPoint(40, 46));
        EXPECT_TRUE(VisitorEnterFortification(stack, town, Map(), kVisitorApply));
        return stack;
    }
    // Adds soldiers to the stack's free places.
    void Strengthen(const CNorvastID& stack, int count) {
        // Tries places 0 to 5 and counts only units really added, so a taken place costs nothing.
        // If the places run out, fewer soldiers than asked are added without a failure; callers
        // therefore assert the resulting Ratio or the enemy list.
        for (int32_t place = 0; place < 6 && count > 0; ++place)
            if (!kytest::AddUnitAt(Map(), stack, kHoldSoldier, place).IsEmpty()) --count;
    }
    // The order of the arguments matters: the retreat asks for the foe attacking the stack, the
    // blocker tests for the own stack attacking the blocker. The cell is where the defender
    // stands.
    double Ratio(const CNorvastID& attacker, const CNorvastID& defender, const CKyPoint& cell) {
        return GetBattleChance(Map(), attacker, &GetStack(Map(), attacker)->GetGroup(), defender,
                               &GetStack(Map(), defender)->GetGroup(), nullptr, cell, false, false);
    }
    // The role lives only for this call, while the evaluations outlive it. An unknown kind is
    // reported with EXPECT and an early return, because a fatal assertion cannot be used in a
    // function that returns a value.
    AiTacticEvals Generate(int kind, const CNorvastID& stack) {
        auto goal = AiMakeGoal(kind);
        EXPECT_NE(goal, nullptr) << kind;
        AiTacticEvals evals;
        if (!goal) return evals;
        EXPECT_EQ(goal->Kind(), kind);
        HoldRole role(Map(), stack);
        goal->Generate(evals, Map(), role, m_tactic);
        return evals;
    }
    // The entries are moved out because the candidate list ends with this call and each entry owns
    // its action. The caller must keep the returned vector for as long as it uses a pointer to an
    // action.
    std::vector<AiTacticCandidate> Offer(IAiTacticActionEval& eval) {
        AiTacticCandidates candidates(m_tactic.history, m_tactic.turn);
        eval.Evaluate(candidates, Map(), m_tactic);
        return std::move(candidates.Entries());
    }
    // A fatal failure here leaves only this helper; the calling test goes on.
    void Erase(const CNorvastID& stack) { ASSERT_TRUE(VisitorEraseStack(stack, Map(), kVisitorApply)); }

    // Holds the enemy list, the recorded blockers, the history and the turn. It is new for each
    // test but shared by the rows within one, so a test rebuilds the enemy list after it places a
    // foe.
    HoldTactic m_tactic;
};

// ---- Retreat ----

TEST_F(AiRetreatSecureTest, AStackRunsHomeOnlyFromAStrongHumanStackNearAndFarFromItsCapital) {
    struct Row {
        const char* what;
        bool human;
        int32_t enemy;   // cells to the enemy
        int32_t capital; // cells to the capital's entrance
        double ratio;    // of the enemy attacking the stack
        bool runs;
    };
    // Each row but the first changes one or two values of the first to pin a limit: the enemy at
    // most 6 cells off, the capital at least 7, the ratio at least 0.8, and a human enemy. So 6
    // cells to the enemy still triggers and 7 does not.
    const std::vector<Row> rows = {
        {"5 cells, 0.85, the capital 8 off", true, 5, 8, 0.85, true},
        {"the capital 6 off", true, 5, 6, 0.85, false},
        {"the capital 7 off", true, 5, 7, 0.85, true},
        {"the enemy 6 cells off", true, 6, 8, 0.85, true},
        {"the enemy 7 cells off", true, 7, 8, 0.85, false},
        {"a ratio of 0.8", true, 5, 8, 0.8, true},
        {"a ratio of 0.79", true, 5, 8, 0.79, false},
        {"a computer player's stack", false, 5, 8, 0.85, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AiRetreatTriggers(row.human, row.enemy, row.capital, row.ratio), row.runs) << row.what;
}

// Runs the same rule on the real map, with a foe that is near and strong in both rows, so that
// only the distance to the capital decides.
TEST_F(AiRetreatSecureTest, TheRetreatWalksToTheCapitalWithTwoThousand) {
    const CFortification* capital = GetPlayerCapital(m_heretic, Map());
    ASSERT_NE(capital, nullptr);
    const CKyPoint entrance = MapElementLastCell(*capital);
    struct Row {
        const char* what;
        int32_t capital; // cells from the capital's entrance, a strong human stack 5 cells off
        bool runs;
    };
    for (const Row& row :
         std::vector<Row>{{"8 from the capital", 8, true}, {"6 from the capital", 6, false}}) {
        SCOPED_TRACE(row.what);
        const CNorvastID stack =
            StackOn(kHoldLeader, m_heretic, CKyPoint(entrance.x - row.capital, entrance.y));
        // All three points share one map row, so distances are plain differences in x: with the
        // capital 8 cells off, the foe stands 8 + 5 = 13 cells from the entrance.
        const CNorvastID foe = StackOn(kHoldFoe, m_human, CKyPoint(entrance.x - row.capital - 5, entrance.y));
        Strengthen(foe, 5);
        // The list is a snapshot, so it is rebuilt only after the foe stands on the map.
        m_tactic.enemies.Rebuild(true, Map(), m_heretic, false, 0);
        ASSERT_EQ(m_tactic.enemies.GetStacks().front(), foe);
        ASSERT_EQ(AiStackDistance(Map(), stack, entrance), row.capital);
        ASSERT_EQ(AiStackDistance(Map(), stack, At(foe)), 5);
        ASSERT_GE(Ratio(foe, stack, At(stack)), 0.8);
        auto evals = Generate(kAiGoalRetreat, stack);
        // An evaluation exists even when the stack will not run; the distance is judged only when
        // it is asked for candidates.
        ASSERT_EQ(evals.size(), 1u);
        EXPECT_EQ(evals.front()->GetTargetId(), capital->GetId());
        EXPECT_EQ(evals.front()->GetTargetPosition(), entrance);
        auto offered = Offer(*evals.front());
        if (!row.runs) {
            EXPECT_TRUE(offered.empty());
        } else {
            ASSERT_EQ(offered.size(), 1u);
            EXPECT_EQ(offered.front().score, 2000.0);
            auto* move = dynamic_cast<CAiMoveStackAction*>(offered.front().action.get());
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->Kind(), 35);
            EXPECT_EQ(move->GetRouteMode(), 2);
            EXPECT_EQ(move->GetStopShort(), 0);
            EXPECT_EQ(move->GetTargetPosition(), entrance);
        }
        // Both stacks go, so that the next row's enemy list starts with its own foe.
        Erase(stack);
        Erase(foe);
    }

    // Inside a fortification a stack never runs.
    const CNorvastID town = Town(2, CKyPoint(30, 44));
    const CNorvastID sheltered = StackInside(m_heretic, town);
    const CNorvastID foe = StackOn(kHoldFoe, m_human, CKyPoint(33, 46));
    Strengthen(foe, 5);
    m_tactic.enemies.Rebuild(true, Map(), m_heretic, false, 0);
    ASSERT_EQ(m_tactic.enemies.GetStacks().front(), foe);
    // The foe is strong and close enough to trigger, so the shelter is what is tested here.
    ASSERT_LT(AiStackDistance(Map(), sheltered, At(foe)), 7);
    auto evals = Generate(kAiGoalRetreat, sheltered);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_TRUE(Offer(*evals.front()).empty());

    // A player without a capital gets no retreat at all.
    ASSERT_EQ(GetPlayerCapital(m_neutral, Map()), nullptr);
    const CNorvastID wild = NewStack(kHoldLeader, m_neutral, CKyPoint(30, 36));
    // Refused a step earlier than for the sheltered stack: without a capital there is no
    // evaluation to ask.
    EXPECT_TRUE(Generate(kAiGoalRetreat, wild).empty());
}

// ---- Securing a city ----

TEST_F(AiRetreatSecureTest, ASecuringStackEntersHoldsClearsOrAttacksItsCity) {
    const CKyPoint entrance(30, 40);
    const CNorvastID own = Town(2, entrance);
    const CKyPoint foreignEntrance(24, 46);
    const CNorvastID foreign = Town(1, foreignEntrance);
    ASSERT_FALSE(foreign.IsEmpty());
    enum Act { kNone, kEnter, kHold, kKick, kApproach, kAttack };
    struct Row {
        const char* what;
        bool foreignCity;
        const char* leader;
        bool inside;       // the acting stack is inside the city
        // Added to the gate: 1,-1 puts a stack beside it, at 31,39 for the gate 30,40, while 5,4
        // puts it at 35,44, too far to enter at once.
        CKyPoint offset;   // of the acting stack outside, from the entrance
        double innerWound; // of another own stack inside; negative: nobody
        Act act;
    };
    // The limit for moving out a stack already inside lies somewhere between the wounds 0.05 and
    // 0.2; the rows fix only these two sides of it.
    const std::vector<Row> rows = {
        {"next to its empty city: in", false, kHoldLeader, false, {1, -1}, -1, kEnter},
        {"inside: it holds", false, kHoldLeader, true, {}, -1, kHold},
        {"a stack inside wounded 0.05 is moved out", false, kHoldLeader, false, {1, -1}, 0.05, kKick},
        {"a stack inside wounded 0.2 stays", false, kHoldLeader, false, {1, -1}, 0.2, kNone},
        {"farther: the approach", false, kHoldLeader, false, {5, 4}, -1, kApproach},
        {"next to a foreign city: the attack", true, kHoldLeader, false, {1, -1}, -1, kAttack},
        {"a summoned stack next to a foreign empty city: nothing",
         true,
         kHoldSummoned,
         false,
         {1, -1},
         -1,
         kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CNorvastID city = row.foreignCity ? foreign : own;
        const CKyPoint gate = row.foreignCity ? foreignEntrance : entrance;
        CNorvastID other;
        if (row.innerWound >= 0) {
            other = StackInside(m_heretic, city);
            const CNorUnit* leader = GetUnit(Map(), LeaderOf(other));
            const int32_t most = leader->GetHitPointMax();
            // Rounds to whole hit points before negating: 0.05 of 95 is 4.75, plus 0.5 is 5.25, so
            // 5 points are lost and the ratio is about 0.053. The tolerance of the next check
            // absorbs this rounding.
            Hurt(LeaderOf(other), -int32_t(row.innerWound * most + 0.5));
            ASSERT_NEAR(WorstWoundRatio(Map(), other), row.innerWound, 0.02);
        }
        // An acting stack inside is always led by kHoldLeader; the row's leader and offset count
        // only outside.
        const CNorvastID stack =
            row.inside ? StackInside(m_heretic, city) : StackOn(row.leader, m_heretic, gate + row.offset);
        // The goal finds its city through this order, so it must be set before Generate.
        SetOrder(stack, LOrderCategory::L_SECURE_CITY, city, false);
        auto evals = Generate(kAiGoalSecureCity, stack);
        ASSERT_EQ(evals.size(), 1u);
        EXPECT_EQ(evals.front()->GetTargetId(), city);
        EXPECT_EQ(evals.front()->GetTargetPosition(), gate);
        auto offered = Offer(*evals.front());
        if (row.act == kNone) {
            EXPECT_TRUE(offered.empty());
        } else {
            ASSERT_EQ(offered.size(), 1u);
            // Every act scores the same 150, so the class and fields of the action are what tell
            // the acts apart.
            EXPECT_EQ(offered.front().score, 150.0);
            IAiTacticAction& action = *offered.front().action;
            EXPECT_EQ(action.Kind(), 19);
            switch (row.act) {
            case kEnter:
                EXPECT_NE(dynamic_cast<CAiEnterCityAction*>(&action), nullptr);
                break;
            case kHold:
                ASSERT_NE(dynamic_cast<CAiSecureCityAction*>(&action), nullptr);
                // Holding sends nothing to the server. Executing it only turns its status from
                // interrupted to finished, and this is the only action the test executes, so the
                // call list must still be empty.
                EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
                action.Execute(Map(), m_actions, m_tactic);
                EXPECT_TRUE(m_actions.calls.empty());
                EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
                break;
            case kKick:
                ASSERT_NE(dynamic_cast<CAiKickOutStackAction*>(&action), nullptr);
                // The action moves the stack inside, not the one that was given the order.
                EXPECT_EQ(action.GetStackId(), other);
                break;
            case kApproach:
                EXPECT_EQ(action.GetTargetId(), city);
                EXPECT_EQ(action.GetStackId(), stack);
                break;
            // The braces are needed: without them the jump to the later case label would pass over
            // the initialised pointer, which does not compile.
            case kAttack: {
                auto* attack = dynamic_cast<CAiAttackCityAction*>(&action);
                ASSERT_NE(attack, nullptr);
                EXPECT_FALSE(attack->IsWaiting());
                EXPECT_EQ(attack->GetRouteMode(), 1);
                EXPECT_EQ(attack->GetStopShort(), 0);
                break;
            }
            // Already handled by the branch above; listed so that the switch names each act.
            case kNone:
                break;
            }
        }
        // The city must be empty again before the next row, which may put another stack inside.
        Erase(stack);
        if (!other.IsEmpty()) Erase(other);
    }
}

TEST_F(AiRetreatSecureTest, OnlyACalmFortificationIsSecured) {
    const CNorvastID town = Town(2, CKyPoint(30, 40));
    const CNorvastID stack = StackOn(kHoldLeader, m_heretic, CKyPoint(34, 44));
    SetOrder(stack, LOrderCategory::L_SECURE_CITY, town, false);
    // The starting point: with the riot turn at 0 the goal gives one evaluation, so the empty
    // result after the change below comes from the riot alone.
    EXPECT_EQ(Generate(kAiGoalSecureCity, stack).size(), 1u);
    dynamic_cast<CNorVillage*>(GetFortificationForChange(Map(), town))->SetRiotTurn(TurnValue(3));
    EXPECT_TRUE(Generate(kAiGoalSecureCity, stack).empty());
    // Without an order naming a fortification there is nothing to secure.
    SetOrder(stack, LOrderCategory::L_NORMAL, {}, false);
    EXPECT_TRUE(Generate(kAiGoalSecureCity, stack).empty());
}

// ---- The top blocker ----

TEST_F(AiRetreatSecureTest, AStrongStackStepsOntoTheTopBlockerOrWalksUpToIt) {
    const CNorvastID own = StackOn(kHoldLeader, m_heretic, CKyPoint(30, 40));
    Strengthen(own, 5);
    // No blocker recorded: nothing.
    EXPECT_TRUE(Generate(kAiGoalMoveToStack, own).empty());

    const CNorvastID blocker = StackOn(kHoldFoe, m_human, CKyPoint(31, 40));
    const CNorvastID lesser = StackOn(kHoldFoe, m_human, CKyPoint(34, 46));
    // The lesser stack is recorded first and once, the blocker later and twice, the second time
    // without a blocked stack. The blocker must still come out on top.
    m_tactic.blockers.RecordBlocker(Map(), own, lesser);
    m_tactic.blockers.RecordBlocker(Map(), own, blocker);
    m_tactic.blockers.RecordBlocker(Map(), CNorvastID(), blocker);
    ASSERT_EQ(m_tactic.blockers.TopBlocker(), blocker);
    // The attack needs a ratio of at least 0.7; the soldiers added above provide it.
    ASSERT_GE(Ratio(own, blocker, At(blocker)), 0.7);

    // Next to it: the step onto it.
    auto evals = Generate(kAiGoalMoveToStack, own);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.front()->GetTargetId(), blocker);
    EXPECT_EQ(evals.front()->GetTargetPosition(), At(blocker));
    auto offered = Offer(*evals.front());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered.front().score, 150.0);
    auto* step = dynamic_cast<CAiMoveToStackAction*>(offered.front().action.get());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->Kind(), 18);
    EXPECT_EQ(step->GetRouteMode(), 0);
    EXPECT_EQ(step->GetStopShort(), 0);

    // Farther off: a walk that stops a point short.
    ASSERT_TRUE(VisitorMoveStack(own, CKyPoint(27, 40), Map(), kVisitorApply));
    evals = Generate(kAiGoalMoveToStack, own);
    ASSERT_EQ(evals.size(), 1u);
    // Replacing the candidates destroys the earlier action, so the step pointer must not be used
    // from here on.
    offered = Offer(*evals.front());
    ASSERT_EQ(offered.size(), 1u);
    // Rules out the step action before the class of the walk is checked.
    EXPECT_EQ(dynamic_cast<CAiMoveToStackAction*>(offered.front().action.get()), nullptr);
    auto* walk = dynamic_cast<CAiMoveStackAction*>(offered.front().action.get());
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->Kind(), 18);
    EXPECT_EQ(walk->GetRouteMode(), 1);
    EXPECT_EQ(walk->GetStopShort(), 1);

    // Too weak against it: nothing.
    const CNorvastID weak = StackOn(kHoldLeader, m_heretic, CKyPoint(31, 42));
    // Done only now, because the checks above need the blocker weak enough for the own stack. The
    // weak stack gets no soldiers, and Generate itself then returns nothing.
    Strengthen(blocker, 5);
    ASSERT_LT(Ratio(weak, blocker, At(blocker)), 0.7);
    EXPECT_TRUE(Generate(kAiGoalMoveToStack, weak).empty());
}

TEST_F(AiRetreatSecureTest, ASeaStackIgnoresABlockerOnLand) {
    // The lake covers 29 to 31 by 43 to 45, and the blocker at 32,44 is on the first column beyond
    // it, two cells from the stack. The water has to be laid before the stack is placed, as its
    // leader moves on water only.
    const CKyPoint wet(30, 44);
    KyVector<CKyPoint> lake;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            lake.push_back(CKyPoint(wet.x + dx, wet.y + dy));
    MapPointSet changed;
    ASSERT_TRUE(VisitorMapGround(LGroundCategory::L_WATER, lake, &changed, Map(), kVisitorApply));
    const CNorvastID sea = StackOn(kHoldSeaLeader, m_neutral, wet);
    const CNorvastID blocker = StackOn(kHoldFoe, m_human, CKyPoint(wet.x + 2, wet.y));
    // Leaves the leader exactly one hit point: with 100 points the change is 1 - 100 = -99. A lone
    // sea leader then passes the ratio check, so weakness cannot be the reason for the refusal.
    Hurt(LeaderOf(blocker), 1 - GetUnit(Map(), LeaderOf(blocker))->GetHitPoints());
    m_tactic.blockers.RecordBlocker(Map(), sea, blocker);
    ASSERT_EQ(m_tactic.blockers.TopBlocker(), blocker);
    // Only the ground keeps it off: it may attack the blocker and is strong enough.
    ASSERT_TRUE(IsAttackableStack(Map(), sea, blocker, true, true, false));
    ASSERT_GE(Ratio(sea, blocker, At(blocker)), 0.7);
    EXPECT_TRUE(Generate(kAiGoalMoveToStack, sea).empty());
}

TEST_F(AiRetreatSecureTest, TheStepOntoTheBlockerEndsWithItsBattleAndIsNeverInterrupted) {
    const CNorvastID own = StackOn(kHoldLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID blocker = StackOn(kHoldFoe, m_human, CKyPoint(31, 40));
    const CNorvastID other = StackOn(kHoldFoe, m_human, CKyPoint(30, 43));
    // Built directly instead of through the goal, since only the action's own life from order to
    // battle is tested.
    CAiMoveToStackAction action(own, blocker, At(blocker));
    ASSERT_EQ(action.AdjustScore(Map(), 1.0, m_tactic), 1.0);
    action.Execute(Map(), m_actions, m_tactic);
    ASSERT_EQ(m_actions.Count("StackMove"), 1u);
    // The recording server moves nothing and starts no battle, so after the order the action still
    // counts as interrupted until a battle message arrives.
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
    CCmdBattleStartMsg ownBattle;
    // Stands for the server's answer to the step: the battle between exactly the two stacks the
    // action names, which finishes it.
    ownBattle.battle.Init(Map(), own, blocker, nullptr);
    action.BattleStart(ownBattle);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
    // Another battle leaves it finished, where a plain move would report itself interrupted.
    CCmdBattleStartMsg otherBattle;
    // The own stack takes part again, but against another stack than the blocker; the finished
    // status must survive this message.
    otherBattle.battle.Init(Map(), other, own, nullptr);
    action.BattleStart(otherBattle);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
}

} // namespace
