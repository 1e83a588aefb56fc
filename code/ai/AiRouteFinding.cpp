/*
 * Searches a stack's route to a cell and explains a failure. FindRoute tries the route with
 * obstacles in force; when there is none, RouteBlocker looks for the foreign stack responsible,
 * and RecordRouteFailure stores it and excludes the target's objects, so that later choices can
 * take both into account. When a route exists, its points are copied out and, if asked, cut from
 * the end, and the cut path is checked as a route of its own.
 */
#include "ai/AiRouteFinding.h"

#include "ai/AiSharedEvaluations.h"
#include "ai/AiTargetFinder.h"
#include "ai/CAiBlockingStacks.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/CStackMovePath.h"
#include "Rules/StackRules.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// The first stack on the cell whose owner is not the mover's.
CNorvastID RouteForeignStackAt(const INorvastObjectMap* map, const CNorStack& mover,
                               const CNorvastID& moverId, const CKyPoint& cell) {
    const CNorvastPlan* plan = GetNorvastPlan(map);
    KyVector<CNorvastID> elements;
    if (!plan || !plan->GetObjectsAt(elements, cell)) return CNorvastID();
    for (const CNorvastID& id : elements) {
        // Other kinds of object on the cell, and the mover itself, never count as blockers.
        if (id.GetType() != kIdTypeStack || id == moverId) continue;
        const CNorStack* other = GetStack(map, id);
        if (other && other->GetOwner() != mover.GetOwner()) return id;
    }
    return CNorvastID();
}

CNorvastID RouteBlocker(const INorvastObjectMap* map, const CNorvastID& stackId, const CKyPoint& target,
                        int32_t mode, CMovePathCosts* costs) {
    const CNorStack* mover = GetStack(map, stackId);
    if (!mover) return CNorvastID();
    const CKyPoint point = AdjustTarget(map, stackId, target, true);
    CNorvastID blocker = RouteForeignStackAt(map, *mover, stackId, point);
    // A foreign stack on the target point is the answer in every mode, with no test of alliance or
    // of whether it may be attacked.
    if (!blocker.IsEmpty()) return blocker;
    // Every mode but plain returns from inside this branch, so the second search below is made for
    // plain mode only.
    if (mode != CStackMovePath::kModePlain) {
        // The stacks the keep-away modes keep a cell away from.
        const CNorvastPlan* plan = GetNorvastPlan(map);
        KyVector<CNorvastID> elements;
        for (const CKyPoint& offset : kStackPathNeighbours) {
            elements.clear();
            if (!plan || !plan->GetObjectsAt(elements, point + offset)) continue;
            for (const CNorvastID& id : elements) {
                const CNorStack* other = id.GetType() == kIdTypeStack ? GetStack(map, id) : nullptr;
                // All three tests must hold: another owner, a stack the mover may attack, and no
                // alliance between the owners. The first match in neighbour order wins, not the
                // strongest or nearest.
                if (other && other->GetOwner() != mover->GetOwner() &&
                    IsAttackableStack(map, stackId, id, false, false, false) &&
                    !ArePlayersAllied(map, mover->GetOwner(), other->GetOwner()))
                    return id;
            }
        }
        return CNorvastID();
    }
    // The same route with other people's stacks and bags passable: the first foreign stack on it.
    CStackMovePath open(map, stackId, target, true, false, CStackMovePath::kModePlain, false, true, false,
                        true, costs);
    // The route begins with the mover's own cell, which cannot be what blocks it, so the first
    // point is skipped.
    bool first = true;
    for (const CRoutePoint& routePoint : open) {
        if (!first) {
            blocker = RouteForeignStackAt(map, *mover, stackId, routePoint.cell);
            if (!blocker.IsEmpty()) return blocker;
        }
        first = false;
    }
    return CNorvastID();
}

bool RouteNear(const CStackMovePath& route) {
    // A distance of 1 counts as near, a distance of 2 does not.
    return AiCellDistance(route.GetLastPoint(), route.GetTarget()) < 2;
}

} // namespace

bool CanStandOn(const INorvastObjectMap* map, const CNorvastID& stackId, const CKyPoint& cell) {
    const CNorStack* stack = map ? GetStack(map, stackId) : nullptr;
    const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
    const IUsSoldier* soldier = leader ? QueryIUsSoldier(leader->GetType()) : nullptr;
    // Only a leader known to be bound to water is restricted; a null map or a missing stack,
    // leader or soldier type also gives true.
    if (!soldier || !soldier->IsWaterOnly()) return true;
    const CNorvastMap* grid = GetNorvastMap(map);
    LGroundCategory ground;
    // For a water-only leader, a missing grid or an unreadable ground counts as not water.
    return grid && grid->GetGround(ground, cell, map) && ground == LGroundCategory::L_WATER;
}

void RecordRouteFailure(const INorvastObjectMap* map, CAiBlockingStacks& blockers, AiTargetFinder& finder,
                        const CNorvastID& stack, const CKyPoint& target, const CNorvastID& blocker) {
    // An empty blocker is not recorded, but the target's objects are excluded either way.
    if (blocker.GetType() == kIdTypeStack) blockers.RecordBlocker(map, stack, blocker);
    finder.ExcludeObjectsAt(map, target);
}

bool FindRoute(const INorvastObjectMap* map, CAiBlockingStacks& blockers, AiTargetFinder& finder,
               const CNorvastID& stack, const CKyPoint& target, int32_t mode, int32_t stopShort,
               AiRouteResult& result, CMovePathCosts* costs) {
    // Cleared first, so a result reused by the caller keeps nothing from an earlier search, even
    // when the map is null.
    result = AiRouteResult();
    if (!map) return false;
    const CStackMovePath route(map, stack, target, true, false, mode, false, false, false, false, costs);
    if (!route.HasRoute()) {
        result.blocker = RouteBlocker(map, stack, target, mode, costs);
        RecordRouteFailure(map, blockers, finder, stack, target, result.blocker);
        return false;
    }
    // This stays the end of the full route even when the path is cut below.
    result.end = route.GetLastPoint();
    route.CopyPoints(result.path, true);
    if (stopShort <= 0) {
        result.near = RouteNear(route);
        return true;
    }
    // With stopShort 3 and a path of 6 cells, two points go, 4 remain and stop becomes the fourth.
    // With 1 nothing is removed, and a path emptied by a large count leaves stop at the full
    // route's end.
    CKyPoint stop = result.end;
    for (int32_t removed = 0; removed < stopShort - 1 && !result.path.empty(); ++removed)
        result.path.pop_back();
    if (stopShort > 1 && !result.path.empty()) stop = result.path.back();
    // The remaining points are put through a new route with stop as its target, so near is judged
    // against the cut end and not the requested cell. The function answers true even if this route
    // fails; only near tells the difference.
    const CStackMovePath shortened(map, result.path, stack, stop, true, false);
    result.near = shortened.HasRoute() && RouteNear(shortened);
    return true;
}
