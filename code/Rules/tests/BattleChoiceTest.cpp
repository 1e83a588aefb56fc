#include "Rules/BattleChoice.h"

#include "Battle/Record/BattleRandom.h"
#include "Battle/Record/CBatActionChoices.h"
#include "Battle/Record/CBatPositionId.h"
#include "Battle/Record/CBattleState.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestWorld/KyBattleTestKit.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Added unit types: small units of 100 hit points, armour 0, no immunities, experience value 10; a
// fighter's attack (power 80, damage 30, weapon) reaches an adjacent enemy; the others differ in one
// thing. The leader is a stack leader of the fighter's numbers.
constexpr const char kChoiceLeader[] = "G000UU0090";
constexpr const char kChoiceFighter[] = "G000UU0091";
constexpr const char kChoiceFrail[] = "G000UU0092";     // 10 hit points
constexpr const char kChoiceImmune[] = "G000UU0093";    // always immune to weapons
constexpr const char kChoiceSweeper[] = "G000UU0094";   // damage 30 reaching every enemy
constexpr const char kChoiceParalyzer[] = "G000UU0095"; // paralyses any enemy, experience value 40
constexpr const char kChoiceArcher[] = "G000UU0096";    // damage 30 reaching any enemy
constexpr const char kChoiceHealer[] = "G000UU0097";    // heals any ally
constexpr const char kChoiceSummoner[] = "G000UU0098";  // summons
constexpr const char kChoiceVeteran[] = "G000UU0099";   // a fighter of experience value 50
// Units whose first attack reaches any target, one per class the class table ranks.
constexpr const char kChoicePoisoner[] = "G000UU009c";
constexpr const char kChoiceFearer[] = "G000UU009d";
constexpr const char kChoiceTransformer[] = "G000UU009e";
constexpr const char kChoiceBooster[] = "G000UU009f";
constexpr const char kChoiceCurer[] = "G000UU00a0";
constexpr const char kChoiceReviver[] = "G000UU00a1";
constexpr const char kChoiceGiver[] = "G000UU00a2";
// Stack leaders of the immune and paralysing kinds.
constexpr const char kChoiceImmuneLeader[] = "G000UU009a";
constexpr const char kChoiceParalyzerLeader[] = "G000UU009b";

// The engine's choices as the tests fake them: every unit may attack the occupied positions of the
// other group, except the units listed in `idle`, which may do nothing.
std::set<uint32_t> g_choiceIdle;

void ChoiceTestChoices(INorvastObjectMap* map, CBattleState* state, const CNorvastID& unit,
                       CBatActionChoices& choices) {
    choices.Clear();
    if (!state || !state->HasUnit(unit) || g_choiceIdle.count(unit.GetRaw())) return;
    const CNorvastID other =
        state->IsAttackerUnit(unit) ? state->GetDefenderGroupId() : state->GetAttackerGroupId();
    choices.Attack().ownerId = unit;
    choices.Attack().groupId = other;
    const CNorUnitGroup* group = GetUnitGroupOf(map, other);
    for (int position = 0; position < CBattleState::kPositionCount; ++position) {
        const CNorvastID there = group ? group->GetUnitIdByPosition(position) : CNorvastID();
        const CNorUnit* object = GetUnit(map, there);
        if (object && object->IsAlive()) choices.Attack().codes.insert(position);
    }
    if (!choices.Attack().codes.empty()) choices.Allow(CBatActionChoices::kKindAttack);
    choices.Allow(CBatActionChoices::kKindDefend);
}

struct ChoiceMade {
    int kind = -1;
    CNorvastID target;
    CNorvastID item;
};

class BattleChoiceTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        s_world = new kytest::TestWorld;
        kytest::TestWorld& w = *s_world;
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
                  {{"ATT_ID", "G000AA0050"}, {"POWER", "80"}, {"QTY_DAM", "30"}, {"REACH", "341"}});
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
                  {{"ATT_ID", "G000AA0051"}, {"POWER", "80"}, {"QTY_DAM", "30"}, {"REACH", "343"}});
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0004"}},
                  {{"ATT_ID", "G000AA0052"}, {"POWER", "80"}, {"QTY_DAM", "30"}, {"REACH", "342"}});
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0003"}},
                  {{"ATT_ID", "G000AA0053"}, {"POWER", "80"}, {"REACH", "342"}, {"INFINITE", "F"}});
        const kytest::TestWorld::Fields plain = {{"HIT_POINT", "100"},        {"ARMOR", "0"},
                                                 {"ATTACK_ID", "G000AA0050"}, {"ATTACK2_ID", "G000000000"},
                                                 {"ATCK_TWICE", "F"},         {"SIZE_SMALL", "T"},
                                                 {"BASE_UNIT", "G000000000"}, {"XP_KILLED", "10"}};
        auto copy = [&](const char* id, const char* from, kytest::TestWorld::Fields changes) {
            kytest::TestWorld::Fields fields = plain;
            fields["UNIT_ID"] = id;
            for (const auto& change : changes)
                fields[change.first] = change.second;
            w.AddCopy("GUnits.dbf", {{"UNIT_ID", from}}, fields);
        };
        copy(kChoiceLeader, "G000UU0010", {{"PREV_ID", "G000000000"}, {"LEADERSHIP", "6"}});
        copy(kChoiceFighter, "G000UU0020", {});
        copy(kChoiceFrail, "G000UU0020", {{"HIT_POINT", "10"}});
        copy(kChoiceImmune, "G000UU0020", {});
        copy(kChoiceSweeper, "G000UU0020", {{"ATTACK_ID", "G000AA0051"}});
        copy(kChoiceParalyzer, "G000UU0020", {{"ATTACK_ID", "G000AA0053"}, {"XP_KILLED", "40"}});
        copy(kChoiceArcher, "G000UU0020", {{"ATTACK_ID", "G000AA0052"}});
        copy(kChoiceHealer, "G000UU0020", {{"ATTACK_ID", "G000AA0007"}});
        copy(kChoiceSummoner, "G000UU0020", {{"ATTACK_ID", "G000AA0012"}});
        copy(kChoiceVeteran, "G000UU0020", {{"XP_KILLED", "50"}});
        copy(kChoiceImmuneLeader, "G000UU0010", {{"PREV_ID", "G000000000"}, {"LEADERSHIP", "6"}});
        copy(kChoiceParalyzerLeader, "G000UU0010",
             {{"PREV_ID", "G000000000"}, {"ATTACK_ID", "G000AA0053"}, {"XP_KILLED", "40"}});
        // Copies of the sample's attacks of these classes, reaching any target.
        const std::pair<const char*, const char*> ranked[] = {
            {kChoicePoisoner, "G000AA000b"},    {kChoiceFearer, "G000AA000a"},
            {kChoiceTransformer, "G000AA0018"}, {kChoiceBooster, "G000AA000d"},
            {kChoiceCurer, "G000AA0011"},       {kChoiceReviver, "G000AA0010"},
            {kChoiceGiver, "G000AA0014"}};
        int attackNumber = 0x60;
        for (const auto& [type, from] : ranked) {
            char id[11];
            std::snprintf(id, sizeof id, "G000AA%04x", attackNumber++);
            w.AddCopy("GAttacks.dbf", {{"ATT_ID", from}}, {{"ATT_ID", id}, {"REACH", "342"}});
            copy(type, "G000UU0020", {{"ATTACK_ID", id}});
        }
        for (const char* immune : {kChoiceImmune, kChoiceImmuneLeader})
            w.Add("GImmu.dbf", {{"UNIT_ID", immune}, {"IMMUNITY", "338"}, {"IMMUNECAT", "551"}});
        const GlobalLoadResult result = w.LoadAll();
        ASSERT_EQ(result.code, 0) << result.message.c_str();
    }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }

    // Public: the cases of a table set their scene up through them.
    void SetUp() override {
        ASSERT_NE(GlobalDataGet(), nullptr);
        m_scope.reset();
        m_script.draws.clear();
        m_script.ranges.clear();
        g_choiceIdle.clear();
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
        m_state = CBattleState();
        m_scope = std::make_unique<CBattleRandomScope>(m_script);
    }

    // A stack of a computer player, its leader at place 2 (3 for one that fights from afar), the units
    // at their places.
    CNorvastID Stack(const char* leader, const CKyPoint& near,
                     std::initializer_list<std::pair<int, const char*>> units) {
        const CNorvastID stack = kytest::CreateStackFrom(m_map.get(), leader, near);
        for (const auto& unit : units)
            EXPECT_FALSE(kytest::AddUnitAt(m_map.get(), stack, unit.second, unit.first).IsEmpty());
        GiveToComputer(stack);
        return stack;
    }
    void GiveToComputer(const CNorvastID& stack) {
        for (iterator_omap it(m_map.get(), kIdTypePlayer); !it.IsEnd(); it.Next()) {
            if (IsHumanPlayer(*it.GetId(), m_map.get()) || IsNeutralPlayer(*it.GetId(), m_map.get()))
                continue;
            KyVector<CNorvastID> subRaces;
            GetSubRacesOfPlayer(m_map.get(), *it.GetId(), subRaces);
            if (subRaces.empty()) continue;
            ASSERT_TRUE(VisitorChangeStackOwner(stack, *it.GetId(), subRaces[0], m_map.get(), kVisitorApply));
            ASSERT_TRUE(VisitorChangeStackOrder(stack, LOrderCategory::L_NORMAL, CNorvastID(), false,
                                                m_map.get(), kVisitorApply));
            return;
        }
        FAIL() << "the sample has no computer player of a playable race";
    }
    void SetMove(const CNorvastID& stack, int move) {
        const CNorStack* object = GetStack(m_map.get(), stack);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(
            VisitorChangeStackMoveAllowance(stack, object->GetMove() - move, m_map.get(), kVisitorApply));
        ASSERT_EQ(GetStack(m_map.get(), stack)->GetMove(), move);
    }
    void Start(const CNorvastID& attacker, const CNorvastID& defender, int round = 1) {
        m_state.Init(m_map.get(), attacker, defender, EstimateBattleSideStrength);
        m_state.SetRound(round);
    }
    CNorvastID At(const CNorvastID& stack, int position) const {
        const CNorUnitGroup* group = GetUnitGroupOf(m_map.get(), stack);
        return group ? group->GetUnitIdByPosition(position) : CNorvastID();
    }
    CNorvastID Leader(const CNorvastID& stack) const { return GetStack(m_map.get(), stack)->GetLeader(); }
    void SetHp(const CNorvastID& unit, int hp) {
        const CNorUnit* object = GetUnit(m_map.get(), unit);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(VisitorChangeUnitHP(unit, hp - object->GetHitPoints(), m_map.get(), kVisitorApply));
    }

    // The engine's choices for the unit (the fake above), retreat offered when `retreat`.
    CBatActionChoices Choices(const CNorvastID& unit, bool retreat) {
        CBatActionChoices choices;
        ChoiceTestChoices(m_map.get(), &m_state, unit, choices);
        if (retreat) choices.Allow(CBatActionChoices::kKindRetreat);
        return choices;
    }
    ChoiceMade Choose(const CNorvastID& unit, const CBatActionChoices& choices) {
        ChoiceMade made;
        const CNorvastID player =
            m_state.IsAttackerUnit(unit) ? m_state.GetAttackerPlayerId() : m_state.GetDefenderPlayerId();
        ChooseBattleAction(m_map.get(), m_state, unit, player, choices, ChoiceTestChoices, made.kind,
                           made.target, made.item);
        return made;
    }
    ChoiceMade Choose(const CNorvastID& unit, bool retreat = true) {
        return Choose(unit, Choices(unit, retreat));
    }

    static kytest::TestWorld* s_world;
    std::unique_ptr<CNorvastScenarioMap> m_map;
    CBattleState m_state;
    kytest::BattleScript m_script;
    std::unique_ptr<CBattleRandomScope> m_scope;
};

