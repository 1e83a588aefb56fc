#include "Rules/BattleChoice.h"

#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBatActionChoices.h"
#include "BattleRecord/CBatPositionId.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleDamage.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyBattleTestKit/KyBattleTestKit.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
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
constexpr const char kChoicePetrifier[] = "G000UU00a3";
constexpr const char kChoiceFrostbiter[] = "G000UU00a4";
constexpr const char kChoiceDrainer[] = "G000UU00a5"; // drains a level
// Units of two attacks or of a changing shape.
constexpr const char kChoiceShifter[] = "G000UU00a6";       // takes another shape; else bites adjacent
constexpr const char kChoiceShifterLeader[] = "G000UU00a7"; // the same as a stack leader, at place 3
constexpr const char kChoiceCopier[] = "G000UU00a8";        // copies an ally's shape
constexpr const char kChoiceWeakener[] = "G000UU00a9";      // a fighter that also lowers damage
constexpr const char kChoiceStunner[] = "G000UU00aa";       // a fighter that also paralyses
constexpr const char kChoiceFearShifter[] = "G000UU00ab";   // frightens; else takes another shape
// Fighters of higher levels.
constexpr const char kChoiceLevel2[] = "G000UU00ac"; // level 2, experience value 30
constexpr const char kChoiceLevel3[] = "G000UU00ad"; // level 3, experience value 5
// Talismans whose attack heals, summons or changes the target's own shape.
constexpr const char kChoiceHealTalisman[] = "G000IG0090";
constexpr const char kChoiceSummonTalisman[] = "G000IG0091";
constexpr const char kChoiceShiftTalisman[] = "G000IG0092";
constexpr const char kChoiceOrb[] = "G000IG0007";
constexpr const char kChoiceTalisman[] = "G000IG0008"; // paralyses any enemy
constexpr const char kChoiceHealPotion[] = "G000IG000d";
constexpr const char kChoiceRevivePotion[] = "G000IG000f";
constexpr const char kChoiceBoostPotion[] = "G000IG000b"; // of no rank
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
    if (!choices.Attack().codes.empty()) choices.Allow(kBatActionAttack);
    choices.Allow(kBatActionDefend);
}

struct ChoiceMade {
    int kind = -1;
    CNorvastID target;
    CNorvastID item;
};

class BattleChoiceTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& w = NewWorld();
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
            {kChoiceGiver, "G000AA0014"},       {kChoicePetrifier, "G000AA000c"},
            {kChoiceFrostbiter, "G000AA001e"},  {kChoiceDrainer, "G000AA0013"}};
        int attackNumber = 0x60;
        for (const auto& [type, from] : ranked) {
            char id[11];
            std::snprintf(id, sizeof id, "G000AA%04x", attackNumber++);
            w.AddCopy("GAttacks.dbf", {{"ATT_ID", from}}, {{"ATT_ID", id}, {"REACH", "342"}});
            copy(type, "G000UU0020", {{"ATTACK_ID", id}});
        }
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA000a"}}, {{"ATT_ID", "G000AA0070"}, {"REACH", "342"}});
        // 200 hit points: at a quarter of them its own bite (damage 40) could not kill it.
        copy(kChoiceShifter, "G000UU0020", {{"ATTACK_ID", "G000AA0017"}, {"HIT_POINT", "200"}});
        copy(kChoiceShifterLeader, "G000UU0010",
             {{"PREV_ID", "G000000000"},
              {"LEADERSHIP", "6"},
              {"ATTACK_ID", "G000AA0017"},
              {"HIT_POINT", "200"}});
        copy(kChoiceCopier, "G000UU0020", {{"ATTACK_ID", "G000AA0015"}});
        copy(kChoiceWeakener, "G000UU0020", {{"ATTACK2_ID", "G000AA000e"}});
        copy(kChoiceStunner, "G000UU0020", {{"ATTACK2_ID", "G000AA0053"}});
        copy(kChoiceFearShifter, "G000UU0020", {{"ATTACK_ID", "G000AA0070"}, {"ATTACK2_ID", "G000AA0017"}});
        copy(kChoiceLevel2, "G000UU0021", {{"LEVEL", "2"}, {"XP_KILLED", "30"}, {"PREV_ID", "G000UU0020"}});
        copy(kChoiceLevel3, "G000UU0022", {{"LEVEL", "3"}, {"XP_KILLED", "5"}, {"PREV_ID", "G000UU0021"}});
        const std::pair<const char*, const char*> talismans[] = {{kChoiceHealTalisman, "G000AA0007"},
                                                                 {kChoiceSummonTalisman, "G000AA0012"},
                                                                 {kChoiceShiftTalisman, "G000AA0017"}};
        for (const auto& [item, attack] : talismans)
            w.AddCopy("GItem.dbf", {{"ITEM_ID", kChoiceTalisman}},
                      {{"ITEM_ID", item}, {"ATTACK_ID", attack}});
        // The leader may carry orbs and talismans.
        w.Add("GLAbi.dbf", {{"UNIT_ID", kChoiceLeader}, {"L_ABILITY", "473"}});
        w.Add("GLAbi.dbf", {{"UNIT_ID", kChoiceLeader}, {"L_ABILITY", "472"}});
        for (const char* immune : {kChoiceImmune, kChoiceImmuneLeader})
            w.Add("GImmu.dbf", {{"UNIT_ID", immune}, {"IMMUNITY", "338"}, {"IMMUNECAT", "551"}});
        LoadWorld();
    }

    // Public: the cases of a table set their scene up through them.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        g_choiceIdle.clear();
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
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
        if (retreat) choices.Allow(kBatActionRetreat);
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

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CBattleState m_state;
    kytest::BattleScript m_script;
    std::unique_ptr<CBattleRandomScope> m_scope;
};

