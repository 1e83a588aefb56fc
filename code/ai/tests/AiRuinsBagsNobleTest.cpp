// The looting and thieving goals on small fixtures in an open corner of the sample scenario: the bag
// and ruin scores, the step onto a bag next to the stack, the noble chooser's assisting cases and
// the noble action's status around the server's offer.
#include "ai/AiRouteFinding.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiNobleChoice.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiNobleGoals.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/AiRuinsBags.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/tests/AiSharedFixture.h"

#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "TestSupport/KyAiTestKit/KyAiTestTactic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char kLootLeader[] = "G000UU0040"; // a heretic leader
constexpr const char kLootFoe[] = "G000UU0011";    // a human leader
constexpr const char kLootNoble[] = "G000UU0041";

class LootTactic : public kytest::TestTactic {
public:
    LootTactic() : TestTactic(5) {}
};

// A role over the map without a filter, for calling one goal's generation.
class LootRole : public CAiStackGeneric {
public:
    LootRole(const INorvastObjectMap* map, const CNorvastID& stack) : CAiStackGeneric(map, stack, nullptr) {}
    AiRoleKind Kind() const override { return AiRoleKind::kFighter; }
    void Plan(INorvastObjectMap*, IAiServerActions&, CCurrency&) override {}
    void CollectGoals(const INorvastObjectMap*, AiTacticGoals&) override {}
    void AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) override {
        evals.push_back(std::move(eval));
    }
    void AddGoal(AiTacticGoals& goals, std::unique_ptr<IAiTacticActionComposed> goal) override {
        goals.push_back(std::move(goal));
    }
};

class AiRuinsBagsNobleTest : public aiworld::AiSharedSuite {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(Map(), *it.GetId());
            if (stack && stack->GetOwner() == m_heretic)
                SetOrder(*it.GetId(), LOrderCategory::L_STAND, {}, false);
        }
    }
    // The targets of the evaluations the goal of the kind generates for the stack.
    std::vector<CNorvastID> GeneratedTargets(int kind, const CNorvastID& stack) {
        LootRole role(Map(), stack);
        m_tactic.finder.Run(Map(), stack, false, {});
        AiTacticEvals evals;
        AiMakeGoal(kind)->Generate(evals, Map(), role, m_tactic);
        std::vector<CNorvastID> targets;
        for (const auto& eval : evals)
            targets.push_back(eval->GetTargetId());
        return targets;
    }
    LootTactic m_tactic;
};

// A bag within 6 cells counts its interest twice and no distance; farther off it pays 3 a cell and
// a quarter; no score falls below 5; a claim by another stack takes nine tenths off.
TEST_F(AiRuinsBagsNobleTest, TheBagScoreCountsNearBagsTwiceAndNeverFallsBelowFive) {
    const CNorvastID own = NewStack(kLootLeader, m_heretic, CKyPoint(30, 40));
    const CAiAttitudes* attitudes = AiStackAttitudes(Map(), own);
    ASSERT_NE(attitudes, nullptr);
    const double bags = attitudes->GetInterestBags();
    const CKyPoint at = At(own);
    const CNorvastID bag = kytest::Id("S001BG0009");
    struct Row {
        const char* what;
        int32_t dx;
        bool claimed;
        double expected;
    };
    const std::vector<Row> rows = {
        {"2 cells", 2, false, std::max(2.0 * bags, 5.0)},
        {"6 cells, still near", 6, false, std::max(2.0 * bags, 5.0)},
        {"8 cells", 8, false, std::max((bags - 24.0) * 0.75, 5.0)},
        {"30 cells, the floor", 30, false, 5.0},
        {"30 cells, claimed", 30, true, 0.5},
    };
    for (const Row& row : rows) {
        m_tactic.claimed = AiClaimedTargets();
        if (row.claimed) m_tactic.claimed.Claim(kytest::Id("S001KC00ff"), bag);
        const CKyPoint cell(at.x + row.dx, at.y);
        CAiTakeBagActionEval eval(own, attitudes, bag, cell);
        ASSERT_EQ(m_tactic.influence.ValueAt(cell), 0) << row.what;
        EXPECT_DOUBLE_EQ(eval.Score(Map(), m_tactic), row.expected) << row.what;
    }
}

