// The strategic spells ("GSpells.dbf") on the sample set: the checks of each category, the
// accessors, the area kinds, the casting cost per lord and the link checks against the tables
// that are loaded.
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TStrategicSpell.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>

using kytest::Id;
using kytest::TestWorld;

namespace {

// A fixture whose steps have a fixed order: Set changes rows of the sample tables, m_world.Build()
// makes the holder for them, LoadSpells() fills the spells slot, and Spell() then reads from that
// slot. Edits made after Build are not part of what these tests check.
class StrategicSpells : public ::testing::Test {
protected:
    // The value of the constant `text` in the sample enumeration table `file`.
    std::string Value(const std::string& file, const std::string& text) {
        return m_world.Value(file, "TEXT", text, "ID");
    }
    // Changes one field of the row whose SPELL_ID is `spell`. The value is raw text, so a test can
    // also write what the loader must refuse, such as level "6" or an empty identifier.
    void Set(const std::string& spell, const std::string& field, const std::string& value) {
        m_world.Set("GSpells.dbf", "SPELL_ID", spell, field, value);
    }
    // Loads the spells into the test's holder; the message of the failure, or "".
    std::string LoadSpells() {
        // The loader runs as an argument of Tables().Set, so when it throws, Set is never reached
        // and the slot keeps what it had. TestWorld::Error turns the exception into the text that
        // the tests compare.
        return TestWorld::Error([&] {
            Holder().Tables().Set(
                kSlotSpells,
                LoadStrategicSpells(Holder().Tables(), m_world.Globals().c_str(), m_world.Env(), Holder()));
        });
    }
    // Answers nullptr when no spells table is in its slot, when Find has no object for the
    // identifier, or when the object is not a TStrategicSpell. Callers assert on the result before
    // they use it.
    const TStrategicSpell* Spell(const char* id) {
        const CGlobalObjectTable* spells = Holder().GetSpells();
        return spells ? dynamic_cast<const TStrategicSpell*>(spells->Find(CNorvastID::FromString(id)))
                      : nullptr;
    }
    CGlobalData& Holder() { return m_world.Holder(); }

    // GoogleTest builds a new fixture object for each test, so edits do not pass from one test to
    // the next. The loops inside a test have to call Reset themselves.
    TestWorld m_world;
};

} // namespace