constexpr int kAttack = kBatActionAttack;
constexpr int kRetreat = kBatActionRetreat;
constexpr int kDefend = kBatActionDefend;

struct ChoiceWeakLeaderCase {
    const char* name;
    bool leaderAttacks;
    bool withFrail;
    int attackerMove;
    int expected;
};
const ChoiceWeakLeaderCase kChoiceWeakLeaderCases[] = {
    {"attacking leader alone stays", true, false, 0, kAttack},
    {"attacking leader with a second unit retreats", true, true, 5, kRetreat},
    {"defending leader alone stays", false, false, 0, kAttack},
    {"defending leader, attackers may move on, stays", false, true, 5, kAttack},
    {"defending leader, attackers cannot move, retreats", false, true, 0, kRetreat},
};
class BattleChoiceWeakLeaderTest : public BattleChoiceTest,
                                   public testing::WithParamInterface<ChoiceWeakLeaderCase> {};

// A leader of a weak side (R 0.2 alone, about 0.22 with a frail unit behind it, against five
// fighters) retreats only with a second able unit, and on the defending side only when the attackers
// cannot move on.
TEST_P(BattleChoiceWeakLeaderTest, WeakLeaderRetreatsOnlyWithAnotherAbleUnit) {
    const ChoiceWeakLeaderCase& c = GetParam();
    const CNorvastID weak =
        c.withFrail ? Stack(kChoiceLeader, {2, 30}, {{3, kChoiceFrail}}) : Stack(kChoiceLeader, {2, 30}, {});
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
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceWeakLeaderTest, testing::ValuesIn(kChoiceWeakLeaderCases),
                         kytest::CaseName());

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

struct ChoiceFullRetreatCase {
    const char* name;
    bool offered;
};
const ChoiceFullRetreatCase kChoiceFullRetreatCases[] = {{"retreat offered", true},
                                                         {"retreat not offered", false}};
class BattleChoiceFullRetreatTest : public BattleChoiceTest,
                                    public testing::WithParamInterface<ChoiceFullRetreatCase> {};

// A side none of whose units could attack the other plans a full retreat; every unit then retreats.
TEST_P(BattleChoiceFullRetreatTest, SideWithoutAbleAttackerRetreatsFully) {
    const bool offered = GetParam().offered;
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
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceFullRetreatTest, testing::ValuesIn(kChoiceFullRetreatCases),
                         kytest::CaseName());

// An all-reaching attack against targets that are all immune to it: defend.
TEST_F(BattleChoiceTest, AllReachAgainstImmuneTargetsDefends) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceSweeper}});
    const CNorvastID immune = Stack(kChoiceImmuneLeader, {6, 30}, {{0, kChoiceImmune}});
    Start(own, immune);
    EXPECT_EQ(Choose(At(own, 0), false).kind, kDefend);
}

// An all-reaching attack against a group with a target not immune to it attacks the first target
// position.
TEST_F(BattleChoiceTest, AllReachWithATargetThatIsNotImmuneAttacks) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceSweeper}});
    const CNorvastID mixed = Stack(kChoiceImmuneLeader, {6, 30}, {{4, kChoiceFighter}});
    Start(own, mixed);
    const ChoiceMade made = Choose(At(own, 0), false);
    EXPECT_EQ(made.kind, kAttack);
    EXPECT_EQ(made.target, Leader(mixed)) << "the first target position";
}

// A paralyser holds back when nobody of its group could attack.
TEST_F(BattleChoiceTest, ParalyserHoldsBackWithoutAnAbleAttacker) {
    const CNorvastID own = Stack(kChoiceParalyzerLeader, {2, 30}, {});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceVeteran}});
    Start(own, other);
    EXPECT_EQ(Choose(Leader(own), false).kind, kDefend);
}

// With an able attacker beside it, a paralyser paralyses the most valuable enemy that has something to
// do.
TEST_F(BattleChoiceTest, ParalyserTakesTheMostValuableEnemyThatActs) {
    const CNorvastID own = Stack(kChoiceParalyzerLeader, {2, 30}, {{0, kChoiceFighter}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceVeteran}});
    Start(own, other);
    const ChoiceMade made = Choose(Leader(own), false);
    EXPECT_EQ(made.kind, kAttack);
    EXPECT_EQ(made.target, At(other, 0));

    // A paralysed veteran is passed over; one with nothing to do counts after those that have.
    m_state.SetStatus(At(other, 0), CBattleState::kStatusParalyzed, true);
    EXPECT_EQ(Choose(Leader(own), false).target, Leader(other));
    m_state.SetStatus(At(other, 0), CBattleState::kStatusParalyzed, false);
    g_choiceIdle = {At(other, 0).GetRaw()};
    EXPECT_EQ(Choose(Leader(own), false).target, Leader(other));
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

