#pragma once
// The order a computer player reads from a stack: its AI order and AI order target while its order is
// L_NORMAL, else its order and order target. Every decision of the computer players reads orders
// through this one function, so a human's order always wins over the computer's.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

class CNorStack;

struct AiOrder {
    const LOrderCategory& order;
    const CNorvastID& target;
};

AiOrder AiEffectiveOrder(const CNorStack& stack);
