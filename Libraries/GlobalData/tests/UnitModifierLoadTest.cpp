// Loading the unit modifiers from "GModif.dbf" and "GModifL.dbf": the prototypes each group builds
// from its rows, what the records answer before they act on a unit, and every load failure with
// its exact message.
#include "GlobalData/CUmAttack.h"
#include "GlobalData/CUmStack.h"
#include "GlobalData/CUmUnit.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TUnitModifier.h"
#include "ModifierFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The value WriteEnumTables gives the built-in constant `text` of the enumeration in `slot`.
std::string Value(int slot, const char* text) {
    const EnumerationInfo* info = GetEnumerationInfo(slot);
    for (int i = 0; i < info->builtInCount; ++i)
        if (std::strcmp(info->builtInText(i), text) == 0) return std::to_string(gdtest::EnumValue(slot, i));
    ADD_FAILURE() << text << " is no constant of slot " << slot;
    return "0";
}
std::string Element(const char* text) {
    return Value(LModifierElement::kSlot, text);
}
std::string Group(const char* text) {
    return Value(LModifGroup::kSlot, text);
}

// One row of "GModifL.dbf", every field as raw text.
struct ElementRow {
    std::string belongsTo, type, desc = "X000TA0001", percent = "0", number = "0", move = "0", ability = "0",
                                 immunity = "0", immuneCat = "0", immunityC = "0", immuneCatC = "0";
};

ElementRow Percent(const char* id, const char* element, int percent, const char* desc = "X000TA0001") {
    ElementRow r{id, Element(element), desc};
    r.percent = std::to_string(percent);
    return r;
}
ElementRow Number(const char* id, const char* element, int number, const char* desc = "X000TA0001") {
    ElementRow r{id, Element(element), desc};
    r.number = std::to_string(number);
    return r;
}

void WriteModifiers(const umtest::GlobalsFolder& folder,
                    const std::vector<std::pair<std::string, std::string>>& mods,
                    const std::vector<ElementRow>& rows) {
    std::vector<gdtest::Row> modRows;
    for (const auto& [id, source] : mods)
        modRows.push_back({id, source});
    gdtest::WriteTable(folder / "GModif.dbf", {{"MODIF_ID", 'C', 10, 0}, {"SOURCE", 'N', 5, 0}}, modRows);
    std::vector<gdtest::Row> elementRows;
    for (const ElementRow& r : rows)
        elementRows.push_back({r.belongsTo, r.type, r.desc, r.percent, r.number, r.move, r.ability,
                               r.immunity, r.immuneCat, r.immunityC, r.immuneCatC});
    gdtest::WriteTable(folder / "GModifL.dbf",
                       {{"BELONGS_TO", 'C', 10, 0},
                        {"TYPE", 'N', 5, 0},
                        {"DESC", 'C', 10, 0},
                        {"PERCENT", 'N', 5, 0},
                        {"NUMBER", 'N', 5, 0},
                        {"MOVE", 'N', 5, 0},
                        {"ABILITY", 'N', 5, 0},
                        {"IMMUNITY", 'N', 5, 0},
                        {"IMMUNECAT", 'N', 5, 0},
                        {"IMMUNITYC", 'N', 5, 0},
                        {"IMMUNECATC", 'N', 5, 0}},
                       elementRows);
}

const TUnitModifier* Get(const CGlobalObjectTable& table, const char* id) {
    return dynamic_cast<const TUnitModifier*>(table.Find(CNorvastID::FromString(id)));
}

