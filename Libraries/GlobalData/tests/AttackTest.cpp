// Attacks of "GAttacks.dbf": the class of a row decides which fields are read, the limits of the
// checks on both sides, and the answers of attacks built from transfer records.
#include "GlobalData/CAttackImpl.h"
#include "GlobalData/CAttackTable.h"
#include "UnitTypeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace uttest;

namespace {

class Attacks : public ::testing::Test {
protected:
    std::string Table() const { return m_folder.Path() + "/GAttacks.dbf"; }
    IAttack* Attack(const char* id) {
        return m_folder.Holder().GetAttacks()->Find(CNorvastID::FromString(id));
    }

    UnitFolder m_folder;
};

} // namespace

// Every class reads its own fields and none of the others: a row whose other fields hold what
// could not be read still loads, and answers the values of fields not read; spoiling a field the
// class reads fails the row on that field.
TEST_F(Attacks, EachClassReadsOnlyItsFields) {
    struct Case {
        const char* attackClass;
        bool power, damage, heal, level, infinite, alt;
    };
    const Case cases[] = {
        {"L_PARALYZE", true, false, false, false, true, false},
        {"L_PETRIFY", true, false, false, false, true, false},
        {"L_DAMAGE", true, true, false, false, false, false},
        {"L_DRAIN", true, true, false, false, false, false},
        {"L_HEAL", false, false, true, false, false, false},
        {"L_FEAR", true, false, false, false, false, false},
        {"L_BOOST_DAMAGE", false, false, false, true, true, false},
        {"L_LOWER_DAMAGE", true, false, false, true, true, false},
        {"L_LOWER_INITIATIVE", true, false, false, true, true, false},
        {"L_POISON", true, true, false, false, true, false},
        {"L_FROSTBITE", true, true, false, false, true, false},
        {"L_REVIVE", true, false, true, false, false, false},
        {"L_DRAIN_OVERFLOW", true, true, false, false, false, false},
        {"L_CURE", false, false, false, false, false, false},
        {"L_SUMMON", false, false, false, false, false, false},
        {"L_DRAIN_LEVEL", true, false, false, false, false, false},
        {"L_GIVE_ATTACK", false, false, false, false, false, false},
        {"L_DOPPELGANGER", false, false, false, false, false, true},
        {"L_TRANSFORM_SELF", true, false, false, false, false, true},
        {"L_TRANSFORM_OTHER", true, false, false, false, true, false},
    };
    const char* id = "G000AA0001";
    auto unreadable = [&](const char* field) {
        return "DB: Error reading field '" + std::string(field) + "' in table '" + Table() +
               "' \n field does not hold a number";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackClass);
        Fields row = With(AttackRow(id), {{"CLASS", V<LAttackClass>(c.attackClass)},
                                          {"POWER", c.power ? "55" : "x1"},
                                          {"QTY_DAM", c.damage ? "44" : "x1"},
                                          {"QTY_HEAL", c.heal ? "33" : "x1"},
                                          {"LEVEL", c.level ? "1" : "x1"},
                                          {"INFINITE", "T"},
                                          {"ALT_ATTACK", c.alt ? "G000AA0077" : "nonsense"}});
        ASSERT_EQ(m_folder.LoadAttacks({row}), "");
        const IAttack* attack = Attack(id);
        CPercent power(7);
        EXPECT_EQ(attack->GetPower(power).Get(), c.power ? 55 : 0);
        EXPECT_EQ(attack->GetQtyDamage(), c.damage ? 44 : 0);
        EXPECT_EQ(attack->GetQtyHeal(), c.heal ? 33 : 0);
        EXPECT_EQ(attack->GetLevel(), c.level ? 1 : -1);
        EXPECT_EQ(attack->IsInfinite(), c.infinite);
        EXPECT_EQ(attack->GetAltAttackId(), c.alt ? CNorvastID::FromString("G000AA0077") : g_emptyNorvastId);
        EXPECT_EQ(attack->GetAttackClass(), LAttackClass(nullptr, std::stoi(V<LAttackClass>(c.attackClass))));

        struct Spoiled {
            bool read;
            const char* field;
            const char* value;
            std::string message;
        };
        const Spoiled spoiled[] = {
            {c.power, "POWER", "x1", unreadable("POWER")},
            {c.damage, "QTY_DAM", "x1", unreadable("QTY_DAM")},
            {c.heal, "QTY_HEAL", "x1", unreadable("QTY_HEAL")},
            {c.level, "LEVEL", "x1", unreadable("LEVEL")},
            {c.alt, "ALT_ATTACK", "nonsense",
             "DB: Invalid value 'nonsense' in field 'ALT_ATTACK'.\n    Table is '" + Table() +
                 "'\n    Query is '.T.'"},
        };
        for (const Spoiled& s : spoiled) {
            if (!s.read) continue;
            SCOPED_TRACE(s.field);
            EXPECT_EQ(m_folder.LoadAttacks({With(row, {{s.field, s.value}})}), s.message);
        }
    }
}

