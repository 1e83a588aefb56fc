// The boost and the two reductions: which units they may target, the level bits and lasting bits
// they put on a unit and replace, the cure fallback of a booster, and a reduction run by the engine
// with its hit roll scripted.
#include "Battle/BatAttackFactory.h"
#include "Battle/CBatAttackBoost.h"
#include "Battle/CBatLogic.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatActionChoices.h"
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IAttack.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "TestSupport/KyBattleTestKit/KyBattleTestKit.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Added unit types of 100 hit points, copies of a sample fighter that differ in their attacks.
constexpr const char kBoostFighter[] = "G000UU0090";        // damage only
constexpr const char kBoostHealer[] = "G000UU0091";         // heal only
constexpr const char kBoostHealHits[] = "G000UU0092";       // heal, then damage as its type's attack 2
constexpr const char kBoostCurer[] = "G000UU0093";          // boost of level 2, then cure
constexpr const char kBoostBooster[] = "G000UU0094";        // boost of level 2 only
constexpr const char kBoostLowerer[] = "G000UU0095";        // lower damage level 1, lasting, reach any
constexpr const char kBoostSlower[] = "G000UU0096";         // lower initiative level 1, reach all
constexpr const char kBoostProof[] = "G000UU0097";          // damage, always immune to both reductions
constexpr const char kBoostHealLeader[] = "G000UU0098";     // a leader that heals
constexpr const char kBoostLastingBooster[] = "G000UU0099"; // lasting boost of level 3
constexpr const char kBoostShortLowerer[] = "G000UU009a";   // lower damage level 2, not lasting
constexpr const char kBoostPlainLeader[] = "G000UU0010";
// The sample's weapon artifact grants the damage attack G000AA0001 to its leader.
constexpr const char kBoostArtifactType[] = "G000IG0003";

// A made-up attack of the class with the level and lasting flag a case sets.
class BoostLevelAttack : public kytest::FakeAttack {
public:
    // The caller's level and lasting flag stand in for a table row, so a case can try values no
    // attack row here holds, such as level 5 or -1. The actions take this object by address, so
    // each test declares it before the action and it is destroyed after it.
    BoostLevelAttack(const LAttackClass& attackClass, int level, bool lasting)
        : kytest::FakeAttack(attackClass, 0), m_level(level), m_lasting(lasting) {}
    int GetLevel() const override { return m_level; }
    bool IsInfinite() const override { return m_lasting; }

private:
    int m_level;
    bool m_lasting;
};

// Catches what the engine sends out while it processes an action. Each result is stored by value,
// so a test can read the targets after ProcessAction has returned, with the result of the scripted
// action itself at index 0.
class BoostSender : public CBatLogic::IResultSender {
public:
    void Send(INorvastObjectMap*, CBattleState*, const CBatActionResult& result,
              const LAttackClass&) override {
        results.push_back(result);
    }
    std::vector<CBatActionResult> results;
};

// The order matters. Bits() reports bits in this order, and the level test compares that with a
// list sorted by number, so the entries must stay in ascending numeric order. The span test
// compares without sorting, so its expected lists must follow this order as well.
const std::vector<int> kBoostAllBits = {
    CBattleState::kStatusBoostDamage1,       CBattleState::kStatusBoostDamage2,
    CBattleState::kStatusBoostDamage3,       CBattleState::kStatusBoostDamage4,
    CBattleState::kStatusBoostDamageLasting, CBattleState::kStatusLowerDamage1,
    CBattleState::kStatusLowerDamage2,       CBattleState::kStatusLowerDamageLasting,
    CBattleState::kStatusLowerInitiative,    CBattleState::kStatusLowerInitiativeLasting};

