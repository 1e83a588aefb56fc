// The scenario's spell effects and talisman charges: their list rules, the modifier an origin
// gives, their load errors and their checks against the units and items of the scenario.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scentest;

namespace {

// The tests work on two lists kept with the scenario: spell effects, one per pair of unit and
// origin, and charges, one per talisman. Each test gets a freshly built object world in m_map, and
// the fixture takes both lists from that map, so erasing or leaving out an object shows in their
// IsValid. Changes go through m_visitor and report success as a bool. The load test goes another
// way: it writes records to a temporary file and streams them into a list of its own.
class SpellEffectsTest : public ScenGlobalsTest {
protected:
    // The lists are fetched last, after the world is built, and a test that changes one asserts
    // its pointer first.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
        m_effects = GetSpellEffectsForChange(&m_map);
        m_charges = GetTalismanChargesForChange(&m_map);
    }
    std::string Path(const char* name) const { return m_dir / name; }

    // Declared before m_visitor, which holds its address, so the map is destroyed after the
    // visitor.
    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
    CNorSpellEffects* m_effects = nullptr;
    CNorTalismanCharges* m_charges = nullptr;
    kytest::TempDir m_dir;
};

// One record as LoadErrors writes it. The turn is a plain int32_t so that values out of range,
// such as 1000, can reach the file. The caster is missing because it is written empty.
struct StoredEffect {
    CNorvastID unit;
    CNorvastID origin;
    int32_t turnStop;
};

} // namespace

TEST_F(SpellEffectsTest, OneEntryPerUnitAndOrigin) {
    ASSERT_NE(m_effects, nullptr);
    const CNorvastID unit = AddTestUnit(m_map, sample::kHumanSoldier);
    const CNorvastID other = AddTestUnit(m_map, sample::kHumanSoldier);
    const CNorvastID caster = PlayerIdsOf(kHumanPlayer).player;
    EXPECT_EQ(m_effects->FindSpellEffect(unit, Gid(sample::kBoostSpell)), m_effects->End());
    EXPECT_TRUE(m_effects->AddSpellEffect(m_visitor, unit, Gid(sample::kBoostSpell), caster, TurnValue(9)));
    // Refused for the pair alone, though caster and turn differ. The first entry is not
    // overwritten: the lookup below still finds the caster and turn 9.
    EXPECT_FALSE(
        m_effects->AddSpellEffect(m_visitor, unit, Gid(sample::kBoostSpell), CNorvastID(), TurnValue(3)));
    EXPECT_TRUE(
        m_effects->AddSpellEffect(m_visitor, unit, Gid(sample::kBoostPotion), CNorvastID(), TurnValue(8)));
    EXPECT_TRUE(m_effects->AddSpellEffect(m_visitor, other, Gid(sample::kBoostSpell), caster, TurnValue(9)));
    ASSERT_EQ(m_effects->GetEntries().size(), 3u);
    const auto found = m_effects->FindSpellEffect(unit, Gid(sample::kBoostSpell));
    ASSERT_NE(found, m_effects->End());
    EXPECT_EQ(found->caster, caster);
    EXPECT_EQ(found->turnStop.Get(), 9);

    EXPECT_TRUE(m_effects->IsValid(&m_map));
    // Erasing a unit does not take its effects along. The list stays invalid until the entry is
    // removed by its ids, which works without the unit.
    m_map.EraseObject(other);
    EXPECT_FALSE(m_effects->IsValid(&m_map));
    EXPECT_TRUE(m_effects->RemoveSpellEffect(m_visitor, other, Gid(sample::kBoostSpell)));
    EXPECT_FALSE(m_effects->RemoveSpellEffect(m_visitor, other, Gid(sample::kBoostSpell)));
    EXPECT_TRUE(m_effects->IsValid(&m_map));
    // An entry naming another kind of object is as bad as a missing unit.
    EXPECT_TRUE(
        m_effects->AddSpellEffect(m_visitor, caster, Gid(sample::kBoostSpell), CNorvastID(), TurnValue()));
    // AddSpellEffect took the player's id as a unit without complaint; the kind of object is
    // checked in IsValid only.
    EXPECT_FALSE(m_effects->IsValid(&m_map));
}

TEST_F(SpellEffectsTest, TheModifierOfAnOrigin) {
    struct Row {
        const char* origin;
        const char* modifier; // null: none
    };
    // Spells and potions go through the same lookup. An origin without a modifier and an id that
    // leads to none both give null, not an error.
    const Row rows[] = {
        {sample::kBoostSpell, "G000UM0001"},
        {sample::kLowerSpell, "G000UM0004"},
        {sample::kAttackSpell, nullptr},
        {sample::kBoostPotion, "G000UM0009"},
        {sample::kHealPotion, nullptr},
        {"G000SS00ff", nullptr},
        {"G000IG00ff", nullptr},
        {"S001UN0001", nullptr},
    };
    for (const Row& row : rows) {
        const CNorvastID* modifier = GetEffectModifier(Gid(row.origin));
        // Null becomes "none" on both sides, so a missing modifier is compared as text and never
        // dereferenced.
        EXPECT_EQ(modifier ? Text(*modifier) : std::string("none"), row.modifier ? row.modifier : "none")
            << row.origin;
    }
}

