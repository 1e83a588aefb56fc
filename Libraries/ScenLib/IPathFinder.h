#pragma once
// The movement-cost view a path search asks for the cost of entering a cell. The rules implement it
// for one stack; the editor links the scenario model without the rules, so the view lives here.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class IPathFinder {
public:
    virtual ~IPathFinder();
    // The cost of entering the cell: 0 when it cannot be entered (also outside the map), else a
    // positive cost. Asked freely and repeatedly for the same cell, so an implementation answers
    // from a cache.
    virtual int32_t GetMoveCost(const CKyPoint& cell) = 0;
};
