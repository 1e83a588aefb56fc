// The item visitors and the holder searches over stacks, fortifications and bags: destroying an
// equipped item, unequipping a slot, creating, moving and equipping items, talisman charges, where an item is
// held and who owns items of a type.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// Runs the item visitors and holder searches against a small scenario map, then checks both the
// returned flag and what is left in inventories, slots, talisman charges and the map's changed and
// added sets. SetUp fills the map and places one human stack; each test adds the other stacks,
// villages and bags it needs. A visitor called with kVisitorCheck has to answer without touching
// the map, while kVisitorApply carries the change out. FindItemHolder then serves as the
// independent witness of where an item ended up.
class ItemVisitorTest : public ScenGlobalsTest {
protected:
    // The map is filled before the stack is placed, so every test starts with a human stack at
    // (10, 10) and can add objects straight away.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
        m_stack = AddTestStack(m_map, kHumanPlayer, sample::kTalismanLeader, CKyPoint(10, 10));
    }
    // Id, position and owner are set before the village is inserted. The sub-race id is built from
    // the same number as the player. A failed insertion is only recorded, because gtest's ASSERT
    // macros need a void function, so the pointer comes back in that case too. The test itself
    // never deletes the village.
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

    // Declared before the visitor, which takes its address: members are built in declaration order
    // and destroyed in reverse, so the map outlives the visitor.
    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
    // Null until SetUp has run; afterwards the shared human stack that most tests act on.
    CNorStack* m_stack = nullptr;
};

} // namespace

// One destroy call has to undo four things: the slot's reference, the inventory entry, the charges
// entry and the object in the map. A second, unrelated item in the same inventory shows that
// nothing else goes with it.
TEST_F(ItemVisitorTest, DestroyingAnEquippedTalismanUnequipsItDropsItsChargesAndErasesIt) {
    const CNorvastID talisman = EquipTestItem(m_map, *m_stack, sample::kTalisman, CNorStack::kSlotBattle1);
    const CNorvastID kept = AddTestItem(m_map, sample::kScroll);
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, kept, &m_map));
    // Asserted beforehand so that the unlisted talisman at the end proves a removal, not an entry
    // that was never there.
    ASSERT_EQ(GetTalismanCharges(&m_map)->GetTalismanCharge(talisman), 5);

    // A check changes nothing, and finds nothing for change.
    m_map.ResetChanges();
    EXPECT_TRUE(VisitorDestroyItem(m_stack->GetId(), talisman, &m_map, kVisitorCheck));
    EXPECT_EQ(m_stack->GetEquippedItem(CNorStack::kSlotBattle1), talisman);
    EXPECT_TRUE(m_map.GetChangedSet().empty());

    EXPECT_TRUE(VisitorDestroyItem(m_stack->GetId(), talisman, &m_map, kVisitorApply));
    EXPECT_TRUE(m_stack->GetSlot(CNorStack::kSlotBattle1).IsEmpty());
    EXPECT_EQ(m_stack->GetInventory().FindItem(talisman), -1);
    EXPECT_EQ(m_map.FindObject(talisman), nullptr);
    EXPECT_FALSE(GetTalismanCharges(&m_map)->IsListed(talisman));
    // Two items before, one after: the scroll stays.
    EXPECT_EQ(m_stack->GetInventory().GetItemCount(), 1);
}

// A refused destroy has to leave both real items alive, whichever of the two ids is wrong.
TEST_F(ItemVisitorTest, DestroyingIsRefusedForMissingTargetsAndOtherClasses) {
    const CNorvastID carried = AddTestItem(m_map, sample::kScroll);
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, carried, &m_map));
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {sample::kArmour});
    // The bag was made with a single item, so the front of its list is the armour.
    const CNorvastID inBag = bag->GetInventory().GetItems().front();
    struct Row {
        const char* what;
        CNorvastID holder;
        CNorvastID item;
    };
    // Ids numbered 90 have the right type but name no object here, so those rows fail on
    // existence, while the player's id names a real object of the wrong class. In the last row
    // holder and item both exist and only the link between them is missing.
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
        // Checked after every row, so a row that wrongly erased an item is named in the message.
        EXPECT_NE(m_map.FindObject(carried), nullptr) << row.what;
        EXPECT_NE(m_map.FindObject(inBag), nullptr) << row.what;
    }
}

