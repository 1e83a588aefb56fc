#pragma once
// The reader of the capital's layer description file ("Capital.dat"): for one race, the section
// headed "[" + the race word (HUMAN, HERETIC, DWARF, UNDEAD), a "LayerInfoCount" line with its
// "LAYERINFO_" lines (one building each: a 0/1 token, its id and the id of the building it
// replaces), then a "LayerCount" line with its "LAYER_<number>" lines (one picture each: building id,
// picture name of 1 to 14 characters, image flag, position, label, delay and random delay, sound
// flag, area start and end). Keys ignore case; tokens are separated by blanks, commas and tabs.
#include "GlobalData/LEnumerations.h"

class CCityData;

// Reads the race's section into the store. False on the first malformed or missing part, a line
// over 499 characters, or a race other than the four playable ones; what was read stays. A count
// that the file (or the next section) ends before counts as read.
bool LoadCapitalLayers(CCityData& store, const char* path, const LRaceCategory& race);
// The same into the process-wide store.
bool LoadCapitalLayers(const char* path, const LRaceCategory& race);

// The start-up's capital step: reads the races L_HERETIC, L_HUMAN, L_DWARF and L_UNDEAD in that
// order, stopping at the first failure, then answers the store's Validate.
bool LoadCapitalData(CCityData& store, const char* path);
