/*
 * Finds the one object a stack should deal with next on its way to a cell, and wraps it in an
 * action. MakeApproachAction asks FindWayObstacle, which tries a plain route, then one through
 * bags, and last the recursive search that also passes through stacks. That search shares one set
 * of excluded ids over all its levels, which keeps it from trying an object twice and makes it
 * end. Minimum lengths are compared with the number of points in a route.
 */
#include "ai/Tactic/AiApproach.h"

#include "ai/AiRouteFinding.h"
#include "ai/AiTargetFinder.h"
#include "ai/Tactic/AiAttackActions.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdMapMsgs.h"
#include "Rules/BattleStrength.h"
#include "Rules/CStackMovePath.h"
#include "Rules/StackRules.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// The cell first, then its neighbours in the order the search walks them.
constexpr CKyPoint kApproachNeighbourhood[9] = {{0, 0},  {1, 1},   {0, 1},   {1, 0}, {-1, 1},
                                                {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};

// Ordered from strict to lenient; the last kind lets the route pass bags as well as stacks.
enum class ApproachRoute { kPlain, kThroughBags, kThroughBagsAndStacks };

std::unique_ptr<CStackMovePath> ApproachPath(const INorvastObjectMap* map, const CNorvastID& stack,
                                             const CKyPoint& cell, ApproachRoute kind) {
    const bool bags = kind != ApproachRoute::kPlain;
    const bool stacks = kind == ApproachRoute::kThroughBagsAndStacks;
    return std::make_unique<CStackMovePath>(map, stack, cell, true, false, CStackMovePath::kModeKeepAway, false,
                                            bags, false, stacks);
}

// allowInside is true when judging a route's end or the final obstacle, and false when collecting
// objects beside a route.
bool ApproachMayAttack(const INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& other,
                       bool allowInside) {
    return IsAttackableStack(map, stack, other, false, allowInside, false);
}

} // namespace

// The single step is set up before the base class scores the move, and only if the stack can stand
// on the bag's cell.
double CAiTakeBagAction::AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) {
    if (CanStandOn(map, m_stack, m_cell)) StepOntoTargetWhenBeside(map);
    return CAiMoveStackAction::AdjustScore(map, score, tactic);
}

// Stack and cell must both match: another stack's pickup, or this stack's pickup of a different
// bag, leaves the action unfinished.
void CAiTakeBagAction::PickupBag(const CCmdPickupBagMsg& msg) {
    if (msg.stack == m_stack && msg.cell == m_cell) m_own = kAiStatusFinished;
}

// While the move reports running, the answer is m_own: interrupted until the pickup message
// arrives, finished afterwards. Other move statuses pass through unchanged.
int32_t CAiTakeBagAction::GetStatus(const INorvastObjectMap*) {
    return MoveStatus() == kAiStatusRunning ? m_own : MoveStatus();
}

bool IsRouteUsable(const INorvastObjectMap* map, const CNorvastID& stack, const CStackMovePath& route) {
    if (route.GetRoute().size() > 1 || route.GetLastNodeValue() != 0) return true;
    const CKyPoint& point = route.GetTarget();
    const CNorvastID other = AiObjectAt(map, point, kIdTypeStack);
    if (!other.IsEmpty() && !ApproachMayAttack(map, stack, other, true)) return false;
    const CNorStack* mover = GetStack(map, stack);
    // This looks at the stack's own order, not the effective one, so the object check below does
    // not apply to a stack whose move comes only from its AI order.
    if (!mover || mover->GetOrder() != LOrderCategory::L_MOVE_TO_LOCATION) return true;
    for (int type : {kIdTypeFortification, kIdTypeCrystal, kIdTypeRuin, kIdTypeLandmark, kIdTypeRod, kIdTypeSite})
        if (!AiObjectAt(map, point, type).IsEmpty()) return false;
    return true;
}

std::vector<AiApproachTarget> CollectNearObjects(const INorvastObjectMap* map, const CNorvastID& stack,
                                                 const CKyPoint& cell, const std::set<CNorvastID>& excluded) {
    std::vector<AiApproachTarget> near;
    for (const CKyPoint& offset : kApproachNeighbourhood) {
        const CKyPoint at(cell.x + offset.x, cell.y + offset.y);
        const CNorvastID other = AiObjectAt(map, at, kIdTypeStack);
        if (!other.IsEmpty()) {
            if (!excluded.count(other) && ApproachMayAttack(map, stack, other, false))
                near.push_back({other, AiObjectCell(map, other)});
            // Skips the bag check even when the stack was excluded or may not be attacked.
            continue;
        }
        const CNorvastID bag = AiObjectAt(map, at, kIdTypeBag);
        if (!bag.IsEmpty() && !excluded.count(bag)) near.push_back({bag, AiObjectCell(map, bag)});
    }
    return near;
}

