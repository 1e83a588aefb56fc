#pragma once
// The cost view of the path tests: a grid of cell costs that counts how often it is asked, and
// the conversions between the search's routes and the textbook search's cells.
#include "KyBase/KyList.h"
#include "ScenLib/CRoutePoint.h"
#include "ScenLib/IPathFinder.h"
#include "TestSupport/KyTextbookPath.h"

#include <cstdint>
#include <vector>

namespace pathtest {

class CountingView : public IPathFinder {
public:
    explicit CountingView(const kytest::KyCostGrid& grid) : m_grid(grid) {}
    int32_t GetMoveCost(const CKyPoint& cell) override {
        ++m_calls;
        return m_grid.At(cell.x, cell.y);
    }
    int64_t GetCalls() const { return m_calls; }

private:
    const kytest::KyCostGrid& m_grid;
    int64_t m_calls = 0;
};

inline std::vector<kytest::KyCell> CellsOf(const KyList<CRoutePoint>& route) {
    std::vector<kytest::KyCell> cells;
    for (const CRoutePoint& point : route)
        cells.push_back({point.cell.x, point.cell.y});
    return cells;
}

inline std::vector<int32_t> CostsOf(const KyList<CRoutePoint>& route) {
    std::vector<int32_t> costs;
    for (const CRoutePoint& point : route)
        costs.push_back(point.cost);
    return costs;
}

} // namespace pathtest
