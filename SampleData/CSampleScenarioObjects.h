#pragma once
// The map objects of the first sample scenario, built on its map once its players, sub-races and
// element plan are there: a capital of each playable player with its garrison, towns of every
// size (the fifth taken from the humans, the fourth rioting with a heretic stack inside), a stack
// of each playable player (the human one inside its capital) and a neutral one, two ruins (one
// looted), a bag, a tomb, crystals, a road, a landmark, a rod and two locations, a site of each kind
// (a merchant on a mission with goods and bought categories, a mercenary camp with a unique unit, a
// mage tower, a trainer) and a second, empty merchant of the other iso picture, with the scenario's
// spell effects, talisman charges and the players' spell and wand casts; two stack templates (one
// with modifiers on two places), a heretic stack killed by the wild folk (its tomb and bag stay) and
// recorded as destroyed, a turn summary with an entry of each type, relations of the diplomacy changed, and
// what routes, rods and spells meet: a human rod planter, a human mage with a wand and a scroll, a crystal
// beside the heretic rod, a water-only stack of the wild folk on the lake and an invisible heretic stack. The
// model changes through the game's visitors wherever one exists (stacks created and given owners, units
// added, items created and equipped, the bag placed, the rod planted, town owners, previous owners and riots
// changed, the kill and its record, spell effects, casts, site and ruin visitors, goods, hired mercenaries, a
// sold spell, the looting, the diplomacy); the builder's own visitor only places what no game visitor places
// (cities, ruins, sites, crystals, roads, the landmark, locations, the tomb of a story without a killed
// stack, templates) and sets their fields. Every placed object stands in the element plan.
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <string>

class CSampleScenarioObjects {
public:
    // Adds the objects to `map`, which holds the sample's players 1 (human), 2 (heretic) and 3
    // (neutral) with their sub-races, and a 48-cell map with its plan. False, with the reason in
    // `error`, when a step is refused.
    static bool AddObjects(CNorvastScenarioMap& map, std::string& error);
};
