// RouteAndSpread <game folder>: loads the global data of the game folder and the sample scenario file
// (Exports/Sample.sg), then prints two things the rules work out on it and changes nothing:
// - the route of the human mage (the stack on 28:16) to the heretic town of Cinderfall (the
//   fortification on 34:14), an enemy city: every cell with its running cost, the cell where the
//   stack's movement points end this turn, and the object the stack meets there by identifier and
//   kind;
// - the cells a spread of the human terrain around the human capital would convert: from the
//   capital's centre, limited by the capital's spread T_CAPITAL, in the order the spread takes them.
// A file or global data that does not load, or a sample without those objects, ends with the reason
// (exit code 1).
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/GlobalVariables.h"
#include "KyBase/KyList.h"
#include "KyBase/KyVector.h"
#include "Rules/CStackMovePath.h"
#include "Rules/PathNodePool.h"
#include "Rules/TerrainSpread.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"

#include <cstdio>
#include <string>

namespace {

std::string RouteAndSpreadCell(const CKyPoint& cell) {
    return std::to_string(cell.x) + ":" + std::to_string(cell.y);
}

// The identifier and what it names: a stack with its owner, a fortification with its name, a bag.
std::string RouteAndSpreadObject(const CNorvastScenarioMap& map, const CNorvastID& id) {
    std::string text = id.ToString().c_str();
    if (const CNorStack* stack = GetStack(&map, id)) {
        const CNorPlayer* owner = GetPlayer(&map, stack->GetOwner());
        text += std::string(" (stack") + (owner ? " of " + std::string(owner->GetName().c_str()) : "") +
                (stack->IsInside() ? ", inside " + std::string(stack->GetInside().ToString().c_str()) : "") +
                ")";
    } else if (const CFortification* fortification = GetFortification(&map, id)) {
        text += " (fortification " + std::string(fortification->GetName().GetText().c_str()) + ")";
    } else if (id.GetType() == kIdTypeBag) {
        text += " (bag)";
    }
    return text;
}

CNorvastID RouteAndSpreadStackOn(const CNorvastScenarioMap& map, const CKyPoint& cell) {
    for (iterator_omap it(&map, kIdTypeStack); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(&map, *it.GetId());
            stack && !stack->IsInside() && stack->GetPosition() == cell)
            return stack->GetId();
    return CNorvastID();
}

CNorvastID RouteAndSpreadFortificationOn(const CNorvastScenarioMap& map, const CKyPoint& cell) {
    for (iterator_omap it(&map, kIdTypeFortification); !it.IsEnd(); it.Next())
        if (const CFortification* fortification = GetFortification(&map, *it.GetId());
            fortification && fortification->GetPosition() == cell)
            return fortification->GetId();
    return CNorvastID();
}

bool RouteAndSpreadRoute(const CNorvastScenarioMap& map) {
    const CNorvastID stack = RouteAndSpreadStackOn(map, CKyPoint(28, 16));
    const CNorvastID city = RouteAndSpreadFortificationOn(map, CKyPoint(34, 14));
    const CFortification* target = GetFortification(&map, city);
    if (stack.IsEmpty() || !target) {
        std::printf("the sample has no stack on 28:16 or no fortification on 34:14\n");
        return false;
    }
    std::printf("route of %s to %s on %s\n", RouteAndSpreadObject(map, stack).c_str(),
                RouteAndSpreadObject(map, city).c_str(), RouteAndSpreadCell(target->GetPosition()).c_str());
    const CStackMovePath path(&map, stack, target->GetPosition(), false, false, CStackMovePath::kModePlain,
                              false, false, false, false);
    if (!path.HasRoute()) {
        std::printf("no route\n");
        return false;
    }
    for (const CRoutePoint& point : path)
        std::printf("  %-7s %d%s\n", RouteAndSpreadCell(point.cell).c_str(), point.cost,
                    point.cell == path.GetStopPoint() ? "  <- this turn's stop" : "");
    std::printf("%d cells, cost %d; this turn's stop %s%s\n", static_cast<int>(path.GetRoute().size()),
                path.GetLastNodeValue(), RouteAndSpreadCell(path.GetStopPoint()).c_str(),
                path.canMove ? "" : " (no movement left)");
    std::printf("met %s\n",
                path.metObjectId.IsEmpty() ? "nothing" : RouteAndSpreadObject(map, path.metObjectId).c_str());
    return true;
}

bool RouteAndSpreadSpread(const CNorvastScenarioMap& map) {
    const CNorvastID human =
        CNorvastID::FromParts(kIdCategoryScenario, map.GetId().GetNumber(), kIdTypePlayer, 1);
    const CFortification* capital = GetPlayerCapital(human, &map);
    const CNorPlayer* owner = capital ? GetPlayer(&map, capital->GetOwner()) : nullptr;
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    if (!capital || !owner || !variables) {
        std::printf("the sample has no human capital or no rule variables\n");
        return false;
    }
    const CKyPoint& at = capital->GetPosition();
    const CKyPoint& size = capital->GetSize();
    const CKyPoint centre(at.x + size.x / 2, at.y + size.y / 2);
    const int32_t limit = variables->CapitalTerrainSpread();
    const LTerrainCategory terrain = RaceToTerrainCategory(owner->GetRaceCategory());
    KyVector<CKyPoint> cells;
    RunTerrainSpread(&map, cells, centre, limit, terrain);
    std::printf("spread of %s around %s from %s, limit T_CAPITAL %d: %d cells\n", terrain.GetText(),
                RouteAndSpreadObject(map, capital->GetId()).c_str(), RouteAndSpreadCell(centre).c_str(),
                limit, static_cast<int>(cells.size()));
    for (const CKyPoint& cell : cells)
        std::printf("  %s\n", RouteAndSpreadCell(cell).c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    // The program makes the pools of the search and of the spread at start.
    PathNodePool();
    TerrainSpreadPool();
    SampleToolScenario scenario;
    if (!OpenSampleToolScenario(argv[1], scenario)) return 1;
    const CNorvastScenarioMap& map = *scenario.map;
    const bool routed = RouteAndSpreadRoute(map);
    std::printf("\n");
    const bool spread = RouteAndSpreadSpread(map);
    return routed && spread ? 0 : 1;
}
