#pragma once
// The holders of unit groups, told by the type of their identifier (stack, fortification, ruin), and
// the look-ups over units and their holders.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class CFortification;
class CNorRuin;
class CNorStack;
class CNorUnitGroup;
class INorvastObjectMap;

// Finds the object for reading and sets the one pointer of its kind, the others null; false, all
// null, for an id of another type or one that names no object of its kind.
bool CastUnitGroupHolder(const INorvastObjectMap* map, const CNorvastID& id, CNorStack*& stack,
                         CFortification*& fortification, CNorRuin*& ruin);
// The same, the object found for change.
bool CastUnitGroupHolderForChange(INorvastObjectMap* map, const CNorvastID& id, CNorStack*& stack,
                                  CFortification*& fortification, CNorRuin*& ruin);
// The holder's group, or null.
CNorUnitGroup* GetUnitGroupOf(const INorvastObjectMap* map, const CNorvastID& id);
CNorUnitGroup* GetUnitGroupOfForChange(INorvastObjectMap* map, const CNorvastID& id);
// Owner / sub-race of a stack or fortification; the empty id otherwise.
CNorvastID GetOwnerIdOf(const INorvastObjectMap* map, const CNorvastID& id);
CNorvastID GetSubRaceIdOf(const INorvastObjectMap* map, const CNorvastID& id);
// The number of listed units that are alive; 0 for null.
int32_t CountLivingUnits(const INorvastObjectMap* map, const CNorUnitGroup* group);
int32_t QueryUnitGroupOf(const INorvastObjectMap* map, const CNorvastID& holder);
// The modifier on / off every listed unit, results ignored; true.
bool AddModifierToAllUnits(INorvastObjectMap* map, const CNorvastID& holder, const CNorvastID& modifier);
bool RemoveModifierFromAllUnits(INorvastObjectMap* map, const CNorvastID& holder, const CNorvastID& modifier);
// False for a fortification or a ruin, and for a stack inside a fortification unless allowed; true
// otherwise (for other types too).
bool IsStackHolderAvailable(const INorvastObjectMap* map, const CNorvastID& id, bool allowInside);
// Whether the group of the holder may retreat from a battle on its side: never a fortification's or a
// ruin's, nor that of a stack inside a fortification that defends it; any other may.
bool CanGroupRetreat(const INorvastObjectMap* map, const CNorvastID& holder, bool isAttacker);
// The stack, else the fortification, else the ruin whose group lists the unit (each kind in map
// order); the empty id when none.
CNorvastID FindUnitHolder(const INorvastObjectMap* map, const CNorvastID& unit);
// The owner of the holding stack or fortification; the empty id otherwise.
CNorvastID GetUnitOwnerPlayer(const INorvastObjectMap* map, const CNorvastID& unit);
