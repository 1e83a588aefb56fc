#pragma once
// The world of the rod and terrain-spread tests: the sample scenario on the sample Globals, and
// set-up helpers that lay ground and terrain and place rods, crystals, towns and landmarks directly
// (a test's own fixture, free of the placement rules the game's visitors keep), or through the
// game's visitors where the test needs a stack made as the game makes it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "SampleData/CSampleStory.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <memory>
#include <vector>

namespace rodworld {

class RodWorld {
public:
    // Builds the sample scenario on the world's tables as changed so far; false, failing the test,
    // when it cannot be built.
    bool Build();

    CNorvastID Player(int counter) const;
    CNorvastID SubRace(int counter) const;

    // A square of `size` cells with no map element on any of them, `preferred` (its upper-left
    // cell) when that one is free, else the first free one in row order; its ground becomes plain
    // and its terrain L_NE. (-1, -1), failing the test, when there is none.
    CKyPoint ClearSquare(int32_t size, const CKyPoint& preferred);

    void SetGround(const std::vector<CKyPoint>& cells, const LGroundCategory& ground);
    void SetTerrain(const std::vector<CKyPoint>& cells, const LTerrainCategory& terrain);
    LTerrainCategory TerrainAt(const CKyPoint& cell) const;

    // Each places the object on the plan with the plan's checks (one element of a type per cell);
    // the empty id when the plan refuses.
    CNorvastID AddRod(int ownerCounter, const CKyPoint& cell);
    CNorvastID AddCrystal(const CKyPoint& cell);
    CNorvastID AddTown(int ownerCounter, const CKyPoint& cell);
    CNorvastID AddLandmark(const char* type, const CKyPoint& cell);

    // A stack led by a unit of the type, made on the cell by the game's visitor and given to the
    // player; the empty id, failing the test, when refused.
    CNorvastID AddStack(int ownerCounter, const char* leaderType, const CKyPoint& cell);

    kytest::TestWorld world;
    std::unique_ptr<CNorvastScenarioMap> map;
    CSampleStory::Ids ids;
};

} // namespace rodworld
