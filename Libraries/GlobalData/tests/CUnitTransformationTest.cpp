// The transformations of "GTransf.dbf": the links checked at load, the look-up by attack and size
// (generated attack identifiers stand for the attacks of their base type), and rows whose unit type
// is missing at run time; the dynamic upgrades of "GDynUpgr.dbf".
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CDynUpgrade.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTransformation.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/KyDbException.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kytest::Id;
using kytest::TestWorld;

namespace {

// The shape-shifter of the sample set: its first attack transforms itself into its alternative.
// The test gives it a second attack.
const char* const kShifter = "G000UU0063";
const char* const kShiftAttack = "G000AA0017";
const char* const kShiftAlternative = "G000AA0016";
const char* const kShiftSecond = "G000AA0019";
// Two plain attacks, two small unit types and a big one.
const char* const kStrike = "G000AA0001";
const char* const kArrow = "G000AA0002";
const char* const kSmallA = "G000UU0020";
const char* const kSmallB = "G000UU0033";
const char* const kBig = "G000UU0028";
// The sample's own rows of the shape-shifter's attack: a small fighter and a small archer.
const char* const kShiftSmallArcher = "G000UU0023";

void AddTransformation(TestWorld& world, const char* attack, const char* unit) {
    world.Add(CUnitTransformTable::kFileName, {{"ATTACK_ID", attack}, {"TRANSF_ID", unit}});
}

class Transformations : public ::testing::Test {
protected:
    void SetUp() override { m_world.Set("GUnits.dbf", "UNIT_ID", kShifter, "ATTACK2_ID", kShiftSecond); }
    std::vector<CNorvastID> Of(const CNorvastID& attack, bool small) {
        std::vector<CNorvastID> out;
        m_world.Holder().GetTransformations()->GetTransformations(attack, small, out);
        return out;
    }

