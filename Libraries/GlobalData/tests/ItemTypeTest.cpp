// The item types ("GItem.dbf") on the sample set: every class reads the base fields and its own
// fields only, answers its own extension, and links against the tables that are loaded.
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CItemBase.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TItemTypeList.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

using kytest::Id;
using kytest::TestWorld;

namespace {

// The fields that some classes read after the base fields.
const char* const kClassFields[] = {"MOD_EQUIP", "ATTACK_ID",  "SPELL_ID",
                                    "CASTING",   "MOD_POTION", "HP_POTION"};

// Every test follows the same order: change the sample rows through Items or Set, call
// m_world.Build(), then LoadItems, and only then look items up. GoogleTest makes a new fixture
// object for each test, so edits do not leak from one test to another, but inside a test they add
// up unless the rows are put back.
class ItemTypes : public ::testing::Test {
protected:
    CSampleTable& Items() { return m_world.Table("GItem.dbf"); }
    void Set(const std::string& item, const std::string& field, const std::string& value) {
        m_world.Set("GItem.dbf", "ITEM_ID", item, field, value);
    }
    // Gives "" on success, or else the message of the error. The list is built as an argument of
    // Set, so when loading throws, Set is never entered and the slot keeps what it held before.
    std::string LoadItems() {
        return TestWorld::Error([&] {
            Holder().Tables().Set(kSlotItemTypes, LoadItemTypes(Holder().Tables(), m_world.Globals().c_str(),
                                                                m_world.Env(), Holder()));
        });
    }
    // Null means either that no list is in the slot or that the list has no such identifier, so
    // callers assert on the result before they read from it.
    const IItem* Item(const char* id) {
        const TItemTypeList* items = Holder().GetItemTypes();
        return items ? items->Find(CNorvastID::FromString(id)) : nullptr;
    }
    // The first sample item of a category.
    std::string ItemOf(const std::string& category) {
        // The ITEM_CAT column holds the number of the category and not its text, so the text is
        // first turned into its ID through LMagItm.dbf. Both sides are compared as the strings
        // stored in the tables.
        const std::string value = m_world.Value("LMagItm.dbf", "TEXT", category, "ID");
        int cat = Items().FieldIndex("ITEM_CAT"), id = Items().FieldIndex("ITEM_ID");
        for (const CSampleTable::Row& row : Items().rows)
            if (row[static_cast<size_t>(cat)] == value) return row[static_cast<size_t>(id)];
        // ADD_FAILURE records the failure and goes on. The ASSERT macros return without a value
        // and so cannot be used in a function that returns a string.
        ADD_FAILURE() << "no item of " << category;
        return "";
    }
    CGlobalData& Holder() { return m_world.Holder(); }

