#pragma once
// What several effects share: the scenario's current turn, a stack's leader and its type, and a stack's
// effective order.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CNorStack;
class INorvastObjectMap;
class IUsUnit;

// The game turn of the map's scenario information; 0 without one.
int32_t EffectCurrentTurn(const INorvastObjectMap& map);

// The unit type of the stack's leader; null without a leader.
const IUsUnit* StackLeaderType(const INorvastObjectMap& map, const CNorStack& stack);

// A stack's order as its decisions read it: the AI order when its order is L_NORMAL, else the order.
struct EffectiveOrder {
    LOrderCategory order;
    CNorvastID target;
};
EffectiveOrder GetEffectiveOrder(const CNorStack& stack);