kytest::TestWorld* BattleChoiceTest::s_world = nullptr;

constexpr int kAttack = CBatActionChoices::kKindAttack;
constexpr int kRetreat = CBatActionChoices::kKindRetreat;
constexpr int kDefend = CBatActionChoices::kKindDefend;

// A leader of a weak side (R 0.2 alone, about 0.22 with a frail unit behind it, against five
// fighters) retreats only with a second able unit, and on the defending side only when the attackers
// cannot move on.
TEST_F(BattleChoiceTest, WeakLeaderRetreatsOnlyWithAnotherAbleUnit) {
    struct Case {
        const char* name;
        bool leaderAttacks;
        bool withFrail;
        int attackerMove;
        int expected;
    };
    const Case cases[] = {
        {"attacking leader alone stays", true, false, 0, kAttack},
        {"attacking leader with a second unit retreats", true, true, 5, kRetreat},
        {"defending leader alone stays", false, false, 0, kAttack},
        {"defending leader, attackers may move on, stays", false, true, 5, kAttack},
        {"defending leader, attackers cannot move, retreats", false, true, 0, kRetreat},
    };
    for (const Case& c : cases) {
        SetUp();
        const CNorvastID weak = c.withFrail ? Stack(kChoiceLeader, {2, 30}, {{3, kChoiceFrail}})
                                            : Stack(kChoiceLeader, {2, 30}, {});
        const CNorvastID strong =
            Stack(kChoiceLeader, {6, 30},
                  {{0, kChoiceFighter}, {4, kChoiceFighter}, {1, kChoiceFighter}, {3, kChoiceFighter}});
        if (c.leaderAttacks) {
            Start(weak, strong);
            SetMove(weak, c.attackerMove);
        } else {
            Start(strong, weak);
            SetMove(strong, c.attackerMove);
            // The covered-retreat plan, tested below, is out of the way.
            m_state.SetAiPlanChecked(true);
        }
        const ChoiceMade made = Choose(Leader(weak));
        EXPECT_EQ(made.kind, c.expected) << c.name;
        if (c.expected == kRetreat) {
            EXPECT_EQ(made.target, Leader(weak)) << c.name;
        }
    }
}

