// The roles the tactical layer gives stacks and the filters their orders put on them: which goals a
// role proposes in which order, which goals and evaluations each order lets through, and the change
// of order some goals propose.
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/CAiChangeOrder.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/AiStackList.h"
#include "ai/AiTacticalMemory.h"
#include "ai/AiTargetFinder.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Ids of the units the tests put in as stack leaders. Under an owner that is not neutral they lead
// to the fighter, thief, summon and rod roles, in this order; a neutral owner overrides all four.
constexpr const char kRoleFighter[] = "G000UU0040";
constexpr const char kRoleNoble[] = "G000UU0041";
constexpr const char kRoleSummon[] = "G000UU0001";
constexpr const char kRoleRod[] = "G000UU0015";

// A goal or evaluation of a kind, aimed at a target and cell.
class RoleStubGoal : public IAiTacticActionComposed {
public:
    explicit RoleStubGoal(int kind) : m_kind(kind) {}
    int Kind() const override { return m_kind; }
    // Left empty on purpose: a collected stub yields no evaluations, so the tests see just which
    // kinds a role proposes and which a filter lets through.
    void Generate(AiTacticEvals&, const INorvastObjectMap*, IAiStack&, IAiTacticInternal&) override {}

private:
    int m_kind;
};

// Stands for one evaluation put before a filter. Kind, target and cell are the values the filter
// cases vary, and the empty Evaluate adds no candidate.
class RoleStubEval : public CAiTacticActionEvalSimple {
public:
    RoleStubEval(int kind, const CNorvastID& target, const CKyPoint& cell)
        : CAiTacticActionEvalSimple(target, cell), m_kind(kind) {}
    int Kind() const override { return m_kind; }
    void Evaluate(AiTacticCandidates&, const INorvastObjectMap*, IAiTacticInternal&) override {}

private:
    int m_kind;
};

// Joins the names of the kinds with single spaces, in the order given, so one string comparison
// checks both membership and order. An empty list gives "", which the rioting cases compare with.
std::string RoleKindNames(const std::vector<int>& kinds) {
    std::string text;
    for (int kind : kinds) {
        const AiGoalRow* row = AiFindGoalRow(kind);
        // Skipping three characters drops the "CAi" prefix, which EveryKindButTwentyFourHasItsRow
        // checks on each row. A kind without a row shows up as "?" in the failure text instead of
        // dereferencing null.
        text += std::string(text.empty() ? "" : " ") + (row ? row->name + 3 : "?");
    }
    return text;
}