TEST(UnitModifierLoad, EachGroupBuildsItsPrototypeFromItsOwnRows) {
    umtest::GlobalsFolder folder;
    ElementRow immunity1{"G000UM0001", Element("L_IMMUNITY"), "X000TA0001"};
    immunity1.immunity = Value(LAttackSource::kSlot, "L_FIRE");
    immunity1.immuneCat = Value(LImmuneCat::kSlot, "L_ONCE");
    ElementRow immunity2 = immunity1; // a second immunity row replaces the first
    immunity2.immunity = Value(LAttackSource::kSlot, "L_DEATH");
    immunity2.immuneCat = Value(LImmuneCat::kSlot, "L_ALWAYS");
    ElementRow ground{"G000UM0002", Element("L_MOVE_ABILITY"), "X000TA0002"};
    ground.move = Value(LGroundCategory::kSlot, "L_WATER");
    ElementRow ability{"g000um0002", Element("L_LEADER_ABILITY"), "X000TA0002"};
    ability.ability = Value(LLeaderAbility::kSlot, "L_ROD");
    ElementRow classImmunity{"G000UM0004", Element("L_IMMUNITYCLASS"), "X000TA0004"};
    classImmunity.immunityC = Value(LAttackClass::kSlot, "L_PARALYZE");
    classImmunity.immuneCatC = Value(LImmuneCat::kSlot, "L_ONCE");
    WriteModifiers(folder,
                   {{"G000UM0001", Group("L_UNIT")},
                    {"G000UM0002", Group("L_STACK")},
                    {"G000UM0003", Group("L_ATTACK")},
                    {"G000UM0004", Group("L_UNIT")}},
                   {Percent("G000UM0001", "L_HP", 25, "X000TA0003"),
                    Percent("G000UM0003", "L_QTY_DAMAGE", -20), Number("G000UM0001", "L_ARMOR", -10),
                    immunity1, Percent("G000UM0002", "L_MOVE_ALLOWANCE", 50), ground,
                    Number("G000UM0002", "L_SCOUTING_RANGE", 2), ability, immunity2,
                    Percent("G000UM0003", "L_POWER", -10), Percent("G000UM0003", "L_INITIATIVE", 30),
                    Percent("G000UM0003", "L_ATTACK_DRAIN", 40, "X000TA0003"),
                    Percent("G000UM0001", "L_REGENERATION", 15, "X000TA0004"), classImmunity,
                    Number("G000UM0002", "L_LEADERSHIP", -1, "X000TA0002")});
    CGlobalData& holder = folder.Load();
    std::unique_ptr<CGlobalObjectTable> table =
        LoadUnitModifiers(folder.Path().c_str(), folder.Env(), holder);
    ASSERT_EQ(table->Size(), 4u);

    const TUnitModifier* unit = Get(*table, "G000UM0001");
    const TUnitModifier* stack = Get(*table, "G000UM0002");
    const TUnitModifier* attack = Get(*table, "G000UM0003");
    const TUnitModifier* ward = Get(*table, "G000UM0004");
    ASSERT_TRUE(unit && stack && attack && ward);
    EXPECT_EQ(unit->GetGroup(), LModifGroup::L_UNIT);
    EXPECT_EQ(stack->GetGroup(), LModifGroup::L_STACK);
    EXPECT_EQ(attack->GetGroup(), LModifGroup::L_ATTACK);

    const auto* u = dynamic_cast<const CUmUnit*>(unit->GetPrototype());
    const auto* s = dynamic_cast<const CUmStack*>(stack->GetPrototype());
    const auto* a = dynamic_cast<const CUmAttack*>(attack->GetPrototype());
    ASSERT_TRUE(u && s && a);
    EXPECT_EQ(u->GetModifierId(), CNorvastID::FromString("G000UM0001"));
    EXPECT_EQ(u->GetElements().hitPoints.Get(), 25);
    EXPECT_EQ(u->GetElements().armor, -10);
    EXPECT_EQ(u->GetElements().regen.Get(), 15);
    EXPECT_EQ(u->GetElements().immunitySource, LAttackSource::L_DEATH);
    EXPECT_EQ(u->GetElements().immunitySourceCat, LImmuneCat::L_ALWAYS);
    // DESC of the last row read.
    EXPECT_STREQ(unit->GetPrototype()->GetDescription(), "Frail");
    EXPECT_EQ(s->GetElements().movement.Get(), 50);
    EXPECT_EQ(s->GetElements().scout, 2);
    EXPECT_EQ(s->GetElements().leadership, -1);
    EXPECT_EQ(s->GetElements().moveGround, LGroundCategory::L_WATER);
    EXPECT_EQ(s->GetElements().leaderAbility, LLeaderAbility::L_ROD); // the filter ignores letter case
    EXPECT_STREQ(stack->GetPrototype()->GetDescription(), "Swift feet");
    EXPECT_EQ(a->GetElements().damage.Get(), -20);
    EXPECT_EQ(a->GetElements().power.Get(), -10);
    EXPECT_EQ(a->GetElements().initiative.Get(), 30);
    EXPECT_EQ(a->GetElements().drain.Get(), 40);
    EXPECT_STREQ(attack->GetPrototype()->GetDescription(), "Keen blade");

    // The element bits, the first value and the sign of each prototype.
    struct Case {
        const TUnitModifier* modifier;
        std::vector<int> bits;
        int value;
        bool negative, positive;
    };
    const Case cases[] = {
        {unit, {kUmHitPoints, kUmRegeneration, kUmArmor, kUmImmunityAlways}, 25, false, true},
        {stack,
         {kUmMoveAllowance, kUmScoutingRange, kUmLeadership, kUmMoveAbility, kUmLeaderAbility},
         50,
         false,
         true},
        {attack, {kUmQtyDamage, kUmPower, kUmInitiative, kUmAttackDrain}, -20, true, true},
        {ward, {kUmImmunityClassOnce}, LAttackClass::L_PARALYZE.GetValue(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifier->GetId().ToString().c_str());
        const CUmModifier* p = c.modifier->GetPrototype();
        for (int bit = 1; bit <= 65536; bit <<= 1) {
            bool expected = std::find(c.bits.begin(), c.bits.end(), bit) != c.bits.end();
            EXPECT_EQ(p->HasElement(bit), expected) << "bit " << bit;
        }
        EXPECT_FALSE(p->HasElement(3));
        EXPECT_EQ(p->GetValue(), c.value);
        EXPECT_EQ(p->IsNegative(), c.negative);
        EXPECT_EQ(p->IsPositive(), c.positive);
    }
}

TEST(UnitModifierLoad, SignsFollowTheElementsOfTheGroup) {
    umtest::GlobalsFolder folder;
    folder.Load();
    CUmUnit::Elements frail;
    frail.armor = -5;
    CUmUnit::Elements frailButWarded = frail;
    frailButWarded.immunityClass = LAttackClass::L_FEAR;
    CUmStack::Elements slowButSure;
    slowButSure.movement = CPercent(-20);
    slowButSure.moveGround = LGroundCategory::L_FOREST;
    CUmAttack::Elements drainOnly;
    drainOnly.drain = CPercent(-30);
    const CNorvastID id = CNorvastID::FromString("G000UM0009");
    EXPECT_TRUE(CUmUnit(id, frail).IsNegative());
    EXPECT_FALSE(CUmUnit(id, frail).IsPositive());
    EXPECT_FALSE(CUmUnit(id, frailButWarded).IsNegative());
    EXPECT_TRUE(CUmUnit(id, frailButWarded).IsPositive());
    EXPECT_FALSE(CUmStack(id, slowButSure).IsNegative());
    EXPECT_TRUE(CUmStack(id, slowButSure).IsPositive());
    // Drain counts toward a bonus only.
    EXPECT_FALSE(CUmAttack(id, drainOnly).IsNegative());
    EXPECT_FALSE(CUmAttack(id, drainOnly).IsPositive());
    EXPECT_EQ(CUmAttack(id, drainOnly).GetValue(), -30);
    EXPECT_EQ(CUmUnit(id, {}).GetValue(), 0);
    EXPECT_STREQ(CUmUnit(id, {}).GetModifierDescription(), "");
}

// The message of the KyDbException that loading throws, or "" when it loads.
std::string LoadError(umtest::GlobalsFolder& folder) {
    return gdtest::ErrorOf([&] {
        CGlobalData& holder = folder.Load();
        LoadUnitModifiers(folder.Path().c_str(), folder.Env(), holder);
    });
}

std::string Replace(std::string text, const std::string& tag, const std::string& value) {
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + value.size()))
        text.replace(at, tag.size(), value);
    return text;
}