// The defending side's covered retreat is planned once, never in round 0; with it a back-row unit
// retreats and a front unit defends until another front unit defends.
TEST_F(BattleChoiceTest, CoveredRetreatIsPlannedOnceAfterTheOpeningRound) {
    const CNorvastID strong =
        Stack(kChoiceLeader, {6, 30},
              {{0, kChoiceFighter}, {4, kChoiceFighter}, {1, kChoiceFighter}, {3, kChoiceFighter}});
    const CNorvastID weak = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceFrail}, {1, kChoiceFrail}});
    SetMove(strong, 0);
    Start(strong, weak, 0);
    const CNorvastID front = At(weak, 0);
    const CNorvastID back = At(weak, 1);

    Choose(front, false);
    EXPECT_FALSE(m_state.IsAiPlanChecked());
    EXPECT_EQ(m_state.GetAiPlan(false), 0);

    m_state.SetRound(1);
    EXPECT_EQ(Choose(back).kind, kRetreat);
    EXPECT_TRUE(m_state.IsAiPlanChecked());
    EXPECT_EQ(m_state.GetAiPlan(false), 1);
    EXPECT_EQ(m_state.GetAiPlan(true), 0);
    EXPECT_EQ(Choose(front).kind, kDefend);
    EXPECT_EQ(Choose(Leader(weak)).kind, kRetreat) << "the stack leader";
    m_state.SetStatus(Leader(weak), CBattleState::kStatusDefending, true);
    EXPECT_EQ(Choose(front).kind, kRetreat) << "another front unit defends";
}

// A side none of whose units could attack the other plans a full retreat; every unit then retreats.
TEST_F(BattleChoiceTest, SideWithoutAbleAttackerRetreatsFully) {
    for (bool offered : {true, false}) {
        SetUp();
        const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceFighter}});
        const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {});
        Start(own, other);
        g_choiceIdle = {Leader(own).GetRaw(), At(own, 0).GetRaw()};
        const ChoiceMade made = Choose(At(own, 0), offered);
        // Without retreat on offer no plan is made.
        EXPECT_EQ(made.kind, offered ? kRetreat : kDefend);
        EXPECT_EQ(made.target, At(own, 0));
        EXPECT_EQ(m_state.GetAiPlan(true), offered ? 2 : 0);
    }
}