TEST_F(SpellEffectsTest, LoadErrors) {
    const CNorvastID a = ObjectId(CNorUnit::kType, 1);
    const CNorvastID b = ObjectId(CNorUnit::kType, 2);
    const CNorvastID spell = Gid(sample::kBoostSpell);
    const CNorvastID potion = Gid(sample::kBoostPotion);
    struct Row {
        const char* what;
        std::vector<StoredEffect> stored;
        std::string message;
    };
    // An empty message means the row must load. The first row holds both accepted limits of the
    // turn, -1 and 999; the last two rows go one beyond each.
    const std::vector<Row> rows = {
        {"one spell on two units and two origins on one unit",
         {{a, spell, 4}, {b, spell, -1}, {a, potion, 999}},
         ""},
        {"one unit and origin twice",
         {{a, spell, 4}, {b, spell, 4}, {a, spell, 7}},
         "CNorSpellEffects::Stream: duplicate"},
        {"an end turn above 999",
         {{a, spell, 1000}},
         "Scenario: Error invalid value '1000' in field 'TURN_STOP'"},
        {"an end turn below -1", {{a, spell, -2}}, "Scenario: Error invalid value '-2' in field 'TURN_STOP'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CNorvastID id = GetSpellEffectsId(ScenarioId());
        WriteFields(Path("effects.sg"), [&](INorvastStream& s) {
            StreamOpener records(s.GetEnv(), "SSEffec.dbf", CStreamKeys());
            int32_t count = static_cast<int32_t>(row.stored.size());
            StreamListCount(s.GetEnv(), kCountSpellEffects, id, &count);
            // Each effect is copied because the stream calls take pointers to values they may
            // change, and the row is const.
            for (StoredEffect effect : row.stored) {
                CNorvastID caster;
                records->BegRecord();
                records->StreamId("UNIT_ID", &effect.unit);
                records->StreamId("ORIGIN_ID", &effect.origin);
                records->StreamId("CASTER_ID", &caster);
                records->StreamInt("TURN_STOP", &effect.turnStop);
                records->EndRecord();
            }
            records.Close();
        });
        // A new list for each row keeps a failed load from affecting the next one. It carries the
        // id the count was written under.
        CNorSpellEffects effects(id);
        const std::string error = ErrorOf([&] {
            ReadFields(Path("effects.sg"), [&](INorvastStream& s) { effects.Stream(&m_map, s.GetEnv()); });
        });
        EXPECT_EQ(error, row.message);
        // A failed load leaves no partial list: the duplicate row has two good entries before the
        // bad one, yet the size is 0, not 2.
        EXPECT_EQ(effects.GetEntries().size(), row.message.empty() ? row.stored.size() : 0u);
    }
}

TEST_F(SpellEffectsTest, TalismanCharges) {
    ASSERT_NE(m_charges, nullptr);
    const CNorvastID talisman = AddTestItem(m_map, sample::kTalisman);
    // An item id with no item made for it here, used for the answers about an unlisted talisman.
    const CNorvastID other = ObjectId(CNorItem::kType, 50);
    // The fixture's item builder adds the entry as the create-item visitor does.
    EXPECT_EQ(m_charges->GetTalismanCharge(talisman), 5);
    EXPECT_FALSE(m_charges->AddTalisman(m_visitor, talisman));
    EXPECT_TRUE(m_charges->SpendTalismanCharges(m_visitor, talisman, 2));
    EXPECT_EQ(m_charges->GetTalismanCharge(talisman), 3);
    // No floor: the visitors never ask for more than there is.
    EXPECT_TRUE(m_charges->SpendTalismanCharges(m_visitor, talisman, 4));
    EXPECT_EQ(m_charges->GetTalismanCharge(talisman), -1);
    // An unlisted talisman reads as 0 charges, so the number alone does not tell it from a spent
    // one. Spending and removing do, by returning false.
    EXPECT_EQ(m_charges->GetTalismanCharge(other), 0);
    EXPECT_FALSE(m_charges->SpendTalismanCharges(m_visitor, other, 1));
    EXPECT_FALSE(m_charges->RemoveTalisman(m_visitor, other));
    // The charge of -1 left above does not make the list invalid.
    EXPECT_TRUE(m_charges->IsValid(&m_map));

    // Adding does not look for the item, so the entry is accepted and only IsValid notices that
    // nothing stands behind it.
    EXPECT_TRUE(m_charges->AddTalisman(m_visitor, other));
    EXPECT_FALSE(m_charges->IsValid(&m_map));
    EXPECT_TRUE(m_charges->RemoveTalisman(m_visitor, other));
    EXPECT_TRUE(m_charges->IsValid(&m_map));
}