// Shared ground for all cases: one world per suite, and a fresh map, two stacks led by plain
// leaders and an empty battle state per test. A test first adds its units, then calls StartBattle,
// and only then sets statuses, since those live in the battle state and not on the map.
class CBatAttackBoostTest : public kytest::WorldSuite {
public:
    // GoogleTest calls this once per test suite, and each parameterized fixture derived from this
    // class is a suite of its own, so the world is built again for each of them. All rows are
    // added before LoadWorld, which closes the setup.
    static void SetUpTestSuite() {
        kytest::TestWorld& w = NewWorld();
        // Copies one unit row and overrides the fields the cases depend on. The two attack ids
        // decide what the unit can do, and "G000000000" as the second id means it has no attack 2.
        // Double attacks are switched off, so one turn brings one use of the attack and the
        // scripted draws can be counted.
        auto copy = [&](const char* from, const char* id, const char* attack, const char* attack2) {
            w.AddCopy("GUnits.dbf", {{"UNIT_ID", from}},
                      {{"UNIT_ID", id},
                       {"HIT_POINT", "100"},
                       {"ARMOR", "0"},
                       {"ATTACK_ID", attack},
                       {"ATTACK2_ID", attack2},
                       {"ATCK_TWICE", "F"},
                       {"SIZE_SMALL", "T"},
                       {"BASE_UNIT", "G000000000"}});
        };
        const char* none = "G000000000";
        // The sample's boost and damage reduction each come in one form, level 2 not lasting and
        // level 1 lasting. These two copies supply the opposite lasting flag for each class, which
        // the span test needs to compare a short level with a lasting one.
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA000d"}},
                  {{"ATT_ID", "G000AA00a0"}, {"LEVEL", "3"}, {"INFINITE", "T"}});
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA000e"}},
                  {{"ATT_ID", "G000AA00a1"}, {"LEVEL", "2"}, {"INFINITE", "F"}});
        copy("G000UU0020", kBoostLastingBooster, "G000AA00a0", none);
        copy("G000UU0020", kBoostShortLowerer, "G000AA00a1", none);
        copy("G000UU0020", kBoostFighter, "G000AA0001", none);
        copy("G000UU0020", kBoostHealer, "G000AA0007", none);
        // Heal comes first and damage second, so a check that looked at attack 1 alone would take
        // this unit for a pure healer. The target tables expect it to be accepted like a fighter.
        copy("G000UU0020", kBoostHealHits, "G000AA0007", "G000AA0001");
        // The cure has to be attack 2: the fallback of the boost is tested as help from the
        // owner's second attack when the boost is its first.
        copy("G000UU0020", kBoostCurer, "G000AA000d", "G000AA0011");
        copy("G000UU0020", kBoostBooster, "G000AA000d", none);
        copy("G000UU0020", kBoostLowerer, "G000AA000e", none);
        copy("G000UU0020", kBoostSlower, "G000AA000f", none);
        copy("G000UU0020", kBoostProof, "G000AA0001", none);
        // Copied from the leader and not from the fighter, so that the new type can lead a stack.
        // The copy covers the unit row alone, which is why the abilities are added separately
        // below.
        copy(kBoostPlainLeader, kBoostHealLeader, "G000AA0007", none);
        // The healing leader may wear what the sample's leader wears.
        for (const char* ability : {"476", "477"})
            w.Add("GLAbi.dbf", {{"UNIT_ID", kBoostHealLeader}, {"L_ABILITY", ability}});
        // One immunity row per reduction class, both of the always category. The unit has the same
        // damage attack as the plain fighter, so in the immunity test a difference between the two
        // comes from these rows.
        for (const char* attackClass : {"L_LOWER_DAMAGE", "L_LOWER_INITIATIVE"})
            w.Add("GImmuC.dbf", {{"UNIT_ID", kBoostProof},
                                 {"IMMUNITY", w.Constant<LAttackClass>(attackClass)},
                                 {"IMMUNECAT", w.Constant<LImmuneCat>("L_ALWAYS")}});
        LoadWorld();
    }

protected:
    void SetUp() override {
        // A fatal assertion in the base SetUp would return from that function alone. The wrapper
        // passes the failure on, so this method stops before it uses a world that was not set up.
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
        m_attackers = NewStack(kBoostPlainLeader);
        m_defenders = NewStack(kBoostPlainLeader);
        ASSERT_FALSE(m_attackers.IsEmpty());
        ASSERT_FALSE(m_defenders.IsEmpty());
    }

    // Creates a stack led by the given type and raises its unit limit to 6, so that the leader's
    // own limit does not stop a test from adding units. It returns an empty id if the creation
    // failed, which the callers assert on. The check inside is an EXPECT because GoogleTest's
    // ASSERT macros need a function that returns void.
    CNorvastID NewStack(const char* leaderType) {
        const CNorvastID id = kytest::CreateStackFrom(m_map.get(), leaderType, CKyPoint(2, 30));
        if (!id.IsEmpty()) {
            EXPECT_TRUE(VisitorForceUnitMax(id, 6, m_map.get(), kVisitorApply));
        }
        return id;
    }
    // Puts a unit of the type at the given place of the stack. A failure is reported with the type
    // but does not stop the test, since an ASSERT cannot be used in a function that returns a
    // value.
    CNorvastID AddUnit(const CNorvastID& holder, const char* type, int32_t place) {
        const CNorvastID id = kytest::AddUnitAt(m_map.get(), holder, type, place);
        EXPECT_FALSE(id.IsEmpty()) << type;
        return id;
    }
    // Builds the battle state from the two stacks as they are now, so it has to come after the
    // last AddUnit. A test that swaps m_defenders for another stack must do so before this call
    // too.
    void StartBattle() { m_battle.Init(m_map.get(), m_attackers, m_defenders, nullptr); }
    // Switches the given bits on and clears none, so repeated calls add up. The cure fallback test
    // relies on this: its ally is still boosted at level 3 when the poison is added.
    void SetStatuses(const CNorvastID& unit, const std::vector<int>& statuses) {
        for (int status : statuses)
            m_battle.SetStatus(unit, status, true);
    }
    // The bits of kBoostAllBits the unit carries.
    std::vector<int> Bits(const CNorvastID& unit) const {
        std::vector<int> on;
        for (int bit : kBoostAllBits)
            if (m_battle.HasStatus(unit, bit)) on.push_back(bit);
        return on;
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CBattleState m_battle;
    CNorvastID m_attackers;
    CNorvastID m_defenders;
};