// Unequipping empties the slot and takes the item's modifier off the leader, but the item stays in
// the stack's inventory throughout.
TEST_F(ItemVisitorTest, UnequippingASlot) {
    CNorStack* armoured = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(12, 10));
    const CNorvastID armour = EquipTestItem(m_map, *armoured, sample::kArmour, CNorStack::kSlotArtifact1);
    const CNorvastID modifier = Gid("G000UM0001");
    // The modifier must be on the leader first, or its absence after unequipping would prove
    // nothing.
    ASSERT_TRUE(UnitHas(armoured->GetLeader(), modifier));
    // Slots run from 0 to 6, so -1 and 7 fall just outside either end; the second artifact slot is
    // valid but empty, which is refused too.
    for (int32_t slot : {-1, 7, static_cast<int32_t>(CNorStack::kSlotArtifact2)})
        EXPECT_FALSE(VisitorUnEquipItem(armoured->GetId(), slot, &m_map, kVisitorApply)) << slot;
    EXPECT_FALSE(
        VisitorUnEquipItem(ObjectId(CNorStack::kType, 90), CNorStack::kSlotArtifact1, &m_map, kVisitorApply));
    // The armour's own id stands where a stack's id belongs: the object exists but is of another
    // class.
    EXPECT_FALSE(VisitorUnEquipItem(armour, CNorStack::kSlotArtifact1, &m_map, kVisitorApply));

    EXPECT_TRUE(VisitorUnEquipItem(armoured->GetId(), CNorStack::kSlotArtifact1, &m_map, kVisitorApply));
    EXPECT_TRUE(armoured->GetSlot(CNorStack::kSlotArtifact1).IsEmpty());
    // Position 0, as the armour is the only item this stack lists.
    EXPECT_EQ(armoured->GetInventory().FindItem(armour), 0);
    EXPECT_FALSE(UnitHas(armoured->GetLeader(), modifier));
    // Now the armour can leave the stack.
    EXPECT_TRUE(armoured->GetInventory().RemoveItem(m_visitor, armour, &m_map));
}

// The search looks through a stack's inventory before its slots. An equipped item is listed in
// both, so it is found in the inventory and reported with slot -1, as the talisman in the second
// battle slot shows.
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
        // Each comparison adds 0 or 1, so the sum counts the holder pointers that are set: one for
        // a held item, none for a loose item or the empty id.
        EXPECT_LE((found.stack != nullptr) + (found.fortification != nullptr) + (found.bag != nullptr), 1)
            << row.what;
    }

    // An item that left the inventory but is still named in its slot reads as not equipped.
    ASSERT_TRUE(m_stack->GetInventory().CNorInventory::RemoveItem(m_visitor, worn, &m_map));
    // The call above names the base class explicitly, which bypasses any override in the stack's
    // own inventory class. The talisman therefore leaves the list while the slot goes on naming
    // it, and this line confirms that the broken state was really reached.
    ASSERT_EQ(m_stack->GetSlot(CNorStack::kSlotBattle2), worn);
    EXPECT_TRUE(FindItemHolder(&m_map, worn).GetHolderId().IsEmpty());
}

