// Attacks of "GAttacks.dbf": the class of a row decides which fields are read, the limits of the
// checks on both sides, and the answers of attacks built from transfer records. Every case is an
// attack of the sample set with a change.
#include "GlobalData/CAttackImpl.h"
#include "GlobalData/CAttackTable.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kytest::TestWorld;

namespace {

// A plain damage attack of the sample set: weapon, adjacent, initiative 50, power 80, damage 30.
const char* const kBlade = "G000AA0001";

// Every test follows one order: change rows with Set, call LoadAttacks, then read through Attack.
// LoadAttacks builds the world itself, so a change made after it needs another load to show.
class Attacks : public ::testing::Test {
protected:
    // Loads the attacks of the set as changed into a holder with the texts and enumerations; "" or
    // the message, with the slot left empty.
    std::string LoadAttacks() {
        // Build stands outside the Error call, so only what the loader reports can become the
        // returned message.
        CGlobalData& holder = m_world.Build();
        return TestWorld::Error([&] {
            // The loader runs as an argument, before Set is entered, so a load that throws never
            // fills the slot. The leading :: is needed because the member function of the same
            // name hides the free one.
            holder.Tables().Set(kSlotAttacks,
                                ::LoadAttacks(m_world.Globals().c_str(), m_world.Env(), holder));
        });
    }
    // Changes add up until m_world.Reset(): a second call on the same attack replaces just the
    // fields it names, which the spoiling pass below relies on.
    void Set(const char* attack, const TestWorld::Fields& changes) {
        m_world.Set("GAttacks.dbf", {{"ATT_ID", attack}}, changes);
    }
    std::string Table() const { return m_world.TableName("GAttacks.dbf"); }
    // Call it only after LoadAttacks answered "", since the table is null after a failed load. An
    // unknown identifier answers nullptr.
    IAttack* Attack(const char* id) {
        return m_world.Holder().GetAttacks()->Find(CNorvastID::FromString(id));
    }
    // Gives the constant's number as text, ready to be written into the CLASS field.
    std::string Class(const char* text) const { return m_world.Constant<LAttackClass>(text); }
    // Goes through two tables: the attack's field (NAME_TXT, for instance) holds a text
    // identifier, and that identifier selects the row of "TGlobal.dbf" whose TEXT is returned.
    std::string Text(const char* attack, const char* field) const {
        return m_world.Value("TGlobal.dbf", "TXT_ID", m_world.Value("GAttacks.dbf", "ATT_ID", attack, field),
                             "TEXT");
    }

    // The framework makes a new fixture for each test, so changes do not pass from test to test;
    // cases looped within one test have to call Reset.
    TestWorld m_world;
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
    // A true flag means the class takes that field from the row. L_REVIVE has power and heal set,
    // so it must answer power 55 and heal 33, and for the rest damage 0, level -1, not infinite
    // and the empty identifier.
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
    const char* id = kBlade;
    // Expected message for a numeric field; the blank and line break inside it are part of the
    // text. ALT_ATTACK holds an identifier and fails with another message, written out below.
    auto unreadable = [&](const char* field) {
        return "DB: Error reading field '" + std::string(field) + "' in table '" + Table() +
               "' \n field does not hold a number";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackClass);
        // Fields the class ignores get text that would fail if read, so a successful load proves
        // they were skipped. The readable values must be valid for every class that reads them:
        // LEVEL is 1 because L_LOWER_INITIATIVE accepts nothing higher.
        const TestWorld::Fields row = {{"CLASS", Class(c.attackClass)},
                                       {"POWER", c.power ? "55" : "x1"},
                                       {"QTY_DAM", c.damage ? "44" : "x1"},
                                       {"QTY_HEAL", c.heal ? "33" : "x1"},
                                       {"LEVEL", c.level ? "1" : "x1"},
                                       {"INFINITE", "T"},
                                       {"ALT_ATTACK", c.alt ? "G000AA0077" : "nonsense"}};
        m_world.Reset();
        Set(id, row);
        ASSERT_EQ(LoadAttacks(), "");
        const IAttack* attack = Attack(id);
        // Starts at 7, which is neither expected answer, so a GetPower that merely handed its
        // argument back would be noticed.
        CPercent power(7);
        EXPECT_EQ(attack->GetPower(power).Get(), c.power ? 55 : 0);
        EXPECT_EQ(attack->GetQtyDamage(), c.damage ? 44 : 0);
        EXPECT_EQ(attack->GetQtyHeal(), c.heal ? 33 : 0);
        // An unread level answers -1, unlike the unread quantities, which answer 0.
        EXPECT_EQ(attack->GetLevel(), c.level ? 1 : -1);
        // INFINITE is "T" in every row, so a false answer shows that the class ignores the field.
        // That is also why it has no entry among the spoiled fields.
        EXPECT_EQ(attack->IsInfinite(), c.infinite);
        EXPECT_EQ(attack->GetAltAttackId(), c.alt ? CNorvastID::FromString("G000AA0077") : g_emptyNorvastId);
        EXPECT_EQ(attack->GetAttackClass(), LAttackClass(nullptr, std::stoi(Class(c.attackClass))));

