#pragma once
// The large scenario "S003SC0000", made by the sample builder for size: the sample's players,
// sub-races and diplomacy on a map of the largest side (144 cells), covered by plots of 8 x 8 cells
// below a band of lakes, forests and mountains. Each plot holds a fortification, a ruin, a site of
// one of the four kinds or a landmark in its corner, stacks with units and items (equipped and
// carried), a crystal, a bag with an item, a tomb, a stretch of road, a location and a rod; the
// capitals of the human and the heretic player stand in the first and the last plot of the top row,
// those of the dwarf and the undead player in the band above the plots, spell
// effects, spell and wand casts, talisman charges and stack templates spread over the plots. The
// content is fixed: every build makes the same objects with the same identifiers.
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <string>

class CSampleLargeObjects {
public:
    // The map's side, the plots' side and the most plots the map holds.
    static constexpr int kSide = 144;
    static constexpr int kPlotSide = 8;
    static constexpr int kBandHeight = 10;
    static constexpr int kMaxPlots = (kSide / kPlotSide) * ((kSide - kBandHeight) / kPlotSide);
    // The counters of the dwarf and the undead player, whose capitals stand in the band.
    static constexpr int kDwarf = 4;
    static constexpr int kUndead = 5;

    // Adds the objects of the first `plots` plots (row by row; at least 2) to `map`, which holds the
    // sample's players 1 (human), 2 (heretic) and 3 (neutral) with their sub-races and a map of
    // kSide cells with its plan; and the capitals of the players kDwarf and kUndead when the map holds
    // them. False, with the reason in `error`, when a step is refused.
    static bool AddObjects(CNorvastScenarioMap& map, int plots, std::string& error);
};
