// Loading the unit modifiers from "GModif.dbf" and "GModifL.dbf": the prototypes each group builds
// from its rows, what the records answer before they act on a unit, and every load failure with
// its exact message. The rows of the sample set's first modifiers are replaced by the test's.
#include "GlobalData/CUmAttack.h"
#include "GlobalData/CUmStack.h"
#include "GlobalData/CUmUnit.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TUnitModifier.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using kytest::TestWorld;

namespace {

// One row of "GModifL.dbf", every field as raw text.
struct ElementRow {
    // The first two fields have no default, so each row names its owner and its element kind. The
    // rest start as values a loader can read, "0" for the numbers and lookups, so a test sets just
    // the field its element uses. Rows are filled by position, which makes the order belongsTo,
    // type, desc part of the contract.
    std::string belongsTo, type, desc = "X000TA0001", percent = "0", number = "0", move = "0", ability = "0",
                                 immunity = "0", immuneCat = "0", immunityC = "0", immuneCatC = "0";
};

// Builds the modifiers' rows on the valid set, whose enumeration values they use.
class ModifierRows {
public:
    // Keeps a reference and copies nothing, so the world must outlive this helper, and edits made
    // here show up in the world's next Build.
    explicit ModifierRows(TestWorld& world) : m_world(world) {}