TEST_F(Attacks, RowLimitsOnBothSides) {
    const char* id = "G000AA0003";
    auto attackError = [&](const char* value, const char* field) {
        return std::string("DB: Invalid value '") + value + "' in field '" + field +
               "', Attack 'G000AA0003'\n" + "    Table is '" + Table() + "'\n    Query is '.T.'";
    };
    auto of = [&](const char* attackClass, const Fields& changes) {
        return With(With(AttackRow(id), {{"CLASS", V<LAttackClass>(attackClass)}}), changes);
    };
    struct Case {
        const char* what;
        Fields row;
        std::string message;
    };
    const Case cases[] = {
        {"initiative 1", With(AttackRow(id), {{"INITIATIVE", "1"}}), ""},
        {"initiative 150", With(AttackRow(id), {{"INITIATIVE", "150"}}), ""},
        {"initiative 0", With(AttackRow(id), {{"INITIATIVE", "0"}}), attackError("0", "INITIATIVE")},
        {"initiative 151", With(AttackRow(id), {{"INITIATIVE", "151"}}), attackError("151", "INITIATIVE")},
        {"power 30", With(AttackRow(id), {{"POWER", "30"}}), ""},
        {"power 100", With(AttackRow(id), {{"POWER", "100"}}), ""},
        {"power 29", With(AttackRow(id), {{"POWER", "29"}}), attackError("29", "POWER")},
        {"power 101", With(AttackRow(id), {{"POWER", "101"}}),
         "DB: Invalid value '101' in field 'POWER' in table '" + Table() + "'\n    Query is '.T.'"},
        {"damage 1", With(AttackRow(id), {{"QTY_DAM", "1"}}), ""},
        {"damage 300", With(AttackRow(id), {{"QTY_DAM", "300"}}), ""},
        {"damage 0", With(AttackRow(id), {{"QTY_DAM", "0"}}), attackError("0", "QTY_DAM")},
        {"damage 301", With(AttackRow(id), {{"QTY_DAM", "301"}}), attackError("301", "QTY_DAM")},
        {"heal 1", of("L_HEAL", {{"QTY_HEAL", "1"}}), ""},
        {"heal 0", of("L_HEAL", {{"QTY_HEAL", "0"}}), attackError("0", "QTY_HEAL")},
        {"boost level 4", of("L_BOOST_DAMAGE", {{"LEVEL", "4"}}), ""},
        {"boost level 5", of("L_BOOST_DAMAGE", {{"LEVEL", "5"}}), attackError("5", "LEVEL")},
        {"boost level 0", of("L_BOOST_DAMAGE", {{"LEVEL", "0"}}), attackError("0", "LEVEL")},
        {"lower damage level 2", of("L_LOWER_DAMAGE", {{"LEVEL", "2"}}), ""},
        {"lower damage level 3", of("L_LOWER_DAMAGE", {{"LEVEL", "3"}}), attackError("3", "LEVEL")},
        {"lower initiative level 1", of("L_LOWER_INITIATIVE", {{"LEVEL", "1"}}), ""},
        {"lower initiative level 2", of("L_LOWER_INITIATIVE", {{"LEVEL", "2"}}), attackError("2", "LEVEL")},
        {"revive power 29", of("L_REVIVE", {{"POWER", "29"}, {"QTY_HEAL", "5"}}), attackError("29", "POWER")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_folder.LoadAttacks({c.row}), c.message);
    }
}

