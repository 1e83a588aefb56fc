#pragma once
// The short text codes of the terrain kinds ("NE", "HU", "DW", "HE", "UN"; "WA" and "WT" name the
// two water variants and read back as L_NE) and of the ground kinds ("P", "F", "W", "M") that name
// the map's tile images and the rows of the tile-variation table.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyMap.h"
#include "KyBase/b_s.h"

#include <cstdint>

// Constant to code, filled on first use once the enumeration tables have resolved the constants,
// and filled again after the tables were built anew. Used from the UI thread only.
const KyMap<LTerrainCategory, b_s>& GetTerrainCodes();
const KyMap<LGroundCategory, b_s>& GetGroundCodes();

// The constant of a code, compared after upper-casing; an unknown code (or a null text) gives an
// unresolved constant.
LTerrainCategory TerrainFromCode(const char* text);
LGroundCategory GroundFromCode(const char* text);

// Writes the seven-character code of a tile image and its terminating zero into `out` (8 bytes):
// two terrain letters, one ground letter, then both numbers as two decimal digits. Water ground
// gives "WT" (water variant) or "WA" whatever the terrain; mountain ground gives "NEP". Numbers
// outside 0..99 are clamped into it so the code keeps its length. Nothing is written for a null
// buffer; returns `out`.
char* BuildTileCode(char* out, int first, int second, const LTerrainCategory& terrain,
                    const LGroundCategory& ground, bool waterVariant);

// index + terrain value * 4096 + ground value * 256, in 32-bit integers that wrap.
int32_t TileVariationKeyHash(const LTerrainCategory& terrain, const LGroundCategory& ground, int32_t index);
