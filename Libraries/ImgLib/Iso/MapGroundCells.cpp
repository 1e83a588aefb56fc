#include "ImgLib/Iso/MapGroundCells.h"

#include "ImgLib/Iso/GroundLayerSet.h"
#include "IsoEngine/IsoEngine.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"

void DrawGroundCell(const CKyPoint& cell, const CNorvastMap* map, const INorvastObjectMap* objectMap) {
    if (!map || !map->IsInside(cell)) return;
    LGroundCategory ground;
    LTerrainCategory terrain;
    // A constant left unread names no row, which GroundLayerFor answers with the default layer.
    if (!map->GetGround(ground, cell, objectMap) || !map->GetTerrain(terrain, cell, objectMap)) {
        ground = LGroundCategory();
        terrain = LTerrainCategory();
    }
    IsoEngineSetCellGroundLayer(cell, GroundLayerFor(ground, terrain));
}

void DrawGroundCells(const CNorvastMap* map, const INorvastObjectMap* objectMap) {
    if (!map) return;
    const int32_t side = map->GetSide();
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            DrawGroundCell(CKyPoint(x, y), map, objectMap);
}

void DrawFogCell(const CKyPoint& cell, const CNorvastMapFog* fog) {
    bool fogged = false;
    if (fog && !fog->GetFog(fogged, cell)) return;
    IsoEngineSetCellFog(cell, fogged);
}

void DrawFog(const INorvastObjectMap* objectMap, const CNorvastID& playerId) {
    const CNorvastMap* map = objectMap ? GetNorvastMap(objectMap) : nullptr;
    if (!map) return;
    const CNorvastMapFog* fog = GetPlayerFog(objectMap, playerId);
    const int32_t side = map->GetSide();
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            DrawFogCell(CKyPoint(x, y), fog);
}
