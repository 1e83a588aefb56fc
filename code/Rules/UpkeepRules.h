#pragma once
// The upkeep the server runs: healing at the turn of a player, in a city and in ruins, the clean-up
// at the end of a scenario, the summoned stacks whose time is up, and the half movement of a stack
// leader. Every change goes through the scenario visitors in apply mode.
//
// Healing never goes beyond a unit's maximum, never touches a unit at its maximum (no visitor runs,
// so nothing is recorded for it), and never lowers hit points: an amount of 0 or less is skipped.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <cstdint>

class CNorUnitGroup;
class INorvastObjectMap;

// Raises the unit's hit points by `percent` of its maximum (VisitorChangeUnitHP clamps at the
// maximum). True when the unit exists and was healed or had nothing to heal; false for a missing
// unit, a dead unit and when the visitor refuses.
bool HealByPercent(INorvastObjectMap* map, const CNorvastID& unit, const CPercent& percent);
// HealByPercent on every unit of the group, in group order.
void HealGroupByPercent(INorvastObjectMap* map, const CNorUnitGroup& group, const CPercent& percent);
// Every unit healed by its type's REGEN plus `extra`.
void HealGroupByRegen(INorvastObjectMap* map, const CPercent& extra, const CNorUnitGroup& group);
// The start of a player's turn: its stacks heal (REGEN_LWAR more for a warrior lord that is not
// neutral and not captured) unless they stand in a rioting village, a stack led by a dead leader
// takes off its equipment, and every stack's MOVE is reset to its leader's movement; then its
// fortifications that do not riot heal their garrisons. The empty identifier runs the upkeep of
// what nobody owns; false, nothing done, for an identifier that names no player.
bool ApplyPlayerTurnUpkeep(INorvastObjectMap* map, const CNorvastID& player);
// A fortification heals the stack inside it, then its garrison, by its regeneration; nothing while it
// riots. False for a missing fortification and a rioting one.
bool ApplyCityHealing(INorvastObjectMap* map, const CNorvastID& fortification);
// Every unit of every ruin heals REGEN_RUIN percent.
void ApplyRuinRegeneration(INorvastObjectMap* map);
// Every equipment slot of every stack emptied (the items stay in the inventories), then every dead
// unit revived and every unit healed completely, to its maximum without the items.
void RestoreAfterScenario(INorvastObjectMap* map);
// Appends every stack of the player, in map order, whose leader is a summon and whose first unit was
// created at least LIFE_TIME turns before `turn`.
void CollectExpiredSummons(const INorvastObjectMap* map, const CNorvastID& player, int32_t turn,
                           KyVector<CNorvastID>& stacks);
// Half the stack leader's movement, rounded up; 0 for a missing stack or leader.
int32_t GetHalfLeaderMovement(const INorvastObjectMap* map, const CNorvastID& stack);
