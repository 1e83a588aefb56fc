#pragma once
// Refreshes of the server's objects within the protocol's message size: objects that do not fit one
// refresh go out as several, each within 0x80000 bytes, in the order given.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KySet.h"

#include <functional>
#include <vector>

class CNorvastScenarioMap;
class CRefreshInfo;

using ServerRefreshSend = std::function<bool(CRefreshInfo& refresh)>;

// Sends the objects of `ids` (those the map holds) as few refreshes as fit, in the order of `ids`;
// an empty list sends one empty refresh. False when a send failed or an object alone exceeds the
// message size (nothing after it is sent then).
bool SendRefreshSplit(const CNorvastScenarioMap& map, const std::vector<CNorvastID>& ids,
                      const ServerRefreshSend& send);
bool SendRefreshSplit(const CNorvastScenarioMap& map, const KySet<CNorvastID>& ids,
                      const ServerRefreshSend& send);

// The whole scenario for a player who enters the game, in the batches a client builds its copy in:
// the map; the players with their known spells, fog, buildings and diplomacy; the plan; the map
// blocks; the stacks; the units; the bags and items; then every other object. Within a batch the
// map's order; a batch without objects is skipped, except the last, which always goes.
bool SendScenarioCatchUp(const CNorvastScenarioMap& map, const ServerRefreshSend& send);

// The bytes of a refresh framed with these objects; 0 when they do not fit one message.
size_t ServerRefreshFrameSize(const CNorvastScenarioMap& map, const std::vector<CNorvastID>& ids);
