#pragma once
// The standing orders a computer player hands out when it takes over a player or a game starts:
// its free stacks split into nobles and fighters, each list spread over three orders by target
// percents that the situation flags set.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>
#include <vector>

class INorvastObjectMap;

// How many of n stacks get each of three orders: for n up to 3 one each in order (the percents
// ignored); above, max(n * pa / 100, 1), max(n * pb / 100, 1) and the rest.
struct AiOrderSplit {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    static AiOrderSplit Make(int32_t n, int32_t pa, int32_t pb);
};

// Gives the stacks, in list order, the orders the split says; the first group keeps its order. Each
// new order is the AI order with an empty target, applied at once.
void AiDistributeOrders(INorvastObjectMap* map, const std::vector<CNorvastID>& stacks, int32_t pa, int32_t pb,
                        const LOrderCategory& b, const LOrderCategory& c);

// The whole hand-out for the player (nothing for the neutral player).
void AiHandOutStandingOrders(INorvastObjectMap* map, const CNorvastID& player);
