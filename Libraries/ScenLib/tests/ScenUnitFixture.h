#pragma once
// A scenario of units, stacks and fortifications built in code over the sample Globals: the
// players' world, a 48 map of neutral plain, its plan and the spell effects; builders that create
// units, stacks, items, towns and capitals the way the game does, each placed in the plan.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdint>

class CCapital;
class CNorStack;
class CNorUnitGroup;
class CNorVillage;

namespace scentest {

// Records of the sample Globals the unit tests use.
namespace unitsample {
inline constexpr const char kLeader[] = "G000UU0010";      // human leader: small, 150 HP, leadership 3, melee
inline constexpr const char kLeader2[] = "G000UU0011";     // its next level: 190 HP, leadership 4
inline constexpr const char kMageLeader[] = "G000UU0013";  // human leader: small, 90 HP, strikes from afar
inline constexpr const char kBigLeader[] = "G000UU0012";   // human leader: big, 260 HP
inline constexpr const char kSoldier[] = "G000UU0020";     // human fighter: small, 110 HP, level 1
inline constexpr const char kSoldier2[] = "G000UU0021";    // its next level: 150 HP
inline constexpr const char kArcher[] = "G000UU0023";      // human archer: small, 60 HP
inline constexpr const char kMageSoldier[] = "G000UU0025"; // human mage: small, 50 HP
inline constexpr const char kBigSoldier[] = "G000UU0028";  // human side show: big, 180 HP
inline constexpr const char kGuardian[] = "G000UU0017";
inline constexpr const char kNoble[] = "G000UU0016";
inline constexpr const char kSummonForm[] = "G000UU0003"; // summoned form: small, 60 HP, a leader's kind
inline constexpr const char kArmor[] = "G000IG0001";     // armour with the stoneskin modifier
inline constexpr const char kBanner[] = "G000IG0005";    // banner with the keen-blade modifier
inline constexpr const char kTalisman[] = "G000IG0008";  // talisman without a modifier
inline constexpr const char kPotion[] = "G000IG000b";    // boosting potion
inline constexpr const char kStoneskin[] = "G000UM0001"; // unit group: +25% hit points
inline constexpr const char kSwiftFeet[] = "G000UM0002"; // stack group: movement and forest
inline constexpr const char kFrailty[] = "G000UM0004";   // unit group: -30% hit points
inline constexpr const char kKeenBlade[] = "G000UM0005"; // attack group
} // namespace unitsample

// The players' world, a 48 map with its mountains, an empty plan and empty spell effects.
void BuildUnitWorld(CNorvastScenarioMap& map);
// A new initialised unit of the type at turn 0; the test fails when it cannot be made.
CNorvastID NewUnit(CNorvastScenarioMap& map, const char* type);
// A new stack led by a new unit of the type, owned by player `playerCounter` of the players'
// world, standing on the cell and in the plan.
CNorStack* NewStack(CNorvastScenarioMap& map, const char* leaderType, int playerCounter,
                    const CKyPoint& cell);
// A new unit of the type added to the group through its AddUnit; the empty id when refused (the unit
// is then erased again).
CNorvastID JoinGroup(CNorvastScenarioMap& map, CNorUnitGroup& group, const char* type, int32_t place);
// A new item of the type.
CNorvastID NewItem(CNorvastScenarioMap& map, const char* type);
// A town of `size` / a capital owned by player `playerCounter` on the cell, in the plan.
CNorVillage* NewVillage(CNorvastScenarioMap& map, int playerCounter, const CKyPoint& cell, int32_t size);
CCapital* NewCapital(CNorvastScenarioMap& map, int playerCounter, const CKyPoint& cell);

} // namespace scentest