TEST(AiRoleGoalKinds, EachRoleProposesItsGoalsInOrder) {
    // The goals by their names without "CAi".
    struct Case {
        const char* name;
        AiRoleKind role;
        AiRoleFlags flags;
        // Expected goals in the exact order proposed; a swapped pair fails just as a missing goal
        // does.
        const char* goals;
    };
    // Default flags mean a living leader on land, outside a town and under no special condition.
    // Each variant below changes just what it names, so a difference from the plain list comes
    // from that flag.
    const AiRoleFlags plain;
    AiRoleFlags water, dead, heal, captured, riot, inside, steal, waterInside;
    water.water = true;
    dead.alive = false;
    // Healing and rioting are set together with inside, because a role reports them for a stack
    // within a fortification.
    heal.heal = heal.inside = true;
    captured.captured = true;
    riot.riot = riot.inside = true;
    inside.inside = true;
    steal.steal = true;
    waterInside.water = waterInside.inside = true;
    // How the flags act can be read by comparing a case with the plain one of its role. Inside
    // appends StayInside to the fighter's list; steal gives the thief NobleMerchant and TakeBag;
    // riot empties the list of each role but the summoned one. The summoned role keeps its plain
    // list even when riot, capture and healing come together, and just the water case shortens it.
    const Case cases[] = {
        {"fighter", AiRoleKind::kFighter, plain,
         "Retreat AttackStack MoveToStack AttackCity VisitRuin HireUnitTactic HireMercs VisitMage VisitMerchant "
         "VisitTemple VisitTrainer AttackStackBezerk AttackParty AttackStackRoam MoveToLocation Guard "
         "DefendParty DefendLocation AssistMove GiveItems AttackCityBezerk AttackCityRoam SecureCity "
         "HealReviveTactic DefendCity TakeBag"},
        {"fighter on water", AiRoleKind::kFighter, water,
         "Retreat AttackStack MoveToStack AttackStackBezerk AttackParty AttackStackRoam MoveToLocation Guard "
         "DefendParty DefendLocation TakeBag"},
        {"fighter whose leader is dead", AiRoleKind::kFighter, dead,
         "Retreat AttackStackBezerk AttackParty AttackStackRoam MoveToLocation Guard DefendParty DefendLocation "
         "AssistMove GiveItems HealReviveTactic DefendCity TakeBag"},
        {"fighter healing inside", AiRoleKind::kFighter, heal,
         "AttackStackBezerk AttackParty AttackStackRoam MoveToLocation Guard DefendParty DefendLocation "
         "AssistMove GiveItems AttackCityBezerk AttackCityRoam SecureCity StayInside"},
        {"fighter of a captured owner", AiRoleKind::kFighter, captured,
         "AttackStackBezerk AssistMove GiveItems AttackCityBezerk"},
        {"fighter inside", AiRoleKind::kFighter, inside,
         "Retreat AttackStack MoveToStack AttackCity VisitRuin HireUnitTactic HireMercs VisitMage VisitMerchant "
         "VisitTemple VisitTrainer AttackStackBezerk AttackParty AttackStackRoam MoveToLocation Guard "
         "DefendParty DefendLocation AssistMove GiveItems AttackCityBezerk AttackCityRoam SecureCity "
         "HealReviveTactic DefendCity TakeBag StayInside"},
        {"fighter in a rioting town", AiRoleKind::kFighter, riot, ""},
        {"neutral", AiRoleKind::kNeutral, plain,
         "AttackCity AttackStack MoveToStack AttackStackBezerk AttackParty AttackStackRoam MoveToLocation Guard "
         "DefendParty DefendLocation EnterCityRoam AttackCityBezerk AttackCityRoam SecureCity DefendCity TakeBag "
         "TakeBagRoam"},
        {"neutral on water inside", AiRoleKind::kNeutral, waterInside,
         "AttackStack MoveToStack AttackStackBezerk AttackParty AttackStackRoam MoveToLocation Guard DefendParty "
         "DefendLocation EnterCityRoam TakeBag TakeBagRoam StayInside"},
        {"neutral of a captured owner", AiRoleKind::kNeutral, captured, "AttackStackBezerk AttackCityBezerk"},
        {"neutral in a rioting town", AiRoleKind::kNeutral, riot, ""},
        {"rod planter", AiRoleKind::kRod, plain,
         "Retreat PlantRod AttackRod HireUnitTactic VisitMage VisitTemple AttackStackBezerk AttackStackRoam "
         "MoveToLocation Guard DefendParty DefendLocation AssistMove GiveItems AttackCityBezerk AttackCityRoam "
         "SecureCity HealReviveTactic"},
        {"rod planter on water", AiRoleKind::kRod, water,
         "Retreat AttackStackBezerk AttackStackRoam MoveToLocation Guard DefendParty DefendLocation"},
        {"rod planter in a rioting town", AiRoleKind::kRod, riot, ""},
        {"thief", AiRoleKind::kThief, plain,
         "Retreat NobleStack NobleCity VisitTemple AttackStackBezerk AttackParty AttackStackRoam MoveToLocation "
         "Guard DefendParty DefendLocation AssistMove GiveItems AttackCityBezerk AttackCityRoam SecureCity "
         "HealReviveTactic DefendCity"},
        {"thief ordered to steal", AiRoleKind::kThief, steal,
         "Retreat NobleStack NobleCity NobleMerchant VisitTemple AttackStackBezerk AttackParty AttackStackRoam "
         "MoveToLocation Guard DefendParty DefendLocation AssistMove GiveItems AttackCityBezerk AttackCityRoam "
         "SecureCity HealReviveTactic DefendCity TakeBag"},
        {"thief whose leader is dead", AiRoleKind::kThief, dead,
         "Retreat AttackStackBezerk AttackParty AttackStackRoam MoveToLocation Guard DefendParty DefendLocation "
         "AssistMove GiveItems HealReviveTactic DefendCity"},
        {"thief in a rioting town", AiRoleKind::kThief, riot, ""},
        {"summoned", AiRoleKind::kSummon, plain,
         "AttackParty AttackStackBezerk AttackStackRoam AttackCityBezerk AttackCityRoam SecureCity DefendCity "
         "MoveToLocation Guard DefendParty DefendLocation SummonAttack AttackCity MoveToStack"},
        {"summoned on water", AiRoleKind::kSummon, water,
         "AttackParty AttackStackBezerk AttackStackRoam MoveToLocation Guard DefendParty DefendLocation "
         "SummonAttack MoveToStack"},
        {"summoned in a rioting town, captured and healing", AiRoleKind::kSummon,
         AiRoleFlags{true, false, true, true, true, true, false},
         "AttackParty AttackStackBezerk AttackStackRoam AttackCityBezerk AttackCityRoam SecureCity DefendCity "
         "MoveToLocation Guard DefendParty DefendLocation SummonAttack AttackCity MoveToStack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoleKindNames(AiRoleGoalKinds(c.role, c.flags)), c.goals);
    }
}

TEST(AiRoleGoalKinds, EveryKindButTwentyFourHasItsRow) {
    // The loop runs from -1 up to and including kAiGoalKindEnd, so the values just outside both
    // ends are tried too and must find no row. Kind 24 is a gap within the range, and other loops
    // over kinds have to skip it.
    for (int kind = -1; kind <= kAiGoalKindEnd; ++kind) {
        const AiGoalRow* row = AiFindGoalRow(kind);
        const bool used = kind >= 0 && kind < kAiGoalKindEnd && kind != 24;
        ASSERT_EQ(row != nullptr, used) << kind;
        if (row) {
            EXPECT_EQ(std::string(row->name).rfind("CAi", 0), 0u) << kind;
        }
    }
}

// Fixture of the tests that need a map. It builds the tactic on demand, reads a role's goals
// through stubs and places calm towns; stacks, orders and recorded server calls come from the
// shared suite.
class AiRoleTest : public aiworld::AiSharedSuite {
public:
    // A tactic of the heretic, for the services evaluations and actions are handed.
    IAiTacticInternal& Tactic() {
        // The context is filled and the tactic built on the first call, and later calls in the
        // same test return the same object. Its actions pointer leads to m_actions, so what an
        // action sends to the server can be read there. No test fills the two stack lists by hand.
        if (!m_tactic) {
            m_context.map = Map();
            m_context.player = m_heretic;
            m_context.actions = &m_actions;
            m_context.blocking = std::make_shared<CAiBlockingStacks>();
            m_context.freeStacks = &m_free;
            m_context.enemyStacks = &m_enemies;
            m_tactic = std::make_unique<CAiTactic>(m_context);
        }
        return *m_tactic;
    }
    std::vector<int> GoalKinds(CAiStackGeneric& role) {
        // The stub source makes a goal for each kind asked of it, even one whose table row has no
        // maker. The role's order filter still applies in CollectGoals, so the result is the
        // role's list after filtering. The role keeps this source after the call, so a test that
        // wants the table's own goals must collect them first.
        role.SetGoalSource([](int kind) { return std::make_unique<RoleStubGoal>(kind); });
        AiTacticGoals goals;
        role.CollectGoals(Map(), goals);
        std::vector<int> kinds;
        for (const auto& goal : goals)
            kinds.push_back(goal->Kind());
        return kinds;
    }
    // A calm town of the owner (player by counter) whose entrance is `entrance`.
    CNorvastID Town(int player, const CKyPoint& entrance) {
        std::string error;
        aiworld::AiObjectMaker maker(*m_map, error);
        // The maker takes a cell three less than the entrance on both axes: an entrance at (30,40)
        // puts the town at (27,37), and a stack inside then reports (30,40) as its position.
        const CNorvastID town = maker.Town(player, entrance - CKyPoint(3, 3));
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns an id.
        EXPECT_FALSE(town.IsEmpty()) << error;
        // A riot turn of 0 counts as calm. Without this, a town that rioted from the start would
        // empty the goal lists of the stacks inside it.
        if (auto* village = dynamic_cast<CNorVillage*>(GetFortificationForChange(Map(), town)))
            village->SetRiotTurn(TurnValue(0));
        return town;
    }

    // Members are destroyed in reverse order, so m_tactic goes first, while the context and the
    // lists its pointers lead to still exist. Keep it declared last.
    AiLayerContext m_context;
    AiStackList m_free, m_enemies;
    std::unique_ptr<CAiTactic> m_tactic;
};

// Each leader is tried under the heretic and under the neutral owner, which shows that the owner
// is decided first and the leader matters just for the others.
TEST_F(AiRoleTest, TheRoleFollowsTheOwnerAndTheLeader) {
    struct Case {
        const char* leader;
        bool neutralOwner;
        AiRoleKind role;
    } cases[] = {
        {kRoleFighter, false, AiRoleKind::kFighter}, {kRoleNoble, false, AiRoleKind::kThief},
        {kRoleSummon, false, AiRoleKind::kSummon},   {kRoleRod, false, AiRoleKind::kRod},
        {kRoleFighter, true, AiRoleKind::kNeutral},  {kRoleNoble, true, AiRoleKind::kNeutral},
        {kRoleSummon, true, AiRoleKind::kNeutral},   {kRoleRod, true, AiRoleKind::kNeutral},
    };
    // Each stack gets its own cell on row 40, three apart: 20, 23 and so on up to 41 for the
    // eighth case.
    int x = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leader) + (c.neutralOwner ? " neutral" : ""));
        const CNorvastID stack = NewStack(c.leader, c.neutralOwner ? m_neutral : m_heretic, CKyPoint(x, 40));
        x += 3;
        const auto role = MakeRole(Map(), stack);
        ASSERT_NE(role, nullptr);
        EXPECT_EQ(role->Kind(), c.role);
    }
    // An empty id gives no role, with or without a map, so callers must test the pointer before
    // they use it.
    EXPECT_EQ(MakeRole(Map(), CNorvastID()), nullptr);
    EXPECT_EQ(MakeRole(nullptr, CNorvastID()), nullptr);
}

