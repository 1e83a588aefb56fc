// Items and inventories: the item type an item must have, the list rules of an inventory and of a
// stack's inventory, their streams and load errors, destroying every item of a holder, and the
// item queries over a scenario.
#include "ScenMapFixture.h"
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// Each test gets its own scenario map, a visitor bound to that map and a temporary directory for
// stream files. m_map is declared before m_visitor because members are built in declaration order
// and the visitor takes the map's address.
class InventoryTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
    }
    // Copies the list by value, so the result can be compared with a literal list and also kept as
    // a snapshot while the inventory changes.
    std::vector<CNorvastID> Items(const CNorInventory& inventory) const {
        return std::vector<CNorvastID>(inventory.GetItems().begin(), inventory.GetItems().end());
    }
    std::string Path(const char* name) const { return m_dir / name; }

    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
    kytest::TempDir m_dir;
};

} // namespace

TEST_F(InventoryTest, AnItemTakesOnlyATypeTheGlobalDataHas) {
    CNorItem item(ObjectId(CNorItem::kType, 4));
    EXPECT_TRUE(item.GetItemType().IsEmpty());
    // A refused type leaves the item as it was, here still without a type. The empty identifier
    // below is refused as well, and then the armour type set before it stays.
    EXPECT_FALSE(item.SetItemType(m_visitor, Gid("G000IG00ff")));
    EXPECT_TRUE(item.GetItemType().IsEmpty());
    EXPECT_TRUE(item.SetItemType(m_visitor, Gid(sample::kArmour)));
    EXPECT_FALSE(item.SetItemType(m_visitor, CNorvastID()));
    EXPECT_EQ(item.GetItemType(), Gid(sample::kArmour));
}

TEST_F(InventoryTest, ListRules) {
    const CNorvastID sword = AddTestItem(m_map, sample::kArmour);
    const CNorvastID potion = AddTestItem(m_map, sample::kHealPotion);
    const CNorvastID scroll = AddTestItem(m_map, sample::kScroll);
    CNorInventory inventory;
    // On an empty inventory a search gives -1, an index gives null and a removal gives false; none
    // of them is an error.
    EXPECT_EQ(inventory.FindItem(sword), -1);
    EXPECT_EQ(inventory.GetItem(0), nullptr);
    EXPECT_FALSE(inventory.RemoveItem(m_visitor, sword, &m_map));

    // An identifier that names no item, or another kind of object, is refused.
    EXPECT_FALSE(inventory.AddItem(m_visitor, ObjectId(CNorItem::kType, 99), &m_map));
    // The player's identifier is of another kind than an item's, so this refusal differs from the
    // one above, where the kind is right but the number names nothing.
    EXPECT_FALSE(inventory.AddItem(m_visitor, PlayerIdsOf(kHumanPlayer).player, &m_map));
    for (const CNorvastID& item : {sword, potion, scroll})
        EXPECT_TRUE(inventory.AddItem(m_visitor, item, &m_map));
    // The potion is already listed, so the second add is refused and the count stays at 3 instead
    // of growing to 4.
    EXPECT_FALSE(inventory.AddItem(m_visitor, potion, &m_map));
    EXPECT_EQ(Items(inventory), (std::vector<CNorvastID>{sword, potion, scroll}));
    EXPECT_EQ(inventory.GetItemCount(), 3);
    // With three items the valid indices are 0 to 2. Both neighbours of that range, -1 and 3, give
    // null, so callers must test the pointer before they use it.
    EXPECT_EQ(inventory.GetItem(-1), nullptr);
    EXPECT_EQ(inventory.GetItem(3), nullptr);
    ASSERT_NE(inventory.GetItem(2), nullptr);
    EXPECT_EQ(*inventory.GetItem(2), scroll);
    EXPECT_EQ(inventory.FindItem(potion), 1);
    // CanHold says yes to a bag's identifier, so its answer is not a check that the identifier
    // names an item.
    EXPECT_TRUE(inventory.CanHold(ObjectId(CNorBag::kType, 0), &m_map));

    EXPECT_TRUE(inventory.RemoveItem(m_visitor, sword, &m_map));
    EXPECT_FALSE(inventory.RemoveItem(m_visitor, sword, &m_map));
    // Removal closes the gap and keeps the order: the potion moves from index 1 to 0 and the
    // scroll from 2 to 1, so an index held across a removal is stale.
    EXPECT_EQ(Items(inventory), (std::vector<CNorvastID>{potion, scroll}));
    EXPECT_TRUE(inventory.IsValid(&m_map));
    // Erasing the object from the map does not go through the inventory, which still lists the
    // scroll. IsValid turns false because it checks the list against the map.
    m_map.EraseObject(scroll);
    EXPECT_FALSE(inventory.IsValid(&m_map));
}