    // The result is the text stored in the TYPE column. The expected messages reuse it, since an
    // invalid type is reported by this stored value and not by a name such as "L_ARMOR".
    std::string Element(const char* text) const { return m_world.Constant<LModifierElement>(text); }
    std::string Group(const char* text) const { return m_world.Constant<LModifGroup>(text); }
    // Fills PERCENT and leaves NUMBER at "0". Whether the element really takes a percentage, or
    // fits the modifier's group, is not checked here, which lets the failure cases build rows that
    // the loader must refuse.
    ElementRow Percent(const char* id, const char* element, int percent,
                       const char* desc = "X000TA0001") const {
        ElementRow r{id, Element(element), desc};
        r.percent = std::to_string(percent);
        return r;
    }
    // The counterpart of Percent for elements measured in plain units, such as armour or scouting
    // range: NUMBER is filled and PERCENT stays "0".
    ElementRow Number(const char* id, const char* element, int number,
                      const char* desc = "X000TA0001") const {
        ElementRow r{id, Element(element), desc};
        r.number = std::to_string(number);
        return r;
    }
    // The modifier `id` gets the group `source` and loses its element rows.
    void Clear(const std::string& id, const std::string& source) {
        // SOURCE takes the raw text, so a test can pass a value such as "9999" that no group has.
        m_world.Set("GModif.dbf", "MODIF_ID", id, "SOURCE", source);
        // Without this the sample's own rows would mix with the test's: a leftover L_HP row beside
        // a new one would end in the duplicate entry error. Call Clear before Add, because it
        // would also remove rows just added for this id.
        m_world.Remove("GModifL.dbf", {{"BELONGS_TO", id}});
    }
    // Element rows after those of the table.
    void Add(const std::vector<ElementRow>& rows) {
        // The vector's order becomes the table's order, and the tests depend on it: a later
        // immunity row replaces an earlier one, and the description comes from the last row read.
        for (const ElementRow& r : rows)
            m_world.Add("GModifL.dbf", {{"BELONGS_TO", r.belongsTo},
                                        {"TYPE", r.type},
                                        {"DESC", r.desc},
                                        {"PERCENT", r.percent},
                                        {"NUMBER", r.number},
                                        {"MOVE", r.move},
                                        {"ABILITY", r.ability},
                                        {"IMMUNITY", r.immunity},
                                        {"IMMUNECAT", r.immuneCat},
                                        {"IMMUNITYC", r.immunityC},
                                        {"IMMUNECATC", r.immuneCatC}});
    }

private:
    TestWorld& m_world;
};

// A record of another type gives null, as does a null from Find, so callers assert on the result
// before using it.
const TUnitModifier* Get(const CGlobalObjectTable& table, const char* id) {
    return dynamic_cast<const TUnitModifier*>(table.Find(CNorvastID::FromString(id)));
}

TEST(UnitModifierLoad, EachGroupBuildsItsPrototypeFromItsOwnRows) {
    TestWorld world;
    ModifierRows m(world);
    // Descriptions of the test's own.
    const std::pair<const char*, const char*> texts[] = {{"X000TAfe01", "Stoneskin"},
                                                         {"X000TAfe02", "Swift feet"},
                                                         {"X000TAfe03", "Keen blade"},
                                                         {"X000TAfe04", "Frail"}};
    // The texts must be in place before the load, since a DESC that is missing from the texts
    // stops it with an error.
    for (const auto& [id, text] : texts)
        world.Add("TGlobal.dbf", {{"TXT_ID", id}, {"TEXT", text}});
    ElementRow immunity1{"G000UM0001", m.Element("L_IMMUNITY"), "X000TAfe01"};
    immunity1.immunity = world.Constant<LAttackSource>("L_FIRE");
    immunity1.immuneCat = world.Constant<LImmuneCat>("L_ONCE");
    ElementRow immunity2 = immunity1; // a second immunity row replaces the first
    immunity2.immunity = world.Constant<LAttackSource>("L_DEATH");
    immunity2.immuneCat = world.Constant<LImmuneCat>("L_ALWAYS");
    ElementRow ground{"G000UM0002", m.Element("L_MOVE_ABILITY"), "X000TAfe02"};
    ground.move = world.Constant<LGroundCategory>("L_WATER");
    // The owner is written in lower case on purpose. The loader's filter compares
    // UPPER(BELONGS_TO) with "G000UM0002", so this row still belongs to the stack modifier; an
    // exact comparison would drop it and leave the leader ability unset.
    ElementRow ability{"g000um0002", m.Element("L_LEADER_ABILITY"), "X000TAfe02"};
    ability.ability = world.Constant<LLeaderAbility>("L_ROD");
    // This modifier has no percentage or number at all, so it shows what a prototype answers when
    // an immunity to a class is its one element.
    ElementRow classImmunity{"G000UM0004", m.Element("L_IMMUNITYCLASS"), "X000TAfe04"};
    classImmunity.immunityC = world.Constant<LAttackClass>("L_PARALYZE");
    classImmunity.immuneCatC = world.Constant<LImmuneCat>("L_ONCE");
    // The four modifiers' rows, interleaved.
    const std::vector<ElementRow> rows = {
        m.Percent("G000UM0001", "L_HP", 25, "X000TAfe03"),
        m.Percent("G000UM0003", "L_QTY_DAMAGE", -20, "X000TAfe01"),
        m.Number("G000UM0001", "L_ARMOR", -10, "X000TAfe01"),
        immunity1,
        m.Percent("G000UM0002", "L_MOVE_ALLOWANCE", 50, "X000TAfe01"),
        ground,
        m.Number("G000UM0002", "L_SCOUTING_RANGE", 2, "X000TAfe01"),
        ability,
        immunity2,
        m.Percent("G000UM0003", "L_POWER", -10, "X000TAfe01"),
        m.Percent("G000UM0003", "L_INITIATIVE", 30, "X000TAfe01"),
        m.Percent("G000UM0003", "L_ATTACK_DRAIN", 40, "X000TAfe03"),
        m.Percent("G000UM0001", "L_REGENERATION", 15, "X000TAfe04"),
        classImmunity,
        m.Number("G000UM0002", "L_LEADERSHIP", -1, "X000TAfe02"),
    };
    // All four modifiers are cleared before any row is added. The interleaved rows then prove that
    // each modifier picks out its own, wherever they stand in the table.
    m.Clear("G000UM0001", m.Group("L_UNIT"));
    m.Clear("G000UM0002", m.Group("L_STACK"));
    m.Clear("G000UM0003", m.Group("L_ATTACK"));
    m.Clear("G000UM0004", m.Group("L_UNIT"));
    m.Add(rows);
    // Build comes after the last table edit, so that the load below reads the test's rows.
    CGlobalData& holder = world.Build();
    // The returned table owns the records, and the pointers taken from it below are borrowed, so
    // it has to stay alive until the end of the test.
    std::unique_ptr<CGlobalObjectTable> table =
        LoadUnitModifiers(world.Globals().c_str(), world.Env(), holder);
    // One record per row of the modifiers' table, which includes the sample modifiers this test
    // leaves alone.
    ASSERT_EQ(table->Size(), world.Table("GModif.dbf").rows.size());

    const TUnitModifier* unit = Get(*table, "G000UM0001");
    const TUnitModifier* stack = Get(*table, "G000UM0002");
    const TUnitModifier* attack = Get(*table, "G000UM0003");
    const TUnitModifier* ward = Get(*table, "G000UM0004");
    // The fatal form stops the test here, because the lines below dereference all four pointers.
    ASSERT_TRUE(unit && stack && attack && ward);
    EXPECT_EQ(unit->GetGroup(), LModifGroup::L_UNIT);
    EXPECT_EQ(stack->GetGroup(), LModifGroup::L_STACK);
    EXPECT_EQ(attack->GetGroup(), LModifGroup::L_ATTACK);

    // The casts prove that the group chose the concrete class. The ward is left out, as its
    // prototype is checked through the base interface further down.
    const auto* u = dynamic_cast<const CUmUnit*>(unit->GetPrototype());
    const auto* s = dynamic_cast<const CUmStack*>(stack->GetPrototype());
    const auto* a = dynamic_cast<const CUmAttack*>(attack->GetPrototype());
    ASSERT_TRUE(u && s && a);
    EXPECT_EQ(u->GetModifierId(), CNorvastID::FromString("G000UM0001"));
    EXPECT_EQ(u->GetElements().hitPoints.Get(), 25);
    EXPECT_EQ(u->GetElements().armor, -10);
    EXPECT_EQ(u->GetElements().regen.Get(), 15);
    // Both immunity rows were read, and the later one won with its source and its category
    // together. This differs from L_HP, where a second row is an error.
    EXPECT_EQ(u->GetElements().immunitySource, LAttackSource::L_DEATH);
    EXPECT_EQ(u->GetElements().immunitySourceCat, LImmuneCat::L_ALWAYS);
    // DESC of the last row read.
    EXPECT_STREQ(unit->GetPrototype()->GetDescription(), "Frail");
    EXPECT_EQ(s->GetElements().movement.Get(), 50);
    EXPECT_EQ(s->GetElements().scout, 2);
    EXPECT_EQ(s->GetElements().leadership, -1);
    EXPECT_EQ(s->GetElements().moveGround, LGroundCategory::L_WATER);
    EXPECT_EQ(s->GetElements().leaderAbility, LLeaderAbility::L_ROD); // the filter ignores letter case
    // Two rows for this modifier come late in the list, the ability and then the leadership row,
    // and both carry the text X000TAfe02. The movement and scouting rows before them name another
    // text.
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
        // What GetValue answers: the first value that is set, in the prototype's own order. The
        // unit gives its 25 hit points and not its armour of -10; the ward has no number, so the
        // value of its attack class stands in.
        int value;
        // The two flags are separate answers and not opposites. The unit has +25 hit points and
        // -10 armour and counts as positive alone, while the attack has -20 damage and +30
        // initiative and counts as both.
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
        // Walks the 17 powers of two from 1 to 65536. The elements tested in this file end at
        // 32768, so the last step asks for a bit that must answer false.
        for (int bit = 1; bit <= 65536; bit <<= 1) {
            bool expected = std::find(c.bits.begin(), c.bits.end(), bit) != c.bits.end();
            EXPECT_EQ(p->HasElement(bit), expected) << "bit " << bit;
        }
        // 3 is 1 and 2 together. The stack has both of those elements, movement and scouting
        // range, and must still answer false: HasElement takes one element's number and not a mask
        // of several.
        EXPECT_FALSE(p->HasElement(3));
        EXPECT_EQ(p->GetValue(), c.value);
        EXPECT_EQ(p->IsNegative(), c.negative);
        EXPECT_EQ(p->IsPositive(), c.positive);
    }
}

