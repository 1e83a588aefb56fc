#pragma once
// What the tests of items, inventories, spell effects and the smaller map objects share: a world
// of players on a 48 map with its plan, the scenario's talisman charges and spell effects, and
// builders that add items and place objects through the plan.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <initializer_list>
#include <string>

class CNorBag;
class CNorStack;
class IMapElement;

namespace scentest {

// Unit types of the sample Globals.
namespace sample {
// A small human leader that may wear armour and carry banners.
inline constexpr const char kArmouredLeader[] = "G000UU0010";
// A small heretic leader that may use talismans, wands and scrolls.
inline constexpr const char kTalismanLeader[] = "G000UU0040";
inline constexpr const char kHumanSoldier[] = "G000UU0020";
inline constexpr const char kSummonedUnit[] = "G000UU0001";
} // namespace sample

// Item types of the sample Globals.
namespace sample {
inline constexpr const char kArmour[] = "G000IG0001";      // L_ARMOR, gold 400, modifier UM0001
inline constexpr const char kCheapArmour[] = "G000IG0002"; // L_ARMOR, gold 50
inline constexpr const char kBanner[] = "G000IG0005";      // L_BANNER, gold 500
inline constexpr const char kTalisman[] = "G000IG0008";    // L_TALISMAN, gold 450
inline constexpr const char kScroll[] = "G000IG0009";      // L_SCROLL
inline constexpr const char kBoostPotion[] = "G000IG000b"; // L_POTION_BOOST, modifier UM0009
inline constexpr const char kPermanentPotion[] = "G000IG000c";
inline constexpr const char kHealPotion[] = "G000IG000d";
inline constexpr const char kRevivePotion[] = "G000IG000f";
inline constexpr const char kValuable[] = "G000IG0010";
// A boost spell (modifier UM0001), a lowering one (UM0004) and an attack spell.
inline constexpr const char kBoostSpell[] = "G000SS0005";
inline constexpr const char kLowerSpell[] = "G000SS0007";
inline constexpr const char kAttackSpell[] = "G000SS0001";
} // namespace sample

// BuildPlayerWorld, a 48 map of neutral plain with its mountains and an empty plan, and the
// scenario's empty talisman charges and spell effects.
void BuildObjectWorld(CNorvastScenarioMap& map);

// A new item of that type (text of a global item type) under the next item identifier; a
// talisman gets its charges entry as the create-item visitor gives it.
CNorvastID AddTestItem(CNorvastScenarioMap& map, const char* itemType);
// A bag at the cell, in the plan, holding new items of the given types in order.
CNorBag* AddTestBag(CNorvastScenarioMap& map, const CKyPoint& cell, std::initializer_list<const char*> items);
// A new unit of the type; the test fails when the unit refuses the type.
CNorvastID AddTestUnit(CNorvastScenarioMap& map, const char* unitType);
// A stack of player `player` (and its sub-race of BuildPlayerWorld) at the cell, in the plan, led by a
// new unit of the leader type.
CNorStack* AddTestStack(CNorvastScenarioMap& map, int player, const char* leaderType, const CKyPoint& cell);
// Adds a new item of the type to the stack's inventory and equips it in the slot through the
// mutator; the item's identifier.
CNorvastID EquipTestItem(CNorvastScenarioMap& map, CNorStack& stack, const char* itemType, int32_t slot);
// Adds the element to the plan without checks; the test fails when the plan refuses it.
void AddToPlan(CNorvastScenarioMap& map, const IMapElement& element);

} // namespace scentest
