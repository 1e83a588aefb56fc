/*
 * Pins down rectangle arithmetic with fixed inputs and expected corners, then the clipping of a
 * copy from a source position to a destination. The right and bottom edges are exclusive
 * throughout, which is why touching rectangles share nothing and a copy that starts at the clip's
 * right edge is invisible. The clipping calls edit their arguments in place, so the tests hand
 * them local values and compare those afterwards.
 */
#include "KyBase/KyGeometry.h"

#include <gtest/gtest.h>

TEST(CKyRect, NormalizeSwapsReversedCorners) {
    // The two axes are put in order separately: {10, 0, 5, 8} swaps only x, {0, 9, 4, 2} only y,
    // and {3, 3, -3, -3} both.
    const std::pair<CKyRect, CKyRect> cases[] = {
        {{10, 0, 5, 8}, {5, 0, 10, 8}}, {{0, 9, 4, 2}, {0, 2, 4, 9}}, {{3, 3, -3, -3}, {-3, -3, 3, 3}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},   {{5, 5, 5, 5}, {5, 5, 5, 5}},
    };
    // The pair is taken by value because Normalize changes the rectangle in place and the table is
    // const.
    for (auto [rect, expected] : cases) {
        rect.Normalize();
        EXPECT_EQ(rect, expected);
    }
}

TEST(CKyRect, MadeFromPositionAndSizeWithTheSecondCornerExclusive) {
    constexpr CKyRect r = CKyRect::FromPosSize(3, 4, 10, 2);
    static_assert(r == CKyRect(3, 4, 13, 6));
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(r.Height(), 2);
    EXPECT_TRUE(r.Contains({3, 4}));
    EXPECT_TRUE(r.Contains({12, 5}));
    EXPECT_FALSE(r.Contains({13, 5}));
    EXPECT_FALSE(r.Contains({12, 6}));
    EXPECT_EQ(CKyRect::FromPosSize(CKyPoint(7, 8), CKyPoint(1, 1)), CKyRect(7, 8, 8, 9));
}

TEST(CKyRect, IntersectGivesTheCommonPart) {
    const CKyRect a(0, 0, 10, 10);
    EXPECT_EQ(a.Intersect({5, -5, 20, 5}), CKyRect(5, 0, 10, 5));
    EXPECT_EQ(a.Intersect({2, 2, 4, 4}), CKyRect(2, 2, 4, 4));
    EXPECT_TRUE(a.Intersect({10, 0, 20, 10}).IsEmpty()); // touching edges share nothing
    EXPECT_TRUE(a.Intersect({-5, 20, 5, 30}).IsEmpty());
}

TEST(ClipBlitRect, ClipsSourceDestinationAndSizeTogether) {
    struct Values {
        int32_t sx, sy, dx, dy, w, h;
    };
    struct Case {
        const char* name;
        Values in;
        CKyRect clip;
        Values out; // checked only when `visible`
        bool visible;
    };
    const CKyRect screen(0, 0, 100, 100);
    // A cut on the left or top also moves the source: with dx -3 and w 10 three columns go,
    // leaving sx 3, dx 0 and w 7. A cut on the right or bottom shortens the size alone. In the
    // last row dx + w does not fit in 32 bits, yet the answer must still be false.
    const Case cases[] = {
        {"inside", {1, 2, 10, 20, 30, 40}, screen, {1, 2, 10, 20, 30, 40}, true},
        {"left", {0, 0, -3, 5, 10, 10}, screen, {3, 0, 0, 5, 7, 10}, true},
        {"top", {4, 4, 5, -6, 10, 10}, screen, {4, 10, 5, 0, 10, 4}, true},
        {"right", {0, 0, 95, 5, 10, 10}, screen, {0, 0, 95, 5, 5, 10}, true},
        {"bottom", {0, 0, 5, 96, 10, 10}, screen, {0, 0, 5, 96, 10, 4}, true},
        {"both x sides", {0, 0, -10, 0, 200, 10}, screen, {10, 0, 0, 0, 100, 10}, true},
        {"offset clip", {0, 0, 0, 0, 50, 50}, {10, 20, 30, 40}, {10, 20, 10, 20, 20, 20}, true},
        {"at the right edge", {0, 0, 100, 5, 10, 10}, screen, {}, false},
        {"far left", {0, 0, -20, 5, 10, 10}, screen, {}, false},
        {"below", {0, 0, 5, 100, 10, 10}, screen, {}, false},
        {"no width", {0, 0, 5, 5, 0, 10}, screen, {}, false},
        {"far away", {0, 0, INT32_MAX - 5, INT32_MIN + 5, 100, 100}, screen, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values v = c.in;
        const bool visible = ClipBlitRect(v.sx, v.sy, v.dx, v.dy, v.w, v.h, c.clip);
        EXPECT_EQ(visible, c.visible);
        if (!c.visible) continue;
        EXPECT_EQ(v.sx, c.out.sx);
        EXPECT_EQ(v.sy, c.out.sy);
        EXPECT_EQ(v.dx, c.out.dx);
        EXPECT_EQ(v.dy, c.out.dy);
        EXPECT_EQ(v.w, c.out.w);
        EXPECT_EQ(v.h, c.out.h);
    }
}

TEST(ClipBlitRect, CopyToTheRightEdgeLeavesWidthZero) {
    // The width is written back although the answer is false: 100 + 10 passes the right edge by
    // 10, so 10 - 10 leaves 0.
    int32_t sx = 0, sy = 0, dx = 100, dy = 5, w = 10, h = 10;
    EXPECT_FALSE(ClipBlitRect(sx, sy, dx, dy, w, h, CKyRect(0, 0, 100, 100)));
    EXPECT_EQ(w, 0);
}

TEST(ClipToRect, MovesThePairedPointWithThePoint) {
    CKyPoint source(4, 4), dest(-2, -3), size(10, 10);
    // On x, 2 columns are cut on the left and 8 - 6 = 2 more on the right; on y, 3 rows are cut at
    // the top.
    const CKyRect clip(0, 0, 6, 100);
    ASSERT_TRUE(ClipToRect(&source, &dest, &size, &clip));
    EXPECT_EQ(source, CKyPoint(6, 7));
    EXPECT_EQ(dest, CKyPoint(0, 0));
    EXPECT_EQ(size, CKyPoint(6, 7));
    // The rectangle already fits the clip here, so the null source alone accounts for the false
    // answer.
    EXPECT_FALSE(ClipToRect(nullptr, &dest, &size, &clip));
    EXPECT_EQ(size, CKyPoint(6, 7));
}
