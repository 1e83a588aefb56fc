// The traits of the attack classes that their rows give, checked against the chains of class
// comparisons that the battle, the strength estimate, the computer's choice and the unit generator held
// before; a constant without a row, and a LAttC.dbf with a class that has none.
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/LEnumerations.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class AttackClassTraitsTest : public testing::Test {
protected:
    void SetUp() override {
        gdtest::WriteEnumTables(m_dir.Path());
        auto env = gdtest::MakeEnv();
        m_table = std::make_unique<LAttackClassTable>(m_dir.Path().c_str(), env.get());
    }
    LAttackClass ClassAt(int place) const { return m_table->FindByText(LAttackClass::BuiltInText(place)); }

    kytest::TempDir m_dir;
    std::unique_ptr<LAttackClassTable> m_table;
};

// Each question answers yes for the classes that its chain named, and for no other.
TEST_F(AttackClassTraitsTest, EachTraitHoldsForTheClassesItsChainNamed) {
    using Names = std::set<std::string>;
    const Names hostile = {"L_PARALYZE",  "L_PETRIFY",        "L_DAMAGE",           "L_DRAIN",
                           "L_FEAR",      "L_LOWER_DAMAGE",   "L_LOWER_INITIATIVE", "L_POISON",
                           "L_FROSTBITE", "L_DRAIN_OVERFLOW", "L_DRAIN_LEVEL",      "L_TRANSFORM_OTHER"};
    struct Case {
        const char* chain;
        bool (*ask)(const LAttackClass&);
        Names classes;
    };
    const Case cases[] = {
        {"the battle's friendly attacks",
         IsFriendlyAttackClass,
         {"L_HEAL", "L_BOOST_DAMAGE", "L_REVIVE", "L_CURE", "L_GIVE_ATTACK", "L_DOPPELGANGER",
          "L_TRANSFORM_SELF", "L_SUMMON"}},
        {"the computer's hostile attacks", IsHostileAttackClass, hostile},
        {"the battle's hit roll",
         AttackClassRollsToHit,
         {"L_PARALYZE", "L_PETRIFY", "L_DAMAGE", "L_DRAIN", "L_DRAIN_OVERFLOW", "L_FEAR", "L_LOWER_DAMAGE",
          "L_LOWER_INITIATIVE", "L_POISON", "L_FROSTBITE", "L_REVIVE", "L_DRAIN_LEVEL", "L_TRANSFORM_OTHER"}},
        {"no hit from round 41 on", AttackClassHitsOnlyEarly, {"L_PARALYZE", "L_PETRIFY"}},
        {"the strength's power factor",
         AttackClassHasPower,
         {"L_PARALYZE", "L_PETRIFY", "L_DAMAGE", "L_DRAIN", "L_DRAIN_OVERFLOW", "L_FEAR", "L_LOWER_DAMAGE",
          "L_LOWER_INITIATIVE", "L_POISON", "L_FROSTBITE", "L_REVIVE", "L_DRAIN_LEVEL", "L_TRANSFORM_SELF",
          "L_TRANSFORM_OTHER"}},
        {"the damage dealers",
         AttackClassDealsDamage,
         {"L_DAMAGE", "L_DRAIN", "L_DRAIN_OVERFLOW", "L_POISON", "L_FROSTBITE"}},
        {"the boost's fighters and the computer's damage aim",
         AttackClassDealsDirectDamage,
         {"L_DAMAGE", "L_DRAIN", "L_DRAIN_OVERFLOW"}},
        {"the strength's lasting bonus",
         AttackClassHasLastingForm,
         {"L_PARALYZE", "L_PETRIFY", "L_BOOST_DAMAGE", "L_LOWER_DAMAGE", "L_LOWER_INITIATIVE", "L_POISON",
          "L_FROSTBITE", "L_TRANSFORM_OTHER"}},
        {"the shape-changing attacks", AttackClassChangesShape, {"L_TRANSFORM_SELF", "L_DOPPELGANGER"}},
    };
    for (const Case& c : cases)
        for (int place = 0; place < LAttackClass::kBuiltInCount; ++place) {
            const std::string text = LAttackClass::BuiltInText(place);
            EXPECT_EQ(c.ask(ClassAt(place)), c.classes.count(text) == 1) << c.chain << ": " << text;
        }
}

// The rows stand in the enumeration's order, each of its own constant; a constant without a row
// answers no to every question.
TEST_F(AttackClassTraitsTest, RowsFollowTheEnumerationAndOtherConstantsHaveNone) {
    for (int place = 0; place < LAttackClass::kBuiltInCount; ++place) {
        const LAttackClass attackClass = ClassAt(place);
        ASSERT_TRUE(attackClass.IsResolved()) << place;
        EXPECT_EQ(AttackClassIndex(attackClass), place);
        EXPECT_EQ(AttackClassConstant(place), attackClass);
        EXPECT_STREQ(GetAttackClassTraits(place).text, LAttackClass::BuiltInText(place));
        EXPECT_EQ(FindAttackClassTraits(attackClass), &GetAttackClassTraits(place));
    }
    for (const LAttackClass& none : {LAttackClass(), LAttackClass(m_table.get(), 9999)}) {
        SCOPED_TRACE(none.GetValue());
        EXPECT_EQ(AttackClassIndex(none), -1);
        EXPECT_EQ(FindAttackClassTraits(none), nullptr);
        for (bool (*ask)(const LAttackClass&) :
             {IsFriendlyAttackClass, IsHostileAttackClass, AttackClassRollsToHit, AttackClassHasPower,
              AttackClassDealsDamage, AttackClassHasLastingForm, AttackClassChangesShape})
            EXPECT_FALSE(ask(none));
    }
}

// LAttC.dbf with a class that no row gives does not load and names it; the constants keep the table
// they had.
TEST_F(AttackClassTraitsTest, ATableWithAClassWithoutARowFailsWithItsName) {
    kytest::TempDir other;
    std::vector<gdtest::IdText> rows;
    for (int place = 0; place < LAttackClass::kBuiltInCount; ++place)
        rows.push_back({gdtest::EnumValue(1, place) + 1000, LAttackClass::BuiltInText(place)});
    rows.push_back({5000, "L_SHOCK"});
    gdtest::WriteIdTextTable(other / "LAttC.dbf", rows);
    const int32_t summon = LAttackClass::L_SUMMON.GetValue();
    const std::string error = gdtest::ErrorOf([&] {
        auto env = gdtest::MakeEnv();
        LAttackClassTable table(other.Path().c_str(), env.get());
    });
    EXPECT_EQ(error, "DB: Unknown attack class 'L_SHOCK' in 'LAttC.dbf'");
    EXPECT_EQ(LAttackClass::L_SUMMON.GetValue(), summon);
    EXPECT_EQ(LAttackClass::L_SUMMON.GetTable(), m_table.get());
}

} // namespace