    TestWorld m_world;
};

// One expected class. The names in own must be spelled as in kClassFields, since the test makes
// every field of that list unreadable unless own contains it.
struct ClassCase {
    const char* category;
    // Being a set, it ignores the order in which the names are written: {"ATTACK_ID", "MOD_EQUIP"}
    // and {"MOD_EQUIP", "ATTACK_ID"} are the same expectation.
    std::set<std::string> own; // the class fields it reads
    const char* extension;     // the type name of its extension, or null
};

// One row for each of the fifteen item categories, the same number that the enumeration catalogue
// expects for LItemCategory. A new category needs a row here, or its fields and extension go
// untested.
const ClassCase kClasses[] = {
    {"L_VALUABLE", {}, nullptr},
    {"L_SPECIAL", {}, nullptr},
    {"L_POTION_REVIVE", {}, nullptr},
    {"L_ARMOR", {"MOD_EQUIP", "ATTACK_ID"}, IItemExEquipment::kTypeName},
    {"L_WEAPON", {"MOD_EQUIP", "ATTACK_ID"}, IItemExEquipment::kTypeName},
    {"L_JEWEL", {"MOD_EQUIP", "ATTACK_ID"}, IItemExEquipment::kTypeName},
    {"L_BANNER", {"MOD_EQUIP", "ATTACK_ID"}, IItemExEquipment::kTypeName},
    {"L_TRAVEL_ITEM", {"MOD_EQUIP", "ATTACK_ID"}, IItemExEquipment::kTypeName},
    {"L_ORB", {"ATTACK_ID", "MOD_EQUIP"}, IItemExEquipment::kTypeName},
    {"L_TALISMAN", {"ATTACK_ID", "MOD_EQUIP"}, IItemExEquipment::kTypeName},
    {"L_SCROLL", {"SPELL_ID"}, IItemExSpell::kTypeName},
    {"L_WAND", {"SPELL_ID", "CASTING"}, IItemExSpell::kTypeName},
    {"L_POTION_BOOST", {"MOD_POTION"}, IItemExPotionBoost::kTypeName},
    {"L_POTION_PERMANENT", {"MOD_POTION"}, IItemExPotionBoost::kTypeName},
    {"L_POTION_HEAL", {"HP_POTION"}, IItemExPotionHeal::kTypeName},
};

// A value that no reader accepts for the field.
std::string Unreadable(const std::string& field) {
    // The healing points fail while the field is being read, the others fail as an invalid value,
    // and the test expects a different message for each. The word "unreadable" has ten characters,
    // as many as an identifier such as G000IG0001, so it is refused for its content and not for
    // its length.
    return field == "HP_POTION" ? "lots" : "unreadable";
}

} // namespace

// Every class loads with unreadable values in the fields it does not read, and fails on an
// unreadable value in each field it does read, naming that field.
TEST_F(ItemTypes, EveryClassReadsOnlyItsOwnFields) {
    // The untouched rows are put back for each class, so that the unreadable values written for
    // one class cannot make the load of the next one fail.
    const CSampleTable original = Items();
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.category);
        Items() = original;
        const std::string id = ItemOf(c.category);
        for (const char* field : kClassFields)
            if (!c.own.count(field)) Set(id, field, Unreadable(field));
        // In this snapshot only the fields foreign to the class are unreadable. Each round of the
        // inner loop starts from it, so exactly one field that the class reads is bad, and the
        // message can only come from that one.
        const CSampleTable others = Items();
        m_world.Build();
        ASSERT_EQ(LoadItems(), "");
        const IItem* item = Item(id.c_str());
        ASSERT_NE(item, nullptr);
        // Confirms that the row was read as the intended category. Otherwise the extension checks
        // below could pass or fail for the wrong class.
        EXPECT_STREQ(item->GetCategory().GetText(), c.category);
        for (const char* name : {IItemExEquipment::kTypeName, IItemExSpell::kTypeName,
                                 IItemExPotionBoost::kTypeName, IItemExPotionHeal::kTypeName}) {
            // The null test comes first because strcmp must not be given a null pointer. For
            // L_WAND, offered is true for IItemExSpell and false for the other three names; for
            // L_VALUABLE it is false for all four.
            bool offered = c.extension && std::strcmp(name, c.extension) == 0;
            EXPECT_EQ(item->GetExtension(name) != nullptr, offered) << name;
        }
        // A null name and the name of the base interface are both answered with null, so
        // GetExtension must cope with null before it compares names.
        EXPECT_EQ(item->GetExtension(nullptr), nullptr);
        EXPECT_EQ(item->GetExtension("IItem"), nullptr);

        // Classes without own fields, such as L_VALUABLE, skip this loop; for them the successful
        // load above is the whole check.
        for (const std::string& field : c.own) {
            SCOPED_TRACE(field);
            Items() = others;
            Set(id, field, Unreadable(field));
            m_world.Build();
            std::string message = LoadItems();
            // Only the start of the message is given. A read error goes on with the table's own
            // error text, and an invalid value goes on with the closing quote and whatever follows
            // the table name.
            std::string expected = field == "HP_POTION"
                                       ? "DB: Error reading field 'HP_POTION' in table '" +
                                             m_world.TableName("GItem.dbf") + "' \n"
                                       : "DB: Invalid value 'unreadable' in field '" + field +
                                             "'.\n    Table is '" + m_world.TableName("GItem.dbf");
            // With position 0, rfind can match only at the very start, so this is a "starts with"
            // test; on failure the whole message is printed.
            EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
        }
    }
}