struct ChoiceClassScene {
    CNorvastID own;
    CNorvastID other;
};
using ChoiceClassSetup = std::function<void(BattleChoiceTest&, const ChoiceClassScene&)>;
struct ChoiceClassCase {
    const char* name;
    const char* actor;
    bool atOwnGroup;
    ChoiceClassSetup setup;
    int expected; // position in the aimed group
};
const ChoiceClassSetup kChoiceClassNone = [](BattleChoiceTest&, const ChoiceClassScene&) {};
// The fighter at 0 and the leader at 2 kChoiceClassTie: a coin flip of 0 keeps the fighter.
const ChoiceClassSetup kChoiceClassTie = [](BattleChoiceTest& t, const ChoiceClassScene&) {
    t.m_script.Add({0});
};
const ChoiceClassCase kChoiceClassCases[] = {
    {"poison: equal scores, the first keeps", kChoicePoisoner, false, kChoiceClassNone, 0},
    {"poison passes a poisoned target over", kChoicePoisoner, false,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.m_state.SetStatus(t.At(s.other, 0), CBattleState::kStatusPoisoned, true);
     },
     2},
    {"fear: the most valuable", kChoiceFearer, false, kChoiceClassTie, 4},
    {"fear: one with something to do first", kChoiceFearer, false,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         g_choiceIdle = {t.At(s.other, 4).GetRaw()};
         t.m_script.Add({1});
     },
     2},
    {"transform other: the most valuable", kChoiceTransformer, false, kChoiceClassTie, 4},
    {"transform other: a nearly dead one last", kChoiceTransformer, false,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.SetHp(t.At(s.other, 4), 20);
         t.m_script.Add({0});
     },
     0},
    {"boost: the most valuable fighter", kChoiceBooster, true, kChoiceClassNone, 0},
    {"boost: a badly hurt fighter after the others", kChoiceBooster, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.SetHp(t.At(s.own, 0), 20);
         t.m_script.Add({1});
     },
     4},
    {"cure: paralysis before poison", kChoiceCurer, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.m_state.SetStatus(t.At(s.own, 0), CBattleState::kStatusPoisoned, true);
         t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusParalyzed, true);
     },
     4},
    {"cure: the more valuable of one rank", kChoiceCurer, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusPoisoned, true);
         t.m_state.SetStatus(t.At(s.own, 0), CBattleState::kStatusPoisoned, true);
     },
     0},
    {"revive: the most valuable dead", kChoiceReviver, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.SetHp(t.At(s.own, 4), 30);
         t.m_state.SetStatus(t.At(s.own, 0), CBattleState::kStatusDead, true);
         t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusDead, true);
         t.SetHp(t.At(s.own, 0), 0);
         t.SetHp(t.At(s.own, 4), 0);
     },
     0},
    {"revive: else the lowest ratio", kChoiceReviver, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.SetHp(t.At(s.own, 4), 30);
         // The unhurt veteran and leader each kChoiceClassTie with the starting ratio of 1.
         t.m_script.Add({0, 0});
     },
     4},
    {"give attack: the most valuable fighter", kChoiceGiver, true, kChoiceClassNone, 0},
    {"petrify: the most valuable, ties keep the first", kChoicePetrifier, false, kChoiceClassNone, 4},
    {"petrify passes a petrified one over", kChoicePetrifier, false,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.m_state.SetStatus(t.At(s.other, 4), CBattleState::kStatusPetrified, true);
     },
     0},
    {"frostbite passes a frostbitten target over", kChoiceFrostbiter, false,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.m_state.SetStatus(t.At(s.other, 0), CBattleState::kStatusFrostbitten, true);
     },
     2},
    {"frostbite: all frostbitten, the best of all", kChoiceFrostbiter, false,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         for (int position : {0, 2, 4})
             t.m_state.SetStatus(t.At(s.other, position), CBattleState::kStatusFrostbitten, true);
     },
     0},
    {"frostbite ignores poison", kChoiceFrostbiter, false,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.m_state.SetStatus(t.At(s.other, 0), CBattleState::kStatusPoisoned, true);
     },
     0},
    {"boost: a quarter of the hit points still counts as healthy", kChoiceBooster, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) { t.SetHp(t.At(s.own, 0), 25); }, 0},
    {"heal: a hurt settled ally before hurt retreating and summoned ones", kChoiceHealer, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.SetHp(t.Leader(s.own), 90);
         t.SetHp(t.At(s.own, 0), 60);
         t.m_state.SetStatus(t.At(s.own, 0), CBattleState::kStatusSummoned, true);
         t.SetHp(t.At(s.own, 4), 40);
         t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusRetreating, true);
     },
     2},
    {"heal: a retreating ally never replaces a summoned pick", kChoiceHealer, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.SetHp(t.At(s.own, 0), 60);
         t.m_state.SetStatus(t.At(s.own, 0), CBattleState::kStatusSummoned, true);
         t.SetHp(t.At(s.own, 4), 40);
         t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusRetreating, true);
         // The unhurt leader ties with the starting ratio: the flip passes it over.
         t.m_script.Add({0});
     },
     0},
    {"heal: a retreating ally when nobody else is hurt", kChoiceHealer, true,
     [](BattleChoiceTest& t, const ChoiceClassScene& s) {
         t.SetHp(t.At(s.own, 4), 40);
         t.m_state.SetStatus(t.At(s.own, 4), CBattleState::kStatusRetreating, true);
         // The unhurt leader and veteran kChoiceClassTie with the starting ratio: both passed over.
         t.m_script.Add({0, 0});
     },
     4},
};
class BattleChoiceClassTest : public BattleChoiceTest, public testing::WithParamInterface<ChoiceClassCase> {};

