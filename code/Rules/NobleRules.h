#pragma once
// What a player's noble (a thief or an envoy leading a stack) may do against a target on the map:
// the actions open now, the actions a target type could offer at all, an action's chance, the price
// of bribing a village, and whether a city may be incited or is rioting. The server validates a
// noble's request with them, the computer players plan with them and the noble dialog lists them.
// They only read the scenario; the riot check runs its visitor in check mode.
//
// A target is told apart by its identifier's type: a stack, a fortification (capital or village), a
// ruin or a site. An identifier that names nothing of its type, and an acting player that is missing,
// give no action (false) and a chance of 0.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"

#include <cstdint>

class INorvastObjectMap;

using NobleActionSet = KySet<LNobleActionCat>;

// Empties `actions`, then adds the actions the acting player's noble may perform on the target now;
// true when any was added.
bool CollectNobleActions(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& target,
                         NobleActionSet& actions);
// Empties `actions`, then adds every action the target's type can offer, without testing conditions
// (a diplomat's extra actions for a stack or a fortification first). False when the target is of no
// type that offers actions, or missing, or the acting player is missing; a site of another category
// answers true with no actions.
bool CollectTargetNobleActions(const INorvastObjectMap* map, const CNorvastID& player,
                               const CNorvastID& target, NobleActionSet& actions);
// The success chance in percent, also written to `chance`: the action's base chance, lowered below
// 100 by the target stack leader's negotiation or by MORALE_n of a fortification (n the village's
// SIZE, 6 for a capital), never below 0. 0 for an action the global data lacks and for a target that
// is missing or of a type no action is aimed at.
int32_t GetNobleActionChance(int32_t& chance, const INorvastObjectMap* map, const LNobleActionCat& action,
                             const CNorvastID& target);
// The gold a bribe of the village costs: the XP-killed values of its garrison and of the stack inside
// it, times its SIZE, times BRIBE. 0 for a fortification that is not a village, or missing.
int32_t GetBribeCost(const INorvastObjectMap* map, const CNorvastID& fortification);
// Not rioting, and a riot until the turn after the current one would be accepted.
bool CanIncite(const INorvastObjectMap* map, const CNorvastID& fortification);
// A village whose RIOT_T is above 0.
bool IsRioting(const INorvastObjectMap* map, const CNorvastID& fortification);
// A fortification the player owns that does not riot, or a stack the player owns that does not stand
// inside a rioting village; false for any other object.
bool IsControlledByPlayer(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& object);
