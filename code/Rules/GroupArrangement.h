#pragma once
// The arrangement of a unit group's six battle places (front 0, 2, 4; back 1, 3, 5): swapping two
// places, arranging a whole group (strong melee units in front, ranged and support units behind) and
// letting a stack in a fortification take the best units of the garrison. Every change goes through
// the visitors in apply mode.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class INorvastObjectMap;

// Exchanges place `placeA` of holder A with place `placeB` of holder B; the swap visitor's answer.
bool SwapUnitPositions(INorvastObjectMap* map, const CNorvastID& holderA, int32_t placeA,
                       const CNorvastID& holderB, int32_t placeB);

// Hires a unit of the type into the holder's group at the place: false, nothing changed, when
// CheckEnrollUnit refuses; else the player pays the type's enroll cost, the unit joins with the
// current turn as its creation turn and, for a name that is not empty, takes that name. True.
bool HireUnit(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unitType, const char* name,
              const CNorvastID& holder, int32_t position);

// Dismisses the unit from the holder's group: false when CheckDismissUnit refuses for the unit's
// place; else the remove-unit visitor's answer.
bool DismissUnit(INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& holder);

// Arranges the holder's group by combat value: big units and small melee units in front, the others
// behind where there is room; with `centreRows` each row is then centred. False without a group or
// when some unit finds no place (nothing changes then); a group of one unit stays as it is (true).
bool ArrangeGroup(INorvastObjectMap* map, const CNorvastID& holder, bool centreRows);
// Whether ArrangeGroup would leave every place as it is: true for a group of one unit, false when it
// would refuse. Changes nothing.
bool IsGroupArranged(const INorvastObjectMap* map, const CNorvastID& holder, bool centreRows);

// Lets the stack standing in the fortification take the garrison's best units in exchange for its
// own, then arranges both groups. False when the stack does not stand in that fortification or the
// id names no fortification.
bool ReinforceStackFromGarrison(INorvastObjectMap* map, const CNorvastID& stack,
                                const CNorvastID& fortification);
