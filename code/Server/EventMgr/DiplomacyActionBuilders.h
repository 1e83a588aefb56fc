#pragma once
// The builders of the diplomacy, trade and gift actions: each reads the map and appends the action's
// effects. An id that names no object of the class the builder expects appends nothing.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class EffectList;
class INorvastObjectMap;

// The relation snapshot: for every other player of the map, in map order, its present relation with
// the player as both the previous and the current relation.
bool BuildDiploRelationPrevEffects(const INorvastObjectMap& map, EffectList& effects,
                                   const CNorvastID& player);
bool BuildGiveResourceEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& giver,
                              const CNorvastID& receiver, int32_t amount);
// A spell the proposer may not trade to the receiver is refused at once: the receiver never sees it.
bool BuildProposeTradeEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& proposer,
                              const CNorvastID& receiver, const CNorvastID& offered, const CNorvastID& second,
                              int32_t gold);
bool BuildAcceptTradeEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& proposer,
                             const CNorvastID& answering, const CNorvastID& offered, const CNorvastID& second,
                             int32_t gold, bool accepted);
bool BuildProposeAllianceEffects(const INorvastObjectMap& map, EffectList& effects,
                                 const CNorvastID& proposer, const CNorvastID& receiver);
bool BuildAcceptAllianceEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                                const CNorvastID& other, bool accepted);
// Only allied players break an alliance: between others the change would count as refusing a
// proposal never made. False then, nothing appended.
bool BuildBreakAllianceEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                               const CNorvastID& other);