// An all-reaching attack against targets that are all immune to it: defend.
TEST_F(BattleChoiceTest, AllReachAgainstImmuneTargetsDefends) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceSweeper}});
    const CNorvastID immune = Stack(kChoiceImmuneLeader, {6, 30}, {{0, kChoiceImmune}});
    Start(own, immune);
    EXPECT_EQ(Choose(At(own, 0), false).kind, kDefend);

    SetUp();
    const CNorvastID own2 = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceSweeper}});
    const CNorvastID mixed = Stack(kChoiceImmuneLeader, {6, 30}, {{4, kChoiceFighter}});
    Start(own2, mixed);
    const ChoiceMade made = Choose(At(own2, 0), false);
    EXPECT_EQ(made.kind, kAttack);
    EXPECT_EQ(made.target, Leader(mixed)) << "the first target position";
}

// A paralyser holds back when nobody of its group could attack; otherwise it paralyses the most
// valuable enemy that has something to do.
TEST_F(BattleChoiceTest, ParalyserHoldsBackWithoutAnAbleAttacker) {
    const CNorvastID own = Stack(kChoiceParalyzerLeader, {2, 30}, {});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceVeteran}});
    Start(own, other);
    EXPECT_EQ(Choose(Leader(own), false).kind, kDefend);

    SetUp();
    const CNorvastID own2 = Stack(kChoiceParalyzerLeader, {2, 30}, {{0, kChoiceFighter}});
    const CNorvastID other2 = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceVeteran}});
    Start(own2, other2);
    const ChoiceMade made = Choose(Leader(own2), false);
    EXPECT_EQ(made.kind, kAttack);
    EXPECT_EQ(made.target, At(other2, 0));

    // A paralysed veteran is passed over; one with nothing to do counts after those that have.
    m_state.SetStatus(At(other2, 0), CBattleState::kStatusParalyzed, true);
    EXPECT_EQ(Choose(Leader(own2), false).target, Leader(other2));
    m_state.SetStatus(At(other2, 0), CBattleState::kStatusParalyzed, false);
    g_choiceIdle = {At(other2, 0).GetRaw()};
    EXPECT_EQ(Choose(Leader(own2), false).target, Leader(other2));
}

// An adjacent attacker takes the weakest target: between two equal ones the first stays without a
// coin flip; among summoned ones only, a coin flip decides.
TEST_F(BattleChoiceTest, AdjacentAttackerTakesTheWeakestTarget) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceFighter}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}, {4, kChoiceFighter}});
    Start(own, other);
    SetHp(At(other, 0), 60);
    SetHp(At(other, 4), 60);
    EXPECT_EQ(Choose(At(own, 0), false).target, At(other, 0));
    EXPECT_TRUE(m_script.ranges.empty()) << "no coin flip among settled targets";

    SetHp(At(other, 4), 50);
    EXPECT_EQ(Choose(At(own, 0), false).target, At(other, 4));

    SetHp(At(other, 4), 60);
    for (const CNorvastID& unit : {Leader(other), At(other, 0), At(other, 4)})
        m_state.SetStatus(unit, CBattleState::kStatusSummoned, true);
    for (uint32_t flip : {0u, 1u}) {
        m_script.Add({flip});
        EXPECT_EQ(Choose(At(own, 0), false).target, flip ? At(other, 4) : At(other, 0)) << flip;
        EXPECT_TRUE(m_script.Spent());
    }
}

// A target the unit can kill at once comes before the best-scored one.
TEST_F(BattleChoiceTest, KillTargetComesFirst) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{3, kChoiceArcher}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}, {4, kChoiceFighter}});
    Start(own, other);
    SetHp(At(other, 0), 40);
    SetHp(At(other, 4), 30);
    EXPECT_EQ(Choose(At(own, 3), false).target, At(other, 4));
    // Without a kill, the highest score: 10000 less the smallest effective hit points.
    SetHp(At(other, 4), 50);
    EXPECT_EQ(Choose(At(own, 3), false).target, At(other, 0));
}