TEST_F(AiRoleTest, AStackInsideHealsWhileAUnitIsDeadOrBelowTheStayShare) {
    const CNorvastID town = Town(2, CKyPoint(30, 40));
    const CNorvastID stack = NewStack(kRoleFighter, m_heretic, CKyPoint(30, 44));
    const CNorvastID outside = NewStack(kRoleFighter, m_heretic, CKyPoint(36, 44));
    ASSERT_TRUE(VisitorEnterFortification(stack, town, Map(), kVisitorApply));
    const CNorvastID leader = LeaderOf(stack);
    // A second unit lets the test wound somebody other than the leader, so the share rule is
    // checked apart from the leader's death.
    const CNorvastID unit = AddUnit(stack, kRoleFighter, 1);
    const auto role = MakeRole(Map(), stack);
    ASSERT_NE(role, nullptr);
    ASSERT_NE(role->GetAttitudes(), nullptr);
    EXPECT_TRUE(role->IsInside());
    // A stack inside reports the entrance of its town, not the cell (30,44) where it was placed.
    EXPECT_EQ(role->GetPosition(), CKyPoint(30, 40));
    EXPECT_FALSE(role->MustStayToHeal());

    // Hit points × 100 / maximum, whole numbers, against the stay share.
    const int32_t most = GetUnit(Map(), unit)->GetHitPointMax();
    const int32_t share = role->GetAttitudes()->GetHpStayMin().Get();
    // With a share of 0 no count of hit points could fall below it, and the step one point under
    // the limit would prove nothing.
    ASSERT_GT(share, 0);
    // Rounds up to the fewest hit points that still reach the share. With a share of 50 and a
    // maximum of 33 this is (1650 + 99) / 100 = 17: 17 × 100 / 33 gives 51, which is enough, while
    // 16 gives 48, which is below.
    const int32_t atShare = (share * most + 99) / 100;
    // Hurt takes a signed change: a negative number takes points off and a positive one gives them
    // back. This brings the unit from full health exactly to the limit, where it need not stay.
    Hurt(unit, atShare - most);
    EXPECT_FALSE(role->MustStayToHeal()) << GetUnit(Map(), unit)->GetHitPoints();
    Hurt(unit, -1);
    EXPECT_TRUE(role->MustStayToHeal()) << GetUnit(Map(), unit)->GetHitPoints();
    // Restores the unit so that the next check depends on the dead leader alone.
    Hurt(unit, most);
    ASSERT_FALSE(role->MustStayToHeal());
    Hurt(leader, -GetUnit(Map(), leader)->GetHitPoints());
    EXPECT_TRUE(role->MustStayToHeal());
    // Outside a fortification nobody stays to heal.
    Hurt(LeaderOf(outside), -GetUnit(Map(), LeaderOf(outside))->GetHitPoints());
    // This stack also has a dead leader, so the one thing that sets it apart is that it stands
    // outside.
    EXPECT_FALSE(MakeRole(Map(), outside)->MustStayToHeal());

    // A dead leader keeps the stack inside to heal: of its goals a stack without orders keeps these.
    const auto healing = MakeRole(Map(), stack);
    // Three cuts lead to this list: healing drops goals such as Retreat and TakeBag, the dead
    // leader drops the city attacks, and the filter of a stack without orders holds back the goals
    // that belong to orders.
    EXPECT_EQ(RoleKindNames(GoalKinds(*healing)), "AssistMove GiveItems StayInside");
}

