#pragma once
// The battle action the computer takes for a unit whose side no human plays (or a human side on
// automatic battle): attack a target, use a battle item of the stack, retreat or defend. It reads the
// battle record, the choices the engine offers the unit and the scenario, and writes only the two
// side plans of the record. Every coin flip and random start goes through the battle's random source.
#include "GlobalData/CNorvastID.h"

class CBatActionChoices;
class CBattleState;
class INorvastObjectMap;

// The engine's choices for a unit (the battle engine's GetBattleActionChoices). The rules sit below
// the engine, so the caller passes it in; "something useful to do" asks it for other units.
using BattleChoicesFn = void (*)(INorvastObjectMap* map, CBattleState* state, const CNorvastID& unit,
                                 CBatActionChoices& choices);

// Chooses the unit's action from `choices` (the engine's choices for it): `kind` 0 attack, 2 retreat,
// 4 defend or 6 use an item; `target` the unit aimed at (a free position's battle position id for a
// summon, the unit itself for retreat and defend); `item` the item for kind 6, else empty. `player`
// is the unit's side's player. `choicesFn` may be null: then no other unit counts as having
// anything useful to do.
void ChooseBattleAction(INorvastObjectMap* map, CBattleState& state, const CNorvastID& unit,
                        const CNorvastID& player, const CBatActionChoices& choices, BattleChoicesFn choicesFn,
                        int& kind, CNorvastID& target, CNorvastID& item);

// True only when a equals b and a coin flip of the battle's random source gives 1; the coin is
// flipped only when the two are equal.
bool EqualWithCoinFlip(double a, double b);

// 0 for a dead unit (or one the map lacks), else hp + hp x battle armour / 100.
int GetEffectiveHitPoints(const INorvastObjectMap* map, const CNorvastID& unit, const CBattleState& state);

// How much a target is worth hitting with `damage`: a small unit that fights from afar scores its
// experience value weighted by what its attacks do, others by how close the damage comes to killing
// them; 10000 is added either way. 0 for a target the map lacks.
int ScoreAttackTarget(const INorvastObjectMap* map, const CNorvastID& target, const CBattleState& state,
                      int damage);