// The class table through whole decisions: the actor stands behind its leader (place 1) with a
// veteran (experience value 50) at place 0 and a fighter at place 4; the other side has a fighter at
// 0, its leader at 2 and a veteran at 4. Every set offers positions 0, 2 and 4.
TEST_P(BattleChoiceClassTest, ClassTablePicksByClass) {
    const ChoiceClassCase& c = GetParam();
    const ChoiceClassScene scene{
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
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceClassTest, testing::ValuesIn(kChoiceClassCases),
                         kytest::CaseName());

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

struct ChoiceRevivePotionCase {
    const char* name;
    std::set<int> codes;
    int expectedKind;
    int expectedPosition;
};
const ChoiceRevivePotionCase kChoiceRevivePotionCases[] = {
    {"a dead unit at an odd place", {0, 1}, kBatActionUseItem, 1},
    {"a dead unit at an even place only", {0}, kAttack, -1}};
class BattleChoiceRevivePotionTest : public BattleChoiceTest,
                                     public testing::WithParamInterface<ChoiceRevivePotionCase> {};

// A weak side's leader drinks its revive potion on the dead at odd positions only, as the rule has
// always read, and with no such target uses nothing.
TEST_P(BattleChoiceRevivePotionTest, RevivePotionKeepsOddPositions) {
    const ChoiceRevivePotionCase& c = GetParam();
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceVeteran}, {1, kChoiceFighter}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}});
    const CNorvastID potion = m_map->GetNextId(kIdTypeItem);
    ASSERT_TRUE(VisitorCreateItem(own, CNorvastID::FromString("G000IG000f"), m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorEquipItem(own, potion, CNorStack::kSlotBattle1, m_map.get(), kVisitorApply));
    Start(own, other);
    for (int position : {0, 1}) {
        SetHp(At(own, position), 0);
        m_state.SetStatus(At(own, position), CBattleState::kStatusDead, true);
    }
    CBatActionChoices choices = Choices(Leader(own), false);
    choices.Allow(kBatActionUseItem);
    choices.GetTargets(1).ownerId = potion;
    choices.GetTargets(1).groupId = own;
    choices.GetTargets(1).codes = c.codes;
    // Without a potion target the leader attacks the first of two equally weak enemies.
    const ChoiceMade made = Choose(Leader(own), choices);
    EXPECT_EQ(made.kind, c.expectedKind);
    if (c.expectedKind == kBatActionUseItem) {
        EXPECT_EQ(made.item, potion);
        EXPECT_EQ(made.target, At(own, c.expectedPosition));
    } else {
        EXPECT_TRUE(made.item.IsEmpty());
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceRevivePotionTest, testing::ValuesIn(kChoiceRevivePotionCases),
                         kytest::CaseName());

struct ChoiceDrainLevelCase {
    const char* name;
    const char* at0;
    const char* at4;
    bool retreating0;
    bool retreating4;
    int expectedKind;
    int expectedPosition;
};
const ChoiceDrainLevelCase kChoiceDrainLevelCases[] = {
    {"a higher level before more experience", kChoiceLevel2, kChoiceLevel3, false, false, kAttack, 4},
    {"a lower level after a higher one is skipped", kChoiceLevel3, kChoiceLevel2, false, false, kAttack, 0},
    {"the settled pick stays before a retreating higher level", kChoiceLevel2, kChoiceLevel3, false, true,
     kAttack, 0},
    {"a retreating one when none other counts", kChoiceLevel2, kChoiceFighter, true, false, kAttack, 0},
    {"level 1 only: nothing to drain", kChoiceFighter, kChoiceVeteran, false, false, kDefend, -1},
};
class BattleChoiceDrainLevelTest : public BattleChoiceTest,
                                   public testing::WithParamInterface<ChoiceDrainLevelCase> {};

// Level drain: level 1 is skipped, a higher level outranks more experience, and the pick among units
// that are not retreating is preferred even when a retreating unit of a higher level came after it.
TEST_P(BattleChoiceDrainLevelTest, DrainLevelTakesTheHighestLevel) {
    const ChoiceDrainLevelCase& c = GetParam();
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{1, kChoiceDrainer}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, c.at0}, {4, c.at4}});
    Start(own, other);
    if (c.retreating0) m_state.SetStatus(At(other, 0), CBattleState::kStatusRetreating, true);
    if (c.retreating4) m_state.SetStatus(At(other, 4), CBattleState::kStatusRetreating, true);
    const ChoiceMade made = Choose(At(own, 1), false);
    EXPECT_EQ(made.kind, c.expectedKind);
    if (c.expectedKind == kAttack) {
        EXPECT_EQ(made.target, At(other, c.expectedPosition));
    }
    EXPECT_TRUE(m_script.Spent());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceDrainLevelTest, testing::ValuesIn(kChoiceDrainLevelCases),
                         kytest::CaseName());