TEST_F(BattleChoiceTest, ScoreAttackTargetWeighsRangedUnitsByWhatTheyDo) {
    const CNorvastID stack =
        Stack(kChoiceLeader, {2, 30},
              {{0, kChoiceFighter}, {1, kChoiceParalyzer}, {3, kChoiceHealer}, {4, kChoiceArcher}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {});
    Start(stack, other);
    SetHp(At(stack, 0), 40);
    struct Case {
        int position;
        int damage;
        int expected;
    };
    const Case cases[] = {
        {0, 30, 10000 - 40}, // an adjacent fighter that survives
        {0, 40, 10000 + 40}, // an adjacent fighter killed
        {1, 30, 10000 + 40 * 8}, {3, 30, 10000 + 10 * 2}, {4, 30, 10000 + 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScoreAttackTarget(m_map.get(), At(stack, c.position), m_state, c.damage), c.expected)
            << c.position << " " << c.damage;
    EXPECT_EQ(ScoreAttackTarget(m_map.get(), CNorvastID(), m_state, 30), 0);
    EXPECT_EQ(GetEffectiveHitPoints(m_map.get(), At(stack, 0), m_state), 40);
    m_state.SetStatus(At(stack, 0), CBattleState::kStatusDead, true);
    EXPECT_EQ(GetEffectiveHitPoints(m_map.get(), At(stack, 0), m_state), 0);
}

// The class table through whole decisions: the actor stands behind its leader (place 1) with a
// veteran (experience value 50) at place 0 and a fighter at place 4; the other side has a fighter at
// 0, its leader at 2 and a veteran at 4. Every set offers positions 0, 2 and 4.
TEST_F(BattleChoiceTest, ClassTablePicksByClass) {
    struct Scene {
        CNorvastID own;
        CNorvastID other;
    };
    using Setup = std::function<void(BattleChoiceTest&, const Scene&)>;
    struct Case {
        const char* name;
        const char* actor;
        bool atOwnGroup;
        Setup setup;
        int expected; // position in the aimed group
    };
    const Setup none = [](BattleChoiceTest&, const Scene&) {};
    // The fighter at 0 and the leader at 2 tie: a coin flip of 0 keeps the fighter.
    const Setup tie = [](BattleChoiceTest& t, const Scene&) { t.m_script.Add({0}); };
    const Case cases[] = {
        {"poison: equal scores, the first keeps", kChoicePoisoner, false, none, 0},
        {"poison passes a poisoned target over", kChoicePoisoner, false,
         [](BattleChoiceTest& t, const Scene& s) {
             t.m_state.SetStatus(t.At(s.other, 0), CBattleState::kStatusPoisoned, true);
         },
         2},
        {"fear: the most valuable", kChoiceFearer, false, tie, 4},
        {"fear: one with something to do first", kChoiceFearer, false,
         [](BattleChoiceTest& t, const Scene& s) {
             g_choiceIdle = {t.At(s.other, 4).GetRaw()};
             t.m_script.Add({1});
         },
         2},
        {"transform other: the most valuable", kChoiceTransformer, false, tie, 4},
        {"transform other: a nearly dead one last", kChoiceTransformer, false,
         [](BattleChoiceTest& t, const Scene& s) {
             t.SetHp(t.At(s.other, 4), 20);
             t.m_script.Add({0});
         },
         0},
        {"boost: the most valuable fighter", kChoiceBooster, true, none, 0},
        {"boost: a badly hurt fighter after the others", kChoiceBooster, true,
         [](BattleChoiceTest& t, const Scene& s) {
             t.SetHp(t.At(s.own, 0), 20);
             t.m_script.Add({1});
         },
         4},
        {"cure: paralysis before poison", kChoiceCurer, true,
         [](BattleChoiceTest& t, const Scene& s) {
             t.m_state.SetStatus(t.At(s.own, 0), CBattleState::kStatusPoisoned, true);
             t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusParalyzed, true);
         },
         4},
        {"cure: the more valuable of one rank", kChoiceCurer, true,
         [](BattleChoiceTest& t, const Scene& s) {
             t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusPoisoned, true);
             t.m_state.SetStatus(t.At(s.own, 0), CBattleState::kStatusPoisoned, true);
         },
         0},
        {"revive: the most valuable dead", kChoiceReviver, true,
         [](BattleChoiceTest& t, const Scene& s) {
             t.SetHp(t.At(s.own, 4), 30);
             t.m_state.SetStatus(t.At(s.own, 0), CBattleState::kStatusDead, true);
             t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusDead, true);
             t.SetHp(t.At(s.own, 0), 0);
             t.SetHp(t.At(s.own, 4), 0);
         },
         0},
        {"revive: else the lowest ratio", kChoiceReviver, true,
         [](BattleChoiceTest& t, const Scene& s) {
             t.SetHp(t.At(s.own, 4), 30);
             // The unhurt veteran and leader each tie with the starting ratio of 1.
             t.m_script.Add({0, 0});
         },
         4},
        {"give attack: the most valuable fighter", kChoiceGiver, true, none, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        const Scene scene{
            Stack(kChoiceLeader, {2, 30}, {{1, c.actor}, {0, kChoiceVeteran}, {4, kChoiceFighter}}),
            Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}, {4, kChoiceVeteran}})};
        Start(scene.own, scene.other);
        c.setup(*this, scene);
        const CNorvastID actor = At(scene.own, 1);
        CBatActionChoices choices;
        choices.Allow(kAttack);
        choices.Attack().ownerId = actor;
        choices.Attack().groupId = c.atOwnGroup ? scene.own : scene.other;
        choices.Attack().codes = {0, 2, 4};
        const ChoiceMade made = Choose(actor, choices);
        EXPECT_EQ(made.kind, kAttack) << c.name;
        EXPECT_EQ(made.target, At(c.atOwnGroup ? scene.own : scene.other, c.expected)) << c.name;
        EXPECT_TRUE(m_script.Spent()) << c.name;
    }
}

