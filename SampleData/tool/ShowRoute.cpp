// ShowRoute <game folder> [<start x:y> <goal x:y>]: loads the global data of the game folder and the
// sample scenario file (Exports/Sample.sg), then finds a route on its map with the path search
// over the plain costs of the cells (plain 1, forest 2, water and mountains closed) and prints its
// start, its goal and every cell of it with the running cost. By default the route runs from the
// human land in the south-west across the fords to the heretic land in the east. No route, or a
// file or global data that does not load, ends with the reason (exit code 1).
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyList.h"
#include "Rules/CPathSearch.h"
#include "Rules/PathNodePool.h"
#include "SampleData/CSampleMoveCosts.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdio>
#include <string>

namespace {

// "x:y" with both numbers in 0 .. 999.
bool ParseCell(const char* text, CKyPoint& cell) {
    int x = -1, y = -1, used = 0;
    if (std::sscanf(text, "%3d:%3d%n", &x, &y, &used) != 2 || text[used] != '\0' || x < 0 || y < 0)
        return false;
    cell = CKyPoint(x, y);
    return true;
}

std::string CellText(const CKyPoint& cell) {
    return std::to_string(cell.x) + ":" + std::to_string(cell.y);
}

} // namespace

int main(int argc, char** argv) {
    CKyPoint start(4, 40), goal(44, 20);
    if ((argc != 2 && argc != 4) ||
        (argc == 4 && (!ParseCell(argv[2], start) || !ParseCell(argv[3], goal)))) {
        std::fprintf(stderr, "usage: %s <game folder> [<start x:y> <goal x:y>]\n", argv[0]);
        return 2;
    }
    // The program makes the search's pool at start.
    PathNodePool();
    SampleToolScenario scenario;
    if (!OpenSampleToolScenario(argv[1], scenario)) return 1;
    CNorvastScenarioMap& map = *scenario.map;
    const CNorvastID id = map.GetId();
    CSampleMoveCosts costs(map);
    if (costs.GetSide() == 0) {
        std::printf("scenario %s has no map\n", id.ToString().c_str());
        return 1;
    }
    std::printf("route on the map of %s (%d x %d) from %s to %s\n", id.ToString().c_str(), costs.GetSide(),
                costs.GetSide(), CellText(start).c_str(), CellText(goal).c_str());
    CPathSearch search;
    KyList<CRoutePoint> route;
    if (!search.FindPath(route, costs, start, goal, true, true, false)) {
        std::printf("no route\n");
        return 1;
    }
    for (const CRoutePoint& point : route)
        std::printf("  %-7s %d\n", CellText(point.cell).c_str(), point.cost);
    std::printf("%d cells, cost %d\n", static_cast<int>(route.size()), route.empty() ? 0 : route.back().cost);
    return 0;
}
