#pragma once
// A plain textbook A* over a grid of cell costs, the oracle and the baseline of the path search:
// a binary heap with lazy deletion, one cost and one parent per cell, an admissible and consistent
// estimate, so its route is the cheapest. It uses the same rules of cost as the game's search
// (entering a cell costs the cell's cost, a diagonal step adds the surcharge, 0 is impassable, the
// start is always enterable and costs 0 when impassable) and searches the same way round, from the
// goal to the start, but knows nothing of turn penalties. Header only, with no engine types, so
// that benchmarks can use it too.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace kytest {

// The diagonal surcharge as the game's search has it: the 32-bit float 0.4142.
inline constexpr float kTextbookSurcharge = 0.4142f;

using KyCell = std::pair<int32_t, int32_t>; // x, y

// A grid of cell costs; cells outside it cost 0 (impassable).
struct KyCostGrid {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int32_t> costs; // row by row

    KyCostGrid() = default;
    KyCostGrid(int32_t w, int32_t h, int32_t cost)
        : width(w), height(h), costs(size_t(w) * size_t(h), cost) {}

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    int32_t At(int32_t x, int32_t y) const {
        return Inside(x, y) ? costs[size_t(y) * size_t(width) + size_t(x)] : 0;
    }
    void Set(int32_t x, int32_t y, int32_t cost) {
        if (Inside(x, y)) costs[size_t(y) * size_t(width) + size_t(x)] = cost;
    }

    // Rows of equal length: '#' impassable, '1' to '9' that cost, any other character costs 1.
    static KyCostGrid Parse(std::initializer_list<const char*> rows) {
        KyCostGrid grid;
        for (const char* row : rows) {
            const std::string text(row);
            if (grid.height == 0) grid.width = static_cast<int32_t>(text.size());
            for (char c : text)
                grid.costs.push_back(c == '#' ? 0 : (c >= '1' && c <= '9') ? c - '0' : 1);
            ++grid.height;
        }
        return grid;
    }
};

// A small seeded generator (splitmix64), the same on every machine.
class KyTestRandom {
public:
    explicit KyTestRandom(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1; n > 0.
    int32_t Below(int32_t n) { return static_cast<int32_t>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t m_state;
};

// Each cell impassable with `blockedPercent` % chance, else a cost of 1 to `maxCost`.
inline KyCostGrid MakeRandomCostGrid(int32_t width, int32_t height, uint64_t seed, int32_t maxCost,
                                     int32_t blockedPercent) {
    KyTestRandom random(seed);
    KyCostGrid grid(width, height, 1);
    for (int32_t& cost : grid.costs)
        cost = random.Below(100) < blockedPercent ? 0 : 1 + random.Below(maxCost);
    return grid;
}

// The cost of a chain of cells from start to goal by the rules above, without turn penalties: the
// cost of every cell entered from the goal's side (all but the goal; the start at 0 when it is
// impassable) and the surcharge of every diagonal step, summed as doubles.
inline double KyRouteStepCost(const KyCostGrid& grid, const std::vector<KyCell>& cells) {
    double sum = 0.0;
    for (size_t i = 0; i + 1 < cells.size(); ++i) {
        sum += grid.At(cells[i].first, cells[i].second);
        if (cells[i].first != cells[i + 1].first && cells[i].second != cells[i + 1].second)
            sum += static_cast<double>(kTextbookSurcharge);
    }
    return sum;
}

struct KyTextbookRoute {
    bool found = false;
    double cost = 0.0;         // KyRouteStepCost of the cells
    std::vector<KyCell> cells; // start first, goal last
};

// Reusable state, so that a benchmark measures the search and not the allocation of its arrays.
class KyTextbookPathSearch {
public:
    KyTextbookRoute Find(const KyCostGrid& grid, KyCell start, KyCell goal) {
        KyTextbookRoute result;
        if (start == goal || !grid.Inside(start.first, start.second) || !grid.Inside(goal.first, goal.second))
            return result;
        const size_t cells = size_t(grid.width) * size_t(grid.height);
        m_g.assign(cells, kUnreached);
        m_parent.assign(cells, -1);
        m_closed.assign(cells, 0);
        m_queue = Queue();
        const int32_t startIndex = Index(grid, start.first, start.second);
        const int32_t goalIndex = Index(grid, goal.first, goal.second);
        m_g[size_t(goalIndex)] = 0.0;
        m_queue.push({Estimate(goal, start), goalIndex});
        const double surcharge = static_cast<double>(kTextbookSurcharge);
        while (!m_queue.empty()) {
            const int32_t at = m_queue.top().second;
            m_queue.pop();
            if (m_closed[size_t(at)]) continue; // a stale entry
            m_closed[size_t(at)] = 1;
            if (at == startIndex) break;
            const int32_t x = at % grid.width, y = at / grid.width;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const int32_t nx = x + dx, ny = y + dy;
                    if (!grid.Inside(nx, ny)) continue;
                    const int32_t n = Index(grid, nx, ny);
                    const int32_t cost = grid.At(nx, ny);
                    if (cost == 0 && n != startIndex) continue;
                    const double g = m_g[size_t(at)] + cost + (dx != 0 && dy != 0 ? surcharge : 0.0);
                    if (m_closed[size_t(n)] || g >= m_g[size_t(n)]) continue;
                    m_g[size_t(n)] = g;
                    m_parent[size_t(n)] = at;
                    m_queue.push({g + Estimate({nx, ny}, start), n});
                }
            }
        }
        if (!m_closed[size_t(startIndex)]) return result;
        for (int32_t at = startIndex; at != -1; at = m_parent[size_t(at)])
            result.cells.push_back({at % grid.width, at / grid.width});
        result.found = true;
        result.cost = KyRouteStepCost(grid, result.cells);
        return result;
    }

private:
    using Entry = std::pair<double, int32_t>; // f, cell index
    using Queue = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;
    static constexpr double kUnreached = 1e300;

    static int32_t Index(const KyCostGrid& grid, int32_t x, int32_t y) { return y * grid.width + x; }
    // The open-field distance to the start with every cell costing 1, less the last step's cell
    // (the start may cost 0): never above the real remaining cost, and consistent.
    static double Estimate(KyCell cell, KyCell start) {
        if (cell == start) return 0.0;
        const int32_t dx = std::abs(cell.first - start.first), dy = std::abs(cell.second - start.second);
        const int32_t diagonal = std::min(dx, dy), straight = std::max(dx, dy) - diagonal;
        return diagonal * (1.0 + static_cast<double>(kTextbookSurcharge)) + straight - 1.0;
    }

    std::vector<double> m_g;
    std::vector<int32_t> m_parent;
    std::vector<uint8_t> m_closed;
    Queue m_queue;
};

} // namespace kytest