TEST_F(InventoryTest, AStackKeepsAnEquippedItemUntilItIsUnequipped) {
    const CNorvastID banner = AddTestItem(m_map, sample::kBanner);
    const CNorvastID armour = AddTestItem(m_map, sample::kArmour);
    // The test owns the slot array and the inventory works on it through a pointer. The slots are
    // filled only after SetStack, and the removals still see them, so the array must live as long
    // as the inventory uses it.
    CNorvastID slots[CNorInventoryStack::kEquipmentSlots];
    CNorInventoryStack inventory;
    inventory.SetStack(nullptr, slots);
    ASSERT_TRUE(inventory.AddItem(m_visitor, banner, &m_map));
    ASSERT_TRUE(inventory.AddItem(m_visitor, armour, &m_map));
    // Adding an item does not equip it; a slot has to name it. The two items sit in slots 0 and 6,
    // so a check that looked at the first slot alone would let the armour go.
    slots[0] = banner;
    slots[6] = armour;
    EXPECT_FALSE(inventory.RemoveItem(m_visitor, banner, &m_map));
    EXPECT_FALSE(inventory.RemoveItem(m_visitor, armour, &m_map));
    EXPECT_EQ(inventory.GetItemCount(), 2);
    // Emptying slot 6 frees the armour alone. The banner is still named by slot 0 and remains in
    // the list.
    slots[6] = CNorvastID();
    EXPECT_TRUE(inventory.RemoveItem(m_visitor, armour, &m_map));
    EXPECT_EQ(Items(inventory), std::vector<CNorvastID>{banner});
}

TEST_F(InventoryTest, StreamKeepsTheOrder) {
    const CNorvastID holder = ObjectId(CNorBag::kType, 3);
    CNorInventory written;
    std::vector<CNorvastID> items;
    // Indices 0, 1 and 2 are the scroll, the armour and the potion. Adding them as 2, 0, 1 makes
    // the list potion, scroll, armour.
    for (const char* type : {sample::kScroll, sample::kArmour, sample::kHealPotion})
        items.push_back(AddTestItem(m_map, type));
    // Not in identifier order, so that the order read back is the list's own.
    for (size_t i : {2u, 0u, 1u})
        ASSERT_TRUE(written.AddItem(m_visitor, items[i], &m_map));
    // Writing and reading must be given the same holder, because the holder's identifier is the
    // key of the inventory's data in the stream.
    WriteFields(Path("inv.sg"), [&](INorvastStream& s) { written.Stream(s.GetEnv(), holder); });
    CNorInventory read;
    ReadFields(Path("inv.sg"), [&](INorvastStream& s) { read.Stream(s.GetEnv(), holder); });
    EXPECT_EQ(Items(read), Items(written));
    // The count travels under the holder's identifier.
    const std::vector<uint8_t> count = IntField(Text(holder), 3);
    // Searches the raw bytes of the file for an integer field that is named by the holder's text
    // and has the value 3, the number of items written.
    EXPECT_NE(Find(kytest::ReadBytes(Path("inv.sg")), std::string(count.begin(), count.end())),
              std::string::npos);
}

TEST_F(InventoryTest, LoadErrors) {
    const CNorvastID holder = ObjectId(CNorBag::kType, 3);
    const CNorvastID item = ObjectId(CNorItem::kType, 5);
    // count is what the stream claims and records is what it really holds, so the two can
    // disagree. An empty message means that some error must come, whatever its text.
    struct Row {
        const char* what;
        int32_t count;
        std::vector<CNorvastID> records;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"an item listed twice",
         3,
         {item, ObjectId(CNorItem::kType, 6), item},
         "Inventory: Duplicate item 'S001IM0005'. Inventory 'S001BG0003'"},
        // A count that no data backs must fail as the missing record, not as an allocation.
        {"a count of INT32_MAX", INT32_MAX, {item}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The stream is written by hand because AddItem refuses duplicates, so an inventory could
        // not produce the first row. The records are keyed by INV_ID, and the count goes through
        // its own call.
        WriteFields(Path("bad.sg"), [&](INorvastStream& s) {
            CStreamKeys keys;
            keys.AddId("INV_ID", holder);
            StreamOpener records(s.GetEnv(), "SInventr.dbf", keys);
            // StreamListCount takes a pointer to a value it may change, so the constant row's
            // count is copied first. The loop below copies each identifier for the same reason.
            int32_t count = row.count;
            StreamListCount(s.GetEnv(), kCountInventoryContent, holder, &count);
            for (CNorvastID id : row.records) {
                records->BegRecord();
                records->StreamId("ITEM_ID", &id);
                records->EndRecord();
            }
            records.Close();
        });
        CNorInventory inventory;
        // The inventory starts with one item, so a list left alone by the failed load can be told
        // from one that was cleared.
        ASSERT_TRUE(inventory.AddItem(m_visitor, AddTestItem(m_map, sample::kArmour), &m_map));
        const std::vector<CNorvastID> before = Items(inventory);
        // ErrorOf turns the failure of the load into text, and an empty text would mean that the
        // load went through.
        const std::string error = ErrorOf([&] {
            ReadFields(Path("bad.sg"), [&](INorvastStream& s) { inventory.Stream(s.GetEnv(), holder); });
        });
        if (row.message.empty())
            EXPECT_NE(error, "") << error;
        else
            EXPECT_EQ(error, row.message);
        // A failed load leaves the list as it was.
        EXPECT_EQ(Items(inventory), before);
    }
}

