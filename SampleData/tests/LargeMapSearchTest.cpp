// The terrain spread and the path search on the large scenario's map (and the search on a grid far
// larger than any map), pinned by a digest of their exact results over many starts: which cells a
// spread takes and in what order (a cut ring depends on the frontier's heap mechanics), and every
// route with its running costs and found cost. The digests were recorded from the searches as first
// written; any change to how the two hold their working state must leave them as they are.
#include "KyBase/KyList.h"
#include "KyBase/KyVector.h"
#include "Rules/CPathSearch.h"
#include "Rules/CStackMovePath.h"
#include "Rules/TerrainSpread.h"
#include "SampleData/CSampleMoveCosts.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IPathFinder.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"
#include "TestSupport/KyTextbookPath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using kytest::KyCostGrid;

// FNV-1a over the 32-bit values fed to it.
class SearchDigest {
public:
    void Add(uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            m_hash ^= (value >> (8 * i)) & 0xFFu;
            m_hash *= 0x100000001B3ull;
        }
    }
    void Add(int32_t value) { Add(static_cast<uint32_t>(value)); }
    void Add(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    uint64_t Get() const { return m_hash; }

private:
    uint64_t m_hash = 0xCBF29CE484222325ull;
};

// A search's answer, its cost, the route's length when `withLength`, and every point of the route.
void AddSearch(SearchDigest& digest, const CPathSearch& search, bool ok, const KyList<CRoutePoint>& route,
               bool withLength) {
    digest.Add(static_cast<uint32_t>(ok));
    digest.Add(search.GetFoundCost());
    if (withLength) digest.Add(static_cast<uint32_t>(route.size()));
    for (const CRoutePoint& point : route) {
        digest.Add(point.cell.x);
        digest.Add(point.cell.y);
        digest.Add(point.cost);
    }
}

class DigestGridView : public IPathFinder {
public:
    explicit DigestGridView(const KyCostGrid& grid) : m_grid(grid) {}
    int32_t GetMoveCost(const CKyPoint& cell) override { return m_grid.At(cell.x, cell.y); }

private:
    const KyCostGrid& m_grid;
};

// The costs of a scenario's map as the search benchmark sets them: the sample costs, with every cell
// that holds a map element closed.
KyCostGrid ElementCostGrid(const CNorvastScenarioMap& map) {
    CSampleMoveCosts costs(map);
    const CNorvastPlan* plan = GetNorvastPlan(&map);
    KyCostGrid grid(costs.GetSide(), costs.GetSide(), 0);
    for (int32_t y = 0; y < grid.height; ++y)
        for (int32_t x = 0; x < grid.width; ++x)
            grid.Set(x, y,
                     plan && plan->HasElementAt(CKyPoint(x, y)) ? 0 : costs.GetMoveCost(CKyPoint(x, y)));
    return grid;
}

class LargeMapSearchTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite() {
        WorldSuite::SetUpTestSuite();
        if (!WorldLoaded()) return;
        std::string error;
        s_large = CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error).release();
        s_buildError = s_large ? "" : error;
    }
    static void TearDownTestSuite() {
        delete s_large;
        s_large = nullptr;
        WorldSuite::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        ASSERT_NE(s_large, nullptr) << s_buildError;
    }

    static inline CNorvastScenarioMap* s_large = nullptr;
    static inline std::string s_buildError;
};

} // namespace