// FindItemHolder, which walks the map, is the reference; ItemHolderIndex has to give the same
// stack, fortification, bag and slot for every item, before the first change and after each of 300
// pseudo-random ones. The index is built anew for every comparison, so this tests how it is built
// and not whether an old index keeps up with changes.
TEST_F(ItemVisitorTest, TheHolderIndexAnswersAsTheWalkThroughAGameOfChanges) {
    CNorStack* armoured = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(12, 10));
    CNorStack* dwarves = AddTestStack(m_map, kDwarfPlayer, sample::kArmouredLeader, CKyPoint(30, 30));
    // Equipping and unequipping take a stack only, so they draw from this list, while creating and
    // moving draw from all the holders below.
    const std::vector<CNorvastID> stacks = {m_stack->GetId(), armoured->GetId(), dwarves->GetId()};
    // The order matters: holders[0], the human stack, and holders[5], the bag with two items, are
    // picked by position further down.
    const std::vector<CNorvastID> holders = {
        m_stack->GetId(),
        armoured->GetId(),
        dwarves->GetId(),
        AddVillage(kHumanPlayer, CKyPoint(20, 20))->GetId(),
        AddVillage(kNeutralPlayer, CKyPoint(40, 20))->GetId(),
        AddTestBag(m_map, CKyPoint(3, 3), {sample::kBanner, sample::kScroll})->GetId(),
        AddTestBag(m_map, CKyPoint(5, 3), {})->GetId(),
    };
    // Five types, matching the next(5) that picks one when an item is created.
    const char* const types[] = {sample::kScroll, sample::kArmour, sample::kTalisman, sample::kBanner,
                                 sample::kValuable};
    // Broken states the walk still answers for: an item listed by two holders, and one still named
    // in a slot after it left the inventory.
    const CNorvastID twice = AddTestItem(m_map, sample::kValuable);
    // The valuable goes into the bag here and into a stack on the next line, so two holders list
    // it and the index has to settle on the same one as the walk.
    ASSERT_TRUE(GetInventoryForChange(holders[5], &m_map)->AddItem(m_visitor, twice, &m_map));
    ASSERT_TRUE(armoured->GetInventory().AddItem(m_visitor, twice, &m_map));
    const CNorvastID stale = EquipTestItem(m_map, *m_stack, sample::kTalisman, CNorStack::kSlotBattle2);
    ASSERT_TRUE(m_stack->GetInventory().CNorInventory::RemoveItem(m_visitor, stale, &m_map));

    // The list opens with four fixed probes: the empty id, an item id with no object, the item
    // with the stale slot, and a stack's id, which is no item at all. The map's own items follow,
    // so real items start at position 4. The stale item appears twice while its object exists.
    const auto items = [&] {
        std::vector<CNorvastID> ids = {CNorvastID(), ObjectId(CNorItem::kType, 900), stale, holders[0]};
        for (iterator_omap it(&m_map, kIdTypeItem); !it.IsEnd(); it.Next())
            ids.push_back(*it.GetId());
        return ids;
    };
    const auto sameAnswers = [&](int step) {
        // Built after the step's change, so it describes the same map state that the walk sees.
        const ItemHolderIndex index(&m_map);
        for (const CNorvastID& item : items()) {
            const ItemHolder walked = FindItemHolder(&m_map, item);
            const ItemHolder found = index.Find(item);
            EXPECT_EQ(found.stack, walked.stack) << "step " << step;
            EXPECT_EQ(found.fortification, walked.fortification) << "step " << step;
            EXPECT_EQ(found.bag, walked.bag) << "step " << step;
            EXPECT_EQ(found.slot, walked.slot) << "step " << step;
        }
    };
    // Step -1 marks the starting state in failure messages, including the two broken cases set up
    // above.
    sameAnswers(-1);

    // A fixed sequence of the changes a game makes to items: created, moved, equipped, unequipped,
    // destroyed; refused ones change nothing and are compared all the same.
    uint32_t draw = 12345;
    // A linear congruential generator: unsigned arithmetic wraps at 32 bits, and the shift drops
    // the low bits, which repeat with short periods. From 12345 the first draw is 3554416254,
    // shifted down to 54236, so next(5) would give 1. The seed is fixed, so a failing step number
    // can be reproduced. The argument must not be 0, since it is the divisor.
    const auto next = [&](size_t below) {
        draw = draw * 1103515245u + 12345u;
        return static_cast<size_t>((draw >> 16) % below);
    };
    int applied = 0;
    for (int step = 0; step < 300; ++step) {
        // Collected again at each step, because earlier steps create and destroy items.
        const std::vector<CNorvastID> all = items();
        // Skips the four probes so that a real item is drawn. The list never shrinks to the probes
        // alone, because the destroy case below keeps a minimum of items.
        const CNorvastID item = all[4 + next(all.size() - 4)];
        const CNorvastID holder = holders[next(holders.size())];
        // Holder and stack are drawn in every step, even when the chosen change ignores them.
        // Adding, removing or reordering a draw shifts every later step of the sequence.
        const CNorvastID stack = stacks[next(stacks.size())];
        bool done = false;
        switch (next(5)) {
        case 0:
            done = VisitorCreateItem(holder, Gid(types[next(5)]), &m_map, kVisitorApply);
            break;
        case 1:
            // The source is wherever the walk finds the item now. A loose item gives an empty
            // source id, and source and target may turn out to be the same holder, so part of
            // these calls are refused.
            done = VisitorExchangeItem(FindItemHolder(&m_map, item).GetHolderId(), holder, item, &m_map,
                                       kVisitorApply);
            break;
        case 2:
            // Draws a slot from 0 to 6, with no regard to whether the item fits it.
            done = VisitorEquipItem(stack, item, static_cast<int32_t>(next(7)), &m_map, kVisitorApply);
            break;
        case 3:
            done = VisitorUnEquipItem(stack, static_cast<int32_t>(next(7)), &m_map, kVisitorApply);
            break;
        default:
            // More than 12 entries means at least 9 items besides the four probes, so at least 8
            // remain after destroying one. With fewer, the visitor is not called and the step
            // counts as not applied.
            done = all.size() > 12 && VisitorDestroyItem(FindItemHolder(&m_map, item).GetHolderId(), item,
                                                         &m_map, kVisitorApply);
            break;
        }
        // Adds 1 for a change that was carried out and 0 for a refused one.
        applied += done;
        sameAnswers(step);
    }
    // The sequence did change the items' places.
    EXPECT_GT(applied, 100);
}

