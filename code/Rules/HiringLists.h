#pragma once
// The unit types a player may hire: the leaders offered in his capital and cities, and the soldiers
// offered for a fortification's garrison. Both come from the player's race record and the buildings
// he has built; the dialogs, the server's hiring checks and the computer players read the same lists.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

class INorvastObjectMap;

// Empties `types`, then appends the race's leaders in order and then its noble, each when it is set,
// of level 1 and, for a noble, when the player owns a building of category L_GUILD. A missing player
// or race gives an empty list. True.
bool CollectHireableLeaders(const INorvastObjectMap* map, const CNorvastID& player,
                            KyVector<CNorvastID>& types);

// Empties `types`; false when `fortification` names no fortification. Otherwise appends, for each
// branch L_FIGHTER, L_ARCHER, L_MAGE, L_SPECIAL and then L_SIDESHOW, the race's first soldier of
// that branch when it is a racial soldier of level 1 (for the first four branches also no stack
// leader) whose hiring building, if it names one, the player owns. Only the first soldier of a branch
// is tried. True.
bool CollectHireableUnits(const INorvastObjectMap* map, const CNorvastID& player,
                          const CNorvastID& fortification, KyVector<CNorvastID>& types);
