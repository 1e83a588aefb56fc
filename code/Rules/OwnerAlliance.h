#pragma once
// Whether a player stands allied with the owner of a stack, fortification or other owned object.
#include "GlobalData/CNorvastID.h"

class INorvastObjectMap;

// ArePlayersAllied of the player and the object's owner: false for a missing object or one that
// nobody owns, for a neutral player and for the object's own owner.
bool IsAlliedWithOwnerOf(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& object);
