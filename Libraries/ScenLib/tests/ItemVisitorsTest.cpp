// The item visitors and the holder searches over stacks, fortifications and bags: destroying an
// equipped item, unequipping a slot, where an item is held and who owns items of a type.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scentest;

namespace {

class ItemVisitorTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
        m_stack = AddTestStack(m_map, kHumanPlayer, sample::kTalismanLeader, CKyPoint(10, 10));
    }
    CNorVillage* AddVillage(int player, const CKyPoint& at) {
        auto* village = new CNorVillage(m_map.CreateId(CNorVillage::kType));
        village->SetPosition(at);
        village->SetOwner(PlayerIdsOf(player).player, ObjectId(kIdTypeSubRace, player));
        EXPECT_TRUE(m_map.InsertObject(village));
        return village;
    }
    bool UnitHas(const CNorvastID& unit, const CNorvastID& modifier) {
        return UnitHasModifier(&m_map, unit, modifier);
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
    CNorStack* m_stack = nullptr;
};

} // namespace

TEST_F(ItemVisitorTest, DestroyingAnEquippedTalismanUnequipsItDropsItsChargesAndErasesIt) {
    const CNorvastID talisman = EquipTestItem(m_map, *m_stack, sample::kTalisman, CNorStack::kSlotBattle1);
    const CNorvastID kept = AddTestItem(m_map, sample::kScroll);
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, kept, &m_map));
    ASSERT_EQ(GetTalismanCharges(&m_map)->GetTalismanCharge(talisman), 5);

    // A check changes nothing.
    EXPECT_TRUE(VisitorDestroyItem(m_stack->GetId(), talisman, &m_map, kVisitorCheck));
    EXPECT_EQ(m_stack->GetEquippedItem(CNorStack::kSlotBattle1), talisman);

    EXPECT_TRUE(VisitorDestroyItem(m_stack->GetId(), talisman, &m_map, kVisitorApply));
    EXPECT_TRUE(m_stack->GetSlot(CNorStack::kSlotBattle1).IsEmpty());
    EXPECT_EQ(m_stack->GetInventory().FindItem(talisman), -1);
    EXPECT_EQ(m_map.FindObject(talisman), nullptr);
    EXPECT_FALSE(GetTalismanCharges(&m_map)->IsListed(talisman));
    EXPECT_EQ(m_stack->GetInventory().GetItemCount(), 1);
}

TEST_F(ItemVisitorTest, DestroyingIsRefusedForMissingTargetsAndOtherClasses) {
    const CNorvastID carried = AddTestItem(m_map, sample::kScroll);
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, carried, &m_map));
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {sample::kArmour});
    const CNorvastID inBag = bag->GetInventory().GetItems().front();
    struct Row {
        const char* what;
        CNorvastID holder;
        CNorvastID item;
    };
    const Row rows[] = {
        {"a missing item", m_stack->GetId(), ObjectId(CNorItem::kType, 90)},
        {"an item of another class", m_stack->GetId(), PlayerIdsOf(kHumanPlayer).player},
        {"a missing holder", ObjectId(CNorStack::kType, 90), carried},
        {"a holder of another class", PlayerIdsOf(kHumanPlayer).player, carried},
        {"a missing bag", ObjectId(CNorBag::kType, 90), carried},
        {"a holder that does not list the item", m_stack->GetId(), inBag},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(VisitorDestroyItem(row.holder, row.item, &m_map, kVisitorApply)) << row.what;
        EXPECT_NE(m_map.FindObject(carried), nullptr) << row.what;
        EXPECT_NE(m_map.FindObject(inBag), nullptr) << row.what;
    }
}

TEST_F(ItemVisitorTest, UnequippingASlot) {
    CNorStack* armoured = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(12, 10));
    const CNorvastID armour = EquipTestItem(m_map, *armoured, sample::kArmour, CNorStack::kSlotArtifact1);
    const CNorvastID modifier = Gid("G000UM0001");
    ASSERT_TRUE(UnitHas(armoured->GetLeader(), modifier));
    for (int32_t slot : {-1, 7, static_cast<int32_t>(CNorStack::kSlotArtifact2)})
        EXPECT_FALSE(VisitorUnEquipItem(armoured->GetId(), slot, &m_map, kVisitorApply)) << slot;
    EXPECT_FALSE(
        VisitorUnEquipItem(ObjectId(CNorStack::kType, 90), CNorStack::kSlotArtifact1, &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorUnEquipItem(armour, CNorStack::kSlotArtifact1, &m_map, kVisitorApply));

    EXPECT_TRUE(VisitorUnEquipItem(armoured->GetId(), CNorStack::kSlotArtifact1, &m_map, kVisitorApply));
    EXPECT_TRUE(armoured->GetSlot(CNorStack::kSlotArtifact1).IsEmpty());
    EXPECT_EQ(armoured->GetInventory().FindItem(armour), 0);
    EXPECT_FALSE(UnitHas(armoured->GetLeader(), modifier));
    // Now the armour can leave the stack.
    EXPECT_TRUE(armoured->GetInventory().RemoveItem(m_visitor, armour, &m_map));
}