// Owners are gathered from stacks and cities; a bag holding the same type contributes nobody.
TEST_F(ItemVisitorTest, OwnersOfAnItemType) {
    CNorStack* dwarves = AddTestStack(m_map, kDwarfPlayer, sample::kArmouredLeader, CKyPoint(30, 30));
    ASSERT_TRUE(dwarves->GetInventory().AddItem(m_visitor, AddTestItem(m_map, sample::kArmour), &m_map));
    CNorVillage* village = AddVillage(kNeutralPlayer, CKyPoint(20, 20));
    ASSERT_TRUE(village->GetInventory().AddItem(m_visitor, AddTestItem(m_map, sample::kArmour), &m_map));
    AddTestBag(m_map, CKyPoint(3, 3), {sample::kArmour});

    // The human player is in the set from the start and holds no armour here, so finding him in
    // the result shows that the search adds to the set without clearing it.
    KySet<CNorvastID> owners{PlayerIdsOf(kHumanPlayer).player};
    CollectOwnersOfItemType(&m_map, Gid(sample::kArmour), owners);
    // Compared as a sequence, so the order in which the set iterates is part of the expectation.
    EXPECT_EQ(std::vector<CNorvastID>(owners.begin(), owners.end()),
              (std::vector<CNorvastID>{PlayerIdsOf(kHumanPlayer).player, PlayerIdsOf(kDwarfPlayer).player,
                                       PlayerIdsOf(kNeutralPlayer).player}));
    KySet<CNorvastID> none;
    // Nobody holds a talisman in this test, so an empty set has to stay empty.
    CollectOwnersOfItemType(&m_map, Gid(sample::kTalisman), none);
    EXPECT_TRUE(none.empty());
}