struct ChoiceTransformSelfCase {
    const char* name;
    bool leaderAlone;   // the actor is a lone leader at place 3, else a unit at place 0
    bool frontOccupied; // a fighter stands at place 0 beside the lone leader
    int hp;
    bool transformed;
    int enemies; // fighters beside the enemy leader
    bool oneEnemyDead;
    bool changes;
};
const ChoiceTransformSelfCase kChoiceTransformSelfCases[] = {
    {"a front unit", false, false, 200, false, 1, false, true},
    {"already changed", false, false, 200, true, 1, false, false},
    {"a quarter of its hit points", false, false, 50, false, 1, false, false},
    {"just above a quarter", false, false, 51, false, 1, false, true},
    {"three living enemies", false, false, 200, false, 2, false, false},
    {"three enemies, one dead", false, false, 200, false, 2, true, true},
    {"a back unit with an empty front", true, false, 200, false, 1, false, true},
    {"a back unit behind a front unit", true, true, 200, false, 1, false, false},
};
class BattleChoiceTransformSelfTest : public BattleChoiceTest,
                                      public testing::WithParamInterface<ChoiceTransformSelfCase> {};

// A unit changes its own shape only when it has not done so yet, stands in front (or its front is
// empty), has more than a quarter of its hit points and faces fewer than three living enemies.
TEST_P(BattleChoiceTransformSelfTest, TransformSelfOnlyWhenTheFourConditionsHold) {
    const ChoiceTransformSelfCase& c = GetParam();
    const CNorvastID own =
        c.leaderAlone ? (c.frontOccupied ? Stack(kChoiceShifterLeader, {2, 30}, {{0, kChoiceFighter}})
                                         : Stack(kChoiceShifterLeader, {2, 30}, {}))
                      : Stack(kChoiceLeader, {2, 30}, {{0, kChoiceShifter}});
    const CNorvastID other = c.enemies == 1
                                 ? Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}})
                                 : Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}, {4, kChoiceFighter}});
    Start(own, other);
    const CNorvastID actor = c.leaderAlone ? Leader(own) : At(own, 0);
    ASSERT_EQ(m_state.FindUnit(actor)->GetPosition(), c.leaderAlone ? 3 : 0);
    SetHp(actor, c.hp);
    if (c.transformed) m_state.SetStatus(actor, CBattleState::kStatusTransformedSelf, true);
    if (c.oneEnemyDead) {
        SetHp(At(other, 4), 0);
        m_state.SetStatus(At(other, 4), CBattleState::kStatusDead, true);
    }
    CBatActionChoices choices;
    choices.Allow(kAttack);
    choices.Attack().ownerId = actor;
    choices.Attack().groupId = own;
    choices.Attack().codes = {m_state.FindUnit(actor)->GetPosition()};
    const ChoiceMade made = Choose(actor, choices);
    // Without a second attack a unit that may not change defends.
    EXPECT_EQ(made.kind, c.changes ? kAttack : kDefend);
    EXPECT_EQ(made.target, actor);
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceTransformSelfTest, testing::ValuesIn(kChoiceTransformSelfCases),
                         kytest::CaseName());

// A shape-changer too weak to change (40 of 200 hit points) whose damage potential reaches its own
// hit points is no kill target of its own bite: the bite aims at the enemies, and the enemy it can
// kill is the one it attacks, listed in the choices as well as itself.
TEST_F(BattleChoiceTest, AShapeChangerKillsAnEnemyRatherThanItself) {
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceShifter}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}});
    Start(own, other);
    const CNorvastID actor = At(own, 0);
    const CNorvastID victim = At(other, 0);
    SetHp(actor, 40);
    SetHp(victim, 10);
    const int potential = GetUnitDamagePotential(GetUnitSoldier(m_map.get(), actor), &m_state, actor);
    ASSERT_GE(potential, 40);
    CBatActionChoices choices;
    choices.Allow(kAttack);
    choices.Attack().ownerId = actor;
    choices.Attack().groupId = own;
    choices.Attack().codes = {m_state.FindUnit(actor)->GetPosition(),
                              ~m_state.FindUnit(victim)->GetPosition()};
    const ChoiceMade made = Choose(actor, choices);
    EXPECT_EQ(made.kind, kAttack);
    EXPECT_EQ(made.target, victim);
}

struct ChoiceCopyCase {
    const char* name;
    int place;
    bool immuneEnemies;
    std::deque<uint32_t> flips;
    int expected;
};
const ChoiceCopyCase kChoiceCopyCases[] = {
    {"even place: the most valuable adjacent fighter", 0, false, {}, 4},
    {"odd place: one reaching further, equal values by a coin flip", 1, false, {1}, 5},
    {"odd place: the first of equal values on a lost flip", 1, false, {0}, 3},
    {"even place, weapons useless: the healer all the same", 0, true, {}, 3},
    {"odd place, weapons useless: the healer", 1, true, {}, 3},
};
class BattleChoiceCopyTest : public BattleChoiceTest, public testing::WithParamInterface<ChoiceCopyCase> {};