TEST_F(InventoryTest, AnItemOfAnUnknownTypeFailsItsStream) {
    // SetItemType refuses this type, so no item object could be made to write it. The record is
    // therefore put together field by field.
    WriteFields(Path("item.sg"), [&](INorvastStream& s) {
        StreamOpener item(s.GetEnv(), "SItem.dbf", CStreamKeys());
        item->BegRecord();
        CNorvastID id = ObjectId(CNorItem::kType, 2);
        CNorvastID type = Gid("G000IG00ff");
        item->StreamId("ITEM_ID", &id);
        item->StreamId("ITEM_TYPE", &type);
        item->EndRecord();
        item.Close();
    });
    CNorItem item(ObjectId(CNorItem::kType, 2));
    EXPECT_EQ(ErrorOf([&] {
                  ReadFields(Path("item.sg"), [&](INorvastStream& s) { item.Stream(&m_map, s.GetEnv()); });
              }),
              "NorItem: Invalid type 'G000IG00ff'. Item 'S001IM0002'");
    // The unknown type is not kept after the failure: the item is still without one.
    EXPECT_TRUE(item.GetItemType().IsEmpty());
    // Writing an item without a type fails the same way, before a wrong record could be read back.
    CNorItem empty(ObjectId(CNorItem::kType, 3));
    EXPECT_EQ(ErrorOf([&] {
                  WriteFields(Path("empty.sg"), [&](INorvastStream& s) { empty.Stream(&m_map, s.GetEnv()); });
              }),
              "NorItem: Invalid type 'G000000000'. Item 'S001IM0003'");
}

TEST_F(InventoryTest, DestroyingEveryItemOfABag) {
    // The talisman comes first in the bag, so items[0] below is the one with charges.
    CNorBag* bag = AddTestBag(m_map, CKyPoint(5, 6), {sample::kTalisman, sample::kArmour, sample::kScroll});
    const std::vector<CNorvastID> items = Items(bag->GetInventory());
    // Shows that the talisman is listed with its 5 charges beforehand; without this the IsListed
    // check below could pass on a talisman that was never recorded.
    ASSERT_EQ(GetTalismanCharges(&m_map)->GetTalismanCharge(items[0]), 5);
    // Clears what building the bag recorded, so the erased set afterwards counts the destruction
    // alone: 3 items, and not the bag itself.
    m_map.ResetChanges();
    EXPECT_TRUE(DestroyAllItems(bag->GetId(), bag->GetInventory(), &m_map));
    EXPECT_EQ(bag->GetInventory().GetItemCount(), 0);
    for (const CNorvastID& item : items)
        EXPECT_EQ(m_map.FindObject(item), nullptr);
    EXPECT_FALSE(GetTalismanCharges(&m_map)->IsListed(items[0]));
    EXPECT_EQ(m_map.GetErasedSet().size(), 3u);
    // Nothing left: true again.
    EXPECT_TRUE(DestroyAllItems(bag->GetId(), bag->GetInventory(), &m_map));

    // An item the bag lists but the map lacks stops the destruction at once.
    CNorBag* second = AddTestBag(m_map, CKyPoint(7, 6), {sample::kArmour, sample::kScroll});
    const std::vector<CNorvastID> left = Items(second->GetInventory());
    // The erased item is the first of the list, so the destruction stops before it has removed
    // anything. The bag keeps both entries, the missing one included, and the scroll survives in
    // the map.
    m_map.EraseObject(left[0]);
    EXPECT_FALSE(DestroyAllItems(second->GetId(), second->GetInventory(), &m_map));
    EXPECT_EQ(Items(second->GetInventory()), left);
    EXPECT_NE(m_map.FindObject(left[1]), nullptr);
}