// The scroll goes round all three kinds of holder, from bag to stack to village and back to the
// bag.
TEST_F(ItemVisitorTest, ExchangingMovesAnItemBetweenHolders) {
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {sample::kScroll});
    const CNorvastID scroll = bag->GetInventory().GetItems().front();
    CNorVillage* village = AddVillage(kHumanPlayer, CKyPoint(20, 20));

    // A check changes nothing, and finds nothing for change.
    m_map.ResetChanges();
    EXPECT_TRUE(VisitorExchangeItem(bag->GetId(), m_stack->GetId(), scroll, &m_map, kVisitorCheck));
    EXPECT_TRUE(m_map.GetChangedSet().empty());
    EXPECT_EQ(bag->GetInventory().FindItem(scroll), 0);

    struct Step {
        CNorvastID from;
        CNorvastID to;
    };
    // Each step starts where the one before it ended, so the steps cannot be reordered.
    const Step steps[] = {{bag->GetId(), m_stack->GetId()},
                          {m_stack->GetId(), village->GetId()},
                          {village->GetId(), bag->GetId()}};
    for (const Step& step : steps) {
        ASSERT_TRUE(VisitorExchangeItem(step.from, step.to, scroll, &m_map, kVisitorApply));
        EXPECT_EQ(GetInventoryOf(step.from, &m_map)->FindItem(scroll), -1);
        // Position 0, because the receiving inventory is empty each time; the bag too, having
        // given the scroll away in the first step.
        EXPECT_EQ(GetInventoryOf(step.to, &m_map)->FindItem(scroll), 0);
        EXPECT_EQ(FindItemHolder(&m_map, scroll).GetHolderId(), step.to);
    }
}

// Moving an equipped item is refused outright, not turned into an unequip and a move. Slot and
// both inventories have to be as before, and the caller has to unequip first.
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

// Every bad combination has to be refused by the check and by the apply alike, with both
// inventories left as they were.
TEST_F(ItemVisitorTest, ExchangingIsRefusedForBadHoldersAndItems) {
    const CNorvastID carried = AddTestItem(m_map, sample::kScroll);
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, carried, &m_map));
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {sample::kArmour});
    const CNorvastID inBag = bag->GetInventory().GetItems().front();
    // A broken state: one item listed by two holders.
    const CNorvastID twice = AddTestItem(m_map, sample::kValuable);
    // Added after the armour here and after the scroll in the stack, so those two keep position 0,
    // which the loop below relies on.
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
    // The row with a second holder of another class passes the scroll's own id as its destination,
    // an existing object that is not a holder.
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
        // The check runs first, so its refusal cannot be the result of something the apply changed
        // in the same row.
        EXPECT_FALSE(VisitorExchangeItem(row.from, row.to, row.item, &m_map, kVisitorCheck)) << row.what;
        EXPECT_FALSE(VisitorExchangeItem(row.from, row.to, row.item, &m_map, kVisitorApply)) << row.what;
        EXPECT_EQ(m_stack->GetInventory().FindItem(carried), 0) << row.what;
        EXPECT_EQ(bag->GetInventory().FindItem(inBag), 0) << row.what;
    }
}

