/*
 * Builds picture names by turning a cell's map data or fog neighbourhood into numbers and writing
 * them after a letter prefix. Tree names come from the cell's map block; fog names go through
 * FogPattern and then FogTileText; border names depend on the cell's position and the grid's side,
 * looked up in a small table. Results replace whatever the caller's string held.
 */
#include "ImgLib/Iso/MapTileNames.h"

#include "GlobalData/LEnumerations.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/FogEdgeTiles.h"

#include <array>

namespace {

// Border picture number, less 82, by class(x) + 3 class(y); the centre entry is never read.
constexpr std::array<int32_t, 9> kFogBorderTable = {0, 1, 2, 7, -1, 3, 6, 5, 4};
// Follows the fog tile numbers 0 to 81, so both sets share the FOG prefix without clashing.
constexpr int32_t kFogBorderFirst = 82;
constexpr uint32_t kPlainFogVariants = 5;

// 0 for the first line of the grid, 2 for the last (also when both are one), 1 between.
int32_t FogBorderClass(int32_t v, int32_t side) {
    if (v == side - 1) return 2;
    return v == 0 ? 0 : 1;
}

// Pads but does not cut: 7 gives 07, 12 stays 12, and 100 would take three digits.
void AppendTwoDigits(std::string& name, int32_t v) {
    if (v >= 0 && v < 10) name += '0';
    name += std::to_string(v);
}

const char* TreeTerrainCode(const LTerrainCategory& terrain) {
    if (terrain == LTerrainCategory::L_HU) return "HU";
    if (terrain == LTerrainCategory::L_HE) return "HE";
    if (terrain == LTerrainCategory::L_DW) return "DW";
    if (terrain == LTerrainCategory::L_UN) return "UN";
    return "NE";
}

const char* TreeGroundCode(const LGroundCategory& ground) {
    return ground == LGroundCategory::L_FOREST ? "F" : "P";
}

} // namespace

void TreeTileName(std::string& name, const CKyPoint& cell, const CNorvastMap* map,
                  const INorvastObjectMap* objectMap) {
    name.clear();
    if (!map) return;
    const CNorvastMapBlock* block = map->FindBlock(cell, objectMap);
    LGroundCategory ground;
    if (!block || !block->GetGround(ground, cell)) return;
    if (ground == LGroundCategory::L_PLAIN || ground == LGroundCategory::L_WATER ||
        ground == LGroundCategory::L_MOUNTAIN)
        return;
    LTerrainCategory terrain;
    int32_t first = 0;
    int32_t second = 0;
    // A missing terrain is no failure, so the result is kept to pick the code below, while a
    // missing tree number ends the call with the name still empty.
    const bool hasTerrain = block->GetTerrain(terrain, cell);
    if (!block->GetTileIndex(first, cell) || !block->GetTileVariation(second, cell)) return;
    name = hasTerrain ? TreeTerrainCode(terrain) : "NE";
    name += TreeGroundCode(ground);
    AppendTwoDigits(name, first);
    AppendTwoDigits(name, second);
}

void FogTileText(std::string& name, int32_t a, int32_t b) {
    name = "FOG";
    AppendTwoDigits(name, a);
    AppendTwoDigits(name, b);
}

int32_t FogPattern(const CKyPoint& cell, const CNorvastMapFog& fog) {
    bool fogged = false;
    // The fogged value itself is not used; the read only tells whether the cell is in the grid.
    if (!fog.GetFog(fogged, cell)) return 0;
    return FogEdgeTileNumber(FogEdgePattern(fog, cell));
}

void FogTileName(std::string& name, const CKyPoint& cell, const CNorvastMapFog& fog) {
    const int32_t pattern = FogPattern(cell, fog);
    // A number is drawn for pattern 0 only, so other patterns do not advance the random sequence.
    const int32_t variant = pattern == 0 ? static_cast<int32_t>(RandomModulo(kPlainFogVariants)) : 0;
    FogTileText(name, pattern, variant);
}

bool FogBorderTileName(std::string& name, const CKyPoint& cell, const CNorvastMapFog& fog) {
    name.clear();
    const int32_t side = fog.GetSide();
    const int32_t cx = FogBorderClass(cell.x, side);
    const int32_t cy = FogBorderClass(cell.y, side);
    if (cx == 1 && cy == 1) return false;
    // With side 48, cell (47, 0) has classes 2 and 0, entry 2 holds 2, and 2 + 82 gives FOG8400.
    // Cell (0, 5) reads entry 3, which holds 7, giving FOG8900.
    FogTileText(name, kFogBorderTable[cx + 3 * cy] + kFogBorderFirst, 0);
    return true;
}
