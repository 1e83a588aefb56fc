// The transformations of "GTransf.dbf": the links checked at load, the look-up by attack and size
// (generated attack identifiers stand for the attacks of their base type), and rows whose unit type
// is missing at run time.
#include "GeneratorFixture.h"
#include "GlobalData/CUnitTransformation.h"
#include "GlobalData/KyDbException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using umtest::GeneratorWorld;

namespace {

using gdtest::Id;

void WriteTransformations(const umtest::GlobalsFolder& folder, const std::vector<gdtest::Row>& rows) {
    gdtest::WriteTable(folder / CUnitTransformTable::kFileName,
                       {{"ATTACK_ID", 'C', 10, 0}, {"TRANSF_ID", 'C', 10, 0}}, rows);
}

// Units G000UU0001..4 (2 big), attacks G000AA0001..5; G000UU0001 transforms itself with
// G000AA0001, whose alternative is G000AA0005, and has G000AA0002 as its second attack.
void BuildWorld(GeneratorWorld& w) {
    CAttackData self = w.Attack(GeneratorWorld::AttackId(1));
    self.attackClass = LAttackClass::L_TRANSFORM_SELF;
    self.altAttack = GeneratorWorld::AttackId(5);
    w.AddAttack(self);
    for (int a = 2; a <= 5; ++a)
        w.AddAttack(w.Attack(GeneratorWorld::AttackId(a)));
    auto shifter = w.Soldier(GeneratorWorld::UnitId(1), GeneratorWorld::AttackId(1));
    shifter.soldier.attack2 = GeneratorWorld::AttackId(2);
    w.AddSoldier(shifter);
    for (int u = 2; u <= 4; ++u) {
        auto unit = w.Soldier(GeneratorWorld::UnitId(u), GeneratorWorld::AttackId(3));
        unit.soldier.small = u != 2;
        w.AddSoldier(unit);
    }
    w.Finish();
}

// Loads the table from rows; the message of a failure, "" when it loads. The dBASE environment
// keeps a table open once read, so each world loads one table.
std::string Load(GeneratorWorld& w, const std::vector<gdtest::Row>& rows,
                 std::unique_ptr<CUnitTransformTable>& table) {
    WriteTransformations(w.Folder(), rows);
    return gdtest::ErrorOf(
        [&] { table = LoadUnitTransformations(w.Folder().Path().c_str(), w.Folder().Env(), w.Holder()); });
}

class Transformations : public ::testing::Test {
protected:
    void SetUp() override { BuildWorld(w); }
    std::string Load(const std::vector<gdtest::Row>& rows) { return ::Load(w, rows, table); }
    std::vector<CNorvastID> Of(const CNorvastID& attack, bool small) const {
        std::vector<CNorvastID> out;
        table->GetTransformations(attack, small, out);
        return out;
    }

