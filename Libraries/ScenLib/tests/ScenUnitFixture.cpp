/*
 * Fills a test map with units, stacks, items, towns and capitals, taking each identifier from the
 * map's own counters. BuildUnitWorld comes first, because stacks and fortifications are entered in
 * the plan it inserts and belong to the players it creates. Objects are set up before they go into
 * the map, and into the plan after that. The checks do not stop a builder, so it still returns its
 * identifier or pointer after a failed one.
 */
#include "ScenUnitFixture.h"

#include "ScenMapFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CCapital.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"

#include <gtest/gtest.h>

namespace scentest {

void BuildUnitWorld(CNorvastScenarioMap& map) {
    BuildPlayerWorld(map);
    BuildMapWorld(map, 48);
    // The plan's size must match the 48 given to the map.
    ASSERT_TRUE(map.InsertObject(new CNorvastPlan(GetNorvastPlanId(map.GetId()), 48)));
    ASSERT_TRUE(map.InsertObject(new CNorSpellEffects(GetSpellEffectsId(map.GetId()))));
}

CNorvastID NewUnit(CNorvastScenarioMap& map, const char* type) {
    const CNorvastID id = map.CreateId(CNorUnit::kType);
    auto* unit = new CNorUnit(id);
    EXPECT_TRUE(unit->Initialize(&map, Gid(type), 0)) << type;
    EXPECT_TRUE(map.InsertObject(unit));
    return id;
}

CNorStack* NewStack(CNorvastScenarioMap& map, const char* leaderType, int playerCounter,
                    const CKyPoint& cell) {
    // The leader must already be in the map, as the stack is initialised with its identifier only.
    const CNorvastID leader = NewUnit(map, leaderType);
    auto* stack = new CNorStack(map.CreateId(CNorStack::kType));
    const bool made = stack->Initialize(
        &map, leader, PlayerIdsOf(playerCounter, map.GetId().GetNumber()).player, CNorvastID(), cell);
    EXPECT_TRUE(made) << leaderType;
    EXPECT_TRUE(map.InsertObject(stack));
    EXPECT_TRUE(GetNorvastPlanForChange(&map)->AddElement(stack, false));
    return stack;
}

CNorvastID JoinGroup(CNorvastScenarioMap& map, CNorUnitGroup& group, const char* type, int32_t place) {
    const CNorvastID unit = NewUnit(map, type);
    CTestVisitor visitor(&map);
    if (group.AddUnit(visitor, unit, place, &map)) return unit;
    // A refused unit would otherwise stay in the map outside any group; its identifier counter is
    // not put back.
    map.EraseObject(unit);
    return CNorvastID();
}

CNorvastID NewItem(CNorvastScenarioMap& map, const char* type) {
    const CNorvastID id = map.CreateId(kIdTypeItem);
    auto* item = new CNorItem(id);
    CTestVisitor visitor(&map);
    EXPECT_TRUE(item->SetItemType(visitor, Gid(type))) << type;
    EXPECT_TRUE(map.InsertObject(item));
    return id;
}

namespace {

template <class T>
T* PlaceFortification(CNorvastScenarioMap& map, T* fortification, int playerCounter, const CKyPoint& cell) {
    // Position and owner are set first, so the map and the plan receive a fortification that
    // already has both.
    fortification->SetPosition(cell);
    fortification->SetOwner(PlayerIdsOf(playerCounter, map.GetId().GetNumber()).player, CNorvastID());
    EXPECT_TRUE(map.InsertObject(fortification));
    EXPECT_TRUE(GetNorvastPlanForChange(&map)->AddElement(fortification, false));
    return fortification;
}

} // namespace

CNorVillage* NewVillage(CNorvastScenarioMap& map, int playerCounter, const CKyPoint& cell, int32_t size) {
    // Towns and capitals share the CFortification type, so they draw from one identifier counter.
    auto* village = new CNorVillage(map.CreateId(CFortification::kType));
    CTestVisitor visitor(&map);
    EXPECT_TRUE(village->ChangeVillageSize(visitor, size));
    village->SetRiotTurn(TurnValue(0));
    return PlaceFortification(map, village, playerCounter, cell);
}

CCapital* NewCapital(CNorvastScenarioMap& map, int playerCounter, const CKyPoint& cell) {
    return PlaceFortification(map, new CCapital(map.CreateId(CFortification::kType)), playerCounter, cell);
}

} // namespace scentest
