#pragma once
// The builders of a thief's chosen action and of its cancel. The action draws its success, records
// the outcome the owner is shown, and on success lets the outcome append its effects and charges
// the thief half its leader's movement; a caught thief's stack is removed.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

class EffectList;
class INorvastObjectMap;

// Two draws of RandomUniform(100): success when their average is at most the action's chance.
bool NobleActionSucceeds(const INorvastObjectMap& map, const LNobleActionCat& category,
                         const CNorvastID& target);

// True with nothing appended for a missing thief; false with nothing appended when its leader is
// dead, when the target is its own player's, or when the good a theft takes is not held by the
// target. `extra` is the item, spell or item type taken.
bool BuildNobleActionEffects(const INorvastObjectMap& map, EffectList& effects,
                             const LNobleActionCat& category, const CNorvastID& thief,
                             const CNorvastID& target, const CNorvastID& extra, bool netService);

// Closes the choice; a thief that still exists spends half its leader's movement. True.
bool BuildNobleActionCancelEffects(const INorvastObjectMap& map, EffectList& effects,
                                   const CNorvastID& thief);