// The visitor returns only success or failure, so the test reads the map's next item id beforehand
// and uses it to find the new object. This works as long as nothing else creates an item in
// between.
TEST_F(ItemVisitorTest, CreatingAnItemInEachKindOfHolder) {
    using IdSet = CNorvastScenarioMap::IdSet;
    CNorBag* bag = AddTestBag(m_map, CKyPoint(3, 3), {});
    CNorVillage* village = AddVillage(kHumanPlayer, CKyPoint(20, 20));
    const CNorvastID holders[] = {m_stack->GetId(), village->GetId(), bag->GetId()};
    for (const CNorvastID& holder : holders) {
        const CNorvastID next = m_map.GetNextId(CNorItem::kType);
        // Clears the changed and added sets, so that each holder's round sees only its own
        // effects.
        m_map.ResetChanges();
        // A check creates nothing, and finds nothing for change.
        EXPECT_TRUE(VisitorCreateItem(holder, Gid(sample::kTalisman), &m_map, kVisitorCheck));
        EXPECT_TRUE(m_map.GetChangedSet().empty());
        EXPECT_TRUE(m_map.GetAddedSet().empty());
        // A check must not use up an id either; otherwise the id read above would no longer be the
        // new item's.
        EXPECT_EQ(m_map.GetNextId(CNorItem::kType), next);

        ASSERT_TRUE(VisitorCreateItem(holder, Gid(sample::kTalisman), &m_map, kVisitorApply));
        // Exactly one object was added, under the predicted id.
        EXPECT_EQ(m_map.GetAddedSet(), (IdSet{next}));
        EXPECT_EQ(GetItem(&m_map, next)->GetItemType(), Gid(sample::kTalisman));
        EXPECT_EQ(FindItemHolder(&m_map, next).GetHolderId(), holder);
        EXPECT_EQ(GetTalismanCharges(&m_map)->GetTalismanCharge(next), 5);
    }
    // Other items get no charges entry.
    const CNorvastID scroll = m_map.GetNextId(CNorItem::kType);
    ASSERT_TRUE(VisitorCreateItem(m_stack->GetId(), Gid(sample::kScroll), &m_map, kVisitorApply));
    EXPECT_FALSE(GetTalismanCharges(&m_map)->IsListed(scroll));

    const CNorvastID player = PlayerIdsOf(kHumanPlayer).player;
    struct Row {
        const char* what;
        CNorvastID holder;
        CNorvastID type;
    };
    // The second row names a unit type where an item type is needed, and the one before the last
    // uses the scroll just created as a holder.
    const Row rows[] = {
        {"a missing item type", m_stack->GetId(), Gid("G000IG00ff")},
        {"a type of another class", m_stack->GetId(), Gid(sample::kTalismanLeader)},
        {"a missing holder", ObjectId(CNorStack::kType, 90), Gid(sample::kScroll)},
        {"a missing city", ObjectId(CFortification::kType, 90), Gid(sample::kScroll)},
        {"a holder of another class", player, Gid(sample::kScroll)},
        {"an item as holder", scroll, Gid(sample::kScroll)},
        {"empty ids", CNorvastID(), CNorvastID()},
    };
    for (const Row& row : rows) {
        const CNorvastID next = m_map.GetNextId(CNorItem::kType);
        EXPECT_FALSE(VisitorCreateItem(row.holder, row.type, &m_map, kVisitorApply)) << row.what;
        // An unchanged next id shows that the refusal came without an item being numbered.
        EXPECT_EQ(m_map.GetNextId(CNorItem::kType), next) << row.what;
    }
}