TEST(UnitModifierLoad, EveryFailureHasItsMessage) {
    const char* M1 = "G000UM0001";
    ElementRow badGround{M1, Element("L_MOVE_ABILITY")};
    badGround.move = "9999";
    ElementRow badAbility{M1, Element("L_LEADER_ABILITY")};
    badAbility.ability = "9999";
    ElementRow badSource{M1, Element("L_IMMUNITY")};
    badSource.immunity = "9999";
    ElementRow badCat{M1, Element("L_IMMUNITY")};
    badCat.immunity = Value(LAttackSource::kSlot, "L_FIRE");
    badCat.immuneCat = "9999";
    ElementRow badClass{M1, Element("L_IMMUNITYCLASS")};
    badClass.immunityC = "9999";
    ElementRow badClassCat{M1, Element("L_IMMUNITYCLASS")};
    badClassCat.immunityC = Value(LAttackClass::kSlot, "L_FEAR");
    badClassCat.immuneCatC = "9999";
    ElementRow badType{M1, "9999"};
    ElementRow missingText = Percent(M1, "L_HP", 10, "X000TA0099");

    struct Case {
        const char* name;
        std::string source;
        std::vector<ElementRow> rows;
        // %T the elements' table, %M the modifiers' table, %Q the filter.
        std::string message;
        bool secondModifier = false;
    };
    const std::string unit = Group("L_UNIT"), stack = Group("L_STACK"), attack = Group("L_ATTACK");
    const Case cases[] = {
        {"no element row", unit, {Percent("G000UM0002", "L_HP", 10)}, "DB: Missing 'G000UM0001' from '%T'"},
        {"a group that builds no prototype",
         "9998",
         {Percent(M1, "L_HP", 10)},
         "DB: Missing 'G000UM0001' from '%T'"},
        {"unknown group",
         "9999",
         {Percent(M1, "L_HP", 10)},
         "DB: Error finding lookup '9999'. field 'SOURCE', table '%M'"},
        {"quantity of targets",
         unit,
         {Percent(M1, "L_QTY_TARGET", 10)},
         "DB: Error loading modifier. Invalid type '" + Element("L_QTY_TARGET") +
             "' in table '%T'. \n    Query: %Q"},
        {"armour under an attack modifier",
         attack,
         {Number(M1, "L_ARMOR", 5)},
         "DB: Error loading modifier. Invalid type '" + Element("L_ARMOR") +
             "' in table '%T'. \n    Query: %Q"},
        {"damage under a stack modifier",
         stack,
         {Percent(M1, "L_QTY_DAMAGE", 5)},
         "DB: Error loading modifier. Invalid type '" + Element("L_QTY_DAMAGE") +
             "' in table '%T'. \n    Query: %Q"},
        {"leadership under a unit modifier",
         unit,
         {Number(M1, "L_LEADERSHIP", 1)},
         "DB: Error loading modifier. Invalid type '" + Element("L_LEADERSHIP") +
             "' in table '%T'. \n    Query: %Q"},
        {"hit points twice",
         unit,
         {Percent(M1, "L_HP", 10), Percent(M1, "L_HP", 20)},
         "DB: Error loading modifier. Duplicate entry for type '" + Element("L_HP") +
             "' in table '%T'. \n    Query: %Q"},
        {"scouting twice",
         stack,
         {Number(M1, "L_SCOUTING_RANGE", 1), Number(M1, "L_SCOUTING_RANGE", 1)},
         "DB: Error loading modifier. Duplicate entry for type '" + Element("L_SCOUTING_RANGE") +
             "' in table '%T'. \n    Query: %Q"},
        {"percentage of 0",
         unit,
         {Percent(M1, "L_HP", 0)},
         "DB: Error loading modifier. \nInvalid value for field 'PERCENT', modifier category 'L_HP'. \n"
         "    Table: '%T' \n    Query: '%Q'"},
        {"number of 0",
         unit,
         {Number(M1, "L_ARMOR", 0)},
         "DB: Error loading modifier. \nInvalid value for field 'NUMBER', modifier category 'L_ARMOR'. \n"
         "    Table: '%T' \n    Query: '%Q'"},
        {"percentage above 100",
         attack,
         {Percent(M1, "L_POWER", 101)},
         "DB: Invalid value '101' in field 'PERCENT' in table '%T'\n    Query is '%Q'"},
        {"negative regeneration",
         unit,
         {Percent(M1, "L_REGENERATION", -5)},
         "DB: Invalid value '-5' in field 'PERCENT' in table '%T'\n    Query is '%Q'"},
        {"unknown element", unit, {badType}, "DB: Error finding lookup '9999'. field 'TYPE', table '%T'"},
        {"unknown ground", stack, {badGround}, "DB: Error finding lookup '9999'. field 'MOVE', table '%T'"},
        {"unknown ability",
         stack,
         {badAbility},
         "DB: Error finding lookup '9999'. field 'ABILITY', table '%T'"},
        {"unknown attack source",
         unit,
         {badSource},
         "DB: Error finding lookup '9999'. field 'IMMUNITY', table '%T'"},
        {"unknown immunity category",
         unit,
         {badCat},
         "DB: Error finding lookup '9999'. field 'IMMUNECAT', table '%T'"},
        {"unknown attack class",
         unit,
         {badClass},
         "DB: Error finding lookup '9999'. field 'IMMUNITYC', table '%T'"},
        {"unknown class category",
         unit,
         {badClassCat},
         "DB: Error finding lookup '9999'. field 'IMMUNECATC', table '%T'"},
        {"description not in the texts",
         unit,
         {missingText},
         "DB: Error missing requested text 'X000TA0099', field 'DESC', table '%T'"},
        {"the same identifier twice",
         unit,
         {Percent(M1, "L_HP", 10)},
         "DB: Error duplicate record. id 'G000UM0001', table '%M'",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        umtest::GlobalsFolder folder;
        // LModifS with one more group than the three decorators.
        std::vector<gdtest::IdText> groups;
        for (const char* g : {"L_ATTACK", "L_UNIT", "L_STACK"})
            groups.push_back({std::stoll(Group(g)), g});
        groups.push_back({9998, "L_OTHER"});
        gdtest::WriteIdTextTable(folder / LModifGroup::kFileName, groups);
        std::vector<std::pair<std::string, std::string>> mods = {{M1, c.source}};
        if (c.secondModifier) mods.push_back({M1, c.source});
        WriteModifiers(folder, mods, c.rows);
        std::string expected = Replace(c.message, "%T", folder / "GModifL.dbf");
        expected = Replace(expected, "%M", folder / "GModif.dbf");
        expected = Replace(expected, "%Q", "UPPER(BELONGS_TO) = \"G000UM0001\"");
        EXPECT_EQ(LoadError(folder), expected);
    }
}

} // namespace
