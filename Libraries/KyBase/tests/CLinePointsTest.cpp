/*
 * Generates the points of lines between two ends and checks them against hand-written tables,
 * general rules and limits. A line object fills a point array that it receives through a
 * reference-counted handle, so the array can be inspected beside the line and after it. The tables
 * fix the exact rounding, the sweep checks length and connection for many slopes, and the later
 * tests cover foreign indexes, oversized lines and extreme coordinates.
 */
#include "KyBase/CLinePoints.h"
#include "KyBase/os_exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Reads the points back in index order. Every call creates its own array, so no points carry over
// from one line to the next.
std::vector<CKyPoint> LinePoints(CKyPoint from, CKyPoint to) {
    CLinePoints line(from, to, refcount_ptr<CLineArray>(new CStlLineArray));
    std::vector<CKyPoint> points;
    for (int32_t i = 0; i < line.Count(); ++i)
        points.push_back(line.Point(i));
    return points;
}

std::vector<CKyPoint> Reversed(std::vector<CKyPoint> v) {
    return {v.rbegin(), v.rend()};
}

} // namespace

TEST(CLinePoints, PointTablesInBothDirections) {
    struct Case {
        const char* name;
        CKyPoint from, to;
        std::vector<CKyPoint> points; // from `from` to `to`
    };
    // The longer axis moves one step per point and the other is rounded to the nearest value. For
    // (0,0) to (5,2) the exact y at x = 1 to 4 is 0.4, 0.8, 1.2 and 1.6, which gives 0, 1, 1 and
    // 2.
    const Case cases[] = {
        {"shallow", {0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"shallow, x falling", {5, 0}, {0, 2}, {{5, 0}, {4, 0}, {3, 1}, {2, 1}, {1, 2}, {0, 2}}},
        {"steep", {0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {"steep, x falling", {3, 1}, {1, 6}, {{3, 1}, {3, 2}, {2, 3}, {2, 4}, {1, 5}, {1, 6}}},
        {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"diagonal, x falling", {3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {"horizontal", {-2, 7}, {2, 7}, {{-2, 7}, {-1, 7}, {0, 7}, {1, 7}, {2, 7}}},
        {"horizontal, leftwards", {2, 7}, {-1, 7}, {{2, 7}, {1, 7}, {0, 7}, {-1, 7}}},
        {"vertical", {4, -1}, {4, 2}, {{4, -1}, {4, 0}, {4, 1}, {4, 2}}},
        {"single point", {9, 9}, {9, 9}, {{9, 9}}},
        {"long shallow", {0, 0}, {7, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinePoints(c.from, c.to), c.points);
        // The way back is generated from the same end (the smaller y), so it is the same set of points
        // in reverse order, index 0 being its own start.
        EXPECT_EQ(LinePoints(c.to, c.from), Reversed(c.points)) << "reversed";
    }
}

TEST(CLinePoints, EveryLineIsConnectedAndEndsAtItsEnds) {
    // The start stays at y = 1 while y1 takes -9, -5, -1, 3 and 7, so lines run both up and down
    // but are never horizontal.
    for (int x0 = -4; x0 <= 4; x0 += 2)
        for (int x1 = -9; x1 <= 9; x1 += 3)
            for (int y1 = -9; y1 <= 9; y1 += 4) {
                const CKyPoint from(x0, 1), to(x1, y1);
                const std::vector<CKyPoint> points = LinePoints(from, to);
                // One point per step of the longer axis plus the start: (-4,1) to (9,7) gives
                // max(13, 6) + 1 = 14. This is an ASSERT because front and back below need a
                // non-empty vector.
                ASSERT_EQ(points.size(),
                          static_cast<size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - 1)) + 1));
                EXPECT_EQ(points.front(), from);
                EXPECT_EQ(points.back(), to);
                for (size_t i = 1; i < points.size(); ++i) {
                    ASSERT_LE(std::abs(points[i].x - points[i - 1].x), 1);
                    ASSERT_LE(std::abs(points[i].y - points[i - 1].y), 1);
                }
            }
}

TEST(CLinePoints, IndexesOutsideTheLineGiveTheMarker) {
    CLinePoints line({0, 0}, {2, 1}, refcount_ptr<CLineArray>(new CStlLineArray));
    EXPECT_EQ(line.FirstIndex(), 0);
    EXPECT_EQ(line.LastIndex(), 2);
    EXPECT_EQ(line.Point(-1), CKyPoint(INT32_MIN, INT32_MAX));
    EXPECT_EQ(line.Point(3), CLinePoints::kNoPoint);
    EXPECT_EQ(line.Point(2), CKyPoint(2, 1));
}

TEST(CLinePoints, LinesLongerThanTheArrayAllowsGetNoPoints) {
    refcount_ptr<CLineArray> array(new CStlLineArray);
    // The longer axis spans 65534 steps, and the start point brings the count to the array's
    // maximum.
    CLinePoints longest({0, 0}, {65534, 3}, array); // exactly 65535 points
    EXPECT_EQ(longest.Count(), 65535);
    EXPECT_EQ(longest.Point(65534), CKyPoint(65534, 3));
    EXPECT_EQ(array->Size(), 65535);

    // A span of 65535 needs 65536 points, one too many. The line is refused as a whole, not cut
    // short, and the array stays empty.
    CLinePoints tooLong({0, 0}, {0, 65535}, refcount_ptr<CLineArray>(new CStlLineArray));
    EXPECT_EQ(tooLong.Count(), 0);
    EXPECT_EQ(tooLong.Point(0), CLinePoints::kNoPoint);
    EXPECT_EQ(tooLong.Array()->Size(), 0);

    // The distance between these ends is 4294967295, more than int32_t can hold, and the line must
    // still come out as too long.
    CLinePoints huge({INT32_MIN, 0}, {INT32_MAX, 0}, refcount_ptr<CLineArray>(new CStlLineArray));
    EXPECT_EQ(huge.Count(), 0);

    CLinePoints noArray({0, 0}, {1, 1}, refcount_ptr<CLineArray>());
    EXPECT_EQ(noArray.Count(), 0);
    EXPECT_EQ(noArray.Point(0), CLinePoints::kNoPoint);
}

TEST(CLinePoints, ArraysAreSharedAndKeepTheirPointsAtTheEdgesOfTheIntRange) {
    refcount_ptr<CLineArray> array(new CStlLineArray);
    {
        // The end has the smaller y, and both of its coordinates are the last values of their
        // range, so a step beyond it would overflow.
        CLinePoints line({INT32_MAX - 2, INT32_MIN + 1}, {INT32_MAX, INT32_MIN}, array);
        // One reference belongs to the local handle and one to the line; the second goes when the
        // line is destroyed.
        EXPECT_EQ(array.use_count(), 2);
        ASSERT_EQ(line.Count(), 3);
        EXPECT_EQ(line.Point(0), CKyPoint(INT32_MAX - 2, INT32_MIN + 1));
        EXPECT_EQ(line.Point(2), CKyPoint(INT32_MAX, INT32_MIN));
    }
    EXPECT_EQ(array.use_count(), 1);
    EXPECT_EQ(array->At(2), CKyPoint(INT32_MAX, INT32_MIN));
}

TEST(CStlLineArray, ReserveGrowsToTheCountAndAtChecksTheIndex) {
    CStlLineArray array;
    EXPECT_EQ(array.MaxSize(), 65535);
    EXPECT_EQ(array.Size(), 0);
    EXPECT_THROW(array.At(0), os_out_of_range);
    array.Reserve(4);
    EXPECT_EQ(array.Size(), 4);
    // At gives a writable reference, so points are stored through it as well as read.
    array.At(3) = CKyPoint(1, 2);
    array.Reserve(2); // never fewer points
    EXPECT_EQ(array.Size(), 4);
    EXPECT_EQ(array.At(3), CKyPoint(1, 2));
    array.Reserve(70000); // beyond the maximum: ignored
    EXPECT_EQ(array.Size(), 4);
    EXPECT_THROW(array.At(-1), os_out_of_range);
    EXPECT_THROW(array.At(4), os_out_of_range);
}
