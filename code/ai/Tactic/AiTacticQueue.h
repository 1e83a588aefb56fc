#pragma once
// The order in which the tactical layer moves a player's stacks, whether a stack can move at all,
// and the player who leads the race for fortifications and crystals.
#include "GlobalData/CNorvastID.h"

#include <vector>

class INorvastObjectMap;

// Defenders, summoned stacks, thieves, rod planters, then each fighter followed by the assistants
// whose order target it is; assistants without such a fighter last. Each group by id (unsigned,
// smaller first); `first` (when not empty) leads its group.
std::vector<CNorvastID> AiOrderTacticQueue(const INorvastObjectMap* map,
                                           const std::vector<CNorvastID>& stacks, const CNorvastID& first);
// The stack exists, has moves left and can enter one of its neighbour cells (from inside a
// fortification only those to the right and below).
bool AiStackCanAct(const INorvastObjectMap* map, const CNorvastID& stack);
// The player holding the largest share (at least 0.4) of all fortifications and of the crystals on
// its race's terrain; the empty id when there is none.
CNorvastID AiLeadingPlayer(const INorvastObjectMap* map);
