#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Whether the world point lies on the cell's diamond, from the row spans alone.
bool IsoDiamondCovers(const CKyPoint& cell, const CKyPoint& world) {
    CKyPoint box = IsoCellToScreen(cell);
    int32_t lx = world.x - box.x;
    int32_t ly = world.y - box.y;
    if (lx < 0 || ly < 0 || lx >= kIsoCellWidth || ly >= kIsoCellHeight) return false;
    const IsoRowSpan& span = IsoDiamondRowSpans[ly];
    return lx >= span.start && lx < span.start + span.length;
}

TEST(IsoGeometry, DiamondRowsAre62PixelsWideAtTheMiddleAndMeetTheirNeighbours) {
    EXPECT_EQ(IsoDiamondRowSpans[0].start, 30);
    EXPECT_EQ(IsoDiamondRowSpans[0].length, 2);
    EXPECT_EQ(IsoDiamondRowSpans[15].length, 62);
    EXPECT_EQ(IsoDiamondRowSpans[16].length, 62);
    EXPECT_EQ(IsoDiamondRowSpans[31].start, 30);
    EXPECT_EQ(IsoDiamondRowSpans[31].length, 2);
}

// Every pixel of the boxes of cells on and off the map belongs to exactly the diamond the lookup
// answers: the box's pixels outside its own diamond go to the neighbours.
TEST(IsoGeometry, ScreenToCellAnswersTheDiamondCoveringEveryPixelOfABox) {
    const std::vector<CKyPoint> cells = {{0, 0},  {5, 3},   {3, 5},     {-1, 0},
                                         {0, -1}, {-4, -7}, {143, 143}, {1023, 0}};
    for (const CKyPoint& cell : cells) {
        CKyPoint box = IsoCellToScreen(cell);
        int32_t own = 0;
        for (int32_t ly = 0; ly < kIsoCellHeight; ++ly)
            for (int32_t lx = 0; lx < kIsoCellWidth; ++lx) {
                CKyPoint world{box.x + lx, box.y + ly};
                CKyPoint found = IsoScreenToCell(world);
                ASSERT_TRUE(IsoDiamondCovers(found, world))
                    << "cell (" << cell.x << ", " << cell.y << ") pixel (" << lx << ", " << ly << ") gave ("
                    << found.x << ", " << found.y << ")";
                if (found == cell) ++own;
                // The neighbours sharing the box: one step in x or y.
                ASSERT_LE(std::abs(found.x - cell.x) + std::abs(found.y - cell.y), 1);
            }
        // The diamond: 2 x (2 + 6 + ... + 62) pixels.
        EXPECT_EQ(own, 2 * 16 * 32);
    }
}

TEST(IsoGeometry, ScreenToCellAtTheOriginsCorners) {
    struct Case {
        CKyPoint world;
        CKyPoint cell;
    };
    const Case cases[] = {
        {{62, 15}, {0, -1}}, {{0, 0}, {-1, 0}}, {{31, 0}, {0, 0}},   {{32, 16}, {0, 0}},
        {{63, 16}, {1, 0}},  {{0, 31}, {0, 1}}, {{-1, -1}, {-1, 0}}, {{-64, -32}, {-3, 0}},
    };
    for (const Case& c : cases) {
        CKyPoint found = IsoScreenToCell(c.world);
        EXPECT_EQ(found, c.cell) << "(" << c.world.x << ", " << c.world.y << ") gave (" << found.x << ", "
                                 << found.y << ")";
    }
}

TEST(IsoGeometry, CellToScreenAndImagePosition) {
    EXPECT_EQ(IsoCellToScreen({1, 0}), CKyPoint(32, 16));
    EXPECT_EQ(IsoCellToScreen({0, 1}), CKyPoint(-32, 16));
    EXPECT_EQ(IsoCellToScreen({3, 2}), CKyPoint(32, 80));
    // Centred on the cell's centre (32, 16 into the box), halves truncated toward zero.
    EXPECT_EQ(IsoImagePosition({0, 0}, 64, 32, 0, 0), CKyPoint(0, 0));
    EXPECT_EQ(IsoImagePosition({0, 0}, 5, 3, 0, 0), CKyPoint(30, 15));
    EXPECT_EQ(IsoImagePosition({2, 1}, 10, 20, -3, 4), CKyPoint(32 + 32 - 5 - 3, 48 + 16 - 10 + 4));
}

TEST(IsoGeometry, DepthKeyOrdersByGroupThenRowThenValue) {
    // A 144 map reaches x + y = 286: a higher group still draws above every lower-group image.
    EXPECT_GT(IsoDepthKey(512 + 2, {0, 0}), IsoDepthKey(510, {143, 143}));
    EXPECT_GT(IsoDepthKey(600, {0, 0}), IsoDepthKey(2, {143, 143}));
    // Even on the largest map.
    EXPECT_GT(IsoDepthKey(4094, {0, 0}), IsoDepthKey(3582, {1023, 1023}));
    // Inside a group: nearer the bottom later, then the value.
    EXPECT_GT(IsoDepthKey(2, {1, 0}), IsoDepthKey(510, {0, 0}));
    EXPECT_GT(IsoDepthKey(4, {3, 2}), IsoDepthKey(2, {2, 3}));
    EXPECT_EQ(IsoDepthKey(4, {3, 2}) - IsoDepthKey(2, {2, 3}), 2);
    // Keys stay positive: the 2D engine refuses layers at or below 0.
    EXPECT_GT(IsoDepthKey(4094, {1023, 1023}), 0);
    EXPECT_GT(IsoDepthKey(2, {0, 0}), 0);
}

} // namespace