// What each class answers through its extension, on the sample rows.
TEST_F(ItemTypes, ExtensionsAnswerTheRow) {
    m_world.Build();
    ASSERT_EQ(LoadItems(), "");
    // ToString writes into a buffer that the caller supplies. The buffer is used again further
    // down, so each text is compared at once and not kept.
    char text[CCurrency::kTextSize];

    const IItem* armour = Item("G000IG0001");
    ASSERT_NE(armour, nullptr);
    EXPECT_STREQ(armour->GetName(), "Wardstone Mail");
    EXPECT_STREQ(armour->GetDescription(), "Links of grey stone that turn aside blade and claw.");
    EXPECT_STREQ(armour->GetValue().ToString(text), "G0400:R0000:Y0000:E0000:W0000");
    EXPECT_TRUE(armour->GetUnitId().IsEmpty());
    const IItemExEquipment* equipment = QueryIItemExEquipment(armour);
    ASSERT_NE(equipment, nullptr);
    EXPECT_EQ(equipment->GetModifierId(), CNorvastID::FromString("G000UM0001"));
    // An empty attack does not take the extension away: equipment with only a modifier still
    // answers, and the caller has to test each identifier for itself.
    EXPECT_TRUE(equipment->GetAttackId().IsEmpty());
    EXPECT_EQ(QueryIItemExSpell(armour), nullptr);

    // A battle item stores its attack first, then a modifier; both answer through the same view.
    const IItemExEquipment* orb = QueryIItemExEquipment(Item("G000IG0007"));
    ASSERT_NE(orb, nullptr);
    // The mirror image of the armour above, with an attack set and no modifier. Mixing up the two
    // fields for either kind of item would show in one of the two checks.
    EXPECT_EQ(orb->GetAttackId(), CNorvastID::FromString("G000AA0002"));
    EXPECT_TRUE(orb->GetModifierId().IsEmpty());

    const IItem* scrollItem = Item("G000IG0009");
    EXPECT_EQ(QueryIItemExEquipment(scrollItem), nullptr);
    const IItemExSpell* scroll = QueryIItemExSpell(scrollItem);
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->IsConsumedOnUse());
    // Scrolls do not read CASTING, yet they answer the same interface as wands. Their cost is a
    // valid zero, so users of IItemExSpell need no special case for them.
    EXPECT_TRUE(scroll->GetCastingCost().IsZero());
    EXPECT_TRUE(scroll->GetCastingCost().IsValid());
    EXPECT_EQ(scroll->GetSpellId(), CNorvastID::FromString("G000SS0001"));

    const IItemExSpell* wand = QueryIItemExSpell(Item("G000IG000a"));
    ASSERT_NE(wand, nullptr);
    // The wand is the other side of the same interface: it stays after use and takes its cost from
    // its row.
    EXPECT_FALSE(wand->IsConsumedOnUse());
    EXPECT_STREQ(wand->GetCastingCost().ToString(text), "G0000:R0000:Y0010:E0000:W0000");
    EXPECT_EQ(wand->GetSpellId(), CNorvastID::FromString("G000SS000b"));

    const IItemExPotionBoost* boost = QueryIItemExPotionBoost(Item("G000IG000b"));
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->GetModifierId(), CNorvastID::FromString("G000UM0009"));
    const IItemExPotionHeal* heal = QueryIItemExPotionHeal(Item("G000IG000e"));
    ASSERT_NE(heal, nullptr);
    EXPECT_EQ(heal->GetHitPoints(), 150);

    // The query functions accept a null item. That is why the orb, wand and potion lookups above
    // pass the result of Item straight in: a missing item ends as a null extension and fails the
    // assertion.
    EXPECT_EQ(QueryIItemExSpell(nullptr), nullptr);
    EXPECT_EQ(QueryIItemExPotionHeal(Item("G000IG000f")), nullptr);
}