// These records are built directly from their Elements and not through LoadUnitModifiers, so
// combinations can be tried without writing rows for them.
TEST(UnitModifierLoad, SignsFollowTheElementsOfTheGroup) {
    TestWorld world;
    world.Build();
    // Elements left at their defaults count as absent, so the armour of -5 decides the sign by
    // itself.
    CUmUnit::Elements frail;
    frail.armor = -5;
    // Copies the armour of -5 and adds an immunity. The category is left at its default, so naming
    // the class is enough to count as a bonus.
    CUmUnit::Elements frailButWarded = frail;
    frailButWarded.immunityClass = LAttackClass::L_FEAR;
    CUmStack::Elements slowButSure;
    slowButSure.movement = CPercent(-20);
    // An ability has no sign of its own, but having it is a gain. It turns a record with -20%
    // movement from negative to positive.
    slowButSure.moveGround = LGroundCategory::L_FOREST;
    CUmAttack::Elements drainOnly;
    drainOnly.drain = CPercent(-30);
    const CNorvastID id = CNorvastID::FromString("G000UM0009");
    EXPECT_TRUE(CUmUnit(id, frail).IsNegative());
    EXPECT_FALSE(CUmUnit(id, frail).IsPositive());
    // The same armour penalty as above, yet both answers flip, because for a unit one bonus
    // outweighs the penalty.
    EXPECT_FALSE(CUmUnit(id, frailButWarded).IsNegative());
    EXPECT_TRUE(CUmUnit(id, frailButWarded).IsPositive());
    EXPECT_FALSE(CUmStack(id, slowButSure).IsNegative());
    EXPECT_TRUE(CUmStack(id, slowButSure).IsPositive());
    // Drain counts toward a bonus only.
    EXPECT_FALSE(CUmAttack(id, drainOnly).IsNegative());
    // A record can be neither negative nor positive, so a false IsPositive must not be read as a
    // penalty.
    EXPECT_FALSE(CUmAttack(id, drainOnly).IsPositive());
    // The drain still shows as the value when no other element is set, although it gives the
    // record no sign.
    EXPECT_EQ(CUmAttack(id, drainOnly).GetValue(), -30);
    // An empty record is valid: its value is 0, and the description below is an empty string and
    // not null, since a null would fail that comparison.
    EXPECT_EQ(CUmUnit(id, {}).GetValue(), 0);
    EXPECT_STREQ(CUmUnit(id, {}).GetModifierDescription(), "");
}

