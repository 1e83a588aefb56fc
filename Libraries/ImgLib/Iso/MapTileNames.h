#pragma once
// The names of the pictures the map view loads for single cells: the tree picture of a forest cell,
// the fog picture of a fogged or open cell, chosen by how its eight neighbours match it, and the
// picture of a cell on the border of the fog grid. UI thread only (the plain-fog variants draw from
// RandomModulo).
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <string>

class CNorvastMap;
class CNorvastMapFog;
class INorvastObjectMap;

// The tree picture of a cell whose ground is none of plain, water and mountain: the terrain's two
// letters ("NE" for none or another terrain), the ground letter ("F" forest, "P" for any other)
// and the cell's two tree numbers as two digits each, "NEF0312". Empty for the other grounds, for a
// cell off the map and for one whose block is missing.
void TreeTileName(std::string& name, const CKyPoint& cell, const CNorvastMap* map,
                  const INorvastObjectMap* objectMap);

// "FOG", then a and b in decimal, each with a leading "0" below 10: FOG0003, FOG5400. Negative
// numbers are written as they are.
void FogTileText(std::string& name, int32_t a, int32_t b);

// The fog tile number 0..81 of a cell: 0 when the cell lies outside the fog grid, else the tile of
// the pattern of neighbours that match the cell (a neighbour outside the grid matches).
int32_t FogPattern(const CKyPoint& cell, const CNorvastMapFog& fog);

// The fog picture of a cell: FOG<pattern>00, and for pattern 0 (every neighbour alike) one of the
// five variants FOG0000 to FOG0004, drawn each time.
void FogTileName(std::string& name, const CKyPoint& cell, const CNorvastMapFog& fog);

// The border picture of a cell on the edge of the fog grid (FOG8200 to FOG8900 going round from the
// corner (0, 0)); false, with the name emptied, for a cell off the grid's first and last rows and
// columns.
bool FogBorderTileName(std::string& name, const CKyPoint& cell, const CNorvastMapFog& fog);