TEST_F(ItemVisitorTest, HoldersAreSearchedStacksFirstThenCitiesThenBags) {
    const CNorvastID carried = AddTestItem(m_map, sample::kScroll);
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, carried, &m_map));
    const CNorvastID worn = EquipTestItem(m_map, *m_stack, sample::kTalisman, CNorStack::kSlotBattle2);
    CNorVillage* village = AddVillage(kDwarfPlayer, CKyPoint(20, 20));
    const CNorvastID stored = AddTestItem(m_map, sample::kArmour);
    ASSERT_TRUE(village->GetInventory().AddItem(m_visitor, stored, &m_map));
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {sample::kBanner});
    const CNorvastID lying = bag->GetInventory().GetItems().front();

    struct Row {
        const char* what;
        CNorvastID item;
        CNorvastID holder;
        int32_t slot;
    };
    const Row rows[] = {
        {"carried", carried, m_stack->GetId(), -1},
        {"in the stack's inventory before its slot", worn, m_stack->GetId(), -1},
        {"in a city", stored, village->GetId(), -1},
        {"in a bag", lying, bag->GetId(), -1},
        {"held by nobody", AddTestItem(m_map, sample::kValuable), CNorvastID(), -1},
        {"the empty id", CNorvastID(), CNorvastID(), -1},
    };
    for (const Row& row : rows) {
        const ItemHolder found = FindItemHolder(&m_map, row.item);
        EXPECT_EQ(found.GetHolderId(), row.holder) << row.what;
        EXPECT_EQ(found.slot, row.slot) << row.what;
        EXPECT_LE((found.stack != nullptr) + (found.fortification != nullptr) + (found.bag != nullptr), 1)
            << row.what;
    }

    // An item that left the inventory but is still named in its slot reads as not equipped.
    ASSERT_TRUE(m_stack->GetInventory().CNorInventory::RemoveItem(m_visitor, worn, &m_map));
    ASSERT_EQ(m_stack->GetSlot(CNorStack::kSlotBattle2), worn);
    EXPECT_TRUE(FindItemHolder(&m_map, worn).GetHolderId().IsEmpty());
}

TEST_F(ItemVisitorTest, OwnersOfAnItemType) {
    CNorStack* dwarves = AddTestStack(m_map, kDwarfPlayer, sample::kArmouredLeader, CKyPoint(30, 30));
    ASSERT_TRUE(dwarves->GetInventory().AddItem(m_visitor, AddTestItem(m_map, sample::kArmour), &m_map));
    CNorVillage* village = AddVillage(kNeutralPlayer, CKyPoint(20, 20));
    ASSERT_TRUE(village->GetInventory().AddItem(m_visitor, AddTestItem(m_map, sample::kArmour), &m_map));
    AddTestBag(m_map, CKyPoint(3, 3), {sample::kArmour});

    KySet<CNorvastID> owners{PlayerIdsOf(kHumanPlayer).player};
    CollectOwnersOfItemType(&m_map, Gid(sample::kArmour), owners);
    EXPECT_EQ(std::vector<CNorvastID>(owners.begin(), owners.end()),
              (std::vector<CNorvastID>{PlayerIdsOf(kHumanPlayer).player, PlayerIdsOf(kDwarfPlayer).player,
                                       PlayerIdsOf(kNeutralPlayer).player}));
    KySet<CNorvastID> none;
    CollectOwnersOfItemType(&m_map, Gid(sample::kTalisman), none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ItemVisitorTest, ExchangingMovesAnItemBetweenHolders) {
    using IdSet = CNorvastScenarioMap::IdSet;
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {sample::kScroll});
    const CNorvastID scroll = bag->GetInventory().GetItems().front();
    CNorVillage* village = AddVillage(kHumanPlayer, CKyPoint(20, 20));

    // A check finds both holders for change and changes nothing else.
    m_map.ResetChanges();
    EXPECT_TRUE(VisitorExchangeItem(bag->GetId(), m_stack->GetId(), scroll, &m_map, kVisitorCheck));
    EXPECT_EQ(m_map.GetChangedSet(), (IdSet{bag->GetId(), m_stack->GetId()}));
    EXPECT_EQ(bag->GetInventory().FindItem(scroll), 0);

    struct Step {
        CNorvastID from;
        CNorvastID to;
    };
    const Step steps[] = {{bag->GetId(), m_stack->GetId()},
                          {m_stack->GetId(), village->GetId()},
                          {village->GetId(), bag->GetId()}};
    for (const Step& step : steps) {
        ASSERT_TRUE(VisitorExchangeItem(step.from, step.to, scroll, &m_map, kVisitorApply));
        EXPECT_EQ(GetInventoryOf(step.from, &m_map)->FindItem(scroll), -1);
        EXPECT_EQ(GetInventoryOf(step.to, &m_map)->FindItem(scroll), 0);
        EXPECT_EQ(FindItemHolder(&m_map, scroll).GetHolderId(), step.to);
    }
}

