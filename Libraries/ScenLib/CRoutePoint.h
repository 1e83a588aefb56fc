#pragma once
// One point of a route: a map cell and the running sum of the cell costs from the route's first
// point up to and including this one.
#include "KyBase/KyGeometry.h"

#include <cstdint>

struct CRoutePoint {
    CKyPoint cell;
    int32_t cost = 0;

    friend bool operator==(const CRoutePoint& a, const CRoutePoint& b) {
        return a.cell == b.cell && a.cost == b.cost;
    }
};