// Builds an action through the factory for attack 1 of three different units and asks it for its
// class. The class is determined by the unit's attack row alone, as the rest of the call is the
// same for the three rows.
TEST_F(CBatAttackBoostTest, TheFactoryMakesEachClassFromItsAttack) {
    const CNorvastID booster = AddUnit(m_attackers, kBoostBooster, 0);
    const CNorvastID lowerer = AddUnit(m_attackers, kBoostLowerer, 3);
    const CNorvastID slower = AddUnit(m_attackers, kBoostSlower, 4);
    AddUnit(m_defenders, kBoostFighter, 0);
    StartBattle();
    const struct {
        CNorvastID actor;
        const LAttackClass& attackClass;
    } rows[] = {{booster, LAttackClass::L_BOOST_DAMAGE},
                {lowerer, LAttackClass::L_LOWER_DAMAGE},
                {slower, LAttackClass::L_LOWER_INITIATIVE}};
    for (const auto& row : rows) {
        auto action =
            CreateBatAttack(m_map.get(), kBatActionAttack, m_battle, row.actor, row.actor, 1, false);
        // This must be fatal, because the next line calls through the pointer.
        ASSERT_NE(action, nullptr);
        LAttackClass out;
        ASSERT_TRUE(action->GetAttackClass(row.actor, m_battle, out));
        EXPECT_TRUE(out == row.attackClass);
    }
}

// One ally and the answers expected for it. The three flags say whether a boost of level 2, 3 or 4
// may target the ally while it carries the listed statuses.
struct BoostTargetCase {
    const char* name;
    const char* type;
    std::vector<int> statuses;
    bool level2, level3, level4;
};
// A boost needs a target that can deal damage and carries no boost of the same or a higher level.
// For a fighter boosted at level 3 the answers are no for level 2, no for level 3 and yes for
// level 4. The disabled and retreating fighters are refused at each of the three levels although
// they carry no boost.
const BoostTargetCase kBoostTargetCases[] = {
    {"fighter", kBoostFighter, {}, true, true, true},
    {"healer", kBoostHealer, {}, false, false, false},
    {"healer with a damaging attack 2", kBoostHealHits, {}, true, true, true},
    {"boosted at level 1", kBoostFighter, {CBattleState::kStatusBoostDamage1}, true, true, true},
    {"boosted at level 2", kBoostFighter, {CBattleState::kStatusBoostDamage2}, false, true, true},
    {"boosted at level 3", kBoostFighter, {CBattleState::kStatusBoostDamage3}, false, false, true},
    {"boosted at level 4", kBoostFighter, {CBattleState::kStatusBoostDamage4}, false, false, false},
    {"paralysed", kBoostFighter, {CBattleState::kStatusParalyzed}, false, false, false},
    {"petrified", kBoostFighter, {CBattleState::kStatusPetrified}, false, false, false},
    {"retreating", kBoostFighter, {CBattleState::kStatusRetreating}, false, false, false},
};
class CBatAttackBoostTargetTest : public CBatAttackBoostTest,
                                  public testing::WithParamInterface<BoostTargetCase> {};

// Tries three made-up boosts from the same actor on the same ally. The enemy is an unboosted
// fighter that would qualify in every other respect, so its refusal comes from its side.
TEST_P(CBatAttackBoostTargetTest, BoostTargetsAlliesWithADamagingAttackNotBoostedAtThisLevelOrHigher) {
    const BoostTargetCase& c = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, kBoostBooster, 1);
    const CNorvastID ally = AddUnit(m_attackers, c.type, 0);
    const CNorvastID enemy = AddUnit(m_defenders, kBoostFighter, 0);
    StartBattle();
    SetStatuses(ally, c.statuses);
    const bool expected[] = {c.level2, c.level3, c.level4};
    for (int level = 2; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        BoostLevelAttack attack(LAttackClass::L_BOOST_DAMAGE, level, false);
        CBatAttackBoostDamage boost(actor, actor, 1, &attack);
        // The flags start at level 2, so level 3 reads expected[1], which is c.level3.
        EXPECT_EQ(boost.IsValidTarget(m_map.get(), m_battle, ally), expected[level - 2]);
        EXPECT_FALSE(boost.IsValidTarget(m_map.get(), m_battle, enemy));
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackBoostTargetTest, testing::ValuesIn(kBoostTargetCases),
                         kytest::CaseName());