// One spell row (the invisibility spell, which needs nothing) turned into each category with only
// the fields that category requires; the row before and after each requirement is met.
TEST_F(StrategicSpells, EachCategoryRequiresItsOwnFields) {
    struct Case {
        const char* category;
        std::map<std::string, std::string> fields;
        const char* message; // "" when the row loads; else the message with %s for the table name
    };
    // Shared by the summon, fog and restore-move rows, whose message names the spell but not the
    // category or the field.
    const char* missing = "DB: Missing value. Id 'G000SS000d', Table 'GSpells.dbf'";
    // The attack rows also fix the order of the checks: with neither field, and with a source but
    // no amount, the amount is what gets reported, so it is checked before the source. For L_FOG
    // an area of 1 still counts as missing, and 2 is the smallest value tried that loads.
    const Case cases[] = {
        {"L_INVISIBILITY", {}, ""},
        {"L_ATTACK",
         {},
         "DB: Spell 'G000SS000d:L_ATTACK' has an invalid amount for damage, Table 'GSpells.dbf'"},
        {"L_ATTACK",
         {{"DAMAGE_QTY", "1"}},
         "DB: Spell 'G000SS000d:L_ATTACK' is missing an attack source, Table 'GSpells.dbf'"},
        {"L_ATTACK", {{"DAMAGE_QTY", "1"}, {"DAMAGE_SRC", "336"}}, ""},
        {"L_ATTACK",
         {{"DAMAGE_SRC", "336"}},
         "DB: Spell 'G000SS000d:L_ATTACK' has an invalid amount for damage, Table 'GSpells.dbf'"},
        {"L_HEAL",
         {},
         "DB: Spell 'G000SS000d:L_HEAL' has an invalid amount for healing, Table 'GSpells.dbf'"},
        {"L_HEAL", {{"HEAL_QTY", "1"}}, ""},
        {"L_BOOST", {}, "DB: Spell 'G000SS000d:L_BOOST' is missing a modifier id, Table 'GSpells.dbf'"},
        {"L_BOOST", {{"MODIF_ID", "G000UM00ff"}}, ""},
        {"L_LOWER", {}, "DB: Spell 'G000SS000d:L_LOWER' is missing a modifier id, Table 'GSpells.dbf'"},
        {"L_LOWER", {{"MODIF_ID", "G000UM0004"}}, ""},
        {"L_SUMMON", {}, missing},
        {"L_SUMMON", {{"UNIT_ID", "G000UU0003"}}, ""},
        {"L_FOG", {}, missing},
        {"L_FOG", {{"AREA", "1"}}, missing},
        {"L_FOG", {{"AREA", "2"}}, ""},
        {"L_UNFOG", {{"AREA", "999"}}, ""},
        {"L_RESTORE_MOVE", {}, missing},
        {"L_RESTORE_MOVE", {{"RESTORE_M", "100"}}, ""},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, for example "L_ATTACK DAMAGE_QTY=1 DAMAGE_SRC=336";
        // the map gives the fields in alphabetical order.
        std::string trace = c.category;
        for (const auto& [field, value] : c.fields)
            trace += " " + field + "=" + value;
        SCOPED_TRACE(trace);
        // MODIF_ID and UNIT_ID are not cleared below, so this call must undo the last case's
        // edits. Otherwise the modifier given to L_BOOST would still be there when L_LOWER without
        // fields expects it to be missing.
        m_world.Reset();
        // Nothing but the category's own fields.
        for (const char* field : {"DAMAGE_QTY", "HEAL_QTY", "AREA", "RESTORE_M"})
            Set("G000SS000d", field, "0");
        // The source is an enumeration lookup, not an amount, so it is blanked instead of set to
        // 0. A blank loads as no source, which GetDamageSource answers with nullptr.
        Set("G000SS000d", "DAMAGE_SRC", "");
        // The table stores the number of the category, so the constant's text is first translated
        // through LSpell.dbf.
        Set("G000SS000d", "CATEGORY", Value("LSpell.dbf", c.category));
        // Has to follow the clearing above, or the zeros would overwrite the fields of the case.
        for (const auto& [field, value] : c.fields)
            Set("G000SS000d", field, value);
        m_world.Build();
        EXPECT_EQ(LoadSpells(), c.message);
        // A case with a message expects the load to fail, so there is no spell to look at.
        if (*c.message) continue;
        const TStrategicSpell* spell = Spell("G000SS000d");
        ASSERT_NE(spell, nullptr);
        EXPECT_STREQ(spell->GetCategory().GetText(), c.category);
        // A field the case does not name counts as 0, the value it was cleared to. The same
        // expectations thus also prove that the other amounts stay 0.
        auto given = [&](const char* field) {
            auto it = c.fields.find(field);
            return it == c.fields.end() ? 0 : std::atoi(it->second.c_str());
        };
        EXPECT_EQ(spell->GetDamageQty(), given("DAMAGE_QTY"));
        EXPECT_EQ(spell->GetHealQty(), given("HEAL_QTY"));
        EXPECT_EQ(spell->GetArea(), given("AREA"));
        // A restore value of 0 is held as no value at all: the accessor answers nullptr, while 100
        // gives a pointer to a value of 100.
        if (given("RESTORE_M")) {
            ASSERT_NE(spell->GetRestoreMove(), nullptr);
            EXPECT_EQ(spell->GetRestoreMove()->Get(), given("RESTORE_M"));
        } else {
            EXPECT_EQ(spell->GetRestoreMove(), nullptr);
        }
        // Used here just as a yes or no. The number 336 is the sample table's value for L_LIFE, so
        // the check is on the constant's text.
        if (given("DAMAGE_SRC")) {
            ASSERT_NE(spell->GetDamageSource(), nullptr);
            EXPECT_STREQ(spell->GetDamageSource()->GetText(), "L_LIFE");
        } else {
            EXPECT_EQ(spell->GetDamageSource(), nullptr);
        }
    }
}

