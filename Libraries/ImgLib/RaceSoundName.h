#pragma once
// The name of a race's interface sound: the race's identifier as text followed by a suffix
// ("ACKN", "MOVE", "IDLE", "ATTK").
#include "GlobalData/LEnumerations.h"
#include "KyBase/b_s.h"

// The race of the category is looked up in the loaded global data; a category the race table lacks
// (or no global data) gives an empty result.
void RaceSoundName(b_s& result, const LRaceCategory& category, const char* suffix);
