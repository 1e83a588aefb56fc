#pragma once
// The choice of a thief's noble action when the server offers it some: the actions that help the
// stack it assists, else spying, inciting a riot or stealing an item, else a random pick among the
// rest that the thief's owner can make use of. An offer against the owner's own objects, or those of
// its own sub-race, is never taken.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"

class INorvastObjectMap;

struct AiNobleChoice {
    LNobleActionCat action;
    // The item, spell or item type the action takes; empty when it needs none.
    CNorvastID extra;
};

// True when an action was chosen. Draws of the game's generator pick a stolen item and shuffle the
// offered actions.
bool ChooseNobleAction(AiNobleChoice& choice, const INorvastObjectMap* map, const CNorvastID& thief,
                       const CNorvastID& owner, const CNorvastID& target, const KyVector<LNobleActionCat>& offered);
