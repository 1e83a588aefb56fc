/*
 * Fills a scenario with items, bags, units and stacks that are ready to use. BuildObjectWorld has
 * to run first, since placing a bag or stack needs the plan it inserts. The builders take a new id
 * from the map, set the object up, insert it, and for bags and stacks enter it in the plan through
 * AddToPlan. Returned pointers refer to objects handed to the map, so callers must not delete
 * them.
 */
#include "ScenObjectFixture.h"

#include "ScenMapFixture.h"
#include "ScenPlayerFixture.h"

#include "GlobalData/IItem.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorvastPlan.h"

#include "ScenLib/ScenIdTypes.h"

#include <gtest/gtest.h>

namespace scentest {

void BuildObjectWorld(CNorvastScenarioMap& map) {
    BuildPlayerWorld(map);
    BuildMapWorld(map, 48);
    // The plan's size repeats the 48 of the map above; change the two together.
    ASSERT_TRUE(map.InsertObject(new CNorvastPlan(GetNorvastPlanId(map.GetId()), 48)));
    ASSERT_TRUE(map.InsertObject(new CNorTalismanCharges(GetTalismanChargesId(map.GetId()))));
    ASSERT_TRUE(map.InsertObject(new CNorSpellEffects(GetSpellEffectsId(map.GetId()))));
}

CNorvastID AddTestItem(CNorvastScenarioMap& map, const char* itemType) {
    CTestVisitor visitor(&map);
    auto* item = new CNorItem(map.CreateId(CNorItem::kType));
    // Read before the item is handed over, so the id can be returned without touching the object
    // again.
    const CNorvastID id = item->GetId();
    EXPECT_TRUE(item->SetItemType(visitor, Gid(itemType))) << itemType;
    EXPECT_TRUE(map.InsertObject(item));
    const IItem* type = FindItemType(Gid(itemType));
    // The charges entry is made only for a known item type of the talisman category. In a scenario
    // without a charges object the item is still added, just without an entry.
    if (type && type->GetCategory() == LItemCategory::L_TALISMAN)
        if (CNorTalismanCharges* charges = GetTalismanChargesForChange(&map))
            charges->AddTalisman(visitor, id);
    return id;
}

CNorBag* AddTestBag(CNorvastScenarioMap& map, const CKyPoint& cell,
                    std::initializer_list<const char*> items) {
    CTestVisitor visitor(&map);
    auto* bag = new CNorBag(map.CreateId(CNorBag::kType));
    EXPECT_TRUE(bag->Place(&map, cell, 2));
    // AddTestItem inserts the item into the map before the inventory receives its id, and ids are
    // drawn in the order of the list.
    for (const char* type : items)
        EXPECT_TRUE(bag->GetInventory().AddItem(visitor, AddTestItem(map, type), &map));
    EXPECT_TRUE(map.InsertObject(bag));
    AddToPlan(map, *bag);
    return bag;
}

CNorvastID AddTestUnit(CNorvastScenarioMap& map, const char* unitType) {
    auto* unit = new CNorUnit(map.CreateId(CNorUnit::kType));
    const CNorvastID id = unit->GetId();
    EXPECT_TRUE(unit->Initialize(&map, Gid(unitType), 1)) << unitType;
    EXPECT_TRUE(map.InsertObject(unit));
    return id;
}

CNorStack* AddTestStack(CNorvastScenarioMap& map, int player, const char* leaderType, const CKyPoint& cell) {
    auto* stack = new CNorStack(map.CreateId(CNorStack::kType));
    const CNorvastID leader = AddTestUnit(map, leaderType);
    // The player's number also serves as the sub-race's counter: player 2 gets sub-race 2 of the
    // same scenario.
    const CNorvastID subRace =
        CNorvastID::FromParts(kIdCategoryScenario, map.GetId().GetNumber(), kIdTypeSubRace, player);
    // The leader unit is already in the map at this point, so Initialize gets the id of an
    // existing object.
    EXPECT_TRUE(
        stack->Initialize(&map, leader, PlayerIdsOf(player, map.GetId().GetNumber()).player, subRace, cell));
    EXPECT_TRUE(map.InsertObject(stack));
    AddToPlan(map, *stack);
    return stack;
}

CNorvastID EquipTestItem(CNorvastScenarioMap& map, CNorStack& stack, const char* itemType, int32_t slot) {
    CTestVisitor visitor(&map);
    const CNorvastID item = AddTestItem(map, itemType);
    // The item goes into the inventory first, because equipping picks it by its id from what the
    // stack carries.
    EXPECT_TRUE(stack.GetInventory().AddItem(visitor, item, &map));
    EXPECT_TRUE(stack.EquipItem(&map, visitor, item, slot)) << itemType << " in " << slot;
    return item;
}

void AddToPlan(CNorvastScenarioMap& map, const IMapElement& element) {
    CNorvastPlan* plan = GetNorvastPlanForChange(&map);
    // This leaves AddToPlan only; AddTestBag and AddTestStack still return their object after the
    // failure is recorded.
    ASSERT_NE(plan, nullptr);
    ASSERT_TRUE(plan->AddElement(&element, true));
}

} // namespace scentest
