#pragma once
// The bonus a computer player gets at the start of its turn, by its attitude's figures for the
// game's difficulty: part of its turn's income added to its bank, and experience for the units no
// human player sees (twice as much for garrisons).
#include "GlobalData/CNorvastID.h"

class IAiServerActions;
class INorvastObjectMap;

// Nothing for a captured player, a missing player or an attitude without its record.
void AiTurnStartBonus(const INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& player);

// Whether every human fog covers each cell of the 3 x 3 square around `cell` that lies inside it.
bool AiIsHiddenFromHumans(const INorvastObjectMap* map, int32_t x, int32_t y);
