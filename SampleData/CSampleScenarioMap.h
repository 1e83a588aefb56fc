#pragma once
// The maps of the sample scenarios: a square of neutral plain on which the lands of the races, then
// forests, lakes and mountain ground are laid through the terrain and ground visitors, mountain
// pieces laid on the mountain ground by the fill, a fog for every player, fogged but for the
// rectangles the content opens, and an empty element plan. Both generators are seeded from the
// content first, so the forests' tile variations and the pieces' images come out the same in every
// build.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdint>
#include <string>
#include <vector>

// A rectangle of cells (x2 and y2 exclusive) given one terrain through the terrain visitor.
struct CSampleLand {
    LTerrainCategory terrain;
    CKyRect rect;
};

// A rectangle of cells given one ground through the ground visitor.
struct CSampleGround {
    LGroundCategory ground;
    CKyRect rect;
};

// A rectangle the fog of a player (by counter) leaves open.
struct CSampleFogOpening {
    int player = 0;
    CKyRect rect;
};

struct CSampleMapContent {
    // 0: the scenario has no map.
    int32_t side = 0;
    // Laid in this order, the lands first, on neutral plain.
    std::vector<CSampleLand> lands;
    std::vector<CSampleGround> grounds;
    std::vector<CSampleFogOpening> openings;
    // The modulo generator's seed (the forests' tile variations) and R250's index over its start
    // words (the mountain images).
    uint32_t runtimeSeed = 0;
    uint32_t gameSeed = 0;
};

class CSampleScenarioMap {
public:
    // "S001SC0000": 48 cells a side; human land in the west, heretic land in the east, the neutral
    // fords between them with a lake; a forest in each land; mountain ground of 4 x 4 cells
    // (human), 5 x 5 (heretic) and 2 x 2 (neutral). Each of its three players sees the part of the
    // map round its land.
    static CSampleMapContent SampleMap();
    // "S002SC0000": 72 cells a side; dwarf land in the north-west quarter, undead land in the
    // south-east one, neutral land in the other two; two lakes, a forest in each land, and mountain
    // ridges with passes between the lands.
    static CSampleMapContent SecondMap();

    // Adds the map of `content` to an object map that holds the scenario's players: the map with
    // its blocks, the mountains, the plan and a fog for each player that names one. Both random
    // generators are left as they were. True at once for a content without a map; false, with the
    // reason in `error`, when a step is refused.
    static bool AddMap(const CSampleMapContent& content, CNorvastScenarioMap& map, std::string& error);
};