// A copying unit prefers an ally that fights adjacent when it stands at an even place, one that
// reaches further at an odd place, and skips allies whose attack no enemy could suffer.
TEST_P(BattleChoiceCopyTest, DoppelgangerPrefersTheReachOfItsPlace) {
    const ChoiceCopyCase& c = GetParam();
    const CNorvastID own =
        Stack(kChoiceLeader, {2, 30},
              {{c.place, kChoiceCopier}, {3, kChoiceHealer}, {4, kChoiceVeteran}, {5, kChoiceArcher}});
    const CNorvastID other = c.immuneEnemies ? Stack(kChoiceImmuneLeader, {6, 30}, {{0, kChoiceImmune}})
                                             : Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}});
    Start(own, other);
    m_script.draws.insert(m_script.draws.end(), c.flips.begin(), c.flips.end());
    const CNorvastID actor = At(own, c.place);
    CBatActionChoices choices;
    choices.Allow(kAttack);
    choices.Attack().ownerId = actor;
    choices.Attack().groupId = own;
    choices.Attack().codes = {2, 3, 4, 5};
    const ChoiceMade made = Choose(actor, choices);
    EXPECT_EQ(made.kind, kAttack);
    EXPECT_EQ(made.target, At(own, c.expected));
    EXPECT_TRUE(m_script.Spent());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceCopyTest, testing::ValuesIn(kChoiceCopyCases),
                         kytest::CaseName());

struct ChoiceTwoAttacksCase {
    const char* name;
    const char* actor;
    bool enemiesRetreat;
    int expected;
    int flips; // coin flips of 0 scripted
};
const ChoiceTwoAttacksCase kChoiceTwoAttacksCases[] = {
    {"damage with lowered damage: the weakest", kChoiceWeakener, false, 0, 0},
    {"damage with paralysis: the most valuable to paralyse", kChoiceStunner, false, 4, 0},
    // The fighter and the leader tie first.
    {"fear first: the most valuable to frighten", kChoiceFearShifter, false, 4, 1},
    {"fear without target: the shape change's bite on the weakest", kChoiceFearShifter, true, 0, 0},
};
class BattleChoiceTwoAttacksTest : public BattleChoiceTest,
                                   public testing::WithParamInterface<ChoiceTwoAttacksCase> {};

// Which attack a unit of two attacks aims: a fighter whose second attack lowers damage goes for the
// weakest enemy; one whose second attack paralyses aims the paralysis; a frightener with nobody to
// frighten falls back on the alternative attack of its shape change.
TEST_P(BattleChoiceTwoAttacksTest, TwoAttackUnitsAimTheFittingAttack) {
    const ChoiceTwoAttacksCase& c = GetParam();
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, c.actor}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}, {4, kChoiceVeteran}});
    Start(own, other);
    SetHp(At(other, 0), 60);
    for (int i = 0; i < c.flips; ++i)
        m_script.Add({0});
    if (c.enemiesRetreat)
        for (int position : {0, 2, 4})
            m_state.SetStatus(At(other, position), CBattleState::kStatusRetreating, true);
    const ChoiceMade made = Choose(At(own, 0), false);
    EXPECT_EQ(made.kind, kAttack);
    EXPECT_EQ(made.target, At(other, c.expected));
    EXPECT_TRUE(m_script.Spent());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceTwoAttacksTest, testing::ValuesIn(kChoiceTwoAttacksCases),
                         kytest::CaseName());

