// The path search over a counting cost view: the searches that fail before asking anything, the
// start and goal options, the costs it pays on an open field, the routes its heap order and
// neighbour order choose among equal ones, the dearer route it keeps because an open cell is never
// improved, and the textbook search as the oracle on random grids.
#include "PathTestView.h"

#include "KyBase/PoolHeap.h"
#include "Rules/CPathSearch.h"
#include "Rules/PathNodePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace pathtest;
using kytest::KyCell;
using kytest::KyCostGrid;

namespace {

constexpr double kSurcharge = static_cast<double>(CPathSearch::kStepSurcharge);

struct SearchResult {
    bool found = false;
    std::vector<KyCell> cells;
    std::vector<int32_t> costs;
    float cost = 0.0f;
    int64_t calls = 0;
};

SearchResult Search(const KyCostGrid& grid, KyCell start, KyCell goal, bool keepStart = true,
                    bool goalMustBePassable = true, bool forbidDirectStep = false) {
    CountingView view(grid);
    CPathSearch search;
    KyList<CRoutePoint> route;
    route.push_back(CRoutePoint{{99, 99}, 5}); // emptied by every search
    SearchResult result;
    result.found = search.FindPath(route, view, {start.first, start.second}, {goal.first, goal.second},
                                   keepStart, goalMustBePassable, forbidDirectStep);
    result.cells = CellsOf(route);
    result.costs = CostsOf(route);
    result.cost = search.GetFoundCost();
    result.calls = view.GetCalls();
    return result;
}

// What a chain of cells from start to goal costs by the search's own rules: the cells entered from
// the goal's side, the diagonal surcharges and a turn penalty for every step that does not continue
// its predecessor straight on (the first step always pays it).
double SearchRuleCost(const KyCostGrid& grid, const std::vector<KyCell>& cells) {
    double sum = 0.0;
    const size_t last = cells.size() - 1;
    for (size_t i = last; i-- > 0;) {
        const KyCell n = cells[i], c = cells[i + 1], p = i + 2 <= last ? cells[i + 2] : cells[i + 1];
        sum += grid.At(n.first, n.second);
        if (n.first != c.first && n.second != c.second) sum += kSurcharge;
        if (2 * c.first != p.first + n.first || 2 * c.second != p.second + n.second) sum += kSurcharge;
    }
    return sum;
}

std::string CellsText(const std::vector<KyCell>& cells) {
    std::string text;
    for (const KyCell& c : cells)
        text += (text.empty() ? "" : " ") + std::to_string(c.first) + "," + std::to_string(c.second);
    return text;
}

void ExpectPoolEmpty() {
    const PoolHeapStats stats = PathNodePool().GetStats();
    EXPECT_EQ(stats.allocs, 0u);
    EXPECT_EQ(stats.used, 0u);
}

} // namespace

// Searches that end before the open set is grown, and how much of the view they ask.
TEST(CPathSearchTest, SearchesThatFailAtOnce) {
    KyCostGrid grid(5, 5, 1);
    grid.Set(4, 2, 0);
    const SearchResult same = Search(grid, {2, 2}, {2, 2});
    EXPECT_FALSE(same.found);
    EXPECT_TRUE(same.cells.empty());
    EXPECT_EQ(same.calls, 0) << "start equal to goal asks nothing";

    const SearchResult blocked = Search(grid, {0, 2}, {4, 2});
    EXPECT_FALSE(blocked.found);
    EXPECT_TRUE(blocked.cells.empty());
    EXPECT_EQ(blocked.calls, 1) << "only the goal is asked";
    EXPECT_EQ(blocked.cost, 0.0f);

    // Walled in: the open set runs empty.
    const KyCostGrid island = KyCostGrid::Parse({"1#1", "##1", "111"});
    const SearchResult cut = Search(island, {0, 0}, {2, 2});
    EXPECT_FALSE(cut.found);
    EXPECT_TRUE(cut.cells.empty());
    ExpectPoolEmpty();
}