TEST_F(ItemVisitorTest, ExchangingAnEquippedItemLeavesItWhereItIs) {
    const CNorvastID talisman = EquipTestItem(m_map, *m_stack, sample::kTalisman, CNorStack::kSlotBattle1);
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {});

    EXPECT_FALSE(VisitorExchangeItem(m_stack->GetId(), bag->GetId(), talisman, &m_map, kVisitorApply));
    EXPECT_EQ(m_stack->GetInventory().FindItem(talisman), 0);
    EXPECT_EQ(m_stack->GetEquippedItem(CNorStack::kSlotBattle1), talisman);
    EXPECT_EQ(bag->GetInventory().FindItem(talisman), -1);

    // Once unequipped, it can go.
    ASSERT_TRUE(VisitorUnEquipItem(m_stack->GetId(), CNorStack::kSlotBattle1, &m_map, kVisitorApply));
    EXPECT_TRUE(VisitorExchangeItem(m_stack->GetId(), bag->GetId(), talisman, &m_map, kVisitorApply));
    EXPECT_EQ(m_stack->GetInventory().FindItem(talisman), -1);
    EXPECT_EQ(bag->GetInventory().FindItem(talisman), 0);
}

TEST_F(ItemVisitorTest, ExchangingIsRefusedForBadHoldersAndItems) {
    const CNorvastID carried = AddTestItem(m_map, sample::kScroll);
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, carried, &m_map));
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {sample::kArmour});
    const CNorvastID inBag = bag->GetInventory().GetItems().front();
    // A broken state: one item listed by two holders.
    const CNorvastID twice = AddTestItem(m_map, sample::kValuable);
    ASSERT_TRUE(bag->GetInventory().AddItem(m_visitor, twice, &m_map));
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, twice, &m_map));
    const CNorvastID stack = m_stack->GetId();
    const CNorvastID player = PlayerIdsOf(kHumanPlayer).player;
    struct Row {
        const char* what;
        CNorvastID from;
        CNorvastID to;
        CNorvastID item;
    };
    const Row rows[] = {
        {"a missing item", stack, bag->GetId(), ObjectId(CNorItem::kType, 90)},
        {"an item of another class", stack, bag->GetId(), player},
        {"a missing first holder", ObjectId(CNorStack::kType, 90), bag->GetId(), carried},
        {"a first holder of another class", player, bag->GetId(), carried},
        {"a missing second holder", stack, ObjectId(CNorBag::kType, 90), carried},
        {"a second holder of another class", stack, carried, carried},
        {"the same holder twice", stack, stack, carried},
        {"a first holder that does not list the item", stack, bag->GetId(), inBag},
        {"a second holder that lists it already", bag->GetId(), stack, twice},
        {"empty ids", CNorvastID(), CNorvastID(), CNorvastID()},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(VisitorExchangeItem(row.from, row.to, row.item, &m_map, kVisitorCheck)) << row.what;
        EXPECT_FALSE(VisitorExchangeItem(row.from, row.to, row.item, &m_map, kVisitorApply)) << row.what;
        EXPECT_EQ(m_stack->GetInventory().FindItem(carried), 0) << row.what;
        EXPECT_EQ(bag->GetInventory().FindItem(inBag), 0) << row.what;
    }
}