// Next to the bag the action is the one step onto it; its status follows the pick-up.
TEST_F(AiRuinsBagsNobleTest, ABagNextToTheStackIsOneStepAndThePickUpFinishesIt) {
    const CNorvastID own = NewStack(kLootLeader, m_heretic, CKyPoint(30, 40));
    const CKyPoint cell(At(own).x + 1, At(own).y);
    ASSERT_TRUE(CanStandOn(Map(), own, cell));
    CAiTakeBagAction action(0, own, kytest::Id("S001BG0009"), cell);
    EXPECT_EQ(action.AdjustScore(Map(), 7.0, m_tactic), 7.0);
    EXPECT_EQ(action.GetEndPoint(), cell);
    action.Execute(Map(), m_actions, m_tactic);
    ASSERT_EQ(m_actions.Count("StackMove"), 1u);
    ASSERT_EQ(m_actions.lastRoute.size(), 2u);
    EXPECT_EQ(m_actions.lastRoute.back().cell, cell);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
    CCmdPickupBagMsg elsewhere;
    elsewhere.stack = own;
    elsewhere.cell = At(own);
    action.PickupBag(elsewhere);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
    CCmdPickupBagMsg picked;
    picked.stack = own;
    picked.cell = cell;
    action.PickupBag(picked);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
}

// A ruin is worth a visit only at a strength ratio of 0.7 or more; the score is then the interest
// less 3 a cell, times the ratio, a tenth when another stack claims it.
TEST_F(AiRuinsBagsNobleTest, ARuinScoresOnlyFromARatioOfSevenTenths) {
    std::string error;
    aiworld::AiObjectMaker maker(*m_map, error);
    const CNorvastID ruin = maker.Ruin(CKyPoint(30, 40));
    ASSERT_FALSE(ruin.IsEmpty()) << error;
    const CKyPoint entrance = MapElementLastCell(*GetRuin(Map(), ruin));
    // Guards a lone noble cannot beat and a small army can.
    for (int32_t place : {0, 2})
        AddUnit(ruin, "G000UU0020", place);
    const CNorvastID lone = NewStack(kLootNoble, m_heretic, CKyPoint(entrance.x + 4, entrance.y + 4));
    const CNorvastID army = NewStack(kLootLeader, m_heretic, CKyPoint(entrance.x + 2, entrance.y + 5));
    for (int32_t place : {0, 2})
        AddUnit(army, "G000UU0020", place);
    size_t scored = 0, unscored = 0;
    for (const CNorvastID& stack : {lone, army}) {
        for (bool claimed : {false, true}) {
            m_tactic.claimed = AiClaimedTargets();
            if (claimed) m_tactic.claimed.Claim(kytest::Id("S001KC00ff"), ruin);
            const CAiAttitudes* attitudes = AiStackAttitudes(Map(), stack);
            ASSERT_NE(attitudes, nullptr);
            const double ratio =
                GetBattleChance(Map(), stack, &GetStack(Map(), stack)->GetGroup(), ruin,
                                &GetRuin(Map(), ruin)->GetGroup(), nullptr, entrance, true, false);
            CAiVisitRuinActionEval eval(stack, attitudes, ruin, entrance);
            const double score = eval.Score(Map(), m_tactic);
            if (ratio < 0.7) {
                EXPECT_EQ(score, kAiNoScore);
                ++unscored;
                continue;
            }
            ++scored;
            const double expected = (attitudes->GetInterestRuins() + m_tactic.influence.ValueAt(entrance) -
                                     3.0 * AiStackDistance(Map(), stack, entrance)) *
                                    ratio * (claimed ? 0.1 : 1.0);
            EXPECT_DOUBLE_EQ(score, expected);
        }
    }
    EXPECT_GT(scored, 0u);
    EXPECT_GT(unscored, 0u);
}

// While assisting, a thief takes the actions that help the stack it follows.
TEST_F(AiRuinsBagsNobleTest, AnAssistingThiefPoisonsAndTakesNothingElse) {
    const CNorvastID thief = NewStack(kLootNoble, m_heretic, CKyPoint(30, 40));
    const CNorvastID foe = NewStack(kLootFoe, m_human, CKyPoint(31, 40));
    SetOrder(thief, LOrderCategory::L_ASSIST, {}, false);
    using N = LNobleActionCat;
    struct Row {
        const char* what;
        std::vector<LNobleActionCat> offered;
        bool chosen;
        LNobleActionCat expected;
    };
    const std::vector<Row> rows = {
        {"poison offered", {N::L_SPY, N::L_POISON_STACK}, true, N::L_POISON_STACK},
        {"only spying: nothing", {N::L_SPY, N::L_STEAL_ITEM}, false, N::L_SPY},
    };
    for (const Row& row : rows) {
        m_random = aiworld::ScriptedAiRandom();
        CBattleRandomScope scope(m_random);
        KyVector<LNobleActionCat> offered;
        for (const LNobleActionCat& action : row.offered)
            offered.push_back(action);
        AiNobleChoice choice;
        EXPECT_EQ(ChooseNobleAction(choice, Map(), thief, m_heretic, foe, offered), row.chosen) << row.what;
        if (row.chosen) {
            EXPECT_EQ(choice.action, row.expected) << row.what;
        }
        EXPECT_TRUE(m_random.ranges.empty()) << row.what;
    }
}

