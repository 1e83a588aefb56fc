// Battle damage and armour: the defence bonus in integer arithmetic and its cap, the random bonus and
// its doubled range drawn through the battle's random source, the boosts and lowerings taken of the
// base damage, the 1..300 limits, and the damage potential of unit types.
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/BattleDamage.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "TestSupport/KyBattleTestKit/KyBattleTestKit.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Unit types added to the sample: copies of a sample soldier with an attack of damage 50.
constexpr const char kBattleDamageArmor0[] = "G000UU0080";
constexpr const char kBattleDamageArmor50[] = "G000UU0081";
constexpr const char kBattleDamageArmor85[] = "G000UU0082";
constexpr const char kBattleDamageTwoAttacks[] = "G000UU0083"; // damage 50, then poison 12
constexpr const char kBattleDamageHealerType[] = "G000UU0084"; // heals, then damage 50
constexpr const char kBattleDamageShifter[] = "G000UU0085";    // changes shape into a damage-70 form
constexpr const char kBattleDamageLeader[] = "G000UU0010";
constexpr int kBattleDamageBase = 50;

// A source that answers the scripted numbers in order and notes every range asked for.
using BattleDamageScript = kytest::BattleScript;

class BattleDamageTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& w = NewWorld();
        // Damage 50 adjacent (class L_DAMAGE 318), a poison of 12, a heal and a shape change.
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0001"}}, {{"ATT_ID", "G000AA0090"}, {"QTY_DAM", "50"}});
        w.AddCopy(
            "GAttacks.dbf", {{"ATT_ID", "G000AA0001"}},
            {{"ATT_ID", "G000AA0091"}, {"QTY_DAM", "12"}, {"CLASS", w.Constant<LAttackClass>("L_POISON")}});
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0001"}}, {{"ATT_ID", "G000AA0092"}, {"QTY_DAM", "70"}});
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0001"}},
                  {{"ATT_ID", "G000AA0093"},
                   {"QTY_DAM", "30"},
                   {"CLASS", w.Constant<LAttackClass>("L_TRANSFORM_SELF")},
                   {"ALT_ATTACK", "G000AA0092"}});
        w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0001"}},
                  {{"ATT_ID", "G000AA0094"},
                   {"QTY_DAM", "40"},
                   {"QTY_HEAL", "25"},
                   {"CLASS", w.Constant<LAttackClass>("L_HEAL")}});
        auto copy = [&](const char* id, const char* armor, const char* attack, const char* attack2) {
            w.AddCopy("GUnits.dbf", {{"UNIT_ID", "G000UU0020"}},
                      {{"UNIT_ID", id},
                       {"ARMOR", armor},
                       {"ATTACK_ID", attack},
                       {"ATTACK2_ID", attack2},
                       {"BASE_UNIT", "G000000000"}});
        };
        copy(kBattleDamageArmor0, "0", "G000AA0090", "G000000000");
        copy(kBattleDamageArmor50, "50", "G000AA0090", "G000000000");
        copy(kBattleDamageArmor85, "85", "G000AA0090", "G000000000");
        copy(kBattleDamageTwoAttacks, "0", "G000AA0090", "G000AA0091");
        copy(kBattleDamageHealerType, "0", "G000AA0094", "G000AA0090");
        copy(kBattleDamageShifter, "0", "G000AA0093", "G000AA0090");
        w.Set("GVars.dbf", {},
              {{"DFENDBONUS", "50"},
               {"BAT_DAMAGE", "10"},
               {"BATBOOSTD1", "10"},
               {"BATBOOSTD2", "25"},
               {"BATBOOSTD3", "50"},
               {"BATBOOSTD4", "100"},
               {"BATLOWERD1", "33"},
               {"BATLOWERD2", "50"}});
        w.SetBase();
        LoadWorld();
    }

