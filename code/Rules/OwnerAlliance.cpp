/*
 * Resolves an object's owner and tests the alliance; a null map answers false before any lookup.
 */
#include "Rules/OwnerAlliance.h"

#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/UnitGroupHolders.h"

bool IsAlliedWithOwnerOf(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& object) {
    if (!map) return false;
    return ArePlayersAllied(map, player, GetOwnerIdOf(map, object));
}