// Statuses put on a healer, and whether a booster that also has a cure may target it. The healer
// has no damaging attack, so a yes can only come from the cure.
struct BoostCureCase {
    const char* name;
    std::vector<int> statuses;
    bool curable;
};
const BoostCureCase kBoostCureCases[] = {
    {"healthy", {}, false},
    {"poisoned", {CBattleState::kStatusPoisoned}, true},
    {"frostbitten", {CBattleState::kStatusFrostbitten}, true},
    {"transformed by another", {CBattleState::kStatusTransformedByOther}, true},
    // Curable, but a disabled unit is no boost target at all.
    {"paralysed", {CBattleState::kStatusParalyzed}, false},
};
class CBatAttackBoostCureTest : public CBatAttackBoostTest,
                                public testing::WithParamInterface<BoostCureCase> {};

// Compares two boosters on the same healer. The curer has a cure as attack 2 and the other has no
// second attack, so the difference between their answers is the fallback. Both actions are built
// from the map and the owner's id, which lets them find the owner's attacks themselves.
TEST_P(CBatAttackBoostCureTest, ABoosterBackedByACureTargetsAHealerTheCureServesButTheBoostLeavesIt) {
    const BoostCureCase& c = GetParam();
    const CNorvastID curer = AddUnit(m_attackers, kBoostCurer, 1);
    const CNorvastID booster = AddUnit(m_attackers, kBoostBooster, 3);
    const CNorvastID healer = AddUnit(m_attackers, kBoostHealer, 0);
    AddUnit(m_defenders, kBoostFighter, 0);
    StartBattle();
    SetStatuses(healer, c.statuses);
    CBatAttackBoostDamage withCure(m_map.get(), curer, curer, 1);
    CBatAttackBoostDamage withoutCure(m_map.get(), booster, booster, 1);
    EXPECT_EQ(withCure.IsValidTarget(m_map.get(), m_battle, healer), c.curable);
    EXPECT_FALSE(withoutCure.IsValidTarget(m_map.get(), m_battle, healer));
    // The boost itself changes nothing on such a target and records nothing; the cure does the work.
    const std::vector<int> before = Bits(healer);
    CBatActionResult result;
    // OnHit is called for the refused cases too, the healthy and the paralysed healer. It must
    // leave the boost bits and the result alone whether or not the target was valid.
    withCure.OnHit(m_map.get(), m_battle, healer, result);
    EXPECT_EQ(Bits(healer), before);
    EXPECT_TRUE(result.GetTargets().empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackBoostCureTest, testing::ValuesIn(kBoostCureCases),
                         kytest::CaseName());

// Follows one fighter through two states. With a level 3 boost it is refused by the level 2 boost
// and has nothing to cure. Once it is poisoned as well, the cure makes it a valid target although
// the boost still could not improve it.
TEST_F(CBatAttackBoostTest, TheCureFallbackCoversAnAlreadyBoostedAllyOnlyWhenTheCureServesIt) {
    const CNorvastID curer = AddUnit(m_attackers, kBoostCurer, 1);
    const CNorvastID ally = AddUnit(m_attackers, kBoostFighter, 0);
    AddUnit(m_defenders, kBoostFighter, 0);
    StartBattle();
    CBatAttackBoostDamage boost(m_map.get(), curer, curer, 1); // level 2
    SetStatuses(ally, {CBattleState::kStatusBoostDamage3});
    EXPECT_FALSE(boost.IsValidTarget(m_map.get(), m_battle, ally));
    SetStatuses(ally, {CBattleState::kStatusPoisoned});
    EXPECT_TRUE(boost.IsValidTarget(m_map.get(), m_battle, ally));
    // As the owner's attack 2 the same attack has no fallback.
    CBatAttackBoostDamage second(curer, curer, 2, GetOwnerAttack(m_map.get(), curer, 1));
    EXPECT_FALSE(second.IsValidTarget(m_map.get(), m_battle, ally));
}

// One hit on a unit that already carries some bits. The class is held by address, so the table
// does not read the class objects while static data is being set up; the test reads them when it
// runs.
struct BoostLevelCase {
    const char* name;
    const LAttackClass* attackClass;
    std::vector<int> before;
    int level;
    bool lasting;
    std::vector<int> after;
};
// A hit clears the old level bits and the lasting bit of its own class, then sets the new ones,
// and leaves the other classes alone. The lasting bit is set apart from the level: a lasting boost
// of level 5 on a unit at level 2 removes level 2, finds no bit for level 5 and still sets the
// lasting bit, so that bit remains alone.
const BoostLevelCase kBoostLevelCases[] = {
    {"boost 4 over a lasting 3",
     &LAttackClass::L_BOOST_DAMAGE,
     {kStatusBoostDamage3, kStatusBoostDamageLasting},
     4,
     false,
     {kStatusBoostDamage4}},
    {"lasting boost 1 on a clean unit",
     &LAttackClass::L_BOOST_DAMAGE,
     {},
     1,
     true,
     {kStatusBoostDamage1, kStatusBoostDamageLasting}},
    {"boost leaves the reductions alone",
     &LAttackClass::L_BOOST_DAMAGE,
     {kStatusLowerDamage1, kStatusLowerInitiative},
     2,
     false,
     {kStatusBoostDamage2, kStatusLowerDamage1, kStatusLowerInitiative}},
    {"lower damage 2 over a lasting 1",
     &LAttackClass::L_LOWER_DAMAGE,
     {kStatusLowerDamage1, kStatusLowerDamageLasting},
     2,
     false,
     {kStatusLowerDamage2}},
    {"lasting lower damage 1",
     &LAttackClass::L_LOWER_DAMAGE,
     {kStatusBoostDamage2},
     1,
     true,
     {kStatusBoostDamage2, kStatusLowerDamage1, kStatusLowerDamageLasting}},
    {"lower initiative over a lasting one",
     &LAttackClass::L_LOWER_INITIATIVE,
     {kStatusLowerInitiative, kStatusLowerInitiativeLasting},
     1,
     false,
     {kStatusLowerInitiative}},
    {"lasting lower initiative",
     &LAttackClass::L_LOWER_INITIATIVE,
     {},
     1,
     true,
     {kStatusLowerInitiative, kStatusLowerInitiativeLasting}},
    // Levels the data should never hold: the old level goes, none takes its place.
    {"boost of level 5",
     &LAttackClass::L_BOOST_DAMAGE,
     {kStatusBoostDamage2},
     5,
     true,
     {kStatusBoostDamageLasting}},
    {"boost of level 0", &LAttackClass::L_BOOST_DAMAGE, {kStatusBoostDamage2}, 0, false, {}},
    {"lower damage of level 3", &LAttackClass::L_LOWER_DAMAGE, {kStatusLowerDamage1}, 3, false, {}},
    {"lower initiative of level -1",
     &LAttackClass::L_LOWER_INITIATIVE,
     {kStatusLowerInitiative},
     -1,
     false,
     {}},
};
class CBatAttackBoostLevelTest : public CBatAttackBoostTest,
                                 public testing::WithParamInterface<BoostLevelCase> {};

// Calls OnHit directly, without asking IsValidTarget first. That is why a boost can be applied
// here to a unit of the other side, and why initiative can be lowered on a unit where it is
// already lowered. It checks what a hit writes, not whom it may reach.
TEST_P(CBatAttackBoostLevelTest, ANewLevelReplacesTheOldOneWithItsLastingBit) {
    const BoostLevelCase& c = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, kBoostFighter, 1);
    const CNorvastID target = AddUnit(m_defenders, kBoostFighter, 0);
    StartBattle();
    SetStatuses(target, c.before);
    BoostLevelAttack attack(*c.attackClass, c.level, c.lasting);
    std::unique_ptr<IBatAttack> action;
    // Picks the action type by the value of the class, since the table holds just a pointer to it.
    // A further class in the table needs its own branch here, or it would end up as an initiative
    // reduction.
    if (*c.attackClass == LAttackClass::L_BOOST_DAMAGE)
        action = std::make_unique<CBatAttackBoostDamage>(actor, actor, 1, &attack);
    else if (*c.attackClass == LAttackClass::L_LOWER_DAMAGE)
        action = std::make_unique<CBatAttackLowerDamage>(actor, actor, 1, &attack);
    else
        action = std::make_unique<CBatAttackLowerInitiative>(actor, actor, 1, &attack);
    CBatActionResult result;
    action->OnHit(m_map.get(), m_battle, target, result);
    // The table lists bits in whatever order reads best, while Bits() returns them in ascending
    // order, so the expected list is sorted before the comparison.
    std::vector<int> expected = c.after;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Bits(target), expected);
    // One entry is recorded even when no level bit was set, as with level 0 or -1. The amount is 0
    // because these attacks take no hit points.
    ASSERT_EQ(result.GetTargets().size(), 1u);
    EXPECT_TRUE(result.GetTargets()[0].target == target);
    EXPECT_TRUE(result.GetTargets()[0].type == kytest::Id(kBoostFighter));
    EXPECT_EQ(result.GetTargets()[0].amount, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackBoostLevelTest, testing::ValuesIn(kBoostLevelCases),
                         kytest::CaseName());

