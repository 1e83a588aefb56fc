/*
 * Computes a line's points once, in the constructor, and stores them in an array supplied by the
 * caller; Point only reads them back. The array is held by counted pointer, so a second line
 * written into the same array overwrites the first one's points.
 */
#include "KyBase/CLinePoints.h"

#include <cstdlib>

CKyPoint& CStlLineArray::At(int32_t index) {
    // A negative index wraps to a huge unsigned one (-1 becomes 4294967295), so at() rejects it
    // too.
    return m_points.at(static_cast<size_t>(static_cast<uint32_t>(index)));
}

const CKyPoint& CStlLineArray::At(int32_t index) const {
    return m_points.at(static_cast<size_t>(static_cast<uint32_t>(index)));
}

void CStlLineArray::Reserve(int32_t count) {
    if (count > kMaxPoints || count <= Size()) return;
    m_points.resize(static_cast<size_t>(count));
}

CLinePoints::CLinePoints(const CKyPoint& start, const CKyPoint& end, refcount_ptr<CLineArray> array)
    : m_start(start), m_end(end), m_array(std::move(array)) {
    // Widened before subtracting, since the distance between two int32 values can need 33 bits.
    const int64_t dx = std::llabs(static_cast<int64_t>(end.x) - start.x);
    const int64_t dy = std::llabs(static_cast<int64_t>(end.y) - start.y);
    m_count = (dx > dy ? dx : dy) + 1;
    // Leaving here keeps m_last at -1, so Count is 0 and Point never touches the array, which may
    // be null.
    if (!m_array || m_count > m_array->MaxSize()) return;
    m_first = 0;
    m_last = static_cast<int32_t>(m_count) - 1;
    m_array->Reserve(static_cast<int32_t>(m_count));
    WritePoints(static_cast<int32_t>(m_count));
}

void CLinePoints::WritePoints(int32_t count) {
    // Generated from the end with the smaller y; when that is the end point the array is filled
    // backwards, so index 0 is always the start.
    const bool backwards = m_end.y < m_start.y;
    const CKyPoint from = backwards ? m_end : m_start;
    // After the swap dy is never negative, so y only steps up, and both directions of a line cover
    // the same points.
    const CKyPoint to = backwards ? m_start : m_end;
    int32_t index = backwards ? count - 1 : 0;
    const int32_t indexStep = backwards ? -1 : 1;
    CLineArray& points = *m_array;

    // 64-bit steps: an array may allow lines long enough for the error terms to leave 32 bits, and the
    // position is never moved past the last point.
    const int64_t dx = static_cast<int64_t>(to.x) - from.x;
    const int64_t xStep = dx > 0 ? 1 : -1;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t dy = static_cast<int64_t>(to.y) - from.y;
    int64_t x = from.x;
    if (dy < adx) {
        int64_t y = from.y;
        // From (0, 0) to (3, 1) err runs -1, 1, -3, -1, giving (0, 0), (1, 0), (2, 1), (3, 1).
        int64_t err = 2 * dy - adx;
        for (int64_t i = 0;; ++i, index += indexStep) {
            points.At(index) = CKyPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
            if (i == adx) break;
            x += xStep;
            if (err >= 0) {
                y += 1;
                err += 2 * dy - 2 * adx;
            } else {
                err += 2 * dy;
            }
        }
    } else {
        // Steep and exactly diagonal lines step in y; equal ends also come here and write a single
        // point.
        int64_t err = 2 * adx - dy;
        for (int64_t i = 0;; ++i, index += indexStep) {
            points.At(index) = CKyPoint(static_cast<int32_t>(x), static_cast<int32_t>(from.y + i));
            if (i == dy) break;
            if (err >= 0) {
                x += xStep;
                err += 2 * adx - 2 * dy;
            } else {
                err += 2 * adx;
            }
        }
    }
}

CKyPoint CLinePoints::Point(int32_t index) const {
    if (index < m_first || index > m_last) return kNoPoint;
    return m_array->At(index);
}