TEST_F(AiRoleTest, ARiotingTownKeepsItsStackFromEveryGoal) {
    const CNorvastID town = Town(2, CKyPoint(30, 40));
    const CNorvastID stack = NewStack(kRoleFighter, m_heretic, CKyPoint(30, 44));
    ASSERT_TRUE(VisitorEnterFortification(stack, town, Map(), kVisitorApply));
    auto* village = dynamic_cast<CNorVillage*>(GetFortificationForChange(Map(), town));
    ASSERT_NE(village, nullptr);
    village->SetRiotTurn(TurnValue(0));
    // A new role is made after each change of the riot turn, so the result does not depend on
    // whether a role reads the town when it is made or when it is asked.
    auto calm = MakeRole(Map(), stack);
    EXPECT_FALSE(calm->IsInRiotingTown());
    EXPECT_FALSE(GoalKinds(*calm).empty());
    // ProposesGoals must agree with what CollectGoals gives. GoalKinds has already put in the stub
    // source here, so missing makers cannot cause a false answer.
    EXPECT_TRUE(calm->ProposesGoals(Map()));
    village->SetRiotTurn(TurnValue(3));
    auto rioting = MakeRole(Map(), stack);
    EXPECT_TRUE(rioting->IsInRiotingTown());
    EXPECT_TRUE(GoalKinds(*rioting).empty());
    EXPECT_FALSE(rioting->ProposesGoals(Map()));
}