// One enemy and the answers expected from three reductions: damage at level 1, damage at level 2
// and initiative.
struct BoostReductionCase {
    const char* name;
    const char* type;
    std::vector<int> statuses;
    bool lowerDamage1, lowerDamage2, lowerInitiative;
};
// Lowering damage needs a target whose type deals damage, but lowering initiative does not, so the
// plain healer gets no, no, yes. The two kinds also do not block each other: a fighter with damage
// lowered at level 1 is refused by level 1, accepted by level 2 and still open to the initiative
// reduction.
const BoostReductionCase kBoostReductionCases[] = {
    {"fighter", kBoostFighter, {}, true, true, true},
    {"healer", kBoostHealer, {}, false, false, true},
    {"healer whose type's attack 2 hits", kBoostHealHits, {}, true, true, true},
    {"damage lowered at level 1", kBoostFighter, {kStatusLowerDamage1}, false, true, true},
    {"damage lowered at level 2", kBoostFighter, {kStatusLowerDamage2}, false, false, true},
    {"initiative lowered", kBoostFighter, {kStatusLowerInitiative}, true, true, false},
    {"paralysed", kBoostFighter, {kStatusParalyzed}, false, false, false},
    {"petrified", kBoostFighter, {kStatusPetrified}, false, false, false},
    {"retreating", kBoostFighter, {kStatusRetreating}, false, false, false},
};
class CBatAttackReductionTargetTest : public CBatAttackBoostTest,
                                      public testing::WithParamInterface<BoostReductionCase> {};