        struct Spoiled {
            bool read;
            const char* field;
            const char* value;
            std::string message;
        };
        // One entry for each field that can be made unreadable. L_POISON is loaded twice more, for
        // POWER and QTY_DAM; L_CURE reads none of them and is not loaded again.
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
            m_world.Reset();
            Set(id, row);
            // Overrides one field of the valid row just set, so the failure can come from that
            // field alone.
            Set(id, {{s.field, s.value}});
            EXPECT_EQ(LoadAttacks(), s.message);
        }
    }
}

TEST_F(Attacks, RowLimitsOnBothSides) {
    const char* id = kBlade;
    // Message of the range checks, which names the attack. The one for power 101 does not, so that
    // case spells out its own text.
    auto attackError = [&](const char* value, const char* field) {
        return std::string("DB: Invalid value '") + value + "' in field '" + field + "', Attack '" + id +
               "'\n" + "    Table is '" + Table() + "'\n    Query is '.T.'";
    };
    // Takes the changes by value and adds the class to its copy. Cases that do not use it keep the
    // blade's damage class, which reads POWER and QTY_DAM but neither QTY_HEAL nor LEVEL.
    auto of = [&](const char* attackClass, TestWorld::Fields changes) {
        changes["CLASS"] = Class(attackClass);
        return changes;
    };
    struct Case {
        const char* what;
        TestWorld::Fields changes;
        std::string message;
    };
    // Limits come in pairs, the last accepted value and the first refused one. The highest level
    // depends on the class: 4 for boost, 2 for lower damage, 1 for lower initiative. The revive
    // case supplies a valid QTY_HEAL so that only its power is at fault.
    const Case cases[] = {
        {"initiative 1", {{"INITIATIVE", "1"}}, ""},
        {"initiative 150", {{"INITIATIVE", "150"}}, ""},
        {"initiative 0", {{"INITIATIVE", "0"}}, attackError("0", "INITIATIVE")},
        {"initiative 151", {{"INITIATIVE", "151"}}, attackError("151", "INITIATIVE")},
        {"power 30", {{"POWER", "30"}}, ""},
        {"power 100", {{"POWER", "100"}}, ""},
        {"power 29", {{"POWER", "29"}}, attackError("29", "POWER")},
        {"power 101",
         {{"POWER", "101"}},
         "DB: Invalid value '101' in field 'POWER' in table '" + Table() + "'\n    Query is '.T.'"},
        {"damage 1", {{"QTY_DAM", "1"}}, ""},
        {"damage 300", {{"QTY_DAM", "300"}}, ""},
        {"damage 0", {{"QTY_DAM", "0"}}, attackError("0", "QTY_DAM")},
        {"damage 301", {{"QTY_DAM", "301"}}, attackError("301", "QTY_DAM")},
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
        m_world.Reset();
        Set(id, c.changes);
        EXPECT_EQ(LoadAttacks(), c.message);
    }
}

