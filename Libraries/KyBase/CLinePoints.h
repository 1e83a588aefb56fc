#pragma once
// The points of a straight line between two cells or pixels (Bresenham, integers only), written into
// an array of points: the map views and the computer players walk along them, the interface fills
// shapes with them.
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>

// An array of points the line is written into.
class CLineArray {
public:
    virtual ~CLineArray() = default;
    // The point at `index`, for writing and for reading.
    virtual CKyPoint& At(int32_t index) = 0;
    virtual const CKyPoint& At(int32_t index) const = 0;
    // The number of points the array holds.
    virtual int32_t Size() const = 0;
    // Makes room for at least `count` points.
    virtual void Reserve(int32_t count) = 0;
    // The largest number of points.
    virtual int32_t MaxSize() const = 0;
};

// The array over a growable vector. Reserve gives the vector that many points (never fewer than it
// has), so At always addresses real elements and Size counts the points of the longest line written;
// an index outside the points throws os_out_of_range.
class CStlLineArray : public CLineArray {
public:
    static constexpr int32_t kMaxPoints = 0xFFFF;

    CKyPoint& At(int32_t index) override;
    const CKyPoint& At(int32_t index) const override;
    int32_t Size() const override { return static_cast<int32_t>(m_points.size()); }
    // Counts above kMaxPoints are ignored.
    void Reserve(int32_t count) override;
    int32_t MaxSize() const override { return kMaxPoints; }

private:
    KyVector<CKyPoint> m_points;
};

// The points of one line from `start` to `end`, both included: max(|dx|, |dy|) + 1 of them, index 0
// the start and the last index the end, whichever way the line runs. A line with more points than the
// array's MaxSize gets none.
class CLinePoints {
public:
    // Marks "no point": answered for an index outside the valid ones.
    static constexpr CKyPoint kNoPoint{INT32_MIN, INT32_MAX};

    CLinePoints(const CKyPoint& start, const CKyPoint& end, refcount_ptr<CLineArray> array);

    // The point at `index`, or kNoPoint outside the valid indexes.
    CKyPoint Point(int32_t index) const;
    // The number of valid points: 0 for a line that got none.
    int32_t Count() const { return m_last - m_first + 1; }
    int32_t FirstIndex() const { return m_first; }
    int32_t LastIndex() const { return m_last; }
    const CKyPoint& Start() const { return m_start; }
    const CKyPoint& End() const { return m_end; }
    const refcount_ptr<CLineArray>& Array() const { return m_array; }

private:
    void WritePoints(int32_t count);

    CKyPoint m_start;
    CKyPoint m_end;
    int64_t m_count = 0; // max(|dx|, |dy|) + 1, which can exceed 32 bits for far-apart ends
    int32_t m_first = 0;
    int32_t m_last = -1; // no valid index while last < first
    refcount_ptr<CLineArray> m_array;
};
