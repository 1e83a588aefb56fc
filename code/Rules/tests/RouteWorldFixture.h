#pragma once
// The world the route tests play on: the sample's players, sub-races and diplomacy (human and
// heretic at war, heretic and neutral allied) on a 48 map of neutral plain with a lake at 30..39 x
// 30..39 (open sea 31..38) and mountain ground at 10..11 x 40..41; each test places its own stacks,
// cities, ruins, bags and rods through the game's visitors. One human leader type of the sample is
// made water-only for the whole suite.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyList.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStackMovePath;

// Players by counter and the leader types the tests use.
constexpr int kRouteHuman = 1;
constexpr int kRouteHeretic = 2;
constexpr int kRouteNeutral = 3;
constexpr const char kRouteHumanLeader[] = "G000UU0010";
constexpr const char kRouteHereticLeader[] = "G000UU0040";
constexpr const char kRouteNeutralLeader[] = "G000UU0060";
constexpr const char kRouteWaterLeader[] = "G000UU0014";

// Builds the route world on a loaded global data (the caller's world).
std::unique_ptr<CNorvastScenarioMap> BuildRouteScenario(std::string& error);

// Places objects in a route world through the game's visitors; each answers the new object's id,
// empty with a test failure when refused.
class RouteObjects {
public:
    explicit RouteObjects(CNorvastScenarioMap& map) : m_map(map) {}
    CNorvastID Stack(int player, const char* leader, const CKyPoint& cell);
    // A water-only stack: made with a land leader on open sea, then given the water-only leader.
    CNorvastID WaterStack(int player, const CKyPoint& cell);
    // A village (4 x 4) of the player with its top-left cell at `cell`.
    CNorvastID Village(int player, const CKyPoint& cell);
    CNorvastID StackInside(const char* leader, const CNorvastID& fortification);
    CNorvastID Ruin(const CKyPoint& cell);
    CNorvastID Bag(const CKyPoint& cell);
    CNorvastID Rod(int player, const CKyPoint& cell);
    // A rod put on the cell of a stack, past the planting visitor's checks, as only a damaged or
    // forged scenario holds one.
    CNorvastID RodUnderStack(int player, const CKyPoint& cell);
    // Sets the stack's MOVE to `move` (within 0 .. the leader's movement).
    void SetMove(const CNorvastID& stack, int32_t move);
    void SetInvisible(const CNorvastID& stack);

private:
    CNorvastScenarioMap& m_map;
};

// A suite on the route world: the world loaded once for the suite, a fresh map per test.
class RouteWorldSuite : public kytest::WorldSuite {
public:
    static void SetUpTestSuite() {
        NewWorld().Set("GUnits.dbf", "UNIT_ID", kRouteWaterLeader, "WATER_ONLY", "T");
        LoadWorld();
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        std::string error;
        m_map = BuildRouteScenario(error);
        ASSERT_NE(m_map, nullptr) << error;
        m_objects = std::make_unique<RouteObjects>(*m_map);
    }

protected:
    std::unique_ptr<CNorvastScenarioMap> m_map;
    std::unique_ptr<RouteObjects> m_objects;
};

// The failures of a route's shape: it must be a chain of 8-adjacent cells on the map, starting at
// the stack's cell (or the entrance of its fortification), whose cells after the first the stack
// may enter, but for the last one when `lastMayBeBlocked` and those of `passable` (the cells the
// search was allowed to pass). "" when sound.
std::string RouteShapeFault(const INorvastObjectMap* map, const CStackMovePath& path, bool lastMayBeBlocked,
                            const std::vector<CKyPoint>& passable = {});

// The route's cells, in order.
std::vector<CKyPoint> RouteCells(const CStackMovePath& path);
KyList<CKyPoint> RouteCellList(const std::vector<CKyPoint>& cells);