TEST_F(Attacks, TableOrderAndDuplicates) {
    ASSERT_EQ(m_folder.LoadAttacks(
                  {AttackRow("G000AA0002"), With(AttackRow("G000AA0001"), {{"INITIATIVE", "77"}})}),
              "");
    const CAttackTable* attacks = m_folder.Holder().GetAttacks();
    EXPECT_EQ(attacks->Size(), 2u);
    EXPECT_EQ(Attack("G000AA0001")->GetInitiative(), 77);
    EXPECT_STREQ(Attack("G000AA0001")->GetName(), "Shore Pikeman");
    EXPECT_STREQ(Attack("G000AA0001")->GetDescription(), "Holds the line on the strand.");
    EXPECT_EQ(Attack("G000AA0001")->GetAttackSource(), LAttackSource::L_WEAPON);
    EXPECT_EQ(Attack("G000AA0001")->GetAttackReach(), LAttackReach::L_ADJACENT);
    EXPECT_EQ(Attack("G000AA0009"), nullptr);

    EXPECT_EQ(
        m_folder.LoadAttacks({AttackRow("G000AA0002"), AttackRow("G000AA0001"), AttackRow("G000AA0002")}),
        "DB: Error duplicate record. id 'G000AA0002', table '" + Table() + "'");
    EXPECT_EQ(m_folder.Holder().GetAttacks(), nullptr);
}

TEST_F(Attacks, CopiesFromTransferRecords) {
    ASSERT_EQ(
        m_folder.LoadAttacks({With(AttackRow("G000AA0001"), {{"CLASS", V<LAttackClass>("L_TRANSFORM_SELF")},
                                                             {"ALT_ATTACK", "G000AA0002"}})}),
        "");
    CAttackData data;
    Attack("G000AA0001")->GetData(data);
    EXPECT_EQ(data.id, CNorvastID::FromString("G000AA0001"));
    EXPECT_EQ(data.power, 80);
    EXPECT_EQ(data.altAttack, CNorvastID::FromString("G000AA0002"));
    EXPECT_EQ(data.attackClass, LAttackClass::L_TRANSFORM_SELF);
    EXPECT_EQ(data.level, -1);

    struct Case {
        int power, damage;
        int expectPower, expectDamage;
    };
    // Power is capped at 100 when the copy is built (a value below -100 is refused and leaves 0);
    // damage is stored as given and capped at 300 only when read.
    for (const Case& c :
         {Case{150, 500, 100, 300}, Case{100, 300, 100, 300}, Case{-150, 12, 0, 12}, Case{0, 0, 0, 0}}) {
        CAttackData copy = data;
        copy.id = CNorvastID::FromString("G000DA0001");
        copy.power = c.power;
        copy.damage = c.damage;
        CAttackImpl generated(copy);
        CPercent power;
        EXPECT_EQ(generated.GetPower(power).Get(), c.expectPower) << c.power;
        EXPECT_EQ(generated.GetQtyDamage(), c.expectDamage) << c.damage;
        CAttackData back;
        generated.GetData(back);
        EXPECT_EQ(back.damage, c.damage);
        EXPECT_EQ(back.id, copy.id);
        EXPECT_STREQ(generated.GetName(), "Shore Pikeman");
        for (int damage : {-5, 0, 1, 300, 1000})
            EXPECT_EQ(generated.GetDrain(damage), 0);
    }
}