// The options at both ends of the route, with its running costs, on a row of costs 1 to 4 (the
// start cell of cost 2 or impassable).
TEST(CPathSearchTest, StartAndGoalOptions) {
    const KyCostGrid row = KyCostGrid::Parse({"#####", "21349", "#####"});
    KyCostGrid blockedStart = row;
    blockedStart.Set(0, 1, 0);
    KyCostGrid blockedGoal = row;
    blockedGoal.Set(4, 1, 0);
    struct Row {
        const char* what;
        const KyCostGrid& grid;
        bool keepStart;
        bool goalMustBePassable;
        std::string cells;
        std::vector<int32_t> costs;
    };
    const std::vector<Row> rows = {
        {"everything kept", row, true, true, "0,1 1,1 2,1 3,1 4,1", {2, 3, 6, 10, 19}},
        {"without the start", row, false, true, "1,1 2,1 3,1 4,1", {1, 4, 8, 17}},
        {"an impassable start costs 0", blockedStart, true, true, "0,1 1,1 2,1 3,1 4,1", {0, 1, 4, 8, 17}},
        {"ending beside the goal", row, true, false, "0,1 1,1 2,1 3,1", {2, 3, 6, 10}},
        {"ending beside an impassable goal", blockedGoal, true, false, "0,1 1,1 2,1 3,1", {2, 3, 6, 10}},
        {"both ends off", blockedGoal, false, false, "1,1 2,1 3,1", {1, 4, 8}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const SearchResult result = Search(r.grid, {0, 1}, {4, 1}, r.keepStart, r.goalMustBePassable);
        ASSERT_TRUE(result.found);
        EXPECT_EQ(CellsText(result.cells), r.cells);
        EXPECT_EQ(result.costs, r.costs);
    }
    // Adjacent ends with both dropped leave an empty route, which is still a route.
    const SearchResult adjacent = Search(row, {0, 1}, {1, 1}, false, false);
    EXPECT_TRUE(adjacent.found);
    EXPECT_TRUE(adjacent.cells.empty());
}

// With the direct step forbidden, adjacent ends are joined through a third cell, or not at all.
TEST(CPathSearchTest, AForbiddenDirectStep) {
    const KyCostGrid open(3, 2, 1);
    const SearchResult detour = Search(open, {0, 0}, {1, 0}, true, true, true);
    ASSERT_TRUE(detour.found);
    ASSERT_EQ(detour.cells.size(), 3u);
    const KyCell middle = detour.cells[1];
    EXPECT_TRUE(std::abs(middle.first - 0) <= 1 && std::abs(middle.second - 0) <= 1 &&
                std::abs(middle.first - 1) <= 1 && std::abs(middle.second - 0) <= 1)
        << CellsText(detour.cells);
    EXPECT_TRUE(Search(open, {0, 0}, {1, 0}).cells.size() == 2u) << "allowed, the step is direct";

    const KyCostGrid pair(2, 1, 1);
    EXPECT_FALSE(Search(pair, {0, 0}, {1, 0}, true, true, true).found);
}

// On an open field of cost 1 a straight run of k cells costs k and one turn penalty (the first
// step's); a diagonal step 1.4142; each bend one penalty more.
TEST(CPathSearchTest, CostsOnAnOpenField) {
    const KyCostGrid field(12, 12, 1);
    struct Row {
        const char* what;
        KyCell start;
        KyCell goal;
        double cost;
    };
    const std::vector<Row> rows = {
        {"one step", {5, 5}, {6, 5}, 1 + kSurcharge},
        {"a row of 7", {1, 4}, {8, 4}, 7 + kSurcharge},
        {"a column of 10", {3, 11}, {3, 1}, 10 + kSurcharge},
        {"a diagonal of 4", {2, 2}, {6, 6}, 4 * (1 + kSurcharge) + kSurcharge},
        {"two diagonal and two straight steps: one bend",
         {0, 0},
         {4, 2},
         4 + 2 * kSurcharge + 2 * kSurcharge},
        {"a knight's move: one bend", {7, 7}, {5, 6}, 2 + kSurcharge + 2 * kSurcharge},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const SearchResult result = Search(field, r.start, r.goal);
        ASSERT_TRUE(result.found);
        EXPECT_NEAR(result.cost, r.cost, 1e-4);
        EXPECT_NEAR(SearchRuleCost(field, result.cells), r.cost, 1e-4) << CellsText(result.cells);
    }
}

// Routes of equal cost: which one comes is decided by the heap (an equal f stays below its parent;
// going down, the right child wins a tie) and the neighbour order. Searching from the goal, the
// south side is pushed first, yet the north side leaves the heap first in these cases; a heap that
// kept equal entries in the order they came would choose the other side.
TEST(CPathSearchTest, EqualRoutesFallByTheHeapOrder) {
    KyCostGrid pillar(7, 7, 1);
    pillar.Set(3, 3, 0);
    const KyCostGrid small = KyCostGrid::Parse({"111", "1#1", "111"});
    struct Row {
        const KyCostGrid& grid;
        KyCell start;
        KyCell goal;
        const char* route;
    };
    const std::vector<Row> rows = {
        {small, {0, 1}, {2, 1}, "0,1 1,2 2,1"},          {pillar, {1, 3}, {4, 3}, "1,3 2,2 3,2 4,3"},
        {pillar, {5, 3}, {2, 3}, "5,3 4,4 3,4 2,3"},     {pillar, {3, 2}, {3, 5}, "3,2 4,3 3,4 3,5"},
        {pillar, {2, 2}, {5, 5}, "2,2 3,2 4,3 4,4 5,5"},
    };
    for (const Row& r : rows) {
        const SearchResult result = Search(r.grid, r.start, r.goal);
        ASSERT_TRUE(result.found);
        EXPECT_EQ(CellsText(result.cells), r.route);
    }
}

// The cell (3, 1) is first opened from (2, 0), which leaves the queue before (2, 1); the cheaper
// chain through (2, 1) then finds it still open and cannot lower its cost. The route pays more than
// the textbook's, and more than the textbook's chain would cost by the search's own rules.
TEST(CPathSearchTest, AnOpenCellIsNeverImproved) {
    const KyCostGrid grid = KyCostGrid::Parse({"214##1", "223342", "442424"});
    const SearchResult result = Search(grid, {4, 0}, {0, 0});
    ASSERT_TRUE(result.found);
    EXPECT_EQ(CellsText(result.cells), "4,0 3,1 2,0 1,0 0,0");
    kytest::KyTextbookPathSearch textbook;
    const kytest::KyTextbookRoute oracle = textbook.Find(grid, {4, 0}, {0, 0});
    ASSERT_TRUE(oracle.found);
    EXPECT_EQ(CellsText(oracle.cells), "4,0 3,1 2,1 1,0 0,0");
    EXPECT_NEAR(kytest::KyRouteStepCost(grid, result.cells), 8 + 2 * kSurcharge, 1e-6);
    EXPECT_NEAR(oracle.cost, 7 + 2 * kSurcharge, 1e-6);
    EXPECT_NEAR(result.cost, SearchRuleCost(grid, result.cells), 1e-4);
    EXPECT_GT(result.cost, SearchRuleCost(grid, oracle.cells) + 0.5);
}

// The textbook search as the oracle on random grids of costs 1 to 9 with impassable cells: every
// route is a chain of enterable, 8-adjacent cells from the start to the goal (or beside it), its
// running costs add up, its cost is never below the oracle's, and it fails exactly when the oracle
// finds nothing. No node is left in the pool after any search.
TEST(CPathSearchTest, TheTextbookSearchIsTheOracle) {
    kytest::KyTextbookPathSearch textbook;
    kytest::KyTestRandom random(20240614);
    int found = 0, failed = 0, dearer = 0;
    for (int round = 0; round < 400; ++round) {
        const int32_t width = 4 + random.Below(21), height = 4 + random.Below(21);
        const KyCostGrid grid = kytest::MakeRandomCostGrid(width, height, random.Next(), 9, random.Below(45));
        const KyCell start{random.Below(width), random.Below(height)};
        const KyCell goal{random.Below(width), random.Below(height)};
        if (start == goal) continue;
        const bool keepStart = random.Below(2) == 0;
        const bool goalPassable = grid.At(goal.first, goal.second) != 0;
        const bool goalMustBePassable = goalPassable && random.Below(2) == 0;
        SCOPED_TRACE("round " + std::to_string(round));
        const SearchResult result = Search(grid, start, goal, keepStart, goalMustBePassable);
        ExpectPoolEmpty();
        const kytest::KyTextbookRoute oracle = textbook.Find(grid, start, goal);
        ASSERT_EQ(result.found, oracle.found);
        if (!result.found) {
            ++failed;
            EXPECT_TRUE(result.cells.empty());
            continue;
        }
        ++found;
        // The whole chain, both ends put back.
        std::vector<KyCell> chain = result.cells;
        if (!keepStart) chain.insert(chain.begin(), start);
        if (!goalMustBePassable) chain.push_back(goal);
        ASSERT_EQ(chain.front(), start);
        ASSERT_EQ(chain.back(), goal);
        int64_t sum = 0;
        for (size_t i = 0; i < chain.size(); ++i) {
            const KyCell c = chain[i];
            if (i > 0) {
                const KyCell p = chain[i - 1];
                ASSERT_TRUE(p != c && std::abs(p.first - c.first) <= 1 && std::abs(p.second - c.second) <= 1)
                    << CellsText(chain);
            }
            if (i > 0 && i + 1 < chain.size()) {
                ASSERT_GT(grid.At(c.first, c.second), 0) << CellsText(chain);
            }
        }
        for (size_t i = 0; i < result.cells.size(); ++i) {
            sum += grid.At(result.cells[i].first, result.cells[i].second);
            ASSERT_EQ(result.costs[i], sum);
        }
        const double cost = kytest::KyRouteStepCost(grid, chain);
        ASSERT_GE(cost, oracle.cost - 1e-9) << CellsText(chain) << " / " << CellsText(oracle.cells);
        if (cost > oracle.cost + 1e-9) ++dearer;
    }
    // Both outcomes and both kinds of route occurred, or the grids were not random enough.
    EXPECT_GT(found, 0);
    EXPECT_GT(failed, 0);
    EXPECT_GT(dearer, 0);
}

// One search object serves several searches; it holds no pool block between them.
TEST(CPathSearchTest, ASearchObjectIsReusable) {
    const KyCostGrid grid = kytest::MakeRandomCostGrid(30, 30, 7, 5, 15);
    CountingView view(grid);
    CPathSearch search;
    KyList<CRoutePoint> first, again;
    const bool found = search.FindPath(first, view, {0, 0}, {29, 29}, true, false, false);
    ExpectPoolEmpty();
    EXPECT_EQ(search.FindPath(again, view, {0, 0}, {29, 29}, true, false, false), found);
    EXPECT_TRUE(first == again);
    ExpectPoolEmpty();
}
