// A scenario of items, inventories, spell effects, talisman charges, ruins and the smaller map
// objects through every environment: each gives the same objects back, what was read writes the
// same bytes again, every load passes the validity checks, and an outside dBASE reader (Debian's
// python3-dbfread) reads every table these objects write.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenRoundTripFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/ScenTableSchema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// The tables these objects write, and their rows in the scenario built below.
const std::vector<ScenTableRows> kObjectTables = {
    {"SItem.dbf", 7},  {"SInventr.dbf", 7}, {"STalisCh.dbf", 2}, {"SSEffec.dbf", 2}, {"SBag.dbf", 1},
    {"SLoc.dbf", 2},   {"STomb.dbf", 1},    {"STombE.dbf", 2},   {"SCrys.dbf", 3},   {"SRoad.dbf", 4},
    {"SLmark.dbf", 1}, {"SRod.dbf", 1},     {"SRuin.dbf", 1},    {"SRuinV.dbf", 2},
};

class ObjectEnvironments : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        Build(m_map);
    }

    static void Build(CNorvastScenarioMap& map) {
        CTestVisitor visitor(&map);
        BuildObjectWorld(map);
        const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
        const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;

        // A stack with a banner and an armour equipped, carrying a talisman and two potions.
        CNorStack* stack = AddTestStack(map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(10, 10));
        EquipTestItem(map, *stack, sample::kBanner, CNorStack::kSlotBanner);
        EquipTestItem(map, *stack, sample::kArmour, CNorStack::kSlotArtifact1);
        for (const char* type : {sample::kTalisman, sample::kHealPotion, sample::kBoostPotion})
            ASSERT_TRUE(stack->GetInventory().AddItem(visitor, AddTestItem(map, type), &map));
        // A bag of two items.
        AddTestBag(map, CKyPoint(3, 4), {sample::kTalisman, sample::kScroll});

        CNorSpellEffects* effects = GetSpellEffectsForChange(&map);
        ASSERT_TRUE(effects->AddSpellEffect(visitor, stack->GetLeader(), Gid(sample::kBoostSpell), human,
                                            TurnValue(12)));
        ASSERT_TRUE(effects->AddSpellEffect(visitor, stack->GetLeader(), Gid(sample::kBoostPotion),
                                            CNorvastID(), TurnValue(-1)));
        ASSERT_TRUE(GetTalismanChargesForChange(&map)->SpendTalismanCharges(
            visitor, stack->GetInventory().GetItems()[2], 2));

        auto* tomb = new CNorTomb(map.CreateId(CNorTomb::kType));
        ASSERT_TRUE(tomb->PlaceAndAddEntry(visitor, &map, CKyPoint(6, 6), human, CNorvastID(), dwarf,
                                           "Red Company", TurnValue(3)));
        ASSERT_TRUE(tomb->AddEntry(visitor, &map, dwarf, CNorvastID(), human, "Iron Hand", TurnValue(5)));
        Insert(map, tomb);

        const LResourceType resources[] = {LResourceType::L_RED, LResourceType::L_YELLOW,
                                           LResourceType::L_WHITE};
        for (int i = 0; i < 3; ++i) {
            auto* crystal = new CNorCrystal(map.CreateId(CNorCrystal::kType));
            crystal->SetResource(resources[i]);
            crystal->SetPosition(CKyPoint(30 + i, 5));
            crystal->SetAiPriority(i + 1);
            Insert(map, crystal);
        }
        for (int i = 0; i < 4; ++i) {
            auto* road = new CNorRoad(map.CreateId(CNorRoad::kType));
            road->SetPicture(static_cast<uint8_t>(i), static_cast<uint8_t>(i % 2));
            road->SetPosition(CKyPoint(15 + i, 15));
            Insert(map, road);
        }
        auto* landmark = new CNorLandmark(map.CreateId(CNorLandmark::kType));
        ASSERT_TRUE(landmark->SetLandmarkType(visitor, Gid("G000MM0004")));
        landmark->SetPosition(CKyPoint(20, 30));
        Insert(map, landmark);
        auto* rod = new CNorRod(map.CreateId(CNorRod::kType));
        ASSERT_TRUE(rod->Plant(&map, dwarf, CKyPoint(40, 40)));
        Insert(map, rod);
        const char* names[] = {"Ford", "Old mill"};
        for (int i = 0; i < 2; ++i) {
            auto* location = new CNorLocation(map.CreateId(CNorLocation::kType));
            location->SetName(names[i]);
            location->SetRadius(i + 1);
            location->SetPosition(CKyPoint(25 + 5 * i, 25));
            Insert(map, location);
        }

        // A ruin with a guard, cash, a reward item, a looter and two visitors.
        auto* ruin = new CNorRuin(map.CreateId(CNorRuin::kType));
        ruin->SetPosition(CKyPoint(35, 20));
        ruin->SetTitle("Broken Tower");
        ruin->SetDescription("Wolves live here");
        ruin->SetCash(CCurrency("G0300:R0000:Y0020:E0000:W0005"));
        ruin->SetItem(Gid(sample::kArmour));
        ruin->SetImage(2);
        ASSERT_TRUE(ruin->GetGroup().AddUnit(visitor, AddTestUnit(map, sample::kHumanSoldier), 0, &map));
        ASSERT_TRUE(ruin->AddVisiter(visitor, dwarf));
        ASSERT_TRUE(ruin->AddVisiter(visitor, human));
        ASSERT_TRUE(ruin->SetLooter(visitor, dwarf));
        Insert(map, ruin);
    }
    template <class T>
    static void Insert(CNorvastScenarioMap& map, T* object) {
        ASSERT_TRUE(map.InsertObject(object));
        AddToPlan(map, *object);
    }
    std::string Path(const char* name) const { return m_dir / name; }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
};

} // namespace