// Each element answers its own bit of HasElement, by the numbers callers and saved data use; an
// immunity answers by its category, always or once, and a source apart from a class.
TEST(UnitModifierLoad, EachElementAnswersItsOwnBit) {
    TestWorld world;
    world.Build();
    const CNorvastID id = CNorvastID::FromString("G000UM0009");
    // Starts from default Elements, lets the callback set the fields under test, and builds the
    // record from the result. The three helpers differ in the concrete class alone and return the
    // base type, so one table can hold all the kinds. They capture id by reference and must not
    // outlive it.
    auto unit = [&](auto set) {
        CUmUnit::Elements e;
        set(e);
        return std::unique_ptr<CUmModifier>(new CUmUnit(id, e));
    };
    auto stack = [&](auto set) {
        CUmStack::Elements e;
        set(e);
        return std::unique_ptr<CUmModifier>(new CUmStack(id, e));
    };
    auto attack = [&](auto set) {
        CUmAttack::Elements e;
        set(e);
        return std::unique_ptr<CUmModifier>(new CUmAttack(id, e));
    };
    using E = CUmUnit::Elements;
    using S = CUmStack::Elements;
    using A = CUmAttack::Elements;
    const struct {
        int bit; // 0: none
        std::unique_ptr<CUmModifier> modifier;
    } cases[] = {
        {1, stack([](S& e) { e.movement = CPercent(10); })},
        {2, stack([](S& e) { e.scout = 1; })},
        {4, stack([](S& e) { e.leadership = -1; })},
        {8, stack([](S& e) { e.moveGround = LGroundCategory::L_FOREST; })},
        {16, stack([](S& e) { e.leaderAbility = LLeaderAbility::L_ROD; })},
        {32, attack([](A& e) { e.damage = CPercent(10); })},
        {64, attack([](A& e) { e.power = CPercent(-10); })},
        {128, attack([](A& e) { e.initiative = CPercent(10); })},
        {256, unit([](E& e) { e.hitPoints = CPercent(10); })},
        {512, unit([](E& e) { e.regen = CPercent(10); })},
        {1024, unit([](E& e) { e.armor = 5; })},
        {2048, unit([](E& e) {
             e.immunitySource = LAttackSource::L_FIRE;
             e.immunitySourceCat = LImmuneCat::L_ALWAYS;
         })},
        {4096, unit([](E& e) {
             // The source is the same as in the case before. Only the category differs, and it
             // moves the answer from 2048 to 4096.
             e.immunitySource = LAttackSource::L_FIRE;
             e.immunitySourceCat = LImmuneCat::L_ONCE;
         })},
        {8192, unit([](E& e) {
             e.immunityClass = LAttackClass::L_FEAR;
             e.immunityClassCat = LImmuneCat::L_ALWAYS;
         })},
        {16384, unit([](E& e) {
             // Again the category alone decides, here between 8192 and 16384. The class bits stay
             // apart from the source bits even though the categories are the same.
             e.immunityClass = LAttackClass::L_FEAR;
             e.immunityClassCat = LImmuneCat::L_ONCE;
         })},
        {32768, attack([](A& e) { e.drain = CPercent(10); })},
        {0, unit([](E& e) {
             // Both immunities name what they guard against, but the category L_NOTIMMUNE cancels
             // them, so none of the four immunity bits may answer.
             e.immunitySource = LAttackSource::L_FIRE;
             e.immunitySourceCat = LImmuneCat::L_NOTIMMUNE;
             e.immunityClass = LAttackClass::L_FEAR;
             e.immunityClassCat = LImmuneCat::L_NOTIMMUNE;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("element bit " + std::to_string(c.bit));
        // Each record is asked for every bit, including those of the other groups, and must answer
        // true for its own and false for the rest. With c.bit at 0 nothing matches, so all 17
        // answers must be false.
        for (int bit = 1; bit <= 65536; bit <<= 1)
            EXPECT_EQ(c.modifier->HasElement(bit), bit == c.bit) << "asked " << bit;
    }
}

// Replaces every occurrence in its own copy of the text. The tag must not be empty, because an
// empty tag is found at every position and the loop would not end.
std::string Replace(std::string text, const std::string& tag, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contains the tag is not
    // expanded again.
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + value.size()))
        text.replace(at, tag.size(), value);
    return text;
}

TEST(UnitModifierLoad, EveryFailureHasItsMessage) {
    TestWorld world;
    ModifierRows m(world);
    // Every case breaks this one modifier, which is why a single filter text can stand for %Q in
    // all the messages.
    const char* M1 = "G000UM0001";
    // The bad rows each put "9999", which the lookups do not hold, into one field. The error must
    // then name that field and its table.
    ElementRow badGround{M1, m.Element("L_MOVE_ABILITY")};
    badGround.move = "9999";
    ElementRow badAbility{M1, m.Element("L_LEADER_ABILITY")};
    badAbility.ability = "9999";
    ElementRow badSource{M1, m.Element("L_IMMUNITY")};
    badSource.immunity = "9999";
    ElementRow badCat{M1, m.Element("L_IMMUNITY")};
    // The source must be valid here, otherwise the load would stop at IMMUNITY and the category
    // would not be reached.
    badCat.immunity = world.Constant<LAttackSource>("L_FIRE");
    badCat.immuneCat = "9999";
    ElementRow badClass{M1, m.Element("L_IMMUNITYCLASS")};
    badClass.immunityC = "9999";
    ElementRow badClassCat{M1, m.Element("L_IMMUNITYCLASS")};
    // As with the source above, a valid class lets the load get as far as IMMUNECATC.
    badClassCat.immunityC = world.Constant<LAttackClass>("L_FEAR");
    badClassCat.immuneCatC = "9999";
    ElementRow badType{M1, "9999"};
    // Element and percentage are valid, so the missing text is the one thing left to fail.
    ElementRow missingText = m.Percent(M1, "L_HP", 10, "X000TA0099");

    struct Case {
        const char* name;
        // Raw text for SOURCE: one of the three real groups, "9998" for the extra group added in
        // the loop, or "9999" for one that is in no lookup.
        std::string source;
        std::vector<ElementRow> rows;
        // %T the elements' table, %M the modifiers' table, %Q the filter.
        std::string message;
        // Adds another row with the same identifier to the modifiers' table. The element row is
        // valid, so the repeated identifier is the one fault.
        bool secondModifier = false;
    };
    const std::string unit = m.Group("L_UNIT"), stack = m.Group("L_STACK"), attack = m.Group("L_ATTACK");
    // The wording is compared exactly, and it varies: some messages put quotes around the query
    // and others do not, so the quotes are written in each case and %Q carries none. A wrong type
    // is reported by its stored value, a wrong amount of 0 by the element's name. Limits depend on
    // the element: L_REGENERATION refuses -5, while L_POWER accepts -10 in the first test and
    // refuses 101.
    const Case cases[] = {
        {"no element row", unit, {m.Percent("G000UM0002", "L_HP", 10)}, "DB: Missing 'G000UM0001' from '%T'"},
        {"a group that builds no prototype",
         "9998",
         {m.Percent(M1, "L_HP", 10)},
         "DB: Missing 'G000UM0001' from '%T'"},
        {"unknown group",
         "9999",
         {m.Percent(M1, "L_HP", 10)},
         "DB: Error finding lookup '9999'. field 'SOURCE', table '%M'"},
        {"quantity of targets",
         unit,
         {m.Percent(M1, "L_QTY_TARGET", 10)},
         "DB: Error loading modifier. Invalid type '" + m.Element("L_QTY_TARGET") +
             "' in table '%T'. \n    Query: %Q"},
        {"armour under an attack modifier",
         attack,
         {m.Number(M1, "L_ARMOR", 5)},
         "DB: Error loading modifier. Invalid type '" + m.Element("L_ARMOR") +
             "' in table '%T'. \n    Query: %Q"},
        {"damage under a stack modifier",
         stack,
         {m.Percent(M1, "L_QTY_DAMAGE", 5)},
         "DB: Error loading modifier. Invalid type '" + m.Element("L_QTY_DAMAGE") +
             "' in table '%T'. \n    Query: %Q"},
        {"leadership under a unit modifier",
         unit,
         {m.Number(M1, "L_LEADERSHIP", 1)},
         "DB: Error loading modifier. Invalid type '" + m.Element("L_LEADERSHIP") +
             "' in table '%T'. \n    Query: %Q"},
        {"hit points twice",
         unit,
         {m.Percent(M1, "L_HP", 10), m.Percent(M1, "L_HP", 20)},
         "DB: Error loading modifier. Duplicate entry for type '" + m.Element("L_HP") +
             "' in table '%T'. \n    Query: %Q"},
        {"scouting twice",
         stack,
         {m.Number(M1, "L_SCOUTING_RANGE", 1), m.Number(M1, "L_SCOUTING_RANGE", 1)},
         "DB: Error loading modifier. Duplicate entry for type '" + m.Element("L_SCOUTING_RANGE") +
             "' in table '%T'. \n    Query: %Q"},
        {"percentage of 0",
         unit,
         {m.Percent(M1, "L_HP", 0)},
         "DB: Error loading modifier. \nInvalid value for field 'PERCENT', modifier category 'L_HP'. \n"
         "    Table: '%T' \n    Query: '%Q'"},
        {"number of 0",
         unit,
         {m.Number(M1, "L_ARMOR", 0)},
         "DB: Error loading modifier. \nInvalid value for field 'NUMBER', modifier category 'L_ARMOR'. \n"
         "    Table: '%T' \n    Query: '%Q'"},
        {"percentage above 100",
         attack,
         {m.Percent(M1, "L_POWER", 101)},
         "DB: Invalid value '101' in field 'PERCENT' in table '%T'\n    Query is '%Q'"},
        {"negative regeneration",
         unit,
         {m.Percent(M1, "L_REGENERATION", -5)},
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
         {m.Percent(M1, "L_HP", 10)},
         "DB: Error duplicate record. id 'G000UM0001', table '%M'",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the edits of the case before, so that each case starts from the valid set with a
        // single fault. The rows and messages prepared above are plain strings and are not
        // affected.
        world.Reset();
        // One more group than the three decorators.
        world.Add(LModifGroup::kFileName, {{"ID", "9998"}, {"TEXT", "L_OTHER"}});
        // Clear has to come before Add here as well, or the case's own rows would be removed. For
        // "no element row" the added row belongs to G000UM0002, so this modifier stays without
        // one.
        m.Clear(M1, c.source);
        m.Add(c.rows);
        if (c.secondModifier) world.Add("GModif.dbf", {{"MODIF_ID", M1}, {"SOURCE", c.source}});
        // Built anew for each case, after its edits. The holder belongs to the current case and is
        // not kept for the next one.
        CGlobalData& holder = world.Build();
        // The table names are asked from the world at run time, in the form the messages print
        // them, so the cases do not have to spell them out.
        std::string expected = Replace(c.message, "%T", world.TableName("GModifL.dbf"));
        expected = Replace(expected, "%M", world.TableName("GModif.dbf"));
        // The filter as the loader writes it, with the identifier in double quotes. The single
        // quotes found in some messages come from the case's own text.
        expected = Replace(expected, "%Q", "UPPER(BELONGS_TO) = \"G000UM0001\"");
        // The whole message must match, line breaks and spaces included, so any change to the
        // loader's wording has to be made in the cases too.
        EXPECT_EQ(TestWorld::Error([&] { LoadUnitModifiers(world.Globals().c_str(), world.Env(), holder); }),
                  expected);
    }
}

} // namespace
