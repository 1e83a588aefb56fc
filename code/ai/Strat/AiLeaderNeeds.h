#pragma once
// How a computer player's leaders stand: the leader kind of a unit type, the counts of its leaders
// by kind and standing order, and the four situation flags that hiring and the standing orders
// read.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class INorvastObjectMap;
class IUsUnit;

enum AiLeaderKind : int { kAiFighter = 0, kAiRodPlanter = 1, kAiNoble = 2, kAiSummoned = 3 };

// 3 summoned, 2 noble, 1 rod planter, 0 fighter.
int AiLeaderKindOf(const IUsUnit* type);

// Over the player's stacks whose order is L_NORMAL, not ignored by the computer, led by a unit of
// the player's race; fighters and nobles split by the AI order.
struct AiLeaderCounts {
    int32_t defenders = 0;
    int32_t fighterAssistants = 0;
    int32_t normalFighters = 0;
    int32_t rodPlanters = 0;
    int32_t stealers = 0;
    int32_t nobleAssistants = 0;
    int32_t normalNobles = 0;

    int32_t Fighters() const { return defenders + fighterAssistants + normalFighters; }
    int32_t Nobles() const { return stealers + nobleAssistants + normalNobles; }
    static AiLeaderCounts Count(const INorvastObjectMap* map, const CNorvastID& player);
};

// A: normal fighters; B: fewer defenders than fortifications other than the capital; C: another
// non-neutral player not yet spied on; D: goods for sale at the merchants.
struct AiLeaderNeeds {
    bool a = false;
    bool b = false;
    bool c = false;
    bool d = false;
    static AiLeaderNeeds Compute(const INorvastObjectMap* map, const CNorvastID& player,
                                 const AiLeaderCounts& counts);
};