using ChoiceItemSetup = std::function<void(BattleChoiceTest&, const CNorvastID& own)>;
struct ChoiceItemCase {
    const char* name;
    const char* item1;
    const char* item2;
    bool emptySet1;
    std::set<int> ownCodes; // the set of an item aimed at the own group
    ChoiceItemSetup setup;
    int expectedKind;
    int expectedSlot;     // 1 or 2
    bool expectedOwn;     // the target is in the own group
    int expectedPosition; // of the target
};
const std::set<int> kChoiceAllOwn = {0, 1, 2, 3, 4, 5};
const ChoiceItemSetup kChoiceItemNone = [](BattleChoiceTest&, const CNorvastID&) {};
const ChoiceItemSetup kChoiceItemHurt = [](BattleChoiceTest& t, const CNorvastID& own) {
    t.SetHp(t.At(own, 0), 40);
    t.SetHp(t.At(own, 4), 30);
};
const ChoiceItemCase kChoiceItemCases[] = {
    {"talisman before a heal potion", kChoiceHealPotion, kChoiceTalisman, false, kChoiceAllOwn,
     kChoiceItemHurt, kBatActionUseItem, 2, false, 4},
    {"talisman before an orb", kChoiceOrb, kChoiceTalisman, false, kChoiceAllOwn, kChoiceItemNone,
     kBatActionUseItem, 2, false, 4},
    {"equal ranks: the first slot", kChoiceOrb, kChoiceOrb, false, kChoiceAllOwn, kChoiceItemNone,
     kBatActionUseItem, 1, false, 0},
    {"an orb before a heal potion", kChoiceHealPotion, kChoiceOrb, false, kChoiceAllOwn, kChoiceItemHurt,
     kBatActionUseItem, 2, false, 0},
    {"a talisman without targets: the orb", kChoiceTalisman, kChoiceOrb, true, kChoiceAllOwn, kChoiceItemNone,
     kBatActionUseItem, 2, false, 0},
    {"an item of no rank is never tried", kChoiceTalisman, kChoiceBoostPotion, true, kChoiceAllOwn,
     kChoiceItemNone, kAttack, 0, false, 0},
    {"heal potion: the lowest ratio at half or less", kChoiceHealPotion, kChoiceBoostPotion, false,
     kChoiceAllOwn, kChoiceItemHurt, kBatActionUseItem, 1, true, 4},
    {"heal potion: a retreating target after the others", kChoiceHealPotion, kChoiceBoostPotion, false,
     kChoiceAllOwn,
     [](BattleChoiceTest& t, const CNorvastID& own) {
         t.SetHp(t.At(own, 0), 40);
         t.SetHp(t.At(own, 4), 30);
         t.m_state.SetStatus(t.At(own, 4), CBattleState::kStatusRetreating, true);
     },
     kBatActionUseItem, 1, true, 0},
    {"heal potion: nobody at half", kChoiceHealPotion, kChoiceBoostPotion, false, kChoiceAllOwn,
     [](BattleChoiceTest& t, const CNorvastID& own) { t.SetHp(t.At(own, 0), 51); }, kAttack, 0, false, 0},
    {"healing talisman: only targets at half or less", kChoiceHealTalisman, kChoiceBoostPotion, false,
     kChoiceAllOwn, [](BattleChoiceTest& t, const CNorvastID& own) { t.SetHp(t.At(own, 0), 51); }, kAttack, 0,
     false, 0},
    {"healing talisman: the one at half", kChoiceHealTalisman, kChoiceBoostPotion, false, kChoiceAllOwn,
     [](BattleChoiceTest& t, const CNorvastID& own) {
         t.SetHp(t.At(own, 0), 60);
         t.SetHp(t.At(own, 4), 50);
     },
     kBatActionUseItem, 1, true, 4},
    {"summoning talisman: odd places only, not used",
     kChoiceSummonTalisman,
     kChoiceBoostPotion,
     false,
     {1, 3},
     kChoiceItemNone,
     kAttack,
     0,
     false,
     0},
    {"summoning talisman: the even place",
     kChoiceSummonTalisman,
     kChoiceBoostPotion,
     false,
     {1, 4},
     [](BattleChoiceTest& t, const CNorvastID&) { t.m_script.Add({0}); },
     kBatActionUseItem,
     1,
     true,
     4},
};
class BattleChoiceItemTest : public BattleChoiceTest, public testing::WithParamInterface<ChoiceItemCase> {};

// A weak side's leader tries its better battle item first (talisman, orb, revive potion, heal
// potion; the first slot on equal ranks), the other only when it ranks at all.
TEST_P(BattleChoiceItemTest, LeaderTriesItsBetterBattleItemFirst) {
    const ChoiceItemCase& c = GetParam();
    // Three against a leader and a veteran: R is below 0.7, and no enemy can be killed at once.
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceVeteran}, {4, kChoiceFighter}});
    const CNorvastID other = Stack(kChoiceLeader, {6, 30},
                                   {{0, kChoiceFighter},
                                    {4, kChoiceVeteran},
                                    {1, kChoiceFighter},
                                    {3, kChoiceFighter},
                                    {5, kChoiceFighter}});
    CNorvastID items[2];
    const char* types[2] = {c.item1, c.item2};
    const int32_t slots[2] = {CNorStack::kSlotBattle1, CNorStack::kSlotBattle2};
    for (int i = 0; i < 2; ++i) {
        items[i] = m_map->GetNextId(kIdTypeItem);
        ASSERT_TRUE(VisitorCreateItem(own, CNorvastID::FromString(types[i]), m_map.get(), kVisitorApply));
        ASSERT_TRUE(VisitorEquipItem(own, items[i], slots[i], m_map.get(), kVisitorApply));
    }
    Start(own, other);
    c.setup(*this, own);
    CBatActionChoices choices = Choices(Leader(own), false);
    choices.Allow(kBatActionUseItem);
    for (int i = 0; i < 2; ++i) {
        const bool hostile = types[i] == kChoiceOrb || types[i] == kChoiceTalisman;
        CBatActionChoices::Targets& set = choices.GetTargets(i + 1);
        set.ownerId = items[i];
        set.groupId = hostile ? other : own;
        if (i == 0 && c.emptySet1) continue;
        set.codes = hostile ? std::set<int>{0, 2, 4} : c.ownCodes;
    }
    const ChoiceMade made = Choose(Leader(own), choices);
    EXPECT_EQ(made.kind, c.expectedKind);
    if (c.expectedKind == kBatActionUseItem) {
        EXPECT_EQ(made.item, items[c.expectedSlot - 1]);
        EXPECT_EQ(made.target, At(c.expectedOwn ? own : other, c.expectedPosition));
    } else {
        EXPECT_TRUE(made.item.IsEmpty());
    }
    EXPECT_TRUE(m_script.Spent());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceItemTest, testing::ValuesIn(kChoiceItemCases),
                         kytest::CaseName());