// Walks the route point by point. At each point the objects nearby are first tested for a plain
// route of their own, and only if all fail does the search recurse towards each of them. A
// directly reachable object therefore wins over one found deeper from the same point.
std::optional<AiApproachTarget> FindApproachTarget(const INorvastObjectMap* map, AiTargetFinder* finder,
                                                   const CNorvastID& stack, const CKyPoint& cell,
                                                   std::set<CNorvastID>& excluded, int32_t minRoute) {
    const auto route = ApproachPath(map, stack, cell, ApproachRoute::kThroughBagsAndStacks);
    if (route->HasRoute() && !IsRouteUsable(map, stack, *route)) return std::nullopt;
    if (route->HasRoute()) {
        for (const CRoutePoint& point : *route) {
            const std::vector<AiApproachTarget> near = CollectNearObjects(map, stack, point.cell, excluded);
            for (const AiApproachTarget& object : near) {
                // Marked before the route test, so a failed object is not tried again from the
                // next point, whose neighbourhood overlaps this one, nor in a deeper call.
                excluded.insert(object.id);
                const auto plain = ApproachPath(map, stack, object.cell, ApproachRoute::kPlain);
                if (plain->HasRoute() && int32_t(plain->GetRoute().size()) >= minRoute) return object;
            }
            for (const AiApproachTarget& object : near) {
                if (auto found = FindApproachTarget(map, finder, stack, object.cell, excluded, minRoute))
                    return found;
            }
        }
    }
    // Nested calls get here too, so an object tried in between can leave the finder's lists even
    // if the outer search later succeeds.
    if (finder) finder->ExcludeObjectsAt(map, cell);
    return std::nullopt;
}

CNorvastID FindWayObstacle(const INorvastObjectMap* map, AiTargetFinder* finder, const CNorvastID& stack,
                           const CNorvastID& target, const CKyPoint& cell, int32_t minRoute) {
    const auto plain = ApproachPath(map, stack, cell, ApproachRoute::kPlain);
    if (plain->HasRoute() && IsRouteUsable(map, stack, *plain)) {
        // An open but too short way ends the whole search; the looser routes are not tried. With
        // minRoute 2, a one-point route gives an empty id.
        if (int32_t(plain->GetRoute().size()) < minRoute) return CNorvastID();
        const CKyPoint& point = plain->GetTarget();
        // The order decides when objects share the cell: a stack standing in a fortification is
        // returned before the fortification.
        for (int type : {kIdTypeStack, kIdTypeLocation, kIdTypeFortification}) {
            const CNorvastID found = AiObjectAt(map, point, type);
            if (!found.IsEmpty()) return found;
        }
        return CNorvastID();
    }
    const auto bags = ApproachPath(map, stack, cell, ApproachRoute::kThroughBags);
    if (bags->HasRoute() && IsRouteUsable(map, stack, *bags)) {
        if (int32_t(bags->GetRoute().size()) < minRoute) return CNorvastID();
        // A bag at the route's end takes precedence over bags passed earlier; without one, the
        // first bag along the route is taken.
        const CNorvastID atEnd = AiObjectAt(map, bags->GetTarget(), kIdTypeBag);
        if (!atEnd.IsEmpty()) return atEnd;
        for (const CRoutePoint& point : *bags) {
            const CNorvastID bag = AiObjectAt(map, point.cell, kIdTypeBag);
            if (!bag.IsEmpty()) return bag;
        }
        return CNorvastID();
    }
    // The mover is excluded so that it cannot turn up as its own obstacle, and a target stack so
    // that the search looks for something else to deal with.
    std::set<CNorvastID> excluded{stack};
    if (target.GetType() == kIdTypeStack) excluded.insert(target);
    const auto found = FindApproachTarget(map, finder, stack, cell, excluded, minRoute);
    return found ? found->id : CNorvastID();
}

std::unique_ptr<IAiTacticAction> MakeApproachAction(const INorvastObjectMap* map, AiTargetFinder* finder,
                                                    const CNorvastID& stack, const CNorvastID& target,
                                                    const CKyPoint& cell, int kind, int32_t minRoute) {
    const CNorvastID obstacle = FindWayObstacle(map, finder, stack, target, cell, minRoute);
    if (obstacle.IsEmpty()) return nullptr;
    const CKyPoint at = AiObjectCell(map, obstacle);
    switch (obstacle.GetType()) {
    case kIdTypeBag:
        return std::make_unique<CAiTakeBagAction>(kind, stack, obstacle, at);
    case kIdTypeLocation:
        return std::make_unique<CAiMoveStackAction>(kind, stack, obstacle, at, CStackMovePath::kModeNoAttack, 0);
    case kIdTypeFortification:
        return std::make_unique<CAiMoveStackAction>(kind, stack, obstacle, at, CStackMovePath::kModeKeepAway, 0);
    // What remains is treated as a stack; the lookups below return null if it is not one.
    default:
        break;
    }
    const CNorStack* mover = GetStack(map, stack);
    const CNorStack* other = GetStack(map, obstacle);
    if (!mover || !other) return nullptr;
    const bool mayAttack = ApproachMayAttack(map, stack, obstacle, true) &&
                           !ArePlayersAllied(map, mover->GetOwner(), other->GetOwner());
    const CKyPoint position = AiStackCell(map, obstacle);
    if (mayAttack) {
        const double ratio = GetBattleChance(map, stack, &mover->GetGroup(), obstacle, &other->GetGroup(), nullptr,
                                             position, false, false);
        // A ratio of exactly 0 drops the attack, unless the stack's own order is to attack this
        // very stack.
        if (ratio == 0.0 && !(mover->GetOrder() == LOrderCategory::L_ATTACK_STACK &&
                              mover->GetOrderTarget() == obstacle))
            return nullptr;
        return std::make_unique<CAiAttackStackAction>(kind, stack, obstacle, position, false, 0);
    }
    // Already beside a stack it will not attack, the mover has nowhere closer to go.
    if (AiStackDistance(map, stack, position) == 1) return nullptr;
    return std::make_unique<CAiMoveStackAction>(kind, stack, obstacle, position, CStackMovePath::kModeKeepAway, 0);
}