class ObjectRoundTrip : public ObjectEnvironments, public ::testing::WithParamInterface<ScenEnvironment> {};

// The players' world keeps known spells in the order they were given, which a save sorts, so the
// bytes settle with the first load; objects that share a hash bucket come back in their order, so
// every later cycle gives the same bytes. The tables' rows are compared sorted.
TEST_P(ObjectRoundTrip, TheSameObjectsAndBytesComeBack) {
    ASSERT_TRUE(m_map.RebuildIdCounters());
    CreateTestTables(m_dir.Path());
    // The quest log keeps its entries out of the tables.
    const bool questLog = GetParam() != ScenEnvironment::kTables;
    const auto reads = ExpectRoundTrip(
        m_map, GetParam(),
        GetParam() == ScenEnvironment::kTables ? ScenBytesSettle::kAtOnce : ScenBytesSettle::kAfterFirstLoad,
        [questLog](CNorvastScenarioMap& written, CNorvastScenarioMap& read) {
            EXPECT_EQ(RecordDifferences(read, written, questLog), std::vector<std::string>());
        },
        m_dir.Path());
    ASSERT_EQ(reads.size(), 3u);
    for (const auto& read : reads)
        EXPECT_TRUE(read->RebuildIdCounters());

    // What was read, beyond the records: the ruin's guard and the stack's equipment.
    const CNorvastScenarioMap& third = *reads[1];
    const CNorRuin* ruin = nullptr;
    const CNorStack* stack = nullptr;
    for (const CScenarioObjectTable::Node* node = third.GetTable().First(); node;
         node = third.GetTable().Next(node)) {
        if (!ruin) ruin = dynamic_cast<const CNorRuin*>(node->object.get());
        if (!stack) stack = dynamic_cast<const CNorStack*>(node->object.get());
    }
    ASSERT_NE(ruin, nullptr);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ruin->GetGroup().GetUnitCount(), 1);
    EXPECT_STREQ(ruin->GetTitle(), "Broken Tower");
    EXPECT_EQ(ruin->GetVisiters().size(), 2u);
    EXPECT_EQ(stack->GetInventory().GetItemCount(), 5);
    EXPECT_FALSE(stack->GetEquippedItem(CNorStack::kSlotBanner).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Environments, ObjectRoundTrip, ::testing::ValuesIn(AllScenEnvironments()),
                         [](const auto& info) { return ScenEnvironmentName(info.param); });

TEST_F(ObjectEnvironments, TheTablesHoldARowPerRecord) {
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    for (const ScenTableRows& table : kObjectTables)
        EXPECT_EQ(SortedSchemaRows(m_dir.Path(), table.table).size(), table.rows) << table.table;
    // The inventory counts are stored under their type's name.
    const std::vector<std::string> counts =
        TableRows(m_dir / "SCount.dbf", {"COUNT", "TYPE"}, "TYPE = \"INVENTORY_CONTENT\"");
    EXPECT_EQ(std::count(counts.begin(), counts.end(), "COUNT=5|TYPE=INVENTORY_CONTENT"), 1) << counts.size();
}

TEST_F(ObjectEnvironments, AnOutsideReaderReadsEveryTable) {
    KY_REQUIRE_PYTHON("dbfread");
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    ExpectOutsideReaderRows(m_dir.Path(), kObjectTables);
}