// Spreads of every terrain from starts all over the map, a few of them unlimited, most cut by a
// limit inside a ring, the starts on rods and fortifications among them (they are the source).
TEST_F(LargeMapSearchTest, TerrainSpreadsTakeTheirCellsInTheSameOrder) {
    const CNorvastMap* grid = GetNorvastMap(s_large);
    ASSERT_NE(grid, nullptr);
    const int32_t side = grid->GetSide();
    ASSERT_EQ(side, 144);
    const LTerrainCategory terrains[] = {LTerrainCategory::L_HU, LTerrainCategory::L_HE,
                                         LTerrainCategory::L_DW, LTerrainCategory::L_UN,
                                         LTerrainCategory::L_NE};
    const int32_t limits[] = {1, 3, 7, 25, 60, 200, 2, 5, 13, 111};
    SearchDigest digest;
    KyVector<CKyPoint> cells;
    int starts = 0, sources = 0;
    size_t taken = 0;
    for (int32_t y = 1; y < side; y += 9) {
        for (int32_t x = 2; x < side; x += 7, ++starts) {
            const int32_t limit = starts % 17 == 0 ? 0 : limits[starts % 10];
            const CTerrainSpread spread(s_large, CKyPoint(x, y), limit, terrains[starts % 5]);
            sources += !spread.GetSource().IsEmpty();
            RunTerrainSpread(s_large, cells, CKyPoint(x, y), limit, terrains[starts % 5]);
            digest.Add(static_cast<uint32_t>(cells.size()));
            for (const CKyPoint& cell : cells) {
                digest.Add(cell.x);
                digest.Add(cell.y);
            }
            taken += cells.size();
        }
    }
    EXPECT_EQ(starts, 336);
    EXPECT_EQ(sources, 22);
    EXPECT_EQ(taken, 321566u);
    EXPECT_EQ(digest.Get(), 13598875395049018517ull);
}

// Routes between random pairs over two cost grids of the large map (the sample costs with the map
// elements closed, and random costs that make the search reopen cells), with every combination of
// the options, impassable goals among them.
TEST_F(LargeMapSearchTest, PathSearchesFindTheSameRoutes) {
    ASSERT_NE(GetNorvastPlan(s_large), nullptr);
    const KyCostGrid elements = ElementCostGrid(*s_large);
    ASSERT_EQ(elements.width, 144);
    const KyCostGrid random = kytest::MakeRandomCostGrid(144, 144, 77, 9, 25);

    SearchDigest digest;
    int found = 0;
    size_t points = 0;
    kytest::KyTestRandom draw(4127);
    const KyCostGrid* const grids[] = {&elements, &random};
    for (const KyCostGrid* grid : grids) {
        DigestGridView view(*grid);
        for (int pair = 0; pair < 160; ++pair) {
            const CKyPoint start(draw.Below(grid->width), draw.Below(grid->height));
            // Mostly far, sometimes near, so that the direct step is forbidden now and then.
            const CKyPoint goal = pair % 8 == 0
                                      ? CKyPoint(start.x + draw.Below(3) - 1, start.y + draw.Below(3) - 1)
                                      : CKyPoint(draw.Below(grid->width), draw.Below(grid->height));
            const bool keepStart = pair & 1, goalMustBePassable = pair & 2, forbidDirectStep = pair & 4;
            CPathSearch search;
            KyList<CRoutePoint> route;
            const bool ok =
                search.FindPath(route, view, start, goal, keepStart, goalMustBePassable, forbidDirectStep);
            AddSearch(digest, search, ok, route, true);
            found += ok;
            points += route.size();
        }
    }
    EXPECT_EQ(found, 272);
    EXPECT_EQ(points, 17966u);
    EXPECT_EQ(digest.Get(), 17090156964083340882ull);
}

// Searches whose ends lie too far apart for the search's first reach: on a grid of random costs
// far larger than any map, from corner to corner and along its edges, both ways round.
TEST_F(LargeMapSearchTest, FarSearchesFindTheSameRoutes) {
    const KyCostGrid grid = kytest::MakeRandomCostGrid(560, 560, 9127, 9, 18);
    DigestGridView view(grid);
    const CKyPoint ends[][2] = {
        {{10, 10}, {550, 545}}, {{552, 3}, {2, 549}}, {{0, 559}, {559, 0}}, {{540, 530}, {4, 8}}};
    SearchDigest digest;
    int found = 0;
    size_t points = 0;
    for (const auto& pair : ends) {
        CPathSearch search;
        KyList<CRoutePoint> route;
        const bool ok = search.FindPath(route, view, pair[0], pair[1], true, false, false);
        AddSearch(digest, search, ok, route, false);
        found += ok;
        points += route.size();
    }
    EXPECT_EQ(found, 4);
    EXPECT_EQ(points, 2896u);
    EXPECT_EQ(digest.Get(), 256582401410246250ull);
}