protected:
    // Loads the world as changed now; the test stops when it does not load.
    static void Load() {
        LoadWorld();
        ASSERT_TRUE(WorldLoaded()) << s_loadError;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        NewScenario();
    }

    // A fresh sample scenario on the global data as loaded now, with one stack for the units.
    void NewScenario() {
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
        m_battle = CBattleState();
        m_stack = CNorvastID();
        for (int32_t y = 30; y < 48 && m_stack.IsEmpty(); ++y)
            for (int32_t x = 2; x < 48 && m_stack.IsEmpty(); ++x) {
                const CKyPoint cell(x, y);
                if (!VisitorCreateStack(kytest::Id(kBattleDamageLeader), cell, 0, m_map.get(), kVisitorCheck))
                    continue;
                m_stack = m_map->GetNextId(kIdTypeStack);
                ASSERT_TRUE(
                    VisitorCreateStack(kytest::Id(kBattleDamageLeader), cell, 0, m_map.get(), kVisitorApply));
            }
        ASSERT_FALSE(m_stack.IsEmpty());
    }

    // A unit of the type in the stack at the place, with an entry in the battle.
    CNorvastID AddUnit(const char* type, int32_t place) {
        if (!VisitorAddUnitToGroup(kytest::Id(type), m_stack, place, 0, false, m_map.get(), kVisitorApply))
            return CNorvastID();
        const CNorvastID unit = GetUnitGroupOf(m_map.get(), m_stack)->GetUnitIdByPosition(place);
        m_battle.AddUnit(m_map.get(), unit, m_stack);
        return unit;
    }
    static const IUsSoldier* Soldier(const char* type) {
        return QueryIUsSoldier(GlobalDataGet()->GetUnits()->Find(kytest::Id(type)));
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CBattleState m_battle;
    CNorvastID m_stack;
};

TEST_F(BattleDamageTest, DefendingRaisesArmourByTheBonusOfWhatItLacksInIntegers) {
    struct Case {
        int bonus;
        const char* type;
        bool defending;
        int expected;
    };
    const Case cases[] = {
        {50, kBattleDamageArmor50, false, 50}, {50, kBattleDamageArmor50, true, 75},
        {50, kBattleDamageArmor85, true, 90}, // 85 + 7 = 92, capped
        {50, kBattleDamageArmor0, true, 50},   {29, kBattleDamageArmor0, true, 29},
        {29, kBattleDamageArmor50, true, 64}, // 50 + 14.5, truncated
        {0, kBattleDamageArmor85, true, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " bonus " + std::to_string(c.bonus) +
                     (c.defending ? " defending" : ""));
        m_map.reset(); // its units hold the types of the data loaded now
        s_world->Set("GVars.dbf", {}, {{"DFENDBONUS", std::to_string(c.bonus)}});
        Load();
        NewScenario();
        const CNorvastID unit = AddUnit(c.type, 1);
        ASSERT_FALSE(unit.IsEmpty());
        m_battle.SetStatus(unit, kStatusDefending, c.defending);
        EXPECT_EQ(GetBattleArmor(m_map.get(), m_battle, unit).Get(), c.expected);
    }
    m_map.reset();
    s_world->Reset();
    Load();
    // A unit the map lacks has no armour.
    NewScenario();
    EXPECT_EQ(GetBattleArmor(m_map.get(), m_battle, kytest::Id("G000UN9999")).Get(), 0);
}

TEST_F(BattleDamageTest, RandomBonusIsDrawnOverTheRangeOrTwiceIt) {
    const CNorvastID unit = AddUnit(kBattleDamageArmor0, 1);
    const IAttack* attack = Soldier(kBattleDamageArmor0)->GetAttack();
    ASSERT_NE(attack, nullptr);
    struct Case {
        bool doubled;
        uint32_t answer;
        uint32_t range;
        int expected;
    };
    const Case cases[] = {{false, 0, 10, 50}, {false, 9, 10, 59}, {true, 19, 20, 69}, {true, 7, 20, 57}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.doubled ? " doubled" : ""));
        BattleDamageScript script({c.answer});
        CBattleRandomScope scope(script);
        EXPECT_EQ(GetAttackDamage(attack, &m_battle, unit, true, c.doubled), c.expected);
        EXPECT_EQ(script.ranges, std::vector<uint32_t>{c.range});
        EXPECT_EQ(script.modulos, std::vector<bool>{false});
    }
    // Without the bonus nothing is drawn (the script fails the test on any draw).
    BattleDamageScript none;
    CBattleRandomScope scope(none);
    EXPECT_EQ(GetAttackDamage(attack, &m_battle, unit, false, true), kBattleDamageBase);
    EXPECT_TRUE(none.ranges.empty());
}

