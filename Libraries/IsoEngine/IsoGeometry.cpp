/*
 * Converts between cells and world pixels for diamond tiles in 64 x 32 boxes, and works out where
 * an image sits and how it sorts. The diamond's row spans are computed at compile time, the corner
 * table is derived from them, and both are published as plain arrays. IsoScreenToCell finds a box
 * by division and then uses the corner table to settle which diamond the pixel belongs to.
 */
#include "IsoEngine/IsoGeometry.h"

#include "KyBase/KyDiamondCorner.h"

#include <array>

namespace {

// Rows widen from 2 pixels at column 30 to 62 at column 0, then narrow again. Neighbours meet
// without gap or overlap: in row 0 this diamond has columns 30 and 31, the upper left one ends at
// 29 and the upper right one starts at 32.
constexpr std::array<IsoRowSpan, kIsoCellHeight> MakeIsoRowSpans() {
    std::array<IsoRowSpan, kIsoCellHeight> spans{};
    for (int32_t r = 0; r < 16; ++r)
        spans[r] = {30 - 2 * r, 2 + 4 * r};
    for (int32_t s = 0; s < 16; ++s)
        spans[16 + s] = {2 * s, 62 - 4 * s};
    return spans;
}

constexpr std::array<IsoRowSpan, kIsoCellHeight> kIsoRowSpans = MakeIsoRowSpans();

// The corner table's rows, NUL-terminated, built from the diamond's spans.
using IsoCornerRows = std::array<std::array<char, kIsoCellWidth + 1>, kIsoCellHeight>;
// Marks each pixel of the box: '0' inside the diamond, '1' and '2' left and right of it in the
// upper half, '3' and '4' in the lower. Row 0 is thirty '1', two '0' and thirty-two '2'.
constexpr IsoCornerRows MakeIsoCornerRows() {
    IsoCornerRows rows{};
    for (int32_t r = 0; r < kIsoCellHeight; ++r) {
        const IsoRowSpan span = kIsoRowSpans[r];
        for (int32_t c = 0; c < kIsoCellWidth; ++c) {
            char ch = '0';
            if (c < span.start)
                ch = r < 16 ? '1' : '3';
            else if (c >= span.start + span.length)
                ch = r < 16 ? '2' : '4';
            rows[r][c] = ch;
        }
        rows[r][kIsoCellWidth] = 0;
    }
    return rows;
}

constexpr IsoCornerRows kIsoCornerRows = MakeIsoCornerRows();

// Floor division by a positive divisor.
int32_t IsoFloorDiv(int32_t value, int32_t divisor) {
    // Plain division rounds towards zero, which would merge the boxes on both sides of 0. Here -1
    // / 64 gives -1 and -65 / 64 gives -2; the 64-bit step lets the lowest int32_t be negated.
    return value >= 0 ? value / divisor : -((-static_cast<int64_t>(value) + divisor - 1) / divisor);
}

} // namespace

const IsoRowSpan IsoDiamondRowSpans[kIsoCellHeight] = {
    kIsoRowSpans[0],  kIsoRowSpans[1],  kIsoRowSpans[2],  kIsoRowSpans[3],  kIsoRowSpans[4],
    kIsoRowSpans[5],  kIsoRowSpans[6],  kIsoRowSpans[7],  kIsoRowSpans[8],  kIsoRowSpans[9],
    kIsoRowSpans[10], kIsoRowSpans[11], kIsoRowSpans[12], kIsoRowSpans[13], kIsoRowSpans[14],
    kIsoRowSpans[15], kIsoRowSpans[16], kIsoRowSpans[17], kIsoRowSpans[18], kIsoRowSpans[19],
    kIsoRowSpans[20], kIsoRowSpans[21], kIsoRowSpans[22], kIsoRowSpans[23], kIsoRowSpans[24],
    kIsoRowSpans[25], kIsoRowSpans[26], kIsoRowSpans[27], kIsoRowSpans[28], kIsoRowSpans[29],
    kIsoRowSpans[30], kIsoRowSpans[31]};

const char* const IsoCellCornerTable[kIsoCellHeight] = {
    kIsoCornerRows[0].data(),  kIsoCornerRows[1].data(),  kIsoCornerRows[2].data(),
    kIsoCornerRows[3].data(),  kIsoCornerRows[4].data(),  kIsoCornerRows[5].data(),
    kIsoCornerRows[6].data(),  kIsoCornerRows[7].data(),  kIsoCornerRows[8].data(),
    kIsoCornerRows[9].data(),  kIsoCornerRows[10].data(), kIsoCornerRows[11].data(),
    kIsoCornerRows[12].data(), kIsoCornerRows[13].data(), kIsoCornerRows[14].data(),
    kIsoCornerRows[15].data(), kIsoCornerRows[16].data(), kIsoCornerRows[17].data(),
    kIsoCornerRows[18].data(), kIsoCornerRows[19].data(), kIsoCornerRows[20].data(),
    kIsoCornerRows[21].data(), kIsoCornerRows[22].data(), kIsoCornerRows[23].data(),
    kIsoCornerRows[24].data(), kIsoCornerRows[25].data(), kIsoCornerRows[26].data(),
    kIsoCornerRows[27].data(), kIsoCornerRows[28].data(), kIsoCornerRows[29].data(),
    kIsoCornerRows[30].data(), kIsoCornerRows[31].data(),
};

// Gives the top left corner of the tile's box, not of the diamond: (3, 1) lies at (64, 64).
CKyPoint IsoCellToScreen(const CKyPoint& cell) {
    return CKyPoint{32 * (cell.x - cell.y), 16 * (cell.x + cell.y)};
}

CKyPoint IsoImagePosition(const CKyPoint& cell, int32_t w, int32_t h, int32_t dx, int32_t dy) {
    CKyPoint corner = IsoCellToScreen(cell);
    // Centres the image on the tile. Halves drop the fraction: a 75 x 50 image at (0, 0) starts at
    // (32 - 37, 16 - 25) = (-5, -9).
    return CKyPoint{corner.x + 32 + w / -2 + dx, corner.y + 16 + h / -2 + dy};
}

CKyPoint IsoScreenToCell(const CKyPoint& world) {
    int32_t fx = IsoFloorDiv(world.x, kIsoCellWidth);
    int32_t fy = IsoFloorDiv(world.y, kIsoCellHeight);
    // The cell whose box begins at (64 fx, 32 fy). World (-1, 0) gives fx = -1, fy = 0 and cell
    // (-1, 1); its local pixel (63, 0) is marked '2', so the answer is the upper right neighbour
    // (-1, 0).
    const CKyPoint cell{fx + fy, fy - fx};
    int32_t lx = world.x - kIsoCellWidth * fx;
    int32_t ly = world.y - kIsoCellHeight * fy;
    return DiamondCornerCell(cell, IsoCellCornerTable[ly][lx]);
}

// Within a group of 512 layer values the cell's x + y outweighs the layer: value 100 at sum 7
// gives 3684, below value 6 at sum 8 with 4102. Value 600 is in the next group and exceeds both
// even at sum 0, with 1049176.
int32_t IsoDepthKey(int32_t layerValue, const CKyPoint& cell) {
    // The group from bit 20 up, x + y from bit 9 (11 bits: every sum of a 1024 map), plus the
    // value itself; the value's group bits add the same amount to every key of a group, so the
    // order stays (group, x + y, value).
    uint32_t a = static_cast<uint32_t>(layerValue);
    uint32_t sum = static_cast<uint32_t>(cell.x + cell.y) & 0x7FFu;
    return static_cast<int32_t>(((((a >> 9) << 11) + sum) << 9) + a);
}
