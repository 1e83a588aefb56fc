#pragma once
// The ordered sets of map cells that the map, its visitors and the fog hand around: every one is
// ordered by row (y) and within a row by column (x), and holds at most one entry per cell; an
// insertion for a cell that is present keeps the present entry.
#include "KyBase/KyGeometry.h"
#include "KyBase/KySet.h"

#include <cstdint>

// Row first, then column.
struct MapCellLess {
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
    }
};

// Plain cells: the cells a visitor changes and the changed cells it reports to its caller.
using MapPointSet = KySet<CKyPoint, MapCellLess>;

// A cell and whether its image is drawn anew when it is updated.
struct MapCellEntry {
    int32_t x = 0;
    int32_t y = 0;
    bool flag = false;
};
// The cells one change of the map touched.
using MapCellSet = KySet<MapCellEntry, MapCellLess>;

// A cell whose fog changed and its fog bit (true: under fog).
struct FogChange {
    int32_t x = 0;
    int32_t y = 0;
    bool value = false;
};
// The cells a fog change touched, for the map view to draw anew.
using FogChangeSet = KySet<FogChange, MapCellLess>;
