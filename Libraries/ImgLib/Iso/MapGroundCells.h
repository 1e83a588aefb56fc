#pragma once
// Fills the iso engine's ground from a scenario: each cell's ground layer from the map's ground and
// terrain (through the ground layer set) with the tree picture of a forest cell, and each cell's
// fog from the viewing player's fog with the fog pictures of fogged cells. The client runs the whole
// passes when a game starts and the cell operations when some cells' ground or fog changed. UI
// thread only; everything set is kept by the ground engine and the iso map.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <vector>

class CNorvastMap;
class CNorvastMapFog;
class INorvastObjectMap;

// Sets the cell's layer to GroundLayerFor its ground and terrain (a cell whose ground or terrain
// cannot be read, its block missing, takes the default layer). Unless `keepTrees`, the cell's tree
// picture is replaced: removed, and for a forest cell the terrain pack's tree picture added behind
// the viewing player's fog. Then the minimap hears of the cell. Nothing for a null map or a cell off
// it.
void DrawGroundCell(const CKyPoint& cell, const CNorvastMap* map, const INorvastObjectMap* objectMap,
                    const CNorvastID* playerId = nullptr, bool keepTrees = true);
// Every cell of the map, rows of y from 0, cells of x from 0 within a row.
void DrawGroundCells(const CNorvastMap* map, const INorvastObjectMap* objectMap,
                     const CNorvastID* playerId = nullptr, bool keepTrees = true);

// Tells the ground engine whether the cell is fogged and replaces its fog pictures: a fogged cell
// gets its fog picture on "FOG" and, on the edge of the fog grid, its border picture on
// "FOG_BORDER". With a fog, a cell outside its grid is left as it is; without one (no viewing
// player) every cell is open and has no fog picture.
void DrawFogCell(const CKyPoint& cell, const CNorvastMapFog* fog,
                 const INorvastObjectMap* objectMap = nullptr);
// Removes every fog picture, draws every cell of the object map's map with the viewing player's fog
// and tests again which fog-wrapped images show; a null player, one not in the map or one without
// a fog sees the whole map open.
void DrawFog(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
// The same with an identifier; the empty one is no player.
inline void DrawFog(const INorvastObjectMap* objectMap, const CNorvastID& playerId) {
    DrawFog(objectMap, playerId.IsEmpty() ? nullptr : &playerId);
}
// DrawFogCell for each cell of the list inside the fog's grid, then, when asked, the fog-visibility
// registry's test of the images over those cells.
void RedrawFogCells(const std::vector<CKyPoint>& cells, const CNorvastMapFog* fog,
                    const INorvastObjectMap* objectMap, bool recompute);
// Only the registry's test of the images over the cells (a map animation revealing cells).
void FogChanged(const std::vector<CKyPoint>& cells, const CNorvastMapFog* fog);