TEST_F(Attacks, TableOrderAndDuplicates) {
    // 77 differs from the sample's 50, so the check below shows that the changed row was the one
    // loaded.
    Set(kBlade, {{"INITIATIVE", "77"}});
    ASSERT_EQ(LoadAttacks(), "");
    const CAttackTable* attacks = m_world.Holder().GetAttacks();
    EXPECT_EQ(attacks->Size(), m_world.Table("GAttacks.dbf").rows.size());
    EXPECT_EQ(Attack(kBlade)->GetInitiative(), 77);
    EXPECT_EQ(Attack(kBlade)->GetName(), Text(kBlade, "NAME_TXT"));
    EXPECT_EQ(Attack(kBlade)->GetDescription(), Text(kBlade, "DESC_TXT"));
    EXPECT_EQ(Attack(kBlade)->GetAttackSource(), LAttackSource::L_WEAPON);
    EXPECT_EQ(Attack(kBlade)->GetAttackReach(), LAttackReach::L_ADJACENT);
    EXPECT_EQ(Attack("G000AA00ff"), nullptr);

    m_world.Reset();
    // With no changes given, the copy keeps its ATT_ID, and the repeated identifier must fail the
    // whole load.
    m_world.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0002"}}, {});
    EXPECT_EQ(LoadAttacks(), "DB: Error duplicate record. id 'G000AA0002', table '" + Table() + "'");
    // The table loaded earlier in this test must not show through after the failure.
    EXPECT_EQ(m_world.Holder().GetAttacks(), nullptr);
}

TEST_F(Attacks, CopiesFromTransferRecords) {
    // This class reads POWER and ALT_ATTACK but not LEVEL, hence the power of 80, the alternative
    // attack and the level of -1 expected in the record.
    Set(kBlade, {{"CLASS", Class("L_TRANSFORM_SELF")}, {"ALT_ATTACK", "G000AA0002"}});
    ASSERT_EQ(LoadAttacks(), "");
    CAttackData data;
    Attack(kBlade)->GetData(data);
    EXPECT_EQ(data.id, CNorvastID::FromString(kBlade));
    EXPECT_EQ(data.power, 80);
    EXPECT_EQ(data.altAttack, CNorvastID::FromString("G000AA0002"));
    EXPECT_EQ(data.attackClass, LAttackClass::L_TRANSFORM_SELF);
    EXPECT_EQ(data.level, -1);

    // The first pair goes into the record, the second is what the getters must answer.
    struct Case {
        int power, damage;
        int expectPower, expectDamage;
    };
    // Power is capped at 100 when the copy is built (a value below -100 is refused and leaves 0);
    // damage is stored as given and capped at 300 only when read.
    for (const Case& c :
         {Case{150, 500, 100, 300}, Case{100, 300, 100, 300}, Case{-150, 12, 0, 12}, Case{0, 0, 0, 0}}) {
        // Each case starts from the untouched record, so no values carry over from the case
        // before.
        CAttackData copy = data;
        copy.id = CNorvastID::FromString("G000DA0001");
        copy.power = c.power;
        copy.damage = c.damage;
        CAttackImpl generated(copy);
        CPercent power;
        // The row limit of 30 does not hold for copies: a power of 0 is accepted here.
        EXPECT_EQ(generated.GetPower(power).Get(), c.expectPower) << c.power;
        // The class reads no damage from a row, yet a copy answers the damage of its record: 12
        // stays 12 and 500 is read as 300.
        EXPECT_EQ(generated.GetQtyDamage(), c.expectDamage) << c.damage;
        CAttackData back;
        generated.GetData(back);
        // GetData gives back the stored damage, 500 rather than the capped 300, so copying a copy
        // loses nothing.
        EXPECT_EQ(back.damage, c.damage);
        EXPECT_EQ(back.id, copy.id);
        // The copy has a new identifier but still the blade's name, so the name does not depend on
        // the identifier.
        EXPECT_EQ(generated.GetName(), Text(kBlade, "NAME_TXT"));
        // This class drains nothing, whether the damage is negative, zero or above the cap of 300.
        for (int damage : {-5, 0, 1, 300, 1000})
            EXPECT_EQ(generated.GetDrain(damage), 0);
    }
}