TEST_F(AiRoleTest, GoalsWithoutAMakerAreLeftOutAndTheOrderFiltersTheRest) {
    const CNorvastID stack = NewStack(kRoleFighter, m_heretic, CKyPoint(30, 40));
    // The goal table makes nothing yet for kinds whose goals are not built.
    auto role = MakeRole(Map(), stack);
    // Collected straight from the role before GoalKinds replaces its source, so these goals come
    // from the table's own makers.
    AiTacticGoals goals;
    role->CollectGoals(Map(), goals);
    for (const auto& goal : goals)
        EXPECT_NE(AiFindGoalRow(goal->Kind())->maker, nullptr);

    // Without orders the free filter leaves out the goals of orders.
    EXPECT_EQ(RoleKindNames(GoalKinds(*role)),
              "Retreat AttackStack MoveToStack AttackCity VisitRuin HireUnitTactic HireMercs VisitMage "
              "VisitMerchant VisitTemple VisitTrainer AssistMove GiveItems HealReviveTactic TakeBag");
    // The last argument tells the stack's own order (false) from its AI order (true).
    SetOrder(stack, LOrderCategory::L_ROAM, {}, false);
    // The roam filter lets four kinds through, but the fighter's list holds just these two; a goal
    // must be both proposed by the role and allowed by the order.
    EXPECT_EQ(RoleKindNames(GoalKinds(*MakeRole(Map(), stack))), "AttackStackRoam AttackCityRoam");
    SetOrder(stack, LOrderCategory::L_STAND, {}, false);
    EXPECT_TRUE(GoalKinds(*MakeRole(Map(), stack)).empty());
}

