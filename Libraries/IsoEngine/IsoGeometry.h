#pragma once
// Geometry of the iso plane: an n x n square of cells drawn as diamonds. World pixels are the pixels
// of the whole plane; a cell's box is 64 x 32 with its diamond 62 pixels wide inside it.
#include "KyBase/KyGeometry.h"

#include <cstdint>

constexpr int32_t kIsoCellWidth = 64;
constexpr int32_t kIsoCellHeight = 32;

// One row of a cell's diamond: the columns start .. start + length - 1 of its box.
struct IsoRowSpan {
    int32_t start;
    int32_t length;
};
// The 32 rows of the diamond, top row first.
extern const IsoRowSpan IsoDiamondRowSpans[kIsoCellHeight];

// 32 rows of 64 characters giving, for a point of the candidate cell's box, the cell that covers it:
// '0' the candidate, '1' x - 1, '2' y - 1, '3' y + 1, '4' x + 1.
extern const char* const IsoCellCornerTable[kIsoCellHeight];

// Top-left corner of the cell's box.
CKyPoint IsoCellToScreen(const CKyPoint& cell);
// Top-left corner of a w x h image centred on the cell's centre and shifted by (dx, dy).
CKyPoint IsoImagePosition(const CKyPoint& cell, int32_t w, int32_t h, int32_t dx, int32_t dy);
// The cell whose diamond covers the world point (cells off the map included).
CKyPoint IsoScreenToCell(const CKyPoint& world);
// Drawing order of a placed image: group (layer value / 512), then x + y, then the layer value.
// Larger keys are drawn later. Cells off the map are taken as they come (the caller checks them).
int32_t IsoDepthKey(int32_t layerValue, const CKyPoint& cell);
