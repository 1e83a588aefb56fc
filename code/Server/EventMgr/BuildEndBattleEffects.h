#pragma once
// The effect list of a battle's end: the battle record's own undoing first, then what the winner's
// and the loser's outcomes bring.
class CBatLogic;
class CBattleState;
class EffectList;
class INorvastObjectMap;

// Answers true only when both outcomes answered true; the list is to be run whatever it answers.
bool BuildEndBattleEffects(const INorvastObjectMap& map, EffectList& effects, const CBatLogic& logic,
                           const CBattleState& battle, bool netService);