// Asks all three reductions about the same enemy, then about an ally. The ally is a fighter with
// no status, which would pass if it stood on the other side, so its refusal shows the check of
// sides.
TEST_P(CBatAttackReductionTargetTest, ReductionsTargetAbleEnemiesThatCanStillBeLowered) {
    const BoostReductionCase& c = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, kBoostFighter, 1);
    const CNorvastID ally = AddUnit(m_attackers, kBoostFighter, 0);
    const CNorvastID enemy = AddUnit(m_defenders, c.type, 0);
    StartBattle();
    SetStatuses(enemy, c.statuses);
    BoostLevelAttack level1(LAttackClass::L_LOWER_DAMAGE, 1, false);
    BoostLevelAttack level2(LAttackClass::L_LOWER_DAMAGE, 2, false);
    BoostLevelAttack initiative(LAttackClass::L_LOWER_INITIATIVE, 1, false);
    CBatAttackLowerDamage lower1(actor, actor, 1, &level1);
    CBatAttackLowerDamage lower2(actor, actor, 1, &level2);
    CBatAttackLowerInitiative slow(actor, actor, 1, &initiative);
    EXPECT_EQ(lower1.IsValidTarget(m_map.get(), m_battle, enemy), c.lowerDamage1);
    EXPECT_EQ(lower2.IsValidTarget(m_map.get(), m_battle, enemy), c.lowerDamage2);
    EXPECT_EQ(slow.IsValidTarget(m_map.get(), m_battle, enemy), c.lowerInitiative);
    for (IBatAttack* action : std::initializer_list<IBatAttack*>{&lower1, &lower2, &slow})
        EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, ally));
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackReductionTargetTest, testing::ValuesIn(kBoostReductionCases),
                         kytest::CaseName());