    TestWorld m_world;
};

TEST_F(Transformations, RowsOfTheAttackAndTheSizeInTableOrder) {
    const size_t sampleRows = m_world.Table(CUnitTransformTable::kFileName).rows.size();
    AddTransformation(m_world, kStrike, kSmallA);
    AddTransformation(m_world, kStrike, kBig);
    AddTransformation(m_world, kArrow, kSmallB);
    AddTransformation(m_world, "g000aa0001", kSmallB);
    AddTransformation(m_world, kShiftSecond, kSmallA);
    AddTransformation(m_world, kShiftAlternative, kBig);
    GlobalLoadResult result = m_world.LoadAll();
    ASSERT_EQ(result.code, 0) << result.message.c_str();
    CGlobalData& holder = m_world.Holder();
    ASSERT_EQ(holder.GetTransformations()->Size(), sampleRows + 6);
    using Ids = std::vector<CNorvastID>;
    EXPECT_EQ(Of(Id(kStrike), true), (Ids{Id(kSmallA), Id(kSmallB)}));
    EXPECT_EQ(Of(Id(kStrike), false), (Ids{Id(kBig)}));
    EXPECT_EQ(Of(Id(kShiftAttack), true), (Ids{Id(kSmallA), Id(kShiftSmallArcher)}));

    // Generated attacks of the shape-shifter stand for its own attacks.
    IUnitGenerator& generator = *holder.GetUnitGenerator();
    ASSERT_TRUE(generator.GenerateUnit(generator.GetGeneratedUnitId(Id(kShifter), 2)));
    const int counter = generator.GetGeneratedUnitId(Id(kShifter), 2).GetCounter();
    auto generated = [&](int type) { return CNorvastID::FromParts(0, 0, type, counter); };
    EXPECT_EQ(Of(generated(15), true), (Ids{Id(kSmallA), Id(kShiftSmallArcher)})); // DA: the first attack
    EXPECT_EQ(Of(generated(16), false), (Ids{Id(kBig)}));   // AL: its alternative
    EXPECT_EQ(Of(generated(17), true), (Ids{Id(kSmallA)})); // DC: the second attack
    EXPECT_EQ(Of(generated(18), true), Ids{});              // AC: no alternative of the second
    EXPECT_EQ(Of(generated(6), true), Ids{});               // another type code
    // The generated identifier need not be built yet: it is resolved through the base type.
    auto unbuilt = CNorvastID::FromParts(0, 0, 17, counter + 1);
    EXPECT_EQ(Of(unbuilt, true), (Ids{Id(kSmallA)}));
}

// A row after the valid ones that links to nothing fails the records step, which leaves the slot
// of the transformations empty.
TEST(TransformationLinks, AreCheckedAtLoad) {
    TestWorld world;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows;
        std::string message;
    };
    const Case cases[] = {
        {"unknown attack",
         {{kStrike, kBig}, {"G000AA00ff", kBig}},
         "GLOBAL: Error linking 'G000AA00ff' to 'G000AA00ff' in file 'GTransf.dbf'"},
        {"no attack",
         {{"G000000000", kBig}},
         "GLOBAL: Error linking 'G000000000' to 'G000000000' in file 'GTransf.dbf'"},
        {"unknown unit type",
         {{kStrike, "G000UU00ff"}},
         "GLOBAL: Error linking 'G000AA0001' to 'G000UU00ff' in file 'GTransf.dbf'"},
        {"no unit type",
         {{kStrike, "G000000000"}},
         "GLOBAL: Error linking 'G000AA0001' to 'G000000000' in file 'GTransf.dbf'"},
        {"an identifier that does not parse",
         {{kStrike, "G000ZZ0001"}},
         "DB: Invalid value 'G000ZZ0001' in field 'TRANSF_ID'.\n    Table is '" +
             world.TableName(CUnitTransformTable::kFileName) + "'\n    Query is '.T.'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Reset();
        for (const auto& [attack, unit] : c.rows)
            AddTransformation(world, attack, unit);
        GlobalLoadResult result = world.LoadSteps(3);
        EXPECT_EQ(result.code, -1);
        EXPECT_EQ(std::string(result.message.c_str()), c.message);
        EXPECT_EQ(world.Holder().GetTransformations(), nullptr);
    }
}

// A holder without the attacks or the units table holds none of them: every row fails its link,
// the first row of the table first.
TEST(TransformationLinks, TablesThatAreNotThereHoldNothing) {
    TestWorld world;
    CGlobalData& holder = world.Build();
    const std::string attack = world.Table(CUnitTransformTable::kFileName).rows[0][0];
    const std::string unit = world.Table(CUnitTransformTable::kFileName).rows[0][1];
    auto load = [&] { LoadUnitTransformations(world.Globals().c_str(), world.Env(), holder); };
    EXPECT_EQ(TestWorld::Error(load),
              "GLOBAL: Error linking '" + attack + "' to '" + attack + "' in file 'GTransf.dbf'");

    // The attacks, and no units table.
    holder.Tables().Set(kSlotAttacks, LoadAttacks(world.Globals().c_str(), world.Env(), holder));
    ASSERT_NE(holder.GetAttacks(), nullptr);
    EXPECT_EQ(TestWorld::Error(load),
              "GLOBAL: Error linking '" + attack + "' to '" + unit + "' in file 'GTransf.dbf'");
}

TEST_F(Transformations, MissingUnitTypesAreSkippedAtRunTime) {
    GlobalLoadResult result = m_world.LoadAll();
    ASSERT_EQ(result.code, 0) << result.message.c_str();
    CUnitTransformTable built(m_world.Holder());
    built.Append(Id(kStrike), Id("G000UU00ff"));
    built.Append(Id(kStrike), Id(kSmallB));
    std::vector<CNorvastID> out{Id(kSmallA)};
    built.GetTransformations(Id(kStrike), true, out);
    EXPECT_EQ(out, (std::vector<CNorvastID>{Id(kSmallA), Id(kSmallB)})); // appended
}

// The upgrades in table order (the second row first, so identifier order would differ), every
// field of a row, and the type of every identifier checked at link.
TEST(DynUpgrades, RowsInTableOrderAndTheirTypeChecked) {
    TestWorld world;
    const std::string gold = "G0010:R0000:Y0000:E0000:W0000";
    const std::string mana = "G0000:R0001:Y0002:E0003:W0004";
    std::vector<CSampleTable::Row>& rows = world.Table("GDynUpgr.dbf").rows;
    std::swap(rows[0], rows[1]);
    world.Set("GDynUpgr.dbf", {{"UPGRADE_ID", "G000DU0001"}},
              {{"ENROLL_C", mana},
               {"HIT_POINT", "-5"},
               {"ARMOR", "1"},
               {"REGEN", "2"},
               {"REVIVE_C", gold},
               {"HEAL_C", gold},
               {"TRAINING_C", mana},
               {"XP_KILLED", "3"},
               {"XP_NEXT", "4"},
               {"MOVE", "5"},
               {"NEGOTIATE", "6"},
               {"INITIATIVE", "7"},
               {"POWER", "8"},
               {"DAMAGE", "9"},
               {"HEAL", "-10"}});
    CGlobalData& holder = world.Build();
    CDynUpgradeTable table(world.Globals().c_str(), world.Env());
    ASSERT_EQ(table.Size(), world.Table("GDynUpgr.dbf").rows.size());
    EXPECT_EQ(table.At(0).GetId(), CNorvastID::FromString("G000DU0002"));
    const CDynUpgrade* u = table.Find(CNorvastID::FromString("G000DU0001"));
    ASSERT_EQ(u, &table.At(1));
    EXPECT_EQ(u->GetEnrollCost(), CCurrency(mana.c_str()));
    EXPECT_EQ(u->GetHitPoints(), -5);
    EXPECT_EQ(u->GetArmor(), 1);
    EXPECT_EQ(u->GetRegen(), 2);
    EXPECT_EQ(u->GetReviveCost(), CCurrency(gold.c_str()));
    EXPECT_EQ(u->GetTrainingCost(), CCurrency(mana.c_str()));
    EXPECT_EQ(u->GetXpKilled(), 3);
    EXPECT_EQ(u->GetXpNext(), 4);
    EXPECT_EQ(u->GetMove(), 5);
    EXPECT_EQ(u->GetNegotiate(), 6);
    EXPECT_EQ(u->GetInitiative(), 7);
    EXPECT_EQ(u->GetPower(), 8);
    EXPECT_EQ(u->GetDamage(), 9);
    EXPECT_EQ(u->GetHeal(), -10);
    EXPECT_EQ(table.Find(CNorvastID::FromString("G000DU00ff")), nullptr);
    EXPECT_NO_THROW(table.Link(holder));

    CDynUpgrade::Data otherType;
    otherType.id = CNorvastID::FromString("G000UU0001");
    table.Append(std::make_unique<CDynUpgrade>(otherType));
    try {
        table.Link(holder);
        ADD_FAILURE() << "an upgrade of another type links";
    } catch (const KyDbException& e) {
        EXPECT_STREQ(e.what(), "GLOBAL: Error linking 'G000UU0001' to 'G000UU0001' in file 'GDynUpgr.dbf'");
    }
}

TEST(DynUpgrades, UnreadableAmountFailsTheLoad) {
    TestWorld world;
    world.Set("GDynUpgr.dbf", "UPGRADE_ID", "G000DU0001", "ENROLL_C", "G10:R0000:Y0000:E0000:W0000");
    world.Build();
    try {
        CDynUpgradeTable table(world.Globals().c_str(), world.Env());
        ADD_FAILURE() << "loaded";
    } catch (const KyDbException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "DB: Invalid value 'G10:R0000:Y0000:E0000:W0000' in field 'ENROLL_C'.\n"
                  "    Table is '" +
                      world.TableName("GDynUpgr.dbf") + "'\n    Query is '.T.'");
    }
}

} // namespace
