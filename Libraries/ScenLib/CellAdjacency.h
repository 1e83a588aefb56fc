#pragma once
// Whether two map cells touch: the one test of "on or next to" that the rules, the routes and the
// server's check of a request share.
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <cstdlib>

// The cells differ by at most 1 on each axis (a cell is adjacent to itself). In 64 bits: the cells
// may come from a client and lie anywhere.
inline bool IsAdjacentCell(const CKyPoint& a, const CKyPoint& b) {
    return std::llabs(int64_t{a.x} - b.x) <= 1 && std::llabs(int64_t{a.y} - b.y) <= 1;
}
