#pragma once
// The map objects of the first sample scenario, built on its map once its players, sub-races and
// element plan are there: a capital of each playable player with its garrison, towns of every
// size, a stack of each playable player (the human one inside its capital) and a neutral one, a
// ruin, a bag, a tomb, crystals, a road, a landmark, a rod and two locations, with the scenario's
// spell effects and talisman charges. Fields are set through the objects' mutators under the
// builder's own visitor, and through the item and unit-group visitors where the game would use
// them; every placed object stands in the element plan.
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <string>

class CSampleScenarioObjects {
public:
    // Adds the objects to `map`, which holds the sample's players 1 (human), 2 (heretic) and 3
    // (neutral) with their sub-races, and a 48-cell map with its plan. False, with the reason in
    // `error`, when a step is refused.
    static bool AddObjects(CNorvastScenarioMap& map, std::string& error);
};