// Equipping needs an existing item that this stack carries, a slot from 0 to 6 that suits it and
// is empty, a living leader, and an item not already worn in another slot.
TEST_F(ItemVisitorTest, EquippingAnItem) {
    CNorStack* armoured = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(12, 10));
    const CNorvastID armour = AddTestItem(m_map, sample::kArmour);
    ASSERT_TRUE(armoured->GetInventory().AddItem(m_visitor, armour, &m_map));
    const CNorvastID carried = AddTestItem(m_map, sample::kScroll);
    ASSERT_TRUE(m_stack->GetInventory().AddItem(m_visitor, carried, &m_map));
    // Exists in the map but is in no inventory, which separates an item that is not carried from
    // one that is missing.
    const CNorvastID loose = AddTestItem(m_map, sample::kArmour);
    const CNorvastID modifier = Gid("G000UM0001");
    const int32_t slot = CNorStack::kSlotArtifact1;

    struct Row {
        const char* what;
        CNorvastID stack;
        CNorvastID item;
        int32_t slot;
    };
    const Row rows[] = {
        {"a missing item", armoured->GetId(), ObjectId(CNorItem::kType, 90), slot},
        {"an item of another class", armoured->GetId(), armoured->GetLeader(), slot},
        {"an item the stack does not carry", armoured->GetId(), loose, slot},
        {"an item of another stack", armoured->GetId(), carried, slot},
        {"a missing stack", ObjectId(CNorStack::kType, 90), armour, slot},
        {"a stack of another class", PlayerIdsOf(kHumanPlayer).player, armour, slot},
        {"a slot for another category", armoured->GetId(), armour, CNorStack::kSlotBoots},
        {"a slot below 0", armoured->GetId(), armour, -1},
        {"a slot above 6", armoured->GetId(), armour, 7},
        {"empty ids", CNorvastID(), CNorvastID(), slot},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(VisitorEquipItem(row.stack, row.item, row.slot, &m_map, kVisitorApply)) << row.what;
        // The first artifact slot is checked even in rows that name another slot, so an item put
        // in the wrong place is noticed as well.
        EXPECT_TRUE(armoured->GetSlot(slot).IsEmpty()) << row.what;
    }

    // A dead leader equips nothing.
    ASSERT_TRUE(armoured->SetLeaderAlive(m_visitor, false));
    // The check alone already refuses. The leader is revived on the next line, and the same call
    // then succeeds, so his death was the only obstacle.
    EXPECT_FALSE(VisitorEquipItem(armoured->GetId(), armour, slot, &m_map, kVisitorCheck));
    ASSERT_TRUE(armoured->SetLeaderAlive(m_visitor, true));

    m_map.ResetChanges();
    EXPECT_TRUE(VisitorEquipItem(armoured->GetId(), armour, slot, &m_map, kVisitorCheck));
    EXPECT_TRUE(armoured->GetSlot(slot).IsEmpty());
    EXPECT_TRUE(m_map.GetChangedSet().empty());
    ASSERT_TRUE(VisitorEquipItem(armoured->GetId(), armour, slot, &m_map, kVisitorApply));
    EXPECT_EQ(armoured->GetEquippedItem(slot), armour);
    // The armour's modifier reaches the leader as part of equipping, with no separate call.
    EXPECT_TRUE(UnitHas(armoured->GetLeader(), modifier));
    // The same item again (its modifiers would count twice), and another into the full slot.
    EXPECT_FALSE(
        VisitorEquipItem(armoured->GetId(), armour, CNorStack::kSlotArtifact2, &m_map, kVisitorApply));
    const CNorvastID second = AddTestItem(m_map, sample::kArmour);
    ASSERT_TRUE(armoured->GetInventory().AddItem(m_visitor, second, &m_map));
    EXPECT_FALSE(VisitorEquipItem(armoured->GetId(), second, slot, &m_map, kVisitorApply));
}

// An item may fit its slot and still be refused because it would give the leader nothing new.
TEST_F(ItemVisitorTest, EquippingBootsThatAddNothingIsRefused) {
    // This leader walks through forest already, which is all the boots teach.
    const char* const kTravelLeader = "G000UU0013";
    const char* const kBoots = "G000IG0006";
    CNorStack* walker = AddTestStack(m_map, kHumanPlayer, kTravelLeader, CKyPoint(14, 10));
    const CNorvastID boots = AddTestItem(m_map, kBoots);
    ASSERT_TRUE(walker->GetInventory().AddItem(m_visitor, boots, &m_map));
    // These two assertions isolate the reason: the boots pass the ordinary equip test but add
    // nothing to this leader, so the refusal below can only be checked against the second
    // condition.
    ASSERT_TRUE(walker->CanEquipItem(&m_map, boots, CNorStack::kSlotBoots, true));
    ASSERT_FALSE(walker->ItemAddsToLeader(&m_map, Gid(kBoots)));
    EXPECT_FALSE(VisitorEquipItem(walker->GetId(), boots, CNorStack::kSlotBoots, &m_map, kVisitorApply));
    EXPECT_TRUE(walker->GetSlot(CNorStack::kSlotBoots).IsEmpty());
}