// The range is inclusive at both ends, so the cases take the limits 1 and 9999 and their
// neighbours 0 and 10000. The value -3 shows that a negative number is read as a number and then
// refused by the range check, not by the reader.
TEST_F(ItemTypes, HealingPotionBounds) {
    struct Case {
        const char* hp;
        // Compared whole, not by its start; "" means that the load has to succeed.
        const char* message;
    };
    const Case cases[] = {
        {"1", ""},
        {"9999", ""},
        {"0", "ItemPotionHeal: Qty HP '0' is outside range [1:9999]"},
        {"10000", "ItemPotionHeal: Qty HP '10000' is outside range [1:9999]"},
        {"-3", "ItemPotionHeal: Qty HP '-3' is outside range [1:9999]"},
    };
    const CSampleTable original = Items();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        Items() = original;
        Set("G000IG000d", "HP_POTION", c.hp);
        m_world.Build();
        EXPECT_EQ(LoadItems(), c.message);
    }
}

// The list is sorted by identifier whatever the row order, and finds nothing else.
TEST_F(ItemTypes, ListIsInIdentifierOrder) {
    // If the sample rows are already in ascending order, a list that merely kept the file's order
    // would pass too. Turning them round makes the sorting visible.
    std::reverse(Items().rows.begin(), Items().rows.end());
    m_world.Build();
    ASSERT_EQ(LoadItems(), "");
    const TItemTypeList* items = Holder().GetItemTypes();
    ASSERT_NE(items, nullptr);
    // As many entries as rows, so no row was dropped or merged on the way.
    EXPECT_EQ(items->Size(), Items().rows.size());
    std::vector<CNorvastID> ids;
    for (const TItemTypeList::Pair& pair : *items) {
        // The key is stored apart from the item, so it is checked against the identifier that the
        // item itself reports.
        EXPECT_EQ(pair.first, pair.second->GetId());
        ids.push_back(pair.first);
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(items->Find(CNorvastID::FromString("G000IG00ff")), nullptr);
    EXPECT_EQ(items->Find(CNorvastID()), nullptr);
}

// Items are linked against the tables that are loaded. Identifiers a class requires fail even
// without their table; others are looked up only when their table is there.
TEST_F(ItemTypes, LinksCheckOnlyLoadedTables) {
    // Identifiers ending in ff stand for records that do not exist. An empty text is read as the
    // empty identifier, which messages print as G000000000. All of these rows still load, because
    // references are checked by Link and not while reading.
    Set("G000IG0001", "MOD_EQUIP", "G000UM00ff");
    Set("G000IG0003", "ATTACK_ID", "G000AA00ff");
    Set("G000IG0005", "MOD_EQUIP", "");
    Set("G000IG0007", "ATTACK_ID", "");
    Set("G000IG0008", "ATTACK_ID", "G000AA00ff");
    Set("G000IG0009", "SPELL_ID", "G000SS00ff");
    Set("G000IG000a", "SPELL_ID", "");
    Set("G000IG000b", "MOD_POTION", "G000UM00ff");
    Set("G000IG000c", "MOD_POTION", "");
    m_world.Build();
    ASSERT_EQ(LoadItems(), "");
    // Links a single item and returns the error text, or "" when it links. An absent item gives a
    // text of its own, so it shows up as a readable mismatch and not as a null dereference.
    auto link = [&](const char* id) {
        const IItem* item = Item(id);
        return item ? TestWorld::Error([&] { item->Link(Holder()); }) : std::string("no item ") + id;
    };
    struct Case {
        const char* item;
        const char* unloaded; // with no modifier, attack or spell table
        const char* loaded;   // with empty tables
    };
    // An empty attack on G000IG0007 fails in both columns, while the unknown attack on G000IG0008
    // fails only once there is a table to look in. The banner G000IG0005 may lack a modifier until
    // the modifier table is there. The last two items were not edited and link in both rounds.
    const Case cases[] = {
        {"G000IG0001", "", "ItemEquipment: Invalid modifier 'G000UM00ff'. Item 'G000IG0001'"},
        {"G000IG0003", "", "ItemEquipment: Invalid bonus attack 'G000AA00ff'. Item 'G000IG0003'"},
        {"G000IG0005", "", "CItemBanner: Invalid type of modifier 'G000000000'. Item 'G000IG0005'"},
        {"G000IG0007", "ItemBattle: Invalid attack 'G000000000'. Item 'G000IG0007'",
         "ItemBattle: Invalid attack 'G000000000'. Item 'G000IG0007'"},
        {"G000IG0008", "", "ItemBattle: Invalid attack 'G000AA00ff'. Item 'G000IG0008'"},
        {"G000IG0009", "", "ItemSpell: Invalid spell 'G000SS00ff'. Item 'G000IG0009'"},
        {"G000IG000a", "ItemSpell: Invalid spell 'G000000000'. Item 'G000IG000a'",
         "ItemSpell: Invalid spell 'G000000000'. Item 'G000IG000a'"},
        {"G000IG000b", "", "ItemPotionBoost: Missing modifier 'G000UM00ff'. Item 'G000IG000b'"},
        {"G000IG000c", "ItemPotionBoost: Missing modifier 'G000000000'. Item 'G000IG000c'",
         "ItemPotionBoost: Missing modifier 'G000000000'. Item 'G000IG000c'"},
        {"G000IG0002", "", ""},
        {"G000IG0010", "", ""},
    };
    // This round has to run before the three tables are set, since the slots are not emptied
    // again.
    for (const Case& c : cases)
        EXPECT_EQ(link(c.item), c.unloaded) << c.item;
    // Empty tables are enough: they count as loaded, and every identifier looked up in them is
    // missing. The same items are linked again without a reload, so the first round must leave
    // nothing in them that changes the answer.
    Holder().Tables().Set(kSlotModifiers, std::make_unique<CGlobalObjectTable>());
    Holder().Tables().Set(kSlotAttacks, std::make_unique<CAttackTable>());
    Holder().Tables().Set(kSlotSpells, std::make_unique<CGlobalObjectTable>());
    for (const Case& c : cases)
        EXPECT_EQ(link(c.item), c.loaded) << c.item;
}

// The whole sample set links, banner and potions included; a banner or boosting potion accepts a
// modifier of the unit and attack groups but not of the stack group.
TEST_F(ItemTypes, BannerAndPotionModifierGroups) {
    struct Case {
        const char* item;
        const char* field;
        const char* modifier;
        const char* message;
    };
    // G000UM0008 is refused on the banner and accepted on G000IG0001, so the refusal depends on
    // the class of the item and not on the modifier alone.
    const Case cases[] = {
        {"G000IG0005", "MOD_EQUIP", "G000UM0001", ""},
        {"G000IG0005", "MOD_EQUIP", "G000UM0003", ""},
        {"G000IG0005", "MOD_EQUIP", "G000UM0008",
         "CItemBanner: Invalid type of modifier 'G000UM0008'. Item 'G000IG0005'"},
        {"G000IG000b", "MOD_POTION", "G000UM0007", ""},
        {"G000IG000b", "MOD_POTION", "G000UM0002",
         "ItemPotionBoost: Invalid type of modifier 'G000UM0002'. Item 'G000IG000b'"},
        // Other equipment may carry a stack modifier.
        {"G000IG0001", "MOD_EQUIP", "G000UM0008", ""},
    };
    const CSampleTable original = Items();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.modifier);
        Items() = original;
        Set(c.item, c.field, c.modifier);
        // A full load is needed here, because the group of a modifier is known only when the
        // modifier itself has been loaded. LoadItems alone would leave that slot without a table.
        GlobalLoadResult result = m_world.LoadAll();
        // Tests the first character of the expected message: an empty message goes with code 0,
        // any other with -1.
        EXPECT_EQ(result.code, *c.message ? -1 : 0);
        EXPECT_STREQ(result.message.c_str(), c.message);
    }
}
