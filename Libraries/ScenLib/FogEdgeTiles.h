#pragma once
// The fog edge tiles: the map view draws each cell of a player's fog with the tile that fits the
// fog of its eight neighbours. A cell's pattern has one bit per neighbour, set when the neighbour
// lies outside the map or shares the cell's fog bit: bit 7 for (-1, -1), then bit 6 (0, -1), bit 5
// (1, -1), bit 4 (1, 0), bit 3 (1, 1), bit 2 (0, 1), bit 1 (-1, 1) and bit 0 (-1, 0). The game and
// the editor look the tile up in one constant table.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CNorvastMapFog;

// The tile number, 0..81, of a pattern. Tile 0 is plain fog without edges (pattern 255 among
// others), tile 1 a cell whose four edge neighbours all differ (pattern 0 among others).
int32_t FogEdgeTileNumber(uint8_t pattern);

// The pattern of a cell of the fog; 255 for a cell outside it.
uint8_t FogEdgePattern(const CNorvastMapFog& fog, const CKyPoint& cell);