// Creating a talisman gives it 5 charges. Setting replaces the count, removing takes one charge,
// and both refuse items that are not talismans.
TEST_F(ItemVisitorTest, TalismanCharges) {
    const CNorvastID talisman = m_map.GetNextId(CNorItem::kType);
    ASSERT_TRUE(VisitorCreateItem(m_stack->GetId(), Gid(sample::kTalisman), &m_map, kVisitorApply));
    // This pointer is kept for the whole test and read after every change, so it relies on the
    // charges object being changed in place.
    const CNorTalismanCharges* charges = GetTalismanCharges(&m_map);
    ASSERT_EQ(charges->GetTalismanCharge(talisman), 5);

    struct Step {
        int32_t count;
        int32_t expected;
    };
    // The first step goes above the initial 5, so that is no upper limit. The last leaves 1
    // charge, which the removals below depend on.
    for (const Step& step : {Step{8, 8}, Step{2, 2}, Step{1, 1}}) {
        EXPECT_TRUE(VisitorSetTalismanCharge(talisman, step.count, &m_map, kVisitorApply)) << step.count;
        EXPECT_EQ(charges->GetTalismanCharge(talisman), step.expected) << step.count;
    }
    m_map.ResetChanges();
    EXPECT_TRUE(VisitorRmvTalismanCharge(talisman, &m_map, kVisitorCheck));
    EXPECT_TRUE(VisitorSetTalismanCharge(talisman, 4, &m_map, kVisitorCheck));
    // Still 1: neither check took a charge or stored the 4.
    EXPECT_EQ(charges->GetTalismanCharge(talisman), 1);
    EXPECT_TRUE(m_map.GetChangedSet().empty());
    EXPECT_TRUE(VisitorRmvTalismanCharge(talisman, &m_map, kVisitorApply));
    EXPECT_EQ(charges->GetTalismanCharge(talisman), 0);
    // No charge left to take.
    EXPECT_FALSE(VisitorRmvTalismanCharge(talisman, &m_map, kVisitorApply));
    EXPECT_EQ(charges->GetTalismanCharge(talisman), 0);

    // A talisman without an entry has no charges to take, and none can be set.
    const CNorvastID bare = AddTestItem(m_map, sample::kTalisman);
    // The helper had given the talisman an entry, as the successful removal shows; taking it out
    // leaves a real talisman with no charges record.
    ASSERT_TRUE(GetTalismanChargesForChange(&m_map)->RemoveTalisman(m_visitor, bare));
    EXPECT_FALSE(VisitorRmvTalismanCharge(bare, &m_map, kVisitorApply));
    // The check passes although the apply on the next line fails, so a passed check does not prove
    // that an entry exists. Callers have to look at the result of the apply too.
    EXPECT_TRUE(VisitorSetTalismanCharge(bare, 3, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorSetTalismanCharge(bare, 3, &m_map, kVisitorApply));
    EXPECT_FALSE(charges->IsListed(bare));

    const CNorvastID scroll = AddTestItem(m_map, sample::kScroll);
    struct Row {
        const char* what;
        CNorvastID item;
        int32_t count;
    };
    const Row rows[] = {
        {"a missing item", ObjectId(CNorItem::kType, 90), 3},
        {"an item of another class", m_stack->GetId(), 3},
        {"an item that is no talisman", scroll, 3},
        {"the empty id", CNorvastID(), 3},
        {"a count of 0", talisman, 0},
        {"a negative count", talisman, -4},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(VisitorSetTalismanCharge(row.item, row.count, &m_map, kVisitorApply)) << row.what;
        // The two rows with a bad count use the real talisman, and removal takes no count, so they
        // would say nothing about it.
        if (row.item != talisman) {
            EXPECT_FALSE(VisitorRmvTalismanCharge(row.item, &m_map, kVisitorApply)) << row.what;
        }
    }
    // The counts 0 and -4 were refused without being stored, so the talisman still stands at 0.
    EXPECT_EQ(charges->GetTalismanCharge(talisman), 0);
}