// The pairs the search benchmark times, drawn the same way, on each of the three sample maps: the
// routes it compares with the textbook's stay as they are.
TEST_F(LargeMapSearchTest, BenchmarkPairsFindTheSameRoutesOnEverySampleMap) {
    struct MapCase {
        const char* name;
        CSampleScenarioContent content;
        int found;
        size_t points;
        uint64_t digest;
    };
    const MapCase cases[] = {
        {"sample", CSampleScenarioBuilder::SampleContent(), 200, 4917u, 11900843660720860297ull},
        {"second", CSampleScenarioBuilder::SecondContent(), 200, 7285u, 7277113512787011245ull},
        {"large", CSampleScenarioBuilder::LargeContent(), 200, 14976u, 10169329985598302873ull},
    };
    for (const MapCase& mapCase : cases) {
        SCOPED_TRACE(mapCase.name);
        std::string error;
        const std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder(mapCase.content).Build(error);
        ASSERT_NE(map, nullptr) << error;
        const KyCostGrid grid = ElementCostGrid(*map);
        DigestGridView view(grid);
        kytest::KyTestRandom random(2024);
        SearchDigest digest;
        int pairs = 0, found = 0;
        size_t points = 0;
        while (pairs < 200) {
            const CKyPoint start(random.Below(grid.width), random.Below(grid.height));
            const CKyPoint goal(random.Below(grid.width), random.Below(grid.height));
            if (start == goal || !grid.At(start.x, start.y) || !grid.At(goal.x, goal.y)) continue;
            ++pairs;
            CPathSearch search;
            KyList<CRoutePoint> route;
            const bool ok = search.FindPath(route, view, start, goal, true, true, false);
            AddSearch(digest, search, ok, route, true);
            found += ok;
            points += route.size();
        }
        EXPECT_EQ(found, mapCase.found);
        EXPECT_EQ(points, mapCase.points);
        EXPECT_EQ(digest.Get(), mapCase.digest);
    }
}

// Stacks spread over the large map (every 48th on the map) routed through their own cost views to
// cells across it, the search modes and options in turn: the route, its costs and where the stack
// stops this turn.
TEST_F(LargeMapSearchTest, StackRoutesAcrossTheMapStayTheSame) {
    std::vector<CNorvastID> movers;
    int outside = 0;
    for (iterator_omap it(s_large, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(s_large, *it.GetId());
        if (stack && !stack->IsInside() && outside++ % 48 == 0) movers.push_back(stack->GetId());
    }
    ASSERT_FALSE(movers.empty());
    const CKyPoint targets[] = {{140, 140}, {4, 138}, {138, 60}, {72, 100}, {100, 20}, {9, 3}};
    const int modes[] = {CStackMovePath::kModePlain, CStackMovePath::kModeKeepAway,
                         CStackMovePath::kModeNoAttack};
    SearchDigest digest;
    int asked = 0, routes = 0;
    size_t points = 0;
    for (const CNorvastID& mover : movers)
        for (const CKyPoint& target : targets) {
            const int mode = modes[asked % 3];
            const bool flag = asked++ % 4 >= 2;
            const CStackMovePath path(s_large, mover, target, flag, false, mode, false, flag, false, false);
            digest.Add(static_cast<uint32_t>(path.HasRoute()));
            digest.Add(path.GetStopPoint().x);
            digest.Add(path.GetStopPoint().y);
            digest.Add(path.GetLastNodeValue());
            digest.Add(static_cast<uint32_t>(path.GetRoute().size()));
            for (const CRoutePoint& point : path) {
                digest.Add(point.cell.x);
                digest.Add(point.cell.y);
                digest.Add(point.cost);
            }
            routes += path.HasRoute();
            points += path.GetRoute().size();
        }
    EXPECT_EQ(movers.size(), 18u);
    EXPECT_EQ(routes, 96);
    EXPECT_EQ(points, 7204u);
    EXPECT_EQ(digest.Get(), 1673039735475333976ull);
}