// The leader's own attack is a heal and its damage attack comes from a worn artifact. The boost
// counts that attack and accepts the leader, while the damage reduction goes by the unit type's
// attacks and refuses it. The two target checks must therefore not be merged into one.
TEST_F(CBatAttackBoostTest, AnArtifactsAttackMakesALeaderABoostTargetButNoDamageReductionTarget) {
    // Replaces the stack from SetUp as the defending side. This has to happen before StartBattle,
    // which reads m_defenders.
    m_defenders = NewStack(kBoostHealLeader);
    ASSERT_FALSE(m_defenders.IsEmpty());
    // The id is read before the item exists, because the visitor creates the item under the next
    // free id. Creating another item between these two lines would make the equip step use the
    // wrong one.
    const CNorvastID item = m_map->GetNextId(kIdTypeItem);
    ASSERT_TRUE(VisitorCreateItem(m_defenders, kytest::Id(kBoostArtifactType), m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorEquipItem(m_defenders, item, CNorStack::kSlotArtifact2, m_map.get(), kVisitorApply));
    const CNorvastID booster = AddUnit(m_defenders, kBoostBooster, 1);
    const CNorvastID lowerer = AddUnit(m_attackers, kBoostLowerer, 1);
    StartBattle();
    const CNorStack* stack = GetStack(m_map.get(), m_defenders);
    ASSERT_NE(stack, nullptr);
    const CNorvastID leader = stack->GetLeader();
    // Makes sure the artifact really supplies attack 2. Without this, a failed setup would look
    // like a wrong answer from the boost check below.
    ASSERT_EQ(GetOwnerAttackKind(m_map.get(), leader, 2), kBatAttackEntryArtifact);
    CBatAttackBoostDamage boost(m_map.get(), booster, booster, 1);
    CBatAttackLowerDamage lower(m_map.get(), lowerer, lowerer, 1);
    EXPECT_TRUE(boost.IsValidTarget(m_map.get(), m_battle, leader));
    EXPECT_FALSE(lower.IsValidTarget(m_map.get(), m_battle, leader));
}

// The plain and the immune defender have the same attacks, so the two reductions must tell them
// apart by the immunity rows. The boost is checked on an ally, where it needs no hit roll and
// finds no immunity.
TEST_F(CBatAttackBoostTest, ReductionsRollToHitAndRespectImmunityTheBoostDoesNeither) {
    const CNorvastID booster = AddUnit(m_attackers, kBoostBooster, 1);
    const CNorvastID lowerer = AddUnit(m_attackers, kBoostLowerer, 3);
    const CNorvastID slower = AddUnit(m_attackers, kBoostSlower, 5);
    const CNorvastID ally = AddUnit(m_attackers, kBoostFighter, 0);
    const CNorvastID plain = AddUnit(m_defenders, kBoostFighter, 0);
    const CNorvastID proof = AddUnit(m_defenders, kBoostProof, 4);
    StartBattle();
    CBatAttackBoostDamage boost(m_map.get(), booster, booster, 1);
    EXPECT_FALSE(boost.UsesHitRoll(m_battle, ally));
    EXPECT_FALSE(boost.IsImmune(m_map.get(), m_battle, ally));
    CBatAttackLowerDamage lower(m_map.get(), lowerer, lowerer, 1);
    CBatAttackLowerInitiative slow(m_map.get(), slower, slower, 1);
    for (IBatAttack* action : std::initializer_list<IBatAttack*>{&lower, &slow}) {
        EXPECT_TRUE(action->UsesHitRoll(m_battle, plain));
        EXPECT_FALSE(action->IsImmune(m_map.get(), m_battle, plain));
        EXPECT_TRUE(action->IsImmune(m_map.get(), m_battle, proof));
    }
}

// Passes a null attack to all three actions. They must refuse targets that are otherwise able
// fighters on the right side, and a hit must change nothing. The statuses set beforehand matter
// here: a hit that cleared the old level before noticing the missing attack would show up in
// Bits().
TEST_F(CBatAttackBoostTest, WithoutAnAttackNothingIsTargetedAndNothingChanges) {
    const CNorvastID actor = AddUnit(m_attackers, kBoostFighter, 1);
    const CNorvastID ally = AddUnit(m_attackers, kBoostFighter, 0);
    const CNorvastID enemy = AddUnit(m_defenders, kBoostFighter, 0);
    StartBattle();
    SetStatuses(ally, {CBattleState::kStatusBoostDamage1});
    SetStatuses(enemy, {CBattleState::kStatusLowerDamage1});
    CBatAttackBoostDamage boost(actor, actor, 1, nullptr);
    CBatAttackLowerDamage lower(actor, actor, 1, nullptr);
    CBatAttackLowerInitiative slow(actor, actor, 1, nullptr);
    // Shared by the three actions, so the single check for emptiness at the end covers all of
    // their hits.
    CBatActionResult result;
    EXPECT_FALSE(boost.IsValidTarget(m_map.get(), m_battle, ally));
    boost.OnHit(m_map.get(), m_battle, ally, result);
    for (IBatAttack* action : std::initializer_list<IBatAttack*>{&lower, &slow}) {
        EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, enemy));
        // With no attack to give a class, a reduction reports the target as immune, which keeps it
        // from taking effect on that path as well.
        EXPECT_TRUE(action->IsImmune(m_map.get(), m_battle, enemy));
        action->OnHit(m_map.get(), m_battle, enemy, result);
    }
    EXPECT_EQ(Bits(ally), std::vector<int>{CBattleState::kStatusBoostDamage1});
    EXPECT_EQ(Bits(enemy), std::vector<int>{CBattleState::kStatusLowerDamage1});
    EXPECT_TRUE(result.GetTargets().empty());
    // A record naming an attack the owner lacks gets no action at all.
    EXPECT_EQ(CreateBatAttack(m_map.get(), kBatActionAttack, m_battle, actor, actor, 3, false), nullptr);
}

// A scripted value for the hit roll and whether the reduction should land with it.
struct BoostRollCase {
    const char* name;
    uint32_t roll;
    bool lands;
};
// The two ends of a percent roll: 0 is the lowest draw and hits, 99 is the highest and misses.
const BoostRollCase kBoostRollCases[] = {{"hit", 0, true}, {"miss", 99, false}};
class CBatAttackReductionRollTest : public CBatAttackBoostTest,
                                    public testing::WithParamInterface<BoostRollCase> {};