struct ChoiceShapeTalismanCase {
    const char* name;
    bool leaderChanged;
};
const ChoiceShapeTalismanCase kChoiceShapeTalismanCases[] = {{"all may change", false},
                                                             {"the leader changed already", true}};
class BattleChoiceShapeTalismanTest : public BattleChoiceTest,
                                      public testing::WithParamInterface<ChoiceShapeTalismanCase> {};

// A talisman whose attack changes the bearer's own shape goes to the least valuable ally that may
// change its shape (the first found on equal values).
TEST_P(BattleChoiceShapeTalismanTest, ShapeTalismanGoesToTheLeastValuableThatMayChange) {
    const bool leaderChanged = GetParam().leaderChanged;
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceVeteran}, {4, kChoiceFighter}});
    // Two strong enemies: few enough for a change of shape, strong enough for R below 0.7.
    const CNorvastID other = Stack(kChoiceShifterLeader, {6, 30}, {{0, kChoiceShifter}});
    const CNorvastID talisman = m_map->GetNextId(kIdTypeItem);
    ASSERT_TRUE(
        VisitorCreateItem(own, CNorvastID::FromString(kChoiceShiftTalisman), m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorEquipItem(own, talisman, CNorStack::kSlotBattle1, m_map.get(), kVisitorApply));
    Start(own, other);
    for (int position : {0, 2, 4})
        SetHp(At(own, position), 30);
    if (leaderChanged) m_state.SetStatus(Leader(own), CBattleState::kStatusTransformedSelf, true);
    CBatActionChoices choices = Choices(Leader(own), false);
    choices.Allow(kBatActionUseItem);
    choices.GetTargets(1).ownerId = talisman;
    choices.GetTargets(1).groupId = own;
    choices.GetTargets(1).codes = {0, 2, 4};
    const ChoiceMade made = Choose(Leader(own), choices);
    EXPECT_EQ(made.kind, kBatActionUseItem);
    EXPECT_EQ(made.item, talisman);
    EXPECT_EQ(made.target, At(own, leaderChanged ? 4 : 2));
    EXPECT_TRUE(m_script.Spent());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceShapeTalismanTest, testing::ValuesIn(kChoiceShapeTalismanCases),
                         kytest::CaseName());

struct ChoiceItemUserCase {
    const char* name;
    bool strongSide;
    bool byLeader;
    bool killable;
    bool uses;
};
const ChoiceItemUserCase kChoiceItemUserCases[] = {
    {"a weak side's leader", false, true, false, true},
    {"a strong side's leader", true, true, false, false},
    {"a unit that is no leader", false, false, false, false},
    {"a leader that can kill at once", false, true, true, false},
};
class BattleChoiceItemUserTest : public BattleChoiceTest,
                                 public testing::WithParamInterface<ChoiceItemUserCase> {};

// Only a stack leader of a side at R 0.7 or less, with no enemy to kill at once, uses its items.
TEST_P(BattleChoiceItemUserTest, OnlyAWeakLeaderWithoutAKillUsesItems) {
    const ChoiceItemUserCase& c = GetParam();
    const CNorvastID own = Stack(kChoiceLeader, {2, 30}, {{0, kChoiceVeteran}, {4, kChoiceFighter}});
    const CNorvastID other = c.strongSide ? Stack(kChoiceLeader, {6, 30}, {{0, kChoiceFighter}})
                                          : Stack(kChoiceLeader, {6, 30},
                                                  {{0, kChoiceFighter},
                                                   {4, kChoiceVeteran},
                                                   {1, kChoiceFighter},
                                                   {3, kChoiceFighter},
                                                   {5, kChoiceFighter}});
    const CNorvastID orb = m_map->GetNextId(kIdTypeItem);
    ASSERT_TRUE(VisitorCreateItem(own, CNorvastID::FromString(kChoiceOrb), m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorEquipItem(own, orb, CNorStack::kSlotBattle1, m_map.get(), kVisitorApply));
    Start(own, other);
    if (c.killable) SetHp(At(other, 0), 20);
    const CNorvastID actor = c.byLeader ? Leader(own) : At(own, 4);
    CBatActionChoices choices = Choices(actor, false);
    choices.Allow(kBatActionUseItem);
    choices.GetTargets(1).ownerId = orb;
    choices.GetTargets(1).groupId = other;
    choices.GetTargets(1).codes = {0, 2};
    const ChoiceMade made = Choose(actor, choices);
    EXPECT_EQ(made.kind, c.uses ? kBatActionUseItem : kAttack);
    EXPECT_EQ(made.item, c.uses ? orb : CNorvastID());
    if (c.killable) {
        EXPECT_EQ(made.target, At(other, 0));
    }
    EXPECT_TRUE(m_script.Spent());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleChoiceItemUserTest, testing::ValuesIn(kChoiceItemUserCases),
                         kytest::CaseName());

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