// The noble action reports the walk's status until the offer is answered, then 1, also when the
// offer was declined.
TEST_F(AiRuinsBagsNobleTest, TheNobleActionFinishesOnceTheOfferIsAnswered) {
    const CNorvastID thief = NewStack(kLootNoble, m_heretic, CKyPoint(30, 40));
    const CNorvastID friendly = NewStack(kLootLeader, m_heretic, CKyPoint(31, 40));
    CAiNobleStackAction action(thief, friendly, At(friendly));
    action.Execute(Map(), m_actions, m_tactic);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
    CAiNobleCityAction walking(thief, friendly, At(friendly));
    EXPECT_EQ(walking.Kind(), 13);
    CCmdNobleActionMsg offer;
    offer.stack = thief;
    offer.owner = m_heretic;
    offer.target = friendly;
    offer.actions.push_back(LNobleActionCat::L_SPY);
    walking.Execute(Map(), m_actions, m_tactic);
    walking.NobleAction(offer);
    EXPECT_EQ(m_actions.calls.back(), "NobleActionCancel " + aiworld::IdText(thief));
    EXPECT_EQ(walking.GetStatus(Map()), kAiStatusFinished);
}

// The roaming bag goal looks only at bags within three cells and not at all from inside a town; the
// plain one takes every bag. A ruin is proposed only to a stack led by a unit of the leader
// category.
TEST_F(AiRuinsBagsNobleTest, WhichBagsAndRuinsTheGoalsPropose) {
    // A bag of its own in the open corner.
    const CKyPoint cell = FreeCell(CKyPoint(30, 40));
    ASSERT_TRUE(VisitorCreateBag(cell, 0, Map(), kVisitorApply));
    const CNorvastID bag = GetNorvastPlan(Map())->GetObjectAt(cell, kIdTypeBag);
    ASSERT_NE(GetBag(Map(), bag), nullptr);
    const auto has = [](const std::vector<CNorvastID>& targets, const CNorvastID& id) {
        return std::find(targets.begin(), targets.end(), id) != targets.end();
    };
    for (int32_t dx : {3, 4}) {
        SCOPED_TRACE(dx);
        const CNorvastID stack = NewStack(kLootLeader, m_heretic, CKyPoint(cell.x + dx, cell.y));
        ASSERT_EQ(At(stack), CKyPoint(cell.x + dx, cell.y));
        EXPECT_EQ(has(GeneratedTargets(kAiGoalTakeBagRoam, stack), bag), dx < 4);
        EXPECT_TRUE(has(GeneratedTargets(kAiGoalTakeBag, stack), bag));
        ASSERT_TRUE(VisitorEraseStack(stack, Map(), kVisitorApply));
    }
    // In a town of its own, three cells off: only the plain goal.
    std::string error;
    aiworld::AiObjectMaker maker(*m_map, error);
    const CNorvastID town = maker.Town(2, CKyPoint(cell.x, cell.y - 4));
    ASSERT_FALSE(town.IsEmpty()) << error;
    auto* calm = dynamic_cast<CNorVillage*>(GetFortificationForChange(Map(), town));
    ASSERT_NE(calm, nullptr);
    calm->SetRiotTurn(TurnValue(0));
    const CNorvastID inside = NewStack(kLootLeader, m_heretic, CKyPoint(cell.x + 6, cell.y));
    ASSERT_TRUE(VisitorEnterFortification(inside, town, Map(), kVisitorApply));
    ASSERT_LT(AiStackDistance(Map(), inside, cell), 4);
    EXPECT_TRUE(GeneratedTargets(kAiGoalTakeBagRoam, inside).empty());
    EXPECT_TRUE(has(GeneratedTargets(kAiGoalTakeBag, inside), bag));

    // A ruin on the first place around that takes one.
    CNorvastID ruin;
    for (const CKyPoint& offset : {CKyPoint(-6, -6), CKyPoint(-8, 0), CKyPoint(-6, -10), CKyPoint(4, -10)}) {
        error.clear();
        ruin = maker.Ruin(CKyPoint(cell.x + offset.x, cell.y + offset.y));
        if (!ruin.IsEmpty()) break;
    }
    ASSERT_FALSE(ruin.IsEmpty()) << error;
    const CKyPoint entrance = MapElementLastCell(*GetRuin(Map(), ruin));
    const CNorvastID leader = NewStack(kLootLeader, m_heretic, CKyPoint(entrance.x + 3, entrance.y + 3));
    EXPECT_TRUE(has(GeneratedTargets(kAiGoalVisitRuin, leader), ruin));
    const CNorvastID summoned = NewStack("G000UU0001", m_heretic, CKyPoint(entrance.x + 4, entrance.y + 4));
    EXPECT_TRUE(GeneratedTargets(kAiGoalVisitRuin, summoned).empty());
}

} // namespace
