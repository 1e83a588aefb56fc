#pragma once
// Fills the iso engine's ground from a scenario: each cell's ground layer from the map's ground and
// terrain (through the ground layer set) and each cell's fog from the viewing player's fog. The
// client runs the whole passes when a game starts and the cell operations when some cells' ground
// or fog changed. UI thread only; everything set is kept by the ground engine.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

class CNorvastMap;
class CNorvastMapFog;
class INorvastObjectMap;

// Sets the cell's layer to GroundLayerFor its ground and terrain. Nothing for a null map or a cell
// off it; a cell whose ground or terrain cannot be read (its block is missing) takes the default
// layer.
void DrawGroundCell(const CKyPoint& cell, const CNorvastMap* map, const INorvastObjectMap* objectMap);
// Every cell of the map, rows of y from 0, cells of x from 0 within a row.
void DrawGroundCells(const CNorvastMap* map, const INorvastObjectMap* objectMap);

// Tells the ground engine whether the cell is fogged. With a fog, a cell outside its grid is left as
// it is; without one (no viewing player) every cell is open.
void DrawFogCell(const CKyPoint& cell, const CNorvastMapFog* fog);
// Every cell of the object map's map, with the fog of the viewing player; an empty identifier, a
// player not in the map or one without a fog sees the whole map open.
void DrawFog(const INorvastObjectMap* objectMap, const CNorvastID& playerId);