TEST_F(AiRoleTest, EachOrderLetsItsGoalsAndEvaluationsThrough) {
    const CNorvastID stack = NewStack(kRoleFighter, m_heretic, CKyPoint(30, 40));
    const CNorvastID target = NewStack(kRoleFighter, m_human, CKyPoint(40, 40));
    const CNorvastID other = NewStack(kRoleFighter, m_human, CKyPoint(44, 40));
    const CNorvastID friendly = NewStack(kRoleFighter, m_heretic, CKyPoint(30, 46));
    // The first fortification and the first location found on the map serve as order targets. The
    // loops stop at the first hit, and the asserts after them end the test if the map has none.
    CNorvastID city;
    for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd() && city.IsEmpty(); it.Next())
        city = *it.GetId();
    ASSERT_FALSE(city.IsEmpty());
    CNorvastID location;
    for (iterator_omap it(Map(), CNorLocation::kType); !it.IsEnd() && location.IsEmpty(); it.Next())
        location = *it.GetId();
    ASSERT_FALSE(location.IsEmpty());
    const CKyPoint locationCell = GetLocation(Map(), location)->GetPosition();
    const int32_t range = GlobalDataGet()->GetGlobalVariables()->LocationRange();
    const CKyPoint here = At(stack);
    // Eight cells away on one axis, one step beyond the reach of seven that the defend-a-city case
    // expects.
    const CKyPoint far(here.x + 8, here.y);

    struct Eval {
        int kind;
        CNorvastID target;
        CKyPoint cell;
        bool allowed;
    };
    struct Case {
        const char* name;
        LOrderCategory order;
        CNorvastID orderTarget;
        bool aiOrder;
        // The kinds the filter lets through, in rising order. The list is complete: a kind that
        // passes without being named here fails the case.
        std::vector<int> goals;
        std::vector<Eval> evals;
    };
    // A cell for evaluations whose answer must not depend on where they take place.
    const CKyPoint nowhere(1, 1);
    // Goals and evaluations are filtered apart: without orders goal 27 is held back, yet an
    // evaluation of kind 27 passes. Orders with a target, such as attack a party or secure a city,
    // also compare the evaluation's target. Reach is counted on each axis by itself: a cell off by
    // the full location range on both axes still passes, and one more step on a single axis fails.
    // Likewise (-7, +7) is within reach of the defended city's stack and (+8, 0) is not.
    const std::vector<Case> cases = {
        {"normal", LOrderCategory::L_NORMAL, {}, false,
         {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 30, 31, 32, 33, 34, 35},
         {{1, other, nowhere, true}, {27, target, nowhere, true}}},
        {"stand", LOrderCategory::L_STAND, {}, false, {}, {{0, {}, nowhere, false}, {21, {}, nowhere, false}}},
        {"guard", LOrderCategory::L_GUARD, {}, false, {21}, {{0, {}, nowhere, true}}},
        {"attack a party", LOrderCategory::L_ATTACK_STACK, target, false, {27},
         {{27, target, nowhere, true}, {27, other, nowhere, false}, {3, target, nowhere, false}}},
        {"defend a party", LOrderCategory::L_DEFEND_STACK, friendly, false, {22}, {{3, other, nowhere, true}}},
        {"secure a city", LOrderCategory::L_SECURE_CITY, city, false, {19},
         {{19, city, nowhere, true}, {19, other, nowhere, false}, {29, city, nowhere, false}}},
        {"roam", LOrderCategory::L_ROAM, {}, false, {28, 29, 30, 31},
         {{28, other, nowhere, true}, {31, {}, nowhere, true}, {3, other, nowhere, false}}},
        {"move to a location", LOrderCategory::L_MOVE_TO_LOCATION, location, false, {20},
         {{20, location, nowhere, true}, {20, other, nowhere, false}}},
        {"defend a location", LOrderCategory::L_DEFEND_LOCATION, location, false, {23},
         {{23, other, CKyPoint(locationCell.x + range, locationCell.y - range), true},
          {23, other, CKyPoint(locationCell.x + range + 1, locationCell.y), false},
          {3, other, locationCell, false}}},
        {"bezerk", LOrderCategory::L_BEZERK, {}, false, {25, 26}, {{3, other, nowhere, true}}},
        {"assist as the AI order", LOrderCategory::L_ASSIST, friendly, true, {32, 34},
         {{32, friendly, nowhere, true}, {34, friendly, nowhere, true}, {32, other, nowhere, false},
          {27, friendly, nowhere, false}}},
        {"steal as the AI order", LOrderCategory::L_STEAL, {}, true, {0, 33, 34, 35},
         {{33, other, nowhere, true}, {0, {}, nowhere, true}, {14, other, nowhere, false}}},
        {"defend a city", LOrderCategory::L_DEFEND_CITY, city, false, {1, 3},
         {{1, city, nowhere, true}, {1, other, nowhere, false},
          {3, other, CKyPoint(here.x - 7, here.y + 7), true}, {3, other, far, false},
          {19, city, here, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left an own order on the stack, as bezerk does before assist.
        // It is put back to normal so that the AI order is what the filter follows.
        if (c.aiOrder) SetOrder(stack, LOrderCategory::L_NORMAL, {}, false);
        SetOrder(stack, c.order, c.orderTarget, c.aiOrder);
        const auto filter = MakeActionFilter(Map(), stack);
        // No filter is made for a stack whose order is normal, so null means free rather than
        // failed. In the AI order cases the own order is normal too, yet a filter must be made.
        EXPECT_EQ(filter == nullptr, c.order == LOrderCategory::L_NORMAL);
        // Stands in for null with the shared free filter. The cast gives both branches one type,
        // so the reference binds to the filter itself and not to a copy.
        const IAiActionFilter& used = filter ? *filter : static_cast<const IAiActionFilter&>(CAiActionFilterFree::Shared());
        std::vector<int> goals;
        // Kind 24 is skipped because it has no row in the goal table.
        for (int kind = 0; kind < kAiGoalKindEnd; ++kind)
            if (kind != 24 && used.AllowsGoal(RoleStubGoal(kind))) goals.push_back(kind);
        EXPECT_EQ(goals, c.goals);
        for (const Eval& e : c.evals)
            EXPECT_EQ(used.AllowsEvaluation(RoleStubEval(e.kind, e.target, e.cell)), e.allowed)
                << e.kind << " at " << e.cell.x << "," << e.cell.y;
    }
    // The defended city's reach is measured from where the stack stood when the filter was made.
    SetOrder(stack, LOrderCategory::L_DEFEND_CITY, city, false);
    const auto filter = MakeActionFilter(Map(), stack);
    // After a move of about six cells, the cell checked next is still 7 from the old position but
    // about 13 from the new one, so it passes just if the filter kept the old position.
    ASSERT_TRUE(VisitorMoveStack(stack, FreeCell(CKyPoint(here.x + 6, here.y)), Map(), kVisitorApply));
    EXPECT_TRUE(filter->AllowsEvaluation(RoleStubEval(3, other, CKyPoint(here.x - 7, here.y))));
    EXPECT_EQ(MakeActionFilter(Map(), CNorvastID()), nullptr);
}

// Runs the whole path of a change of order: the evaluation enters a candidate, the candidate holds
// an action, and the action sends one call to the server. Some stacks already fit the goal and
// must get no candidate.
TEST_F(AiRoleTest, AChangeOfOrderFreesTheStackForItsGoal) {
    const CNorvastID fighter = NewStack(kRoleFighter, m_heretic, CKyPoint(24, 40));
    const CNorvastID thief = NewStack(kRoleNoble, m_heretic, CKyPoint(28, 40));
    const CNorvastID rod = NewStack(kRoleRod, m_heretic, CKyPoint(32, 40));
    const CNorvastID wild = NewStack(kRoleFighter, m_neutral, CKyPoint(36, 40));
    const CNorvastID target = NewStack(kRoleFighter, m_human, CKyPoint(44, 40));
    struct Case {
        const char* name;
        CNorvastID stack;
        LOrderCategory order;
        bool aiOrder;
        // The first word tells which order changes: "ai" for the AI order, "order" for the stack's
        // own.
        const char* call; // the server call, or "" for no candidate
    } cases[] = {
        {"fighter without orders", fighter, LOrderCategory::L_NORMAL, false, ""},
        {"thief without orders", thief, LOrderCategory::L_NORMAL, false, "ai L_ASSIST"},
        {"rod planter without orders", rod, LOrderCategory::L_NORMAL, false, "ai L_ASSIST"},
        {"fighter stealing", fighter, LOrderCategory::L_STEAL, true, "ai L_ASSIST"},
        {"thief roaming as the AI order", thief, LOrderCategory::L_ROAM, true, ""},
        {"fighter attacking a party", fighter, LOrderCategory::L_ATTACK_STACK, false, "order L_BEZERK"},
        {"fighter guarding", fighter, LOrderCategory::L_GUARD, false, "order L_NORMAL"},
        {"neutral guarding", wild, LOrderCategory::L_GUARD, false, "order L_ROAM"},
    };
    const int32_t turn = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share the fighter and the thief, so both of their orders are cleared
        // first. Otherwise the AI order to steal would still be on the fighter when its attack
        // case runs. The neutral stack appears in one case and has nothing to clear.
        if (c.stack != wild) {
            SetOrder(c.stack, LOrderCategory::L_NORMAL, {}, false);
            SetOrder(c.stack, LOrderCategory::L_NORMAL, {}, true);
        }
        SetOrder(c.stack, c.order, c.order == LOrderCategory::L_ATTACK_STACK ? target : CNorvastID(), c.aiOrder);
        // A new history and candidate list for each case, so the entries counted below come from
        // this evaluation alone.
        AiOutcomeHistory history;
        AiTacticCandidates candidates(history, turn);
        CAiChangeOrderEval eval(kAiGoalAttackParty, c.stack, target, At(target));
        EXPECT_EQ(eval.Kind(), kAiGoalAttackParty);
        eval.Evaluate(candidates, Map(), Tactic());
        if (*c.call == '\0') {
            EXPECT_TRUE(candidates.Entries().empty());
            continue;
        }
        ASSERT_EQ(candidates.Entries().size(), 1u);
        // The score is the same in each case that gives a candidate, whatever the stack, the order
        // or the target.
        EXPECT_DOUBLE_EQ(candidates.Entries().front().score, 1000.0);
        // A cast to a reference throws if the action is of another type, so the checks below never
        // work on the wrong one.
        auto& action = dynamic_cast<CAiChangeOrderAction&>(*candidates.Entries().front().action);
        EXPECT_EQ(action.Kind(), kAiGoalAttackParty);
        EXPECT_EQ(action.GetStackId(), c.stack);
        EXPECT_EQ(action.GetTargetId(), target);
        // Finished is reported even before Execute runs: the change of order is a single call with
        // nothing to follow up on a later step.
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
        const std::string call = c.call;
        const bool ai = call.rfind("ai ", 0) == 0;
        const std::string name = call.substr(call.find(' ') + 1);
        // L_NORMAL is the fallback, so a new order name in the cases needs its own branch here or
        // it will be compared as normal.
        const LOrderCategory expected = name == "L_ASSIST"   ? LOrderCategory::L_ASSIST
                                        : name == "L_BEZERK" ? LOrderCategory::L_BEZERK
                                        : name == "L_ROAM"   ? LOrderCategory::L_ROAM
                                                             : LOrderCategory::L_NORMAL;
        EXPECT_EQ(action.IsAiOrder(), ai);
        EXPECT_EQ(action.GetOrder(), expected);
        // The recorder is shared by all cases and also by the tactic, so it is emptied for the
        // count of one to mean Execute alone.
        m_actions.calls.clear();
        action.Execute(Map(), m_actions, Tactic());
        ASSERT_EQ(m_actions.calls.size(), 1u);
        // The call carries the stack, 1 for the AI order or 0 for the own one, the order's number
        // and an empty target. The party the goal aims at stays in the action and is not sent with
        // the order.
        EXPECT_EQ(m_actions.calls.front(), "StackChangeOrder " + aiworld::IdText(c.stack) + (ai ? " 1 " : " 0 ") +
                                               std::to_string(expected.GetValue()) + " " +
                                               aiworld::IdText(CNorvastID()));
    }
}

} // namespace