TEST_F(StrategicSpells, FieldRangesAreCheckedWhateverTheCategory) {
    struct Case {
        const char* spell;
        const char* field;
        const char* value;
        std::string message; // followed by the table's name and the query
    };
    // LEVEL is tried on both sides of its limits: 1 and 5 load, 0 and 6 do not. RESTORE_M refuses
    // -10, -1 and 101, and 35 loads. An empty UNIT_ID text is an error, so a spell without a unit
    // has to hold an identifier that reads as empty.
    const Case cases[] = {
        {"G000SS0001", "LEVEL", "1", ""},
        {"G000SS0001", "LEVEL", "5", ""},
        {"G000SS0001", "LEVEL", "0", "DB: Invalid value '0' in field 'LEVEL' in table '"},
        {"G000SS0001", "LEVEL", "6", "DB: Invalid value '6' in field 'LEVEL' in table '"},
        {"G000SS0001", "RESTORE_M", "-10", "DB: Invalid value '-10' in field 'RESTORE_M' in table '"},
        {"G000SS000d", "RESTORE_M", "-1", "DB: Invalid value '-1' in field 'RESTORE_M' in table '"},
        {"G000SS000c", "RESTORE_M", "101", "DB: Invalid value '101' in field 'RESTORE_M' in table '"},
        {"G000SS0001", "RESTORE_M", "35", ""},
        {"G000SS0003", "DAMAGE_SRC", "339", "DB: Error finding lookup '339'. field 'DAMAGE_SRC', table '"},
        {"G000SS0003", "UNIT_ID", "", "DB: Invalid value '' in field 'UNIT_ID'.\n    Table is '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spell) + " " + c.field + "=" + c.value);
        m_world.Reset();
        Set(c.spell, c.field, c.value);
        m_world.Build();
        std::string message = LoadSpells();
        // The end of the message, after the table's name, is the query and is not compared. rfind
        // with position 0 can match only at the start, so a result of 0 means that the message
        // begins with the expected text.
        if (c.message.empty())
            EXPECT_EQ(message, "");
        else
            EXPECT_EQ(message.rfind(c.message + m_world.TableName("GSpells.dbf"), 0), 0u) << message;
    }
}

TEST_F(StrategicSpells, AccessorsAnswerTheRow) {
    m_world.Build();
    ASSERT_EQ(LoadSpells(), "");
    // One object per row: a row dropped or merged while loading would make the counts differ.
    EXPECT_EQ(Holder().GetSpells()->Size(), m_world.Table("GSpells.dbf").rows.size());

    const TStrategicSpell* lance = Spell("G000SS0001");
    ASSERT_NE(lance, nullptr);
    EXPECT_STREQ(lance->GetName(), "Ember Lance");
    EXPECT_STREQ(lance->GetDescription(), "A spear of living flame strikes one enemy stack.");
    EXPECT_STREQ(lance->GetModifierText(), "Fire damage to one stack");
    EXPECT_EQ(lance->GetLevel(), 1);
    EXPECT_STREQ(lance->GetAiCategory().GetText(), "L_AIS_ALL");
    // ToString writes into the caller's buffer, which must hold the whole text of five parts with
    // four digits each.
    char cost[CCurrency::kTextSize];
    EXPECT_STREQ(lance->GetBuyCost().ToString(cost), "G0150:R0010:Y0000:E0000:W0000");
    EXPECT_EQ(lance->GetDamageQty(), 25);
    ASSERT_NE(lance->GetDamageSource(), nullptr);
    EXPECT_TRUE(*lance->GetDamageSource() == LAttackSource::L_FIRE);
    // A spell without a unit or modifier answers an empty identifier here, whereas the optional
    // source and restore value are pointers.
    EXPECT_TRUE(lance->GetUnitId().IsEmpty());
    EXPECT_TRUE(lance->GetModifierId().IsEmpty());

    const TStrategicSpell* wolves = Spell("G000SS0009");
    ASSERT_NE(wolves, nullptr);
    EXPECT_EQ(wolves->GetUnitId(), CNorvastID::FromString("G000UU0003"));
    EXPECT_TRUE(wolves->GetCategory() == LSpellCategory::L_SUMMON);
    const TStrategicSpell* swift = Spell("G000SS0006");
    ASSERT_NE(swift, nullptr);
    EXPECT_EQ(swift->GetModifierId(), CNorvastID::FromString("G000UM0002"));
    const TStrategicSpell* wind = Spell("G000SS000c");
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(wind->GetRestoreMove(), nullptr);
    EXPECT_EQ(wind->GetRestoreMove()->Get(), 50);
}

TEST_F(StrategicSpells, AreaKinds) {
    struct Case {
        const char* area;
        bool wholeMap;
        bool radius;
    };
    // The value 1 is neither kind, 999 is the whole map, and the others tried count as a radius,
    // even 0 and 998. The invisibility spell has no area requirement, so values that L_FOG
    // refuses, such as 0 and 1, can be loaded here.
    const Case cases[] = {{"1", false, false}, {"999", true, false}, {"3", false, true},
                          {"2", false, true},  {"0", false, true},   {"998", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        m_world.Reset();
        Set("G000SS000d", "AREA", c.area);
        m_world.Build();
        ASSERT_EQ(LoadSpells(), "");
        const TStrategicSpell* spell = Spell("G000SS000d");
        ASSERT_NE(spell, nullptr);
        EXPECT_EQ(spell->GetArea(), std::atoi(c.area));
        EXPECT_EQ(spell->IsWholeMap(), c.wholeMap);
        EXPECT_EQ(spell->HasAreaRadius(), c.radius);
    }
}

// The casting cost is answered only for a lord of the lords table, although it is stored.
TEST_F(StrategicSpells, CastingCostNeedsAKnownLord) {
    // The complete load is needed because the answer depends on the lords table, which LoadSpells
    // does not bring in. The spell is then read from the holder that GlobalDataGet answers, not
    // through the fixture's Spell().
    GlobalLoadResult result = m_world.LoadAll();
    ASSERT_EQ(result.code, 0) << result.message.c_str();
    const CGlobalData* holder = GlobalDataGet();
    ASSERT_NE(holder, nullptr);
    const auto* spell =
        dynamic_cast<const TStrategicSpell*>(holder->GetSpells()->Find(CNorvastID::FromString("G000SS0002")));
    ASSERT_NE(spell, nullptr);
    const CCurrency* cost = spell->GetCastingCost(CNorvastID::FromString("G000LR0004"));
    ASSERT_NE(cost, nullptr);
    char text[CCurrency::kTextSize];
    EXPECT_STREQ(cost->ToString(text), "G0000:R0000:Y0000:E0000:W0060");
    // nullptr stands for an unknown lord, which differs from a cost whose parts are all zero. An
    // empty identifier is treated in the same way.
    EXPECT_EQ(spell->GetCastingCost(CNorvastID::FromString("G000LR00ff")), nullptr);
    EXPECT_EQ(spell->GetCastingCost(CNorvastID()), nullptr);
}

// A spell is linked against the tables that are loaded: a modifier or a unit type is looked up only
// when its table is there, and then it must exist.
TEST_F(StrategicSpells, LinksCheckOnlyLoadedTables) {
    // Loading accepts identifiers that lead nowhere, since the lookup belongs to Link.
    Set("G000SS0005", "MODIF_ID", "G000UM00ff");
    Set("G000SS0009", "UNIT_ID", "G000UU00ff");
    m_world.Build();
    ASSERT_EQ(LoadSpells(), "");
    // Spell() answers a const pointer, but Link is called on the object itself.
    TStrategicSpell* boost = const_cast<TStrategicSpell*>(Spell("G000SS0005"));
    TStrategicSpell* summon = const_cast<TStrategicSpell*>(Spell("G000SS0009"));
    ASSERT_NE(boost, nullptr);
    ASSERT_NE(summon, nullptr);
    EXPECT_EQ(TestWorld::Error([&] { boost->Link(Holder()); }), "");
    EXPECT_EQ(TestWorld::Error([&] { summon->Link(Holder()); }), "");

    // The new tables are empty, so any lookup in them must fail. The same two spells linked
    // without error a moment ago, which shows that the presence of the table is what turns the
    // check on.
    Holder().Tables().Set(kSlotModifiers, std::make_unique<CGlobalObjectTable>());
    Holder().Tables().Set(kSlotUnits, std::make_unique<CUnitTypeTable>());
    EXPECT_EQ(TestWorld::Error([&] { boost->Link(Holder()); }),
              "GLOBAL: Error linking 'G000SS0005' to 'G000UM00ff' in file 'GSpells.dbf'");
    EXPECT_EQ(TestWorld::Error([&] { summon->Link(Holder()); }),
              "GLOBAL: Error linking 'G000SS0009' to 'G000UU00ff' in file 'GSpells.dbf'");
}

// The sample set's summons link, and an illusion (a kind of summon) is accepted as well.
TEST_F(StrategicSpells, SummonsAcceptSummonedAndIllusionTypes) {
    // Changed before LoadAll, whose result would carry the link error if this type were refused.
    Set("G000SS000f", "UNIT_ID", "G000UU0002");
    GlobalLoadResult result = m_world.LoadAll();
    EXPECT_EQ(result.code, 0) << result.message.c_str();
}
