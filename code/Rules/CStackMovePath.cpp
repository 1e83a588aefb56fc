/*
 * Works out how far a stack gets this turn on its way to a target cell, and what it runs into
 * there. One constructor searches a route through Build, the other takes a list of cells that must
 * pass ValidateGivenRoute and RecomputeRouteCosts; both then leave m_route and m_target to
 * FindStop, which may shorten the first and replace the second. Build turns the other stacks, the
 * bags and the mode into two cell bitmaps that the search's cost view consults. Failure shows as
 * an empty route, for which FindStop returns without setting a stop point or a met object.
 */
#include "Rules/CStackMovePath.h"

#include "GlobalData/IUsUnit.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "Rules/CMovePathCosts.h"
#include "Rules/CPathSearch.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CellAdjacency.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <algorithm>
#include <array>
#include <iterator>

// Row by row, smallest y first. The order decides what FindAdjacentInteraction answers, as it
// returns the first hit: with enemies at offsets (-1, 0) and (1, 0) the one at (-1, 0) is met.
const CKyPoint kStackPathNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                          {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

namespace {

using MovePathBitmap = std::array<uint8_t, CNorPathFinder::kBitmapBytes>;
using MovePathStackSet = KySet<CNorvastID>;

const CNorUnit* MovePathLeader(const INorvastObjectMap* map, const CNorStack* stack) {
    return stack ? GetUnit(map, stack->GetLeader()) : nullptr;
}

// A stack without a leader, or whose leader has no soldier view, counts as not bound to water.
bool MovePathWaterOnly(const CNorUnit* leader) {
    const IUsSoldier* soldier = leader ? QueryIUsSoldier(leader->GetType()) : nullptr;
    return soldier && soldier->IsWaterOnly();
}

// The entrance (last cell) of the element that covers the cell, by the type the plan names there.
bool MovePathCoveredBy(const INorvastObjectMap* map, const CKyPoint& cell, int type, CKyPoint& last) {
    const CNorvastPlan* plan = GetNorvastPlan(map);
    if (!plan) return false;
    const CNorvastID id = plan->GetObjectAt(cell, type);
    if (id.IsEmpty()) return false;
    const IMapElement* element = nullptr;
    if (type == kIdTypeFortification)
        element = GetFortification(map, id);
    else if (type == kIdTypeRuin)
        element = GetRuin(map, id);
    else if (type == kIdTypeSite)
        element = GetSite(map, id);
    // Reached with null when the map does not resolve the id the plan gave, or the type is none of
    // the three; `last` is then left unwritten.
    if (!element) return false;
    last = MapElementLastCell(*element);
    return true;
}

bool MovePathHasObject(const CNorvastPlan* plan, const CKyPoint& cell, int type) {
    return plan && !plan->GetObjectAt(cell, type).IsEmpty();
}

// The first stack on the cell that the mover may attack and whose owner is no ally.
CNorvastID MovePathEnemyStackAt(const INorvastObjectMap* map, const CNorStack& mover,
                                const CNorvastID& moverId, const CKyPoint& cell, bool seeInvisible,
                                bool atLastPoint) {
    const CNorvastPlan* plan = GetNorvastPlan(map);
    KyVector<CNorvastID> elements;
    if (!plan || !plan->GetObjectsAt(elements, cell)) return CNorvastID();
    for (const CNorvastID& element : elements) {
        if (element.GetType() != kIdTypeStack) continue;
        const CNorStack* other = GetStack(map, element);
        if (!other) continue;
        if (IsAttackableStack(map, moverId, element, seeInvisible, false, atLastPoint) &&
            !ArePlayersAllied(map, other->GetOwner(), mover.GetOwner()))
            return element;
    }
    return CNorvastID();
}

// Within a cell of the largest map: only such a cell has neighbours on a map, and their
// coordinates cannot overflow (a client may send any coordinates).
bool MovePathNearMap(const CKyPoint& cell) {
    return cell.x >= -1 && cell.y >= -1 && cell.x <= CNorPathFinder::kMaxSide &&
           cell.y <= CNorPathFinder::kMaxSide;
}

// Tighter than MovePathNearMap, which also takes the ring just outside: (-1, 5) passes there and
// fails here.
bool MovePathInside(const CKyPoint& cell) {
    return cell.x >= 0 && cell.y >= 0 && cell.x < CNorPathFinder::kMaxSide &&
           cell.y < CNorPathFinder::kMaxSide;
}

// The answers of IsTargetOrNeighbourFree.
struct MovePathTargetState {
    // The target or one of its neighbours can be entered; when false, Build gives up before it
    // searches.
    bool reachable = false;
    // The target itself can be entered. Build passes this to the search as the demand for a
    // passable goal, so false makes the route end beside the target.
    bool targetFree = false;
};

// With skipTargetCell the target is not tested at all, so targetFree stays false even on open
// ground. The bitmaps are not known yet at this point, so a reachable target may still turn out to
// have no route.
MovePathTargetState IsTargetOrNeighbourFree(const INorvastObjectMap* map, const CNorvastID& stack,
                                            const CKyPoint& target, bool skipTargetCell, bool strict) {
    MovePathTargetState state;
    if (!skipTargetCell && IsCellEnterable(target, stack, map, strict)) {
        state.reachable = state.targetFree = true;
        return state;
    }
    if (!MovePathNearMap(target)) return state;
    for (const CKyPoint& offset : kStackPathNeighbours)
        if (IsCellEnterable(target + offset, stack, map, strict)) {
            state.reachable = true;
            break;
        }
    return state;
}

struct MovePathBlocking {
    // Closes the cell of an attackable stack that is no ally, together with the cells around it.
    bool keepAway = false;
    // Takes away the exceptions made for the target, so that a stack, city or ruin there closes
    // it. Build sets it only together with keepAway, without which a stack standing on the target
    // would not be closed.
    bool noAttack = false;
    bool seeInvisible = false;
    bool bagsPassable = false;
    // Opens the cell of each stack the mover may attack, ahead of all the other rules.
    bool attackablePassable = false;
};

// One stack's part of the blocked and allowed cells. `attackable` is whether the mover may attack it,
// race ignored when it stands on the target.
void MarkBlockingStack(const INorvastObjectMap* map, const CKyPoint& target, const MovePathBlocking& flags,
                       bool targetAttackable, const CKyPoint& cell, bool invisible, bool inside,
                       const CNorvastID& fortification, bool allied, uint8_t* blockedCells,
                       uint8_t* allowedCells) {
    // The first case that fits decides. The first three open the cell, and only the last one can
    // block anything.
    const bool onTarget = cell == target;
    if (flags.attackablePassable) {
        CStackMovePath::SetCellBit(allowedCells, cell);
    } else if (invisible && !flags.seeInvisible) {
        // Without this bit the route would bend round a stack that the mover cannot see and so
        // give it away.
        CStackMovePath::SetCellBit(allowedCells, cell);
    } else if (flags.bagsPassable && !flags.noAttack && onTarget) {
        CStackMovePath::SetCellBit(allowedCells, cell);
    } else {
        // An invisible stack gets here only when the mover sees it, and even then its surroundings
        // stay open. A hostile stack at (10, 10) closes the nine cells from (9, 9) to (11, 11),
        // less the neighbours spared beside an attackable target.
        if (!inside && !allied && (!onTarget || flags.noAttack) && !invisible && flags.keepAway)
            CStackMovePath::MarkCellAndNeighbours(blockedCells, cell, target, targetAttackable);
        CKyPoint entrance;
        // A stack in a city closes no surroundings; it matters only when the entrance of its city
        // is the target.
        if (inside && flags.noAttack && GetFortificationEntrance(fortification, map, entrance) &&
            entrance == target)
            CStackMovePath::SetCellBit(blockedCells, target);
    }
}

// The caller passes both bitmaps zeroed; bits are only added until the last step, which may take
// the target's blocked bit back. When `costs` is given, Use must already have been called on it
// for this map and mover, because the list from GetStacks belongs to that stack.
void FillBlockingBitmaps(const INorvastObjectMap* map, const CKyPoint& target, const CNorvastID& moverId,
                         const CNorStack& mover, const MovePathBlocking& flags, uint8_t* blockedCells,
                         uint8_t* allowedCells, CMovePathCosts* costs) {
    if (flags.bagsPassable)
        for (iterator_omap bag(map, kIdTypeBag); !bag.IsEnd(); bag.Next())
            if (const CNorBag* object = GetBag(map, *bag.GetId()))
                CStackMovePath::SetCellBit(allowedCells, object->GetPosition());

    const CNorvastPlan* plan = GetNorvastPlan(map);
    const CAttackableStackTest attackable(map, moverId);
    // When an attackable stack stands on the target, the closed surroundings of other stacks leave
    // out the cells beside the target. Otherwise an enemy standing near the target would shut off
    // the approach to it.
    bool targetAttackable = false;
    KyVector<CNorvastID> elements;
    if (plan && plan->GetObjectsAt(elements, target))
        for (const CNorvastID& element : elements)
            if (element.GetType() == kIdTypeStack && attackable(element, true, false, true)) {
                targetAttackable = true;
                break;
            }

    if (costs) {
        // The stacks' facts kept for the mover on this map; only a stack on the target is asked
        // again, with its race ignored.
        for (const CMovePathCosts::StackFacts& other : costs->GetStacks()) {
            const bool attacks =
                other.cell == target ? attackable(other.id, true, false, true) : other.attackable;
            if (!attacks) continue;
            MarkBlockingStack(map, target, flags, targetAttackable, other.cell, other.invisible, other.inside,
                              other.fortification, other.allied, blockedCells, allowedCells);
        }
    } else {
        // Has to mark the same cells as the branch above, or the same search would give different
        // routes with and without kept costs.
        for (iterator_omap walk(map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
            const CNorvastID& otherId = *walk.GetId();
            const CNorStack* other = GetStack(map, otherId);
            if (!other) continue;
            const CKyPoint cell = other->GetPosition();
            if (!attackable(otherId, other, true, false, cell == target)) continue;
            // Alliance matters only to a stack on the map whose cell may be blocked.
            const bool allied = !flags.attackablePassable && !other->IsInside() &&
                                ArePlayersAllied(map, other->GetOwner(), mover.GetOwner());
            MarkBlockingStack(map, target, flags, targetAttackable, cell, other->IsInvisible(),
                              other->IsInside(), other->GetInside(), allied, blockedCells, allowedCells);
        }
    }

    // Closes the target for a city or ruin even when no stack is near it.
    if (flags.noAttack && (MovePathHasObject(plan, target, kIdTypeRuin) ||
                           MovePathHasObject(plan, target, kIdTypeFortification)))
        CStackMovePath::SetCellBit(blockedCells, target);
    // On the target, allowed wins over blocked. With both bits set, Build would either return
    // early or take the target as free while the cost view answers 0 for it, and the search would
    // fail at once. For x = 13 the bit is number 5 of byte 1 in the row, so the mask is 0xDF.
    if (CNorPathFinder::IsCellInBitmap(blockedCells, target) &&
        CNorPathFinder::IsCellInBitmap(allowedCells, target))
        blockedCells[target.y * CNorPathFinder::kBitmapRowBytes + target.x / 8] &=
            static_cast<uint8_t>(~(1u << (target.x % 8)));
}

// Looks at the neighbours only and not at the cell itself, unlike FindAdjacentInteraction. It adds
// to `found` without emptying it first.
void CollectAdjacentInteractions(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell,
                                 const CKyPoint& last, bool seeInvisible, MovePathStackSet& found) {
    if (!MovePathNearMap(cell)) return;
    for (const CKyPoint& offset : kStackPathNeighbours) {
        const CKyPoint next = cell + offset;
        const CNorvastID met = FindInteractionAt(map, stack, next, true, seeInvisible, next == last);
        if (!met.IsEmpty()) found.insert(met);
    }
}

struct MovePathStep {
    // False refuses the cell: the stack stays on the cell before it, and the refused cell becomes
    // the new target.
    bool enter = false;
    // False on an entered cell makes it the last one of this turn, because an enemy stands on or
    // beside it.
    bool goOn = false;
    // Overrides `enter`: FindStop goes back to the cell before this one, but keeps the target and
    // the rest of the route.
    bool waterStop = false;
};

struct MovePathWalk {
    const INorvastObjectMap* map = nullptr;
    const CNorvastPlan* plan = nullptr;
    CNorvastID stackId;
    const CNorStack* stack = nullptr;
    bool waterOnly = false;
    bool seeInvisible = false;
};

MovePathStep CheckStep(const MovePathWalk& walk, const CKyPoint& point, const CKyPoint& last,
                       const MovePathStackSet& collected) {
    MovePathStep step;
    // Refused whatever stands around it, so that the walk ends in front of the bag and FindStop
    // can report it from m_target.
    if (MovePathHasObject(walk.plan, point, kIdTypeBag)) return step;
    const bool met =
        !FindAdjacentInteraction(walk.map, walk.stackId, point, last, walk.seeInvisible).IsEmpty();
    // A stack that starts next to enemies may only step next to all of those same enemies, or next to
    // none: it cannot slip from one enemy to another.
    if (!collected.empty() && met) {
        // `met` also counts an enemy on the cell itself while `here` holds only neighbours, so an
        // empty `here` does not refuse the step. Starting beside A and B, a cell beside A alone is
        // refused, while one beside A, B and C is accepted.
        MovePathStackSet here;
        CollectAdjacentInteractions(walk.map, walk.stackId, point, last, walk.seeInvisible, here);
        if (!here.empty())
            for (const CNorvastID& enemy : collected)
                if (here.find(enemy) == here.end()) return step;
    }
    // Not being surrounded by water is what marks the coast for a stack bound to water.
    if (walk.waterOnly && !IsSurroundedByWater(point, walk.map)) {
        step.enter = true;
        step.waterStop = true;
        return step;
    }
    step.enter = true;
    step.goOn = !met;
    return step;
}

// A search's cost view over costs kept between searches, with the search's own bitmaps.
class MovePathKeptCosts : public IPathFinder {
public:
    MovePathKeptCosts(CMovePathCosts& costs, const uint8_t* blockedCells, const uint8_t* allowedCells)
        : m_costs(costs), m_blockedCells(blockedCells), m_allowedCells(allowedCells) {}
    int32_t GetMoveCost(const CKyPoint& cell) override {
        return m_costs.GetMoveCost(cell, m_blockedCells, m_allowedCells);
    }

private:
    // All three members are borrowed: the costs and both bitmaps must outlive the view. In Build
    // the bitmaps are locals declared before it.
    CMovePathCosts& m_costs;
    const uint8_t* m_blockedCells;
    const uint8_t* m_allowedCells;
};

// Cuts behind the first point on the cell and keeps that point. A route that does not touch the
// cell stays whole, as when it ends beside an impassable target.
void MovePathTrimAfter(CStackMovePath::Route& route, const CKyPoint& cell) {
    for (auto it = route.begin(); it != route.end(); ++it)
        if (it->cell == cell) {
            route.erase(std::next(it), route.end());
            return;
        }
}

} // namespace

// An enterable cell is kept as it is. Otherwise the order counts: a city comes before a stack, and
// a stack before a ruin or a site, so a blocked cell covered by a city leads to the city's
// entrance even when the plan also names a stack there.
CKyPoint AdjustTarget(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell,
                      bool strict) {
    if (IsCellEnterable(cell, stack, map, strict)) return cell;
    CKyPoint last;
    if (MovePathCoveredBy(map, cell, kIdTypeFortification, last)) return last;
    if (const CNorvastPlan* plan = GetNorvastPlan(map)) {
        const CNorvastID other = plan->GetObjectAt(cell, kIdTypeStack);
        if (!other.IsEmpty() && GetStack(map, other)) return GetStackPosition(map, other);
    }
    if (MovePathCoveredBy(map, cell, kIdTypeRuin, last)) return last;
    if (MovePathCoveredBy(map, cell, kIdTypeSite, last)) return last;
    return cell;
}

// A cost of 0 is the finder's answer for a cell that cannot be entered. No bitmaps are passed, so
// the blocking rules of a search play no part, and a stack without a leader can enter nothing.
bool IsCellEnterable(const CKyPoint& cell, const CNorvastID& stack, const INorvastObjectMap* map,
                     bool strict) {
    const CNorUnit* leader = MovePathLeader(map, GetStack(map, stack));
    if (!leader) return false;
    return CNorPathFinder::ComputeCost(cell, map, GetNorvastMap(map), GetNorvastPlan(map), stack, nullptr,
                                       nullptr, true, false, false, false, MovePathWaterOnly(leader),
                                       strict) != 0;
}

CNorvastID FindInteractionAt(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell,
                             bool stacksOnly, bool seeInvisible, bool atLastPoint) {
    const CNorStack* mover = GetStack(map, stack);
    if (!mover) return CNorvastID();
    const CNorvastID enemy = MovePathEnemyStackAt(map, *mover, stack, cell, seeInvisible, atLastPoint);
    // A hostile stack on the cell comes before the city that covers it. With stacksOnly the
    // question ends here, so the checks made during the walk do not report cities.
    if (!enemy.IsEmpty() || stacksOnly) return enemy;
    const CNorvastPlan* plan = GetNorvastPlan(map);
    const CNorvastID fortId = plan ? plan->GetObjectAt(cell, kIdTypeFortification) : CNorvastID();
    const CFortification* fort = GetFortification(map, fortId);
    if (!fort || ArePlayersAllied(map, fort->GetOwner(), mover->GetOwner())) return CNorvastID();
    // A city with a visiting stack is met as that stack, or not at all when the stack may not be
    // attacked. Only without a visitor is the city's own id answered.
    const CNorvastID& inside = fort->GetVisitingStack();
    if (inside.IsEmpty() || !GetStack(map, inside)) {
        const CNorSubRace* neutral = FindSubRace(map, LSubRaceCategory::L_NEUTRAL);
        // A city of the mover's own sub-race is not met, except when that sub-race is the neutral
        // one: a neutral mover does meet neutral cities.
        if (fort->GetSubRace() != mover->GetSubRace() || (neutral && neutral->GetId() == fort->GetSubRace()))
            return fortId;
        return CNorvastID();
    }
    if (IsAttackableStack(map, stack, inside, seeInvisible, true, atLastPoint)) return inside;
    return CNorvastID();
}

// Asks the neighbours first and the cell itself last, so an enemy beside the cell is answered
// before one on it. Each cell is compared with `last` separately, because what may be attacked can
// differ on the route's last point.
CNorvastID FindAdjacentInteraction(const INorvastObjectMap* map, const CNorvastID& stack,
                                   const CKyPoint& cell, const CKyPoint& last, bool seeInvisible) {
    if (!MovePathNearMap(cell)) return CNorvastID();
    for (const CKyPoint& offset : kStackPathNeighbours) {
        const CKyPoint next = cell + offset;
        const CNorvastID met = FindInteractionAt(map, stack, next, true, seeInvisible, next == last);
        if (!met.IsEmpty()) return met;
    }
    return FindInteractionAt(map, stack, cell, true, seeInvisible, cell == last);
}

bool ValidateGivenRoute(const INorvastObjectMap* map, const CNorvastID& stack, const KyList<CKyPoint>& cells,
                        bool seeInvisible, bool strict) {
    const CNorStack* mover = GetStack(map, stack);
    const CNorvastMap* grid = GetNorvastMap(map);
    const CNorvastPlan* plan = GetNorvastPlan(map);
    if (!mover || !grid || !plan || cells.empty()) return false;
    // The stack would otherwise jump to wherever the list begins.
    if (cells.front() != GetStackPosition(map, stack)) return false;
    // The whole list must be a chain of cells on the map, even past the end of the walk: the caller
    // reads every point of the route.
    const CKyPoint* previous = nullptr;
    for (const CKyPoint& cell : cells) {
        if (!grid->IsInside(cell) || !MovePathInside(cell)) return false;
        if (previous && !IsAdjacentCell(*previous, cell)) return false;
        previous = &cell;
    }
    bool first = true;
    // Walks until something ends the route. Cells behind the first foreign stack or bag are not
    // tested for being enterable, since the stack does not get past it.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const CKyPoint& cell = *it;
        const bool last = std::next(it) == cells.end();
        const CNorvastID other = plan->GetObjectAt(cell, kIdTypeStack);
        // Decides the whole route: it is valid exactly when this stack may be attacked, whether it
        // stands at the end or on the way.
        if (!other.IsEmpty() && other != stack)
            return IsAttackableStack(map, stack, other, seeInvisible, false, last);
        if (MovePathHasObject(plan, cell, kIdTypeBag)) return true;
        if (MovePathHasObject(plan, cell, kIdTypeRod)) return false;
        // The first cell is exempt because the stack already stands there, and it may be one that
        // cannot be entered, such as a cell of a city.
        if (!first && !IsCellEnterable(cell, stack, map, strict)) {
            CKyPoint entrance;
            const bool covered = MovePathCoveredBy(map, cell, kIdTypeFortification, entrance) ||
                                 MovePathCoveredBy(map, cell, kIdTypeRuin, entrance) ||
                                 MovePathCoveredBy(map, cell, kIdTypeSite, entrance);
            // A cell that cannot be entered passes only as the final one, and only when a city,
            // ruin or site covers it, since the stack then acts on the object from beside it.
            if (!last || !covered) return false;
        }
        first = false;
    }
    return true;
}

// Replaces each point's cost with the running sum from the start. After a false answer part of the
// points hold new sums and part old values, so the caller has to drop the route.
bool RecomputeRouteCosts(const INorvastObjectMap* map, const CNorvastID& stack, bool strict,
                         KyList<CRoutePoint>& route) {
    const CNorStack* mover = GetStack(map, stack);
    const CNorvastPlan* plan = GetNorvastPlan(map);
    if (!mover || !plan) return false;
    CNorPathFinder view(map, stack, nullptr, nullptr, strict);
    // The costs a search gives: a stack on the map pays its own cell with the first point, a stack
    // in a city walks out of the entrance for nothing and pays from its first step on. A route sent
    // back is then split by turns exactly as the searched one was.
    int32_t sum = 0;
    // Set from the first foreign stack or bag on; the walk ends there at the latest, so a cell
    // without cost behind it can no longer be jumped over.
    bool walkEnded = false;
    bool first = true;
    for (auto it = route.begin(); it != route.end(); ++it) {
        CRoutePoint& point = *it;
        if (first && mover->IsInside()) {
            point.cost = 0;
            first = false;
            continue;
        }
        const CNorvastID other = plan->GetObjectAt(point.cell, kIdTypeStack);
        if ((!other.IsEmpty() && other != stack) || MovePathHasObject(plan, point.cell, kIdTypeBag))
            walkEnded = true;
        const int32_t cost = view.GetMoveCost(point.cell);
        // A cell that cannot be entered would cost nothing and let the stack jump over it.
        if (cost == 0 && !first && !walkEnded && std::next(it) != route.end()) return false;
        // For cells costing 2, 3 and 4, a stack on the map gets 2, 5 and 9, while a stack in a
        // city gets 0, 3 and 7.
        sum += cost;
        point.cost = sum;
        first = false;
    }
    return true;
}

CStackMovePath::CStackMovePath(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& target,
                               bool unfitGroundImpassable, bool seeInvisible, int mode, bool skipTargetCell,
                               bool bagsPassable, bool forbidDirectStep, bool attackablePassable,
                               CMovePathCosts* costs)
    : m_map(map), m_stack(stack), m_target(AdjustTarget(map, stack, target, unfitGroundImpassable)) {
    const CNorStack* object = GetStack(map, stack);
    // An invisible stack keeps its distance from hostile stacks even when the caller asks for a
    // plain route; other modes are left as given.
    if (mode == kModePlain && object && object->IsInvisible()) mode = kModeKeepAway;
    Build(unfitGroundImpassable, seeInvisible, mode, skipTargetCell, bagsPassable, forbidDirectStep,
          attackablePassable, costs);
    // Has to follow Build, because it reads the route and the target that Build settled.
    FindStop(seeInvisible);
}

CStackMovePath::CStackMovePath(const INorvastObjectMap* map, const KyList<CKyPoint>& cells,
                               const CNorvastID& stack, const CKyPoint& target, bool unfitGroundImpassable,
                               bool seeInvisible)
    : m_map(map), m_stack(stack), m_target(AdjustTarget(map, stack, target, unfitGroundImpassable)) {
    // A rejected list leaves m_route empty, just as a failed search does. The points start at cost
    // 0 and get their real sums from RecomputeRouteCosts, which FindStop compares with the stack's
    // movement.
    if (ValidateGivenRoute(map, stack, cells, seeInvisible, unfitGroundImpassable)) {
        for (const CKyPoint& cell : cells)
            m_route.push_back(CRoutePoint{cell, 0});
        if (!RecomputeRouteCosts(map, stack, unfitGroundImpassable, m_route)) m_route.clear();
    }
    FindStop(seeInvisible);
}

CStackMovePath::~CStackMovePath() {
    m_route.clear();
}

void CStackMovePath::Build(bool unfitGroundImpassable, bool seeInvisible, int mode, bool skipTargetCell,
                           bool bagsPassable, bool forbidDirectStep, bool attackablePassable,
                           CMovePathCosts* costs) {
    m_route.clear();
    const CNorStack* stack = GetStack(m_map, m_stack);
    const CNorUnit* leader = MovePathLeader(m_map, stack);
    if (!leader) return;

    CKyPoint start = stack->GetPosition();
    const bool keepStart = !stack->IsInside();
    // A stack in a city sets out from the entrance; when that cannot be found the route stays
    // empty.
    if (!keepStart && !GetFortificationEntrance(stack->GetInside(), m_map, start)) return;

    m_target = AdjustTarget(m_map, m_stack, m_target, unfitGroundImpassable);
    MovePathTargetState state =
        IsTargetOrNeighbourFree(m_map, m_stack, m_target, skipTargetCell, unfitGroundImpassable);
    if (!state.reachable) return;

    const bool illusion = CastToIUsIllusion(leader->GetType()) != nullptr;
    const bool deadNoble = !leader->IsAlive() && CastToIUsNoble(leader->GetType()) != nullptr;
    MovePathBlocking flags;
    // An illusion or a dead noble leading the stack forces both flags whatever the mode, so the
    // route neither ends on an enemy nor passes beside one that keepAway closes off.
    flags.keepAway = mode == kModeKeepAway || mode == kModeNoAttack || illusion || deadNoble;
    flags.noAttack = mode == kModeNoAttack || illusion || deadNoble;
    flags.seeInvisible = seeInvisible;
    flags.bagsPassable = bagsPassable;
    flags.attackablePassable = attackablePassable;

    MovePathBitmap blockedCells{};
    MovePathBitmap allowedCells{};
    // Must come before FillBlockingBitmaps, which reads the stacks' facts from `costs`, and before
    // the view below, which reads the cell costs.
    if (costs) costs->Use(m_map, m_stack, unfitGroundImpassable);
    FillBlockingBitmaps(m_map, m_target, m_stack, *stack, flags, blockedCells.data(), allowedCells.data(),
                        costs);

    // The bitmaps have the last word on the target. An allowed cell becomes free although the
    // ground test failed or was skipped, and a free cell that is blocked leaves the route empty.
    if (!state.targetFree && CNorPathFinder::IsCellInBitmap(allowedCells.data(), m_target))
        state.targetFree = true;
    else if (state.targetFree && CNorPathFinder::IsCellInBitmap(blockedCells.data(), m_target))
        return;

    CPathSearch search;
    if (costs) {
        MovePathKeptCosts view(*costs, blockedCells.data(), allowedCells.data());
        search.FindPath(m_route, view, start, m_target, keepStart, state.targetFree, forbidDirectStep);
    } else {
        CNorPathFinder view(m_map, m_stack, blockedCells.data(), allowedCells.data(), unfitGroundImpassable);
        search.FindPath(m_route, view, start, m_target, keepStart, state.targetFree, forbidDirectStep);
    }
    // The search took the start off, so the entrance goes back in front at cost 0 and the first
    // step outside is the first to be paid. An empty route stays empty, so that a failure is not
    // mistaken for a route of one point.
    if (!keepStart && !m_route.empty()) m_route.push_front(CRoutePoint{start, 0});
}

void CStackMovePath::FindStop(bool seeInvisible) {
    if (m_route.empty()) return;
    const CNorStack* stack = GetStack(m_map, m_stack);
    if (!stack) {
        m_route.clear();
        return;
    }
    // Done before the end points are read, so that m_lastPoint is the target when the route
    // crosses it.
    MovePathTrimAfter(m_route, m_target);
    m_firstPoint = m_route.front().cell;
    m_lastPoint = m_route.back().cell;
    canMove = stack->GetMove() > 0;

    // The walk along the route, ending where this turn's movement, a bag, an enemy or the coast stops
    // the stack.
    MovePathWalk walk;
    walk.map = m_map;
    walk.plan = GetNorvastPlan(m_map);
    walk.stackId = m_stack;
    walk.stack = stack;
    walk.waterOnly = MovePathWaterOnly(MovePathLeader(m_map, stack));
    walk.seeInvisible = seeInvisible;

    auto it = m_route.begin();
    // A stack in a city begins with the first cell outside, as the entrance is no step of the
    // walk.
    if (stack->IsInside() && m_route.size() > 1) ++it;
    CKyPoint stop = it->cell;
    const int32_t movement = std::clamp(stack->GetMove(), 0, CNorStack::kMaxMove);
    MovePathStackSet collected;
    // The stack's own cell is no step either. The enemies beside it are gathered here for the
    // first call of CheckStep.
    if (!stack->IsInside() && it->cell == stack->GetPosition()) {
        stop = it->cell;
        CollectAdjacentInteractions(m_map, m_stack, it->cell, m_lastPoint, seeInvisible, collected);
        ++it;
    }
    // When an enemy stands on the very first step, the stack does not move and meets it from where
    // it is.
    bool walking = true;
    if (it != m_route.end() &&
        !FindInteractionAt(m_map, m_stack, it->cell, true, seeInvisible, it->cell == m_lastPoint).IsEmpty())
        walking = false;
    while (walking && movement > 0 && it != m_route.end()) {
        const MovePathStep step = CheckStep(walk, it->cell, m_lastPoint, collected);
        if (!step.enter) {
            // The refused cell is copied into m_target before the trim, which may erase the point
            // `it` refers to. With a route S, A, B and a bag on B, the route becomes S, A, the
            // stop and last point are A and the target is B.
            m_lastPoint = stop;
            m_target = it->cell;
            MovePathTrimAfter(m_route, stop);
            break;
        }
        if (step.waterStop) {
            stop = it == m_route.begin() ? CKyPoint(-1, -1) : std::prev(it)->cell;
            break;
        }
        stop = it->cell;
        // Only the first step is held against the enemies at the start; later cells are checked
        // without them.
        collected.clear();
        // The cell whose sum reaches or passes the movement is still entered. With 5 movement and
        // sums 2, 4, 7 and 9, the stack stops on the cell with 7.
        if (!step.goOn || it->cost >= movement) break;
        ++it;
    }
    m_stopPoint = stop;

    // What the stack runs into where it stops.
    CNorvastID met;
    // The target is met only from the end of the route; a stack that runs out of movement earlier
    // can meet just what lies on or beside its stop.
    if (m_stopPoint == m_lastPoint)
        met = FindInteractionAt(m_map, m_stack, m_target, false, seeInvisible, true);
    if (met.IsEmpty()) {
        const CNorvastPlan* plan = walk.plan;
        CKyPoint entrance;
        if (MovePathHasObject(plan, m_stopPoint, kIdTypeBag)) {
            met = plan->GetObjectAt(m_stopPoint, kIdTypeBag);
        } else if (m_stopPoint == m_lastPoint && m_target != m_stopPoint &&
                   MovePathHasObject(plan, m_target, kIdTypeBag)) {
            // The bag that stopped the stack in front of it.
            met = plan->GetObjectAt(m_target, kIdTypeBag);
        } else if (MovePathCoveredBy(m_map, m_target, kIdTypeFortification, entrance)) {
            // At the end of a route to a city the question above has already found nothing to meet
            // there, and stacks beside the stop are not taken in its place.
            if (m_stopPoint != m_lastPoint)
                met = FindAdjacentInteraction(m_map, m_stack, m_stopPoint, m_lastPoint, seeInvisible);
        } else {
            met = FindAdjacentInteraction(m_map, m_stack, m_stopPoint, m_lastPoint, seeInvisible);
        }
    }
    metObjectId = met;
}

// Appends to `cells` without emptying it. Unless `all` is set it ends with the stop point, which
// is included; when no point matches the stop, the whole route is copied.
void CStackMovePath::CopyPoints(KyList<CKyPoint>& cells, bool all) const {
    for (const CRoutePoint& point : m_route) {
        cells.push_back(point.cell);
        if (!all && point.cell == m_stopPoint) return;
    }
}

// True only when the copy ended at the stop point; with `all`, or when the stop is not on the
// route, the answer is false although the points were appended.
bool CStackMovePath::CopyRoutePoints(KyList<CRoutePoint>& points, bool all) const {
    for (const CRoutePoint& point : m_route) {
        points.push_back(point);
        if (!all && point.cell == m_stopPoint) return true;
    }
    return false;
}

// The last point carries the running sum, so this is the cost of the whole route as trimmed, not
// just up to the stop; 0 for an empty route.
int32_t CStackMovePath::GetLastNodeValue() const {
    return m_route.empty() ? 0 : m_route.back().cost;
}

void CStackMovePath::SetCellBit(uint8_t* bitmap, const CKyPoint& cell) {
    CNorPathFinder::AddCellToBitmap(bitmap, cell);
}

// With `spare`, neighbours of `cell` that are adjacent to `other` stay open, though `cell` itself
// is still marked. For (10, 10) and `other` at (12, 10), the cells (11, 9), (11, 10) and (11, 11)
// are left out and the remaining five neighbours are set.
void CStackMovePath::MarkCellAndNeighbours(uint8_t* bitmap, const CKyPoint& cell, const CKyPoint& other,
                                           bool spare) {
    SetCellBit(bitmap, cell);
    if (!MovePathNearMap(cell)) return;
    for (const CKyPoint& offset : kStackPathNeighbours) {
        const CKyPoint next = cell + offset;
        if (spare && IsAdjacentCell(next, other)) continue;
        SetCellBit(bitmap, next);
    }
}