namespace {

TEST_F(AiRoleTest, AStackWhoseRoleProposesNoGoalIsNotSearchedForTargets) {
    // The heretic's own stacks of the sample stand aside.
    for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(Map(), *it.GetId());
        // A stack ordered to stand has no goal let through, so these stacks cannot start a search
        // and blur the result for the one added below.
        if (stack && stack->GetOwner() == m_heretic) SetOrder(*it.GetId(), LOrderCategory::L_STAND, {}, false);
    }
    NewStack(kRoleFighter, m_heretic, CKyPoint(30, 40));
    const CNorvastID enemy = NewStack(kRoleFighter, m_human, CKyPoint(34, 40));
    // Tactic() returns the interface, but the fixture builds a CAiTactic behind it; the role
    // factory, the finder and the turn calls are reached through that class.
    auto& tactic = static_cast<CAiTactic&>(Tactic());
    const auto runTurn = [&tactic] {
        tactic.BeginTurn(5);
        // Thinks until the tactic has nothing left to do. The limit of 1000 steps turns an endless
        // turn into a failed IsDone check instead of a hanging test.
        for (int step = 0; step < 1000 && tactic.Think(); ++step) {
        }
        return tactic.IsDone();
    };
    // A role whose goals make nothing proposes nothing, and the finder never runs.
    tactic.SetRoleFactory([](const INorvastObjectMap* map, const CNorvastID& stack) -> std::unique_ptr<IAiStack> {
        auto role = MakeRole(map, stack);
        // The source returns null for each kind, as a table row without a maker would, so the role
        // has kinds but no goals.
        if (role) role->SetGoalSource([](int) { return std::unique_ptr<IAiTacticActionComposed>(); });
        return role;
    });
    ASSERT_TRUE(runTurn());
    EXPECT_TRUE(tactic.GetTargetFinder().List(AiTargetFinder::kStacks).empty());

    // A role whose goals are made is searched for: its finder lists hold the enemy.
    tactic.SetRoleFactory([](const INorvastObjectMap* map, const CNorvastID& stack) -> std::unique_ptr<IAiStack> {
        auto role = MakeRole(map, stack);
        // The same stack and map as in the first run; just the goal source differs. The stubs
        // generate no evaluations, so the search follows from goals being proposed and not from
        // what they do.
        if (role) role->SetGoalSource([](int kind) { return std::make_unique<RoleStubGoal>(kind); });
        return role;
    });
    ASSERT_TRUE(runTurn());
    const auto& found = tactic.GetTargetFinder().List(AiTargetFinder::kStacks);
    // Looks for the enemy among the entries instead of comparing the whole list, since the sample
    // map may add stacks of its own.
    EXPECT_NE(std::find(found.begin(), found.end(), enemy), found.end());
}

} // namespace
