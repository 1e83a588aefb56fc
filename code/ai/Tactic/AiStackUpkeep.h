#pragma once
// The upkeep a stack gets before its goals are collected: taking a fortification's items or leaving
// its own there, drinking potions, paying for healing and revival, rearranging its units with the
// garrison or in the field, and wearing its best items. Each step acts through the server's actions,
// the one unequip of an item that serves nothing excepted, which goes through its visitor.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class CCurrency;
class IAiServerActions;
class INorvastObjectMap;
class IUsUnit;
class LItemCategory;

// Inside a fortification with items: the stack takes them all.
void AiUpkeepTakeCityItems(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack);
// Inside a fortification: the stack leaves all its items there.
void AiUpkeepLeaveItems(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack);
// A dead unit drinks the first revive potion the stack carries, a living one below three quarters of
// its hit points the first heal potion.
void AiUpkeepPotions(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack);
// Revives every dead unit and heals every hurt one the rules allow, lowering the budget by the gold
// of each (clamped at 0) whatever the server answers. Nothing for a neutral owner.
void AiUpkeepHealRevive(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack,
                        CCurrency& budget);
// Inside a fortification the stack and the garrison are rearranged together, outside the stack's
// own group. Nothing for a neutral owner.
void AiUpkeepReorder(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack);
// For each equipment slot in turn the carried item that scores best, when it beats the worn one; a
// worn item that scores 0 is taken off.
void AiUpkeepEquipBest(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack);

// How much the leader of the type gains from the item in the slot; `battle1` is the category of the
// item in the first battle slot when scoring the second, null when that slot is empty. 0 for an item
// or type that does not exist.
int32_t AiItemScore(const INorvastObjectMap* map, const CNorvastID& item, int32_t slot, const IUsUnit* leader,
                    const LItemCategory* battle1);