    GeneratorWorld w;
    std::unique_ptr<CUnitTransformTable> table;
};

TEST_F(Transformations, RowsOfTheAttackAndTheSizeInTableOrder) {
    ASSERT_EQ(Load({{"G000AA0003", "G000UU0004"},
                    {"G000AA0003", "G000UU0002"},
                    {"G000AA0004", "G000UU0003"},
                    {"g000aa0003", "G000UU0003"},
                    {"G000AA0002", "G000UU0004"},
                    {"G000AA0005", "G000UU0002"}}),
              "");
    ASSERT_EQ(table->Size(), 6u);
    using Ids = std::vector<CNorvastID>;
    EXPECT_EQ(Of(Id("G000AA0003"), true), (Ids{Id("G000UU0004"), Id("G000UU0003")}));
    EXPECT_EQ(Of(Id("G000AA0003"), false), (Ids{Id("G000UU0002")}));
    EXPECT_EQ(Of(Id("G000AA0001"), true), Ids{});

    // Generated attacks of the shape-shifter stand for its own attacks.
    ASSERT_TRUE(w.Generator().GenerateUnit(w.Generator().GetGeneratedUnitId(GeneratorWorld::UnitId(1), 2)));
    const int counter = w.Generator().GetGeneratedUnitId(GeneratorWorld::UnitId(1), 2).GetCounter();
    auto generated = [&](int type) { return CNorvastID::FromParts(0, 0, type, counter); };
    EXPECT_EQ(Of(generated(15), true), Ids{});                    // DA: G000AA0001, no rows
    EXPECT_EQ(Of(generated(16), false), (Ids{Id("G000UU0002")})); // AL: its alternative G000AA0005
    EXPECT_EQ(Of(generated(17), true), (Ids{Id("G000UU0004")}));  // DC: G000AA0002
    EXPECT_EQ(Of(generated(18), true), Ids{});                    // AC: no alternative of the second
    EXPECT_EQ(Of(generated(6), true), Ids{});                     // another type code
    // The generated identifier need not be built yet: it is resolved through the base type.
    auto unbuilt = CNorvastID::FromParts(0, 0, 17, counter + 1);
    EXPECT_EQ(Of(unbuilt, true), (Ids{Id("G000UU0004")}));
}

TEST(TransformationLinks, AreCheckedAtLoad) {
    struct Case {
        const char* name;
        std::vector<gdtest::Row> rows;
        std::string message;
    };
    const Case cases[] = {
        {"unknown attack",
         {{"G000AA0003", "G000UU0002"}, {"G000AA0009", "G000UU0002"}},
         "GLOBAL: Error linking 'G000AA0009' to 'G000AA0009' in file 'GTransf.dbf'"},
        {"no attack",
         {{"G000000000", "G000UU0002"}},
         "GLOBAL: Error linking 'G000000000' to 'G000000000' in file 'GTransf.dbf'"},
        {"unknown unit type",
         {{"G000AA0003", "G000UU0009"}},
         "GLOBAL: Error linking 'G000AA0003' to 'G000UU0009' in file 'GTransf.dbf'"},
        {"no unit type",
         {{"G000AA0003", "G000000000"}},
         "GLOBAL: Error linking 'G000AA0003' to 'G000000000' in file 'GTransf.dbf'"},
        {"an identifier that does not parse",
         {{"G000AA0003", "G000ZZ0001"}},
         "DB: Invalid value 'G000ZZ0001' in field 'TRANSF_ID'.\n    Table is '%T'\n    Query is '.T.'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorWorld world;
        BuildWorld(world);
        std::unique_ptr<CUnitTransformTable> loaded;
        std::string expected = c.message;
        if (size_t at = expected.find("%T"); at != std::string::npos)
            expected.replace(at, 2, world.Folder() / CUnitTransformTable::kFileName);
        EXPECT_EQ(::Load(world, c.rows, loaded), expected);
        EXPECT_EQ(loaded, nullptr);
    }
}

// A holder without the attacks or the units table holds none of them: every row fails its link.
TEST(TransformationLinks, TablesThatAreNotThereHoldNothing) {
    umtest::GlobalsFolder folder;
    WriteTransformations(folder, {{"G000AA0003", "G000UU0002"}});
    CGlobalData& holder = folder.Load();
    EXPECT_EQ(gdtest::ErrorOf([&] { LoadUnitTransformations(folder.Path().c_str(), folder.Env(), holder); }),
              "GLOBAL: Error linking 'G000AA0003' to 'G000AA0003' in file 'GTransf.dbf'");

    GeneratorWorld w; // the attack G000AA0003, and no units table
    w.AddAttack(w.Attack(GeneratorWorld::AttackId(3)));
    w.Finish();
    w.Holder().Tables().Set<CUnitTypeTable>(kSlotUnits, nullptr);
    WriteTransformations(w.Folder(), {{"G000AA0003", "G000UU0002"}});
    EXPECT_EQ(gdtest::ErrorOf(
                  [&] { LoadUnitTransformations(w.Folder().Path().c_str(), w.Folder().Env(), w.Holder()); }),
              "GLOBAL: Error linking 'G000AA0003' to 'G000UU0002' in file 'GTransf.dbf'");
}

TEST_F(Transformations, MissingUnitTypesAreSkippedAtRunTime) {
    CUnitTransformTable built(w.Holder());
    built.Append(Id("G000AA0003"), Id("G000UU0009"));
    built.Append(Id("G000AA0003"), Id("G000UU0003"));
    std::vector<CNorvastID> out{Id("G000UU0001")};
    built.GetTransformations(Id("G000AA0003"), true, out);
    EXPECT_EQ(out, (std::vector<CNorvastID>{Id("G000UU0001"), Id("G000UU0003")})); // appended
}

TEST(DynUpgrades, RowsInTableOrderAndTheirTypeChecked) {
    umtest::GlobalsFolder folder;
    const std::vector<ky::DbfField> fields = {
        {"UPGRADE_ID", 'C', 10, 0}, {"ENROLL_C", 'C', 29, 0},   {"HIT_POINT", 'N', 6, 0},
        {"ARMOR", 'N', 6, 0},       {"REGEN", 'N', 6, 0},       {"REVIVE_C", 'C', 29, 0},
        {"HEAL_C", 'C', 29, 0},     {"TRAINING_C", 'C', 29, 0}, {"XP_KILLED", 'N', 6, 0},
        {"XP_NEXT", 'N', 6, 0},     {"MOVE", 'N', 6, 0},        {"NEGOTIATE", 'N', 6, 0},
        {"INITIATIVE", 'N', 6, 0},  {"POWER", 'N', 6, 0},       {"DAMAGE", 'N', 6, 0},
        {"HEAL", 'N', 6, 0}};
    const std::string gold = "G0010:R0000:Y0000:E0000:W0000";
    const std::string mana = "G0000:R0001:Y0002:E0003:W0004";
    auto row = [&](const char* id, const std::string& enroll) {
        return gdtest::Row{id,  enroll, "-5", "1", "2", gold, gold, mana,
                           "3", "4",    "5",  "6", "7", "8",  "9",  "-10"};
    };

    gdtest::WriteTable(folder / "GDynUpgr.dbf", fields, {row("G000DU0002", gold), row("G000DU0001", mana)});
    CGlobalData& holder = folder.Load();
    CDynUpgradeTable table(folder.Path().c_str(), folder.Env());
    ASSERT_EQ(table.Size(), 2u);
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
    EXPECT_EQ(table.Find(CNorvastID::FromString("G000DU0003")), nullptr);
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
    umtest::GlobalsFolder folder;
    gdtest::WriteTable(folder / "GDynUpgr.dbf", {{"UPGRADE_ID", 'C', 10, 0}, {"ENROLL_C", 'C', 29, 0}},
                       {{"G000DU0001", "G10:R0000:Y0000:E0000:W0000"}});
    folder.Load();
    try {
        CDynUpgradeTable table(folder.Path().c_str(), folder.Env());
        ADD_FAILURE() << "loaded";
    } catch (const KyDbException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "DB: Invalid value 'G10:R0000:Y0000:E0000:W0000' in field 'ENROLL_C'.\n"
                  "    Table is '" +
                      (folder / "GDynUpgr.dbf") + "'\n    Query is '.T.'");
    }
}

} // namespace