// Runs a complete action through the engine instead of calling OnHit. A miss must still be
// recorded for the target, with its missed flag set, but must leave no bit behind.
TEST_P(CBatAttackReductionRollTest, TheEngineLowersDamageOnAHitAndLeavesAMissAlone) {
    const BoostRollCase& c = GetParam();
    const CNorvastID lowerer = AddUnit(m_attackers, kBoostLowerer, 1);
    const CNorvastID enemy = AddUnit(m_defenders, kBoostFighter, 0);
    StartBattle();
    // Empties the queue and leaves the lowerer as its one entry. Its action then uses up the
    // round, so the engine goes on to roll the next round's initiative, and the script has to
    // provide for that.
    m_battle.QueueClear();
    m_battle.QueueAppend(lowerer, 1);
    // The hit roll, then the initiative draws of the next round for the four units.
    kytest::BattleScript script({c.roll, c.roll, 0, 0, 0, 0});
    CBattleRandomScope scope(script);
    BoostSender sender;
    CBatLogic logic(m_map.get(), &m_battle);
    logic.ProcessAction(sender, kBatActionAttack, enemy, lowerer);
    // Shows that the engine took all six draws. If it skipped the hit roll or did not start the
    // next round, numbers would be left over.
    EXPECT_TRUE(script.Spent());
    ASSERT_FALSE(sender.results.empty());
    const KyVector<CBatTargetResult>& targets = sender.results[0].GetTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].target == enemy);
    EXPECT_EQ(targets[0].missed, !c.lands);
    // The sample's reduction is level 1 and lasting.
    const std::vector<int> expected =
        c.lands ? std::vector<int>{CBattleState::kStatusLowerDamage1, CBattleState::kStatusLowerDamageLasting}
                : std::vector<int>{};
    EXPECT_EQ(Bits(enemy), expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackReductionRollTest, testing::ValuesIn(kBoostRollCases),
                         kytest::CaseName());

// An attack, the draws its hit rolls take, and the target's bits right after the hit and again
// after the target's next turn. Both lists must be in the order of kBoostAllBits, as they are
// compared unsorted.
struct BoostSpanCase {
    const char* name;
    const char* actorType;
    bool ally;
    std::deque<uint32_t> hitRoll;
    std::vector<int> afterHit;
    std::vector<int> afterTargetsTurn;
};
// Boosts have no draws because they do not roll to hit. A reduction takes two per target, so the
// initiative reduction that reaches the leader and the unit needs four. Short levels end with an
// empty list, and lasting ones repeat the list from after the hit.
const BoostSpanCase kBoostSpanCases[] = {
    {"boost", kBoostBooster, true, {}, {kStatusBoostDamage2}, {}},
    {"lasting boost",
     kBoostLastingBooster,
     true,
     {},
     {kStatusBoostDamage3, kStatusBoostDamageLasting},
     {kStatusBoostDamage3, kStatusBoostDamageLasting}},
    {"lower damage", kBoostShortLowerer, false, {0, 0}, {kStatusLowerDamage2}, {}},
    {"lasting lower damage",
     kBoostLowerer,
     false,
     {0, 0},
     {kStatusLowerDamage1, kStatusLowerDamageLasting},
     {kStatusLowerDamage1, kStatusLowerDamageLasting}},
    // An initiative level lasts until the next round's initiative has been rolled with it. The
    // sample's reduction reaches all enemies: one hit roll for the leader, one for the unit.
    {"lower initiative", kBoostSlower, false, {0, 0, 0, 0}, {kStatusLowerInitiative}, {}},
};
class CBatAttackBoostSpanTest : public CBatAttackBoostTest,
                                public testing::WithParamInterface<BoostSpanCase> {};

// Plays two turns in a row, the actor's attack and then the target's own turn, and compares the
// bits after each. The target is on the actor's side for a boost and on the other side for a
// reduction.
TEST_P(CBatAttackBoostSpanTest, AShortLevelEndsWithTheTargetsNextTurnALastingOneStays) {
    const BoostSpanCase& c = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, c.actorType, 1);
    const CNorvastID ally = AddUnit(m_attackers, kBoostFighter, 0);
    const CNorvastID enemy = AddUnit(m_defenders, kBoostFighter, 0);
    const CNorvastID target = c.ally ? ally : enemy;
    StartBattle();
    m_battle.QueueClear();
    m_battle.QueueAppend(actor, 1);
    // With the target queued behind the actor, the round does not end after the attack. No
    // initiative is rolled at that point, so the script needs just the hit draws at first.
    m_battle.QueueAppend(target, 1);
    kytest::BattleScript script(c.hitRoll);
    CBattleRandomScope scope(script);
    BoostSender sender;
    CBatLogic logic(m_map.get(), &m_battle);
    logic.ProcessAction(sender, kBatActionAttack, target, actor);
    EXPECT_TRUE(script.Spent());
    EXPECT_EQ(Bits(target), c.afterHit);
    // The steps below act for the target, so they make sense only if the engine has moved on to
    // it.
    ASSERT_TRUE(m_battle.GetFirstQueuedUnit() == target);
    // The target's turn: it defends; then the next round's initiative is rolled for the five units.
    script.Add({0, 0, 0, 0, 0});
    // The turn is begun before its action is processed, so effects tied to either the start or the
    // end of a turn have run by the final check. Defending needs no hit roll, which leaves the
    // five added draws for the initiative of two leaders and three units.
    logic.BeginUnitTurn(sender);
    logic.ProcessAction(sender, kBatActionDefend, target, target);
    EXPECT_TRUE(script.Spent());
    EXPECT_EQ(Bits(target), c.afterTargetsTurn);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackBoostSpanTest, testing::ValuesIn(kBoostSpanCases),
                         kytest::CaseName());

} // namespace