TEST_F(BattleDamageTest, BoostsAndLoweringsAreTakenOfTheBaseAndAdd) {
    const CNorvastID unit = AddUnit(kBattleDamageArmor0, 1);
    const IAttack* attack = Soldier(kBattleDamageArmor0)->GetAttack();
    struct Case {
        const char* name;
        std::vector<int> statuses;
        int expected;
    };
    // Base 50: boosts 10, 25, 50, 100 percent; lowerings 33, 50 percent.
    const Case cases[] = {
        {"none", {}, 50},
        {"raised 1", {kStatusBoostDamage1}, 55},
        {"raised 2", {kStatusBoostDamage2}, 62}, // 50 + 12
        {"raised 4", {kStatusBoostDamage4}, 100},
        // 50 + 12 - 16
        {"raised 2 and lowered 1, both of the base", {kStatusBoostDamage2, kStatusLowerDamage1}, 46},
        // 50 - 16 - 25
        {"lowered 1 and 2", {kStatusLowerDamage1, kStatusLowerDamage2}, 9},
        // 50 + 5 + 12 + 25 + 50
        {"every raised bit counts",
         {kStatusBoostDamage1, kStatusBoostDamage2, kStatusBoostDamage3, kStatusBoostDamage4},
         142},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int status = 0; status < 32; ++status)
            m_battle.SetStatus(unit, status, false);
        for (int status : c.statuses)
            m_battle.SetStatus(unit, status, true);
        EXPECT_EQ(GetAttackDamage(attack, &m_battle, unit, false, false), c.expected);
        // Without a battle the statuses play no part.
        EXPECT_EQ(GetAttackDamage(attack, nullptr, unit, false, false), kBattleDamageBase);
    }
}

// An attack whose damage the test sets (kytest::FakeAttack): the table itself never holds a damage
// below 1.
TEST_F(BattleDamageTest, DamageIsLimitedToOneAndThreeHundred) {
    const CNorvastID unit = AddUnit(kBattleDamageArmor0, 1);
    struct Case {
        const char* name;
        int base;
        std::vector<int> statuses;
        int expected;
    };
    const Case cases[] = {
        {"damage 0 deals 1", 0, {}, 1},
        {"lowered below 0 deals 1", 2, {kStatusLowerDamage1, kStatusLowerDamage2}, 1}, // 2 - 0 - 1
        {"300 raised by 100 percent stays 300", 300, {kStatusBoostDamage4}, 300},
        {"280 raised by 10 percent stays 300", 280, {kStatusBoostDamage1}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int status = 0; status < 32; ++status)
            m_battle.SetStatus(unit, status, false);
        for (int status : c.statuses)
            m_battle.SetStatus(unit, status, true);
        const kytest::FakeAttack attack(LAttackClass::L_DAMAGE, c.base);
        EXPECT_EQ(GetAttackDamage(&attack, &m_battle, unit, false, false), c.expected);
    }
    // The largest bonus on 300 stays 300 as well.
    BattleDamageScript script({19});
    CBattleRandomScope scope(script);
    const kytest::FakeAttack top(LAttackClass::L_DAMAGE, 300);
    EXPECT_EQ(GetAttackDamage(&top, &m_battle, unit, true, true), 300);
    EXPECT_EQ(GetAttackDamage(nullptr, &m_battle, unit, false, false), 1);
}

TEST_F(BattleDamageTest, DamagePotentialCountsDamageDealingAttacks) {
    const CNorvastID unit = AddUnit(kBattleDamageTwoAttacks, 1);
    struct Case {
        const char* type;
        int expected;
    };
    const Case cases[] = {
        {kBattleDamageArmor0, 50},
        {kBattleDamageTwoAttacks, 62}, // damage 50 and poison 12
        {kBattleDamageHealerType, 50}, // the heal's damage field does not count
        {kBattleDamageShifter, 70},    // the form it changes into; its second attack not added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GetUnitDamagePotential(Soldier(c.type), nullptr, unit), c.expected);
    }
    // The unit's battle statuses apply to each attack: raised at level 1 adds 10 percent of each.
    m_battle.SetStatus(unit, kStatusBoostDamage1, true);
    EXPECT_EQ(GetUnitDamagePotential(Soldier(kBattleDamageTwoAttacks), &m_battle, unit), 55 + 13);
    EXPECT_EQ(GetUnitDamagePotential(nullptr, &m_battle, unit), 0);
}

} // namespace
