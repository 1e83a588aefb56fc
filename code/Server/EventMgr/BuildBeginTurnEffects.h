#pragma once
// The builders of the two turn actions: a player's turn-start list ("BeginTurn") and the start of a
// new game turn ("BeginNewTurn"). They only read the map and append effects.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <cstdint>
#include <functional>

class EffectList;
class IEventEffect;
class INorvastObjectMap;

// The turn-start steps whose effects belong to the stack, unit and capture families: how each is
// made. A step whose maker is not set appends nothing.
struct TurnStartEffectMakers {
    // Unfogs a town's surroundings for its owner.
    std::function<IEventEffect*(const CNorvastID& town)> unfogCity;
    // Lowers a stack's movement by `value`.
    std::function<IEventEffect*(const CNorvastID& stack, int32_t value)> changeAP;
    // Lowers a unit's hit points by `amount`, with a refresh.
    std::function<IEventEffect*(const CNorvastID& unit, int32_t amount)> changeHP;
    // Spreads the player's terrain around his fortifications and rods.
    std::function<IEventEffect*(const CNorvastID& player, const KyVector<CNorvastID>& owned)> terrainCity;
    // Appends the removal of a stack that nobody killed.
    std::function<void(const INorvastObjectMap& map, EffectList& list, const CNorvastID& stack)> removeStack;
};

// The turn-start list of the player at the scenario's current turn, in its fixed order: spell expiry,
// riot end, spies (one draw of the game's generator per spy on an enemy who is not captured), town
// sight, healing, expired summons, the riot's movement loss, terrain, riot damage, and the turn info
// last. True.
bool BuildBeginTurnEffects(const INorvastObjectMap& map, EffectList& list, const CNorvastID& player,
                           const TurnStartEffectMakers& makers);
// The ruins' guards heal. True.
bool BuildBeginNewTurnEffects(const INorvastObjectMap& map, EffectList& list);
