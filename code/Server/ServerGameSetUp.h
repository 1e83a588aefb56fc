#pragma once
// What a new game gives the players when they enter it: the starting leader of a playable race,
// the starting buildings of its lord, the healing and boosting potions doubled on the easy
// difficulty, and the difficulty's share of the bank in a game that is not a network game. Each
// stops silently at the first piece it lacks; all change the map through its visitors.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <string>

class INorvastObjectMap;

// The capital's lone leader gives way to the first leader type the player may hire of the category
// his lord calls for, at `level`, keeping the old leader's name.
void GiveStartingLeader(INorvastObjectMap* map, const CNorvastID& player, int32_t level);
// The capital's buildings go; a diplomat lord gets his first guild, a mage lord his first magic
// building.
void GiveStartingBuildings(INorvastObjectMap* map, const CNorvastID& player);
// On L_EASY every potion in the capital gets a twin.
void GivePotionBonus(INorvastObjectMap* map, const CNorvastID& player);
// Every part of the bank scaled by the difficulty's BONUS_ percentage.
void GiveStartingResources(INorvastObjectMap* map, const CNorvastID& player);
// Whether a player's name, in any letter case, is the hidden name that sets the scenario's flag "O".
bool IsHiddenPlayerName(const std::string& name);
