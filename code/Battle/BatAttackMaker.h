#pragma once
// Making the action of an attack class, for the actions that wrap another action: an item's attack, a
// shape-changer's alternative attack. An attack's alternative may be of any class, so the action that
// wraps it needs a maker of every class's action without knowing those actions: it is declared here,
// below the actions, and the factory (BatAttackFactory.cpp), which knows every action, implements it.
#include "BattleRecord/IBatAttack.h"

#include <memory>

class CBattleState;
class CNorvastID;
class INorvastObjectMap;
class LAttackClass;

// The kind-0 action that the row of `attackClass` builds for the owner's attack `attackNumber`,
// whatever that attack's own class (a shape-changing attack builds its alternative's action so).
// None for a class without a row.
std::unique_ptr<IBatAttack> CreateBatAttackOfClass(const INorvastObjectMap* map,
                                                   const LAttackClass& attackClass,
                                                   const CBattleState& battle, const CNorvastID& actor,
                                                   const CNorvastID& attackOwner, int attackNumber,
                                                   bool battleStart);
