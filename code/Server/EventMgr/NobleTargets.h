#pragma once
// What a thief may aim at: never its own player's stacks and fortifications, and a theft only of a
// good the target holds.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

class INorvastObjectMap;

// Whether the target (a stack or a fortification) belongs to the thief's own player.
bool IsThiefOwnTarget(const INorvastObjectMap& map, const CNorvastID& thief, const CNorvastID& target);

// Whether the target holds the good a theft of the category takes: the holder lists the item, the
// merchant sells the item type, the mage tower offers the spell. True for every other category.
bool NobleTargetHoldsGood(const INorvastObjectMap& map, const LNobleActionCat& category,
                          const CNorvastID& target, const CNorvastID& extra);
