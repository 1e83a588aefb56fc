/*
 * Turns the fog around a cell into a tile number in two steps: FogEdgePattern packs eight
 * comparisons into one byte, and FogEdgeTileNumber uses that byte as an index. The table has 256
 * entries, so no byte falls outside it.
 */
#include "ScenLib/FogEdgeTiles.h"

#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"

#include <array>

namespace {

// Row r holds the patterns 16r .. 16r + 15.
constexpr std::array<uint8_t, 256> kFogEdgeTiles = {
    1,  54, 1,  58, 55, 7,  63, 7,  1,  54, 1,  58, 59, 33, 67, 33, //
    52, 2,  52, 43, 6,  11, 29, 11, 60, 47, 60, 51, 6,  11, 29, 11, //
    1,  54, 1,  58, 55, 7,  63, 7,  1,  54, 1,  58, 59, 33, 67, 33, //
    56, 41, 56, 37, 30, 27, 15, 27, 64, 68, 64, 77, 30, 27, 15, 27, //
    53, 5,  53, 32, 3,  10, 42, 10, 53, 5,  53, 32, 40, 26, 71, 26, //
    4,  9,  4,  21, 8,  0,  24, 0,  34, 25, 34, 17, 8,  0,  24, 0,  //
    61, 35, 61, 13, 44, 22, 38, 22, 61, 35, 61, 13, 48, 18, 76, 18, //
    4,  9,  4,  21, 8,  0,  24, 0,  34, 25, 34, 17, 8,  0,  24, 0,  //
    1,  62, 1,  66, 55, 28, 63, 28, 1,  62, 1,  66, 59, 14, 67, 14, //
    52, 45, 52, 70, 6,  23, 29, 23, 60, 39, 60, 73, 6,  23, 29, 23, //
    1,  62, 1,  66, 55, 28, 63, 28, 1,  62, 1,  66, 59, 14, 67, 14, //
    56, 49, 56, 75, 30, 19, 15, 19, 64, 79, 64, 80, 30, 19, 15, 19, //
    57, 5,  57, 32, 46, 10, 50, 10, 57, 5,  57, 32, 36, 26, 78, 26, //
    31, 9,  31, 21, 20, 0,  16, 0,  12, 25, 12, 17, 20, 0,  16, 0,  //
    65, 35, 65, 13, 69, 22, 74, 22, 65, 35, 65, 13, 72, 18, 81, 18, //
    31, 9,  31, 21, 20, 0,  16, 0,  12, 25, 12, 17, 20, 0,  16, 0,  //
};

} // namespace

// Corners do not count once all four edge neighbours match: patterns 0x55 and 0xFF both give tile
// 0. With only the left neighbour different, 0xFE is row 15, column 14: tile 16.
int32_t FogEdgeTileNumber(uint8_t pattern) {
    return kFogEdgeTiles[pattern];
}

uint8_t FogEdgePattern(const CNorvastMapFog& fog, const CKyPoint& cell) {
    bool fogged = false;
    if (!fog.GetFog(fogged, cell)) return 0xFF;
    uint8_t pattern = 0;
    // The map's neighbour order is the pattern's, from bit 7 down.
    for (int i = 0; i < 8; ++i) {
        bool other = false;
        // Bits record likeness, not fog, so a clear cell among clear ones gets 0xFF just as a
        // fogged one among fogged does.
        if (!fog.GetFog(other, cell + kMapNeighbours[i]) || other == fogged)
            pattern = static_cast<uint8_t>(pattern | (0x80u >> i));
    }
    return pattern;
}
