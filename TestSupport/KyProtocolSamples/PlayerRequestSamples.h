#pragma once
// One filled request of every class a player sends during a game, acting for a player on a map: the
// acting stack (PlayerRequestActingStack) acts, its leader and units are the named units, its items
// the named items, the player's first fortification the group owner and the village, the other player
// the one the diplomacy requests name. Each class of PlayerRequestClasses fills its own sample. The
// network demonstration prints them with the check's answer for each player; the tests check them
// against the other player, and the server's fuzz target starts from them.
#include "GlobalData/CNorvastID.h"

#include <memory>
#include <vector>

class CBattleState;
class CNetMsg;
class INorvastObjectMap;

// The stack the samples act with: the first of the player's stacks (by map order) with a leader that
// carries an item, else the first with a leader; empty when the player has none.
CNorvastID PlayerRequestActingStack(const INorvastObjectMap* map, const CNorvastID& player);

// Appends the requests in the order of the protocol's table. The battle action names the trusted
// record's current unit when `battle` is given, else the acting stack's leader. Fields the map
// cannot fill for the player keep their defaults.
void MakePlayerRequestSamples(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& other,
                              const CBattleState* battle, std::vector<std::unique_ptr<CNetMsg>>& out);
