// Units, stacks, towns and capitals through every environment: each gives the same records back,
// what was read writes the same bytes again, and every load leaves a scenario whose references hold.
#include "ScenPlayerFixture.h"
#include "ScenRoundTripFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CCapital.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"

#include <gtest/gtest.h>

#include <string>

using namespace scentest;
namespace us = scentest::unitsample;

namespace {

class UnitObjectsEnvironments : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
        CTestVisitor visitor(&m_map);
        CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 6));
        JoinGroup(m_map, stack->GetGroup(), us::kBigSoldier, 0);
        const CNorvastID archer = JoinGroup(m_map, stack->GetGroup(), us::kArcher, 3);
        GetUnitForChange(&m_map, archer)->AddModifier(Gid(us::kStoneskin));
        GetUnitForChange(&m_map, archer)->Transform(visitor, &m_map, Gid(us::kMageSoldier), true);
        const CNorvastID banner = NewItem(m_map, us::kBanner);
        stack->GetInventory().AddItem(visitor, banner, &m_map);
        stack->GetInventory().AddItem(visitor, NewItem(m_map, us::kPotion), &m_map);
        EXPECT_TRUE(stack->EquipItem(&m_map, visitor, banner, CNorStack::kSlotBanner));
        stack->ChangeOrder(&m_map, visitor, LOrderCategory::L_GUARD, PlayerIdsOf(kDwarfPlayer).player);
        stack->ChangeUpgradeCount(&m_map, visitor, true);
        GetUnitForChange(&m_map, stack->GetLeader())->ChangeName(visitor, "Aldric");

        CCapital* capital = NewCapital(m_map, kHumanPlayer, CKyPoint(0, 0));
        capital->SetName("Highkeep");
        JoinGroup(m_map, capital->GetGroup(), us::kGuardian, 0);
        capital->GetInventory().AddItem(visitor, NewItem(m_map, us::kArmor), &m_map);

        CNorVillage* town = NewVillage(m_map, kDwarfPlayer, CKyPoint(20, 20), 4);
        town->SetDescription("A town of the hills");
        town->SetRegenerationBonus(CPercent(-20));
        town->SetGrowthTurn(TurnValue(7));
        town->ChangePreviousOwner(visitor, LRaceCategory::L_HUMAN, true);
        JoinGroup(m_map, town->GetGroup(), us::kSoldier, 4);
        // A stack inside the town.
        CNorStack* inside = NewStack(m_map, us::kLeader, kDwarfPlayer, CKyPoint(30, 30));
        GetNorvastPlanForChange(&m_map)->RemoveElement(inside, false);
        EXPECT_TRUE(town->SetVisitingStack(&m_map, visitor, inside->GetId()));
        EXPECT_TRUE(inside->EnterFortification(&m_map, visitor, town->GetId()));
        EXPECT_TRUE(inside->Move(&m_map, visitor, town->GetPosition(), false));
        GetNorvastPlanForChange(&m_map)->AddElement(inside, false);
        // The schema has no quest-log table yet: its entries would not come back from the tables.
        m_map.EraseObject(GetQuestLogId(m_map.GetId()));
        ASSERT_TRUE(m_map.RebuildIdCounters());
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
};

} // namespace

class UnitObjectsRoundTrip : public UnitObjectsEnvironments,
                             public ::testing::WithParamInterface<ScenEnvironment> {};

// The players' world keeps a list a save sorts, so the bytes settle with the first load; entries that
// share a hash bucket come back in their order. The tables' rows are compared sorted.
TEST_P(UnitObjectsRoundTrip, TheSameRecordsAndBytesComeBack) {
    CreateTestTables(m_dir.Path());
    const auto reads = ExpectRoundTrip(
        m_map, GetParam(),
        GetParam() == ScenEnvironment::kTables ? ScenBytesSettle::kAtOnce : ScenBytesSettle::kAfterFirstLoad,
        [](CNorvastScenarioMap& written, CNorvastScenarioMap& read) {
            EXPECT_TRUE(read.RebuildIdCounters());
            EXPECT_EQ(ObjectRecords(read), ObjectRecords(written));
        },
        m_dir.Path());
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(
        GetStack(reads[1].get(), ObjectId(CNorStack::kType, 0))->GetEquippedItem(CNorStack::kSlotBanner),
        GetStack(&m_map, ObjectId(CNorStack::kType, 0))->GetEquippedItem(CNorStack::kSlotBanner));
}

INSTANTIATE_TEST_SUITE_P(Environments, UnitObjectsRoundTrip, ::testing::ValuesIn(AllScenEnvironments()),
                         [](const auto& info) { return ScenEnvironmentName(info.param); });

// The group table holds one row per holder: two stacks, a capital and a town.
TEST_F(UnitObjectsEnvironments, TheGroupTableHoldsARowPerHolder) {
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(TableRows(m_dir / "SUGroup.dbf", {"GROUP_ID"}).size(), 4u);
}

TEST_F(UnitObjectsEnvironments, ADanglingReferenceIsRefusedAfterTheLoad) {
    // A garrison unit that the scenario no longer holds.
    CNorStack* stack = nullptr;
    for (auto it = m_map.Begin(); it->GetCurrentId(); it->Next())
        if (!stack) stack = GetStack(&m_map, *it->GetCurrentId());
    ASSERT_NE(stack, nullptr);
    m_map.EraseObject(stack->GetGroup().GetUnitIdByIndex(1));
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, m_dir / "dangling.sg", &errors)) << errors;
    CNorvastScenarioMap back(ScenarioId());
    ASSERT_TRUE(LoadMap(back, m_dir / "dangling.sg", &errors)) << errors;
    EXPECT_FALSE(back.RebuildIdCounters());
}
