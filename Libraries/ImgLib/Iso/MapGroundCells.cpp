/*
 * Turns map data into what the iso engine shows: a ground layer, a tree picture and fog pictures
 * for a cell, each change also passed to the minimap when there is one. The whole-map passes only
 * loop over the cell operations, so a cell comes out the same whether drawn alone or in a pass.
 * Tree pictures are wrapped with the viewing player's fog, which is why fog changes end with a
 * test by the fog-visibility registry once the cells themselves are drawn.
 */
#include "ImgLib/Iso/MapGroundCells.h"

#include "ImgLib/Images/ObjectImg/ImagePick.h"
#include "ImgLib/Iso/CFogImage.h"
#include "ImgLib/Iso/GroundLayerSet.h"
#include "ImgLib/Iso/IsoMapOps.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MapTileNames.h"
#include "ImgLib/Iso/MinimapNotices.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"

#include <string>

namespace {

// One picture of the terrain pack by its exact name; null when the pack lacks it.
IKyImage2* GroundCellsTerrainImage(const std::string& name) {
    CFFImgFactory* pack = ImageLibraryPack(kImageSlotIsoTerrn);
    // An empty name stops here as well, so callers can pass on whatever name was composed and need
    // only test for null.
    if (!pack || name.empty()) return nullptr;
    return PickOneImage(pack, b_s(name.c_str()), 0, false, nullptr);
}

// Null stands for "no viewing player": DrawFogCell then treats the cell as open.
const CNorvastMapFog* GroundCellsViewerFog(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    return objectMap && playerId && !playerId->IsEmpty() ? GetPlayerFog(objectMap, *playerId) : nullptr;
}

void DrawTreeCell(const CKyPoint& cell, const CNorvastMap* map, const INorvastObjectMap* objectMap,
                  const CNorvastID* playerId) {
    // Removal comes before every early return, so a cell that no longer has a tree loses its old
    // picture.
    MapIsoRemove(cell, &IsoLayers::TREES);
    // The names are only composed when there is a pack to look them up in.
    if (!ImageLibraryPack(kImageSlotIsoTerrn)) return;
    std::string name;
    TreeTileName(name, cell, map, objectMap);
    IKyImage2* tree = GroundCellsTerrainImage(name);
    if (!tree) return;
    IKyImage2* wrapped = new CFogImage(tree, GetFogVisibilityRegistry(),
                                       GroundCellsViewerFog(objectMap, playerId), cell, CKyPoint(1, 1));
    MapIsoAdd(cell, &IsoLayers::TREES, wrapped, CKyPoint(0, 0), name);
}

} // namespace

void DrawGroundCell(const CKyPoint& cell, const CNorvastMap* map, const INorvastObjectMap* objectMap,
                    const CNorvastID* playerId, bool keepTrees) {
    if (!map || !map->IsInside(cell)) return;
    LGroundCategory ground;
    LTerrainCategory terrain;
    // A constant left unread names no row, which GroundLayerFor answers with the default layer.
    if (!map->GetGround(ground, cell, objectMap) || !map->GetTerrain(terrain, cell, objectMap)) {
        // Both are reset even if only one read failed, so a half-read pair never chooses the
        // layer.
        ground = LGroundCategory();
        terrain = LTerrainCategory();
    }
    IsoEngineSetCellGroundLayer(cell, GroundLayerFor(ground, terrain));
    if (!keepTrees) DrawTreeCell(cell, map, objectMap, playerId);
    if (IMinimapNotices* minimap = GetMinimapNotices()) minimap->SetCellGround(cell, objectMap);
}

void DrawGroundCells(const CNorvastMap* map, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                     bool keepTrees) {
    if (!map) return;
    // The map is square: a side of 48 gives 48 * 48 = 2304 cells, with x and y from 0 to 47.
    const int32_t side = map->GetSide();
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            DrawGroundCell(CKyPoint(x, y), map, objectMap, playerId, keepTrees);
}

void DrawFogCell(const CKyPoint& cell, const CNorvastMapFog* fog, const INorvastObjectMap*) {
    bool fogged = false;
    // Without a fog the flag stays false and the cell is drawn open; a failed read leaves before
    // the engine, pictures or minimap are touched.
    if (fog && !fog->GetFog(fogged, cell)) return;
    IsoEngineSetCellFog(cell, fogged);
    MapIsoRemove(cell, &IsoLayers::FOG);
    MapIsoRemove(cell, &IsoLayers::FOG_BORDER);
    if (fog && fogged && ImageLibraryPack(kImageSlotIsoTerrn)) {
        std::string name;
        FogTileName(name, cell, *fog);
        if (IKyImage2* image = GroundCellsTerrainImage(name))
            MapIsoAdd(cell, &IsoLayers::FOG, image, {0, 0}, name);
        // Reached only for a fogged cell, so an open cell on the edge gets no border; `name` is
        // reused, the fog picture being already added.
        if (FogBorderTileName(name, cell, *fog))
            if (IKyImage2* border = GroundCellsTerrainImage(name))
                MapIsoAdd(cell, &IsoLayers::FOG_BORDER, border, {0, 0}, name);
    }
    if (IMinimapNotices* minimap = GetMinimapNotices()) minimap->SetCellFog(cell, fogged);
}

void DrawFog(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    const CNorvastMap* map = objectMap ? GetNorvastMap(objectMap) : nullptr;
    if (!map) return;
    // Clearing whole layers also drops pictures on cells that DrawFogCell would skip because their
    // fog cannot be read.
    MapIsoRemoveLayer(&IsoLayers::FOG);
    MapIsoRemoveLayer(&IsoLayers::FOG_BORDER);
    const CNorvastMapFog* fog = GroundCellsViewerFog(objectMap, playerId);
    const int32_t side = map->GetSide();
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            DrawFogCell(CKyPoint(x, y), fog, objectMap);
    const refcount_ptr<FogVisibilityRegistry> registry = GetFogVisibilityRegistry();
    // Runs after the loop, with null in place of a cell list because the whole map was redrawn.
    if (fog && registry) registry->Recompute(fog, nullptr);
}

void RedrawFogCells(const std::vector<CKyPoint>& cells, const CNorvastMapFog* fog,
                    const INorvastObjectMap* objectMap, bool recompute) {
    // The null test comes first: without a fog there is no grid to check, and every listed cell is
    // drawn open.
    for (const CKyPoint& cell : cells)
        if (!fog || fog->IsInside(cell)) DrawFogCell(cell, fog, objectMap);
    if (recompute) FogChanged(cells, fog);
}

void FogChanged(const std::vector<CKyPoint>& cells, const CNorvastMapFog* fog) {
    const refcount_ptr<FogVisibilityRegistry> registry = GetFogVisibilityRegistry();
    if (registry) registry->Recompute(fog, &cells);
}