TEST_F(BattleChoiceTest, EqualWithCoinFlipFlipsOnlyOnEquality) {
    EXPECT_FALSE(EqualWithCoinFlip(1.0, 2.0));
    EXPECT_TRUE(m_script.ranges.empty());
    m_script.Add({1, 0});
    EXPECT_TRUE(EqualWithCoinFlip(3.0, 3.0));
    EXPECT_FALSE(EqualWithCoinFlip(3.0, 3.0));
    EXPECT_EQ(m_script.ranges, (std::vector<uint32_t>{2, 2}));
}

// A healer heals the lowest hit-point ratio; at full health only by a coin flip.
TEST_F(BattleChoiceTest, HealerPicksTheLowestRatio) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{3, kChoiceHealer}, {0, kChoiceFighter}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {});
    Start(own, other);
    CBatActionChoices choices;
    choices.Allow(kAttack);
    choices.Attack().ownerId = At(own, 3);
    choices.Attack().groupId = own;
    choices.Attack().codes = {0, 2};
    m_script.Add({0, 1});
    EXPECT_EQ(Choose(At(own, 3), choices).target, Leader(own))
        << "both unhurt: the first flip passes the fighter over, the second takes the leader";
    SetHp(Leader(own), 80);
    SetHp(At(own, 0), 70);
    EXPECT_EQ(Choose(At(own, 3), choices).target, At(own, 0));
    EXPECT_TRUE(m_script.Spent());
}

// A summon starts its walk at a random entry and takes the first even position from there.
TEST_F(BattleChoiceTest, SummonWalksToAnEvenPosition) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{1, kChoiceSummoner}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {});
    Start(own, other);
    CBatActionChoices choices;
    choices.Allow(kAttack);
    choices.Attack().ownerId = At(own, 1);
    choices.Attack().groupId = own;
    choices.Attack().codes = {3, 4, 5};
    struct Case {
        uint32_t start;
        int position;
    };
    for (const Case& c : {Case{0, 4}, Case{2, 4}, Case{1, 4}}) {
        m_script.Add({c.start});
        const ChoiceMade made = Choose(At(own, 1), choices);
        EXPECT_EQ(made.kind, kAttack);
        EXPECT_EQ(made.target, CNorvastID(CBatPositionId(c.position))) << c.start;
    }
    choices.Attack().codes = {3, 5};
    m_script.Add({1});
    EXPECT_EQ(Choose(At(own, 1), choices).target, CNorvastID(CBatPositionId(5)))
        << "no even entry: the start";
    EXPECT_TRUE(m_script.Spent());
}

// Bad input: a unit without an entry, targets naming positions outside 0..5.
TEST_F(BattleChoiceTest, BadInputDefends) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceFighter}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {});
    Start(own, other);
    CBatActionChoices choices;
    choices.Allow(kAttack);
    choices.Attack().groupId = other;
    choices.Attack().codes = {7, -9, 40};
    ChoiceMade made = Choose(At(own, 0), choices);
    EXPECT_EQ(made.kind, kDefend);
    made = Choose(CNorvastID(), choices);
    EXPECT_EQ(made.kind, kDefend);
}

} // namespace