TEST_F(InventoryTest, ItemValues) {
    const CNorvastID fresh = AddTestItem(m_map, sample::kTalisman);
    const CNorvastID spent = AddTestItem(m_map, sample::kTalisman);
    const CNorvastID unlisted = AddTestItem(m_map, sample::kTalisman);
    CNorTalismanCharges* charges = GetTalismanChargesForChange(&m_map);
    // A new talisman has 5 charges worth 2250 gold, which is 450 for each charge. After spending 2
    // there are 3 left, and 3 x 450 gives the 1350 in the table.
    ASSERT_TRUE(charges->SpendTalismanCharges(m_visitor, spent, 2));
    // The object stays in the map and only its charge entry goes, so its value is 0 although its
    // type has one.
    ASSERT_TRUE(charges->RemoveTalisman(m_visitor, unlisted));
    const CNorvastID armour = AddTestItem(m_map, sample::kArmour);
    struct Row {
        const char* what;
        CNorvastID id;
        const char* value;
    };
    const Row rows[] = {
        {"a talisman type counts 5 charges", Gid(sample::kTalisman), "G2250:R0000:Y0000:E0000:W0000"},
        {"a new talisman", fresh, "G2250:R0000:Y0000:E0000:W0000"},
        {"a talisman with 3 charges left", spent, "G1350:R0000:Y0000:E0000:W0000"},
        {"a talisman without charges recorded", unlisted, "G0000:R0000:Y0000:E0000:W0000"},
        {"an armour item", armour, "G0400:R0000:Y0000:E0000:W0000"},
        {"an armour type", Gid(sample::kArmour), "G0400:R0000:Y0000:E0000:W0000"},
        {"a missing item", ObjectId(CNorItem::kType, 77), "G0000:R0000:Y0000:E0000:W0000"},
        {"a missing type", Gid("G000IG00ff"), "G0000:R0000:Y0000:E0000:W0000"},
    };
    // The same function takes an item type and an item object, and an identifier that names
    // neither gives zero instead of an error.
    for (const Row& row : rows)
        EXPECT_EQ(ComputeItemValue(&m_map, row.id), CCurrency(row.value)) << row.what;

    // The gold part is held at 9999.
    ScopedGlobalsVariant dear([](kytest::TestWorld& world) {
        // Five charges at 2500 would make 12500 gold, which is cut to 9999. The R part stays at 3,
        // so it is not multiplied by the charges.
        world.Set("GItem.dbf", "ITEM_ID", sample::kTalisman, "VALUE", "G2500:R0003:Y0000:E0000:W0000");
    });
    ASSERT_EQ(dear.GetError(), "");
    EXPECT_EQ(ComputeItemValue(&m_map, Gid(sample::kTalisman)), CCurrency("G9999:R0003:Y0000:E0000:W0000"));
}

TEST_F(InventoryTest, PotionTypesAndHolderSearches) {
    const std::pair<const char*, bool> potions[] = {
        {sample::kBoostPotion, true},     {sample::kHealPotion, true}, {sample::kRevivePotion, true},
        {sample::kPermanentPotion, true}, {sample::kScroll, false},    {sample::kTalisman, false},
        {sample::kArmour, false},         {"G000IG00ff", false},
    };
    // A type that the global data lacks is simply no potion.
    for (const auto& [type, potion] : potions)
        EXPECT_EQ(IsPotionType(Gid(type)), potion) << type;

    CNorBag* bag = AddTestBag(m_map, CKyPoint(1, 1), {sample::kScroll, sample::kArmour});
    EXPECT_TRUE(HolderHasItemOfType(&m_map, Gid(sample::kArmour), bag->GetId()));
    EXPECT_FALSE(HolderHasItemOfType(&m_map, Gid(sample::kTalisman), bag->GetId()));
    // Here the type is one the first bag does hold, so false comes from the holder being absent.
    EXPECT_FALSE(HolderHasItemOfType(&m_map, Gid(sample::kArmour), ObjectId(CNorBag::kType, 40)));
    // The addresses are compared, so the result must be the bag's own inventory and not a copy. A
    // player's identifier gives null, which callers have to expect.
    EXPECT_EQ(GetInventoryOf(bag->GetId(), &m_map), &bag->GetInventory());
    EXPECT_EQ(GetInventoryOf(PlayerIdsOf(kHumanPlayer).player, &m_map), nullptr);
}
