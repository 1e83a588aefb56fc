/*
 * Builds the effects of a stack's move and of what it leads to: battles, captures, visits,
 * pick-ups and a thief's choice. BuildMovePathEffects rehearses the route for events, queues the
 * steps and passes a stack or fortification met on the way to BuildMoveTargetEffects; when the end
 * is reached without one, BuildMoveArrivalEffects deals with what lies there. Effects are queued,
 * not run, so later checks read the map as it was before the move. The rehearsal alone alters the
 * map, and it puts the stack back before returning.
 */
#include "Server/EventMgr/StackMoveBuilders.h"

#include "GlobalData/IUsUnit.h"
#include "Rules/CStackMovePath.h"
#include "Rules/NobleRules.h"
#include "Rules/RodRules.h"
#include "Rules/UpkeepRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/CEffectBag.h"
#include "Server/CEffectBattle.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectNobleChoose.h"
#include "Server/EventMgr/NobleTargets.h"
#include "Server/CEffectRod.h"
#include "Server/CEffectWin.h"
#include "Server/EffectSupport.h"
#include "Server/EventMgr/CEventEffectHolder.h"
#include "Server/EventMgr/EffectList.h"

#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

KyList<CKyPoint> MoveCells(const KyVector<CRoutePoint>& path) {
    KyList<CKyPoint> cells;
    for (const CRoutePoint& point : path)
        cells.push_back(point.cell);
    return cells;
}

// The route along the requested path towards its end.
std::unique_ptr<CStackMovePath> MoveRoute(const INorvastObjectMap& map, const CNorvastID& stack,
                                          const KyVector<CRoutePoint>& path, const CKyPoint& end) {
    // The server sees every stack: a move may end at one its player cannot see.
    return std::make_unique<CStackMovePath>(&map, MoveCells(path), stack, end, false, true);
}

// Without a plan the answer is an empty id, which callers read as nothing of that type on the
// cell.
CNorvastID ObjectAt(const INorvastObjectMap& map, const CKyPoint& cell, int type) {
    const CNorvastPlan* plan = GetNorvastPlan(&map);
    return plan ? plan->GetObjectAt(cell, type) : CNorvastID();
}

const IUsUnit* LeaderTypeOf(const INorvastObjectMap& map, const CNorvastID& stackId) {
    const CNorStack* stack = GetStack(&map, stackId);
    return stack ? StackLeaderType(map, *stack) : nullptr;
}

bool LeaderIsNoble(const INorvastObjectMap& map, const CNorvastID& stack) {
    const IUsUnit* leader = LeaderTypeOf(map, stack);
    return leader && CastToIUsNoble(leader);
}

// A missing stack or leader unit counts as not alive.
bool LeaderIsAlive(const INorvastObjectMap& map, const CNorvastID& stackId) {
    const CNorStack* stack = GetStack(&map, stackId);
    const CNorUnit* leader = stack ? GetUnit(&map, stack->GetLeader()) : nullptr;
    return leader && leader->IsAlive();
}

// Appends the step that makes the stack visible when it is invisible.
void Show(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stackId) {
    const CNorStack* stack = GetStack(&map, stackId);
    if (stack && stack->IsInvisible()) effects.Push(new CEffectShow(stackId, true));
}

// Unlike Show, this queues nothing: the caller puts the answer into a holder that already has its
// place in the list. A visible stack gives null.
IEventEffect* ShowIfInvisible(const INorvastObjectMap& map, const CNorvastID& stackId) {
    const CNorStack* stack = GetStack(&map, stackId);
    return stack && stack->IsInvisible() ? new CEffectShow(stackId, true) : nullptr;
}

// The amount is positive because CEffectChangeAP takes it as movement spent; the spell that
// restores movement passes a negative one.
IEventEffect* HalfMovementSpent(const INorvastObjectMap& map, const CNorvastID& stack) {
    return new CEffectChangeAP(stack, GetHalfLeaderMovement(&map, stack));
}

// The player's race may win the scenario through one of its events.
bool RaceHasWinEvent(const INorvastObjectMap& map, const LRaceCategory& race) {
    // Only an event's races and effect categories are looked at, not whether it can still happen.
    // One L_WIN effect among them is enough.
    for (iterator_omap walk(&map, kIdTypeEvent); !walk.IsEnd(); walk.Next()) {
        const auto* event = dynamic_cast<const CNorEvent*>(walk.GetObject());
        if (!event || event->GetRaces().count(race) == 0) continue;
        for (int32_t i = 0; i < event->GetEffectCount(); ++i) {
            const CNorEvEffect* effect = event->GetEffect(i);
            if (effect && effect->GetCategory() == LEventEffectCategory::L_WIN) return true;
        }
    }
    return false;
}

// The capital's owner is the capturer's last opponent: exactly one other player of a playable race
// is not captured.
bool IsLastOpponent(const INorvastObjectMap& map, const CNorvastID& capturer) {
    // The owner of the capital being taken is still counted. If A takes B's capital while C is
    // uncaptured, the count is 2 and the answer false; with C captured it is 1 and the answer
    // true.
    int32_t opponents = 0;
    for (iterator_omap walk(&map, kIdTypePlayer); !walk.IsEnd(); walk.Next()) {
        const auto* player = dynamic_cast<const CNorPlayer*>(walk.GetObject());
        if (player && *walk.GetId() != capturer && !IsNeutralRace(player->GetRaceCategory()) &&
            !player->IsCaptured())
            ++opponents;
    }
    return opponents == 1;
}

// The common body of both removals, which differ in the kill effect alone. After the kill it looks
// for a fortification to capture: the one the victim stands in, or the victim itself when that is
// a fortification.
bool BuildRemoval(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& killer,
                  const CNorvastID& killerOwner, const CNorvastID& victim, bool netService, bool verified) {
    if (verified)
        effects.Push(new CEffectKillStackVerified(killer, killerOwner, victim, false, false));
    else
        effects.Push(new CEffectKillStack(killer, killerOwner, victim, false, false));
    CNorvastID fortification;
    if (const CNorStack* stack = GetStack(&map, victim))
        fortification = stack->GetInside();
    else if (GetFortification(&map, victim))
        fortification = victim;
    // Only a killing stack takes the town it emptied.
    const CNorStack* taker = GetStack(&map, killer);
    // The units are counted on the map as it stands now, since the kill above is only queued. A
    // fortification that still has any is not captured, and neither is one whose victim fell
    // without a killing stack.
    if (!fortification.IsEmpty() && taker && QueryUnitGroupOf(&map, fortification) < 1)
        BuildCaptureEffects(map, effects, fortification, killer, taker->GetOwner(), taker->GetSubRace(),
                            false, netService);
    return true;
}

} // namespace

bool BuildStackMoveEffects(MoveBuildContext& context, EffectList& effects, const CNorvastID& stackId,
                           const KyVector<CRoutePoint>& path, const CKyPoint& start, const CKyPoint& end) {
    const CNorStack* stack = GetStack(&context.map, stackId);
    if (!stack) return true;
    // Read before the path is built, since the rehearsal moves the stack about on the map. Arrival
    // needs to know whether the stack set out with movement.
    const bool hadMovement = stack->GetMove() != 0;
    const MovePathOutcome outcome = BuildMovePathEffects(context, effects, stackId, path, start, end);
    // An event stop, a target met or a missing route all count as not reached, so nothing is done
    // about the objects on a cell the stack does not arrive at normally.
    if (outcome.reached)
        BuildMoveArrivalEffects(context.map, effects, hadMovement, stackId, outcome.targetCell);
    return true;
}

MovePathOutcome BuildMovePathEffects(MoveBuildContext& context, EffectList& effects,
                                     const CNorvastID& stackId, const KyVector<CRoutePoint>& path,
                                     const CKyPoint& start, const CKyPoint& end) {
    const INorvastObjectMap& map = context.map;
    const CNorStack* stack = GetStack(&map, stackId);
    if (!stack || path.empty()) return {};
    // These holders keep two places at the front of the list. Whether a stack must be revealed is
    // known only after the rehearsal and the routing, yet the reveal has to come before the exit
    // and the move. They are therefore queued empty and filled through these pointers later.
    auto* showMover = new CEventEffectHolder;
    auto* showTarget = new CEventEffectHolder;
    effects.Push(showMover);
    effects.Push(showTarget);

    // A path of one or two cells that ends on a bag is a pick-up without a step: neither exit nor
    // move is queued, and the arrival effects take the bag.
    const bool bagStep = path.size() < 3 && !ObjectAt(map, path.back().cell, kIdTypeBag).IsEmpty();
    CEventEffectHolder* exit = nullptr;
    // A start that differs from the stack's own position marks a departure from a fortification.
    // When the two are equal no exit is queued, even for a stack that is inside.
    const bool leftFortification = start != stack->GetPosition() && !bagStep;
    if (leftFortification) {
        // The path starts on the entrance, which no stack may stand on: the stack leaves onto the
        // path's first cell outside, from where the move goes on (a refused exit would leave it inside
        // and the move undone).
        const CKyPoint& outside = path.size() > 1 ? path[1].cell : path.front().cell;
        // Wrapped in a holder so that the exit can be withdrawn further down, once the route shows
        // that the stack stays inside.
        exit = new CEventEffectHolder(new CEffectExitCity(stackId, outside, false));
        effects.Push(exit);
    }

    // Collects the effects the rehearsal passes on, so that they stand in the list after the exit
    // and before the move.
    EffectList riding;
    const MoveSimulation simulation = SimulateMoveEvents(context, riding, stackId, path, start, end);
    effects.AppendAll(riding);

    const std::unique_ptr<CStackMovePath> route = MoveRoute(map, stackId, path, end);
    // The rehearsal has moved the stack away and back, so it is looked up again. Without a route
    // or stack the move ends here, with the holders for the reveals left empty.
    stack = GetStack(&map, stackId);
    if (!route->HasRoute() || !stack) return {false, route->GetTarget()};

    const CNorvastID met = route->metObjectId;
    const CNorStack* metStack = met.GetType() == kIdTypeStack ? GetStack(&map, met) : nullptr;
    // An event stop reveals the mover alone, while meeting a stack reveals both, even if the mover
    // has no movement left to act on the meeting.
    if (simulation.stopped) {
        showMover->Set(ShowIfInvisible(map, stackId));
    } else if (metStack) {
        showMover->Set(ShowIfInvisible(map, stackId));
        showTarget->Set(ShowIfInvisible(map, met));
    }

    CNorvastID target;
    // A target needs movement left and no event stop. Other kinds of object met, such as a ruin or
    // a site, are not targets; they are dealt with on arrival.
    if (stack->GetMove() != 0 && !simulation.stopped &&
        (met.GetType() == kIdTypeStack || met.GetType() == kIdTypeFortification))
        target = met;

    KyList<CRoutePoint> points;
    route->CopyRoutePoints(points, false);
    // An event met on the way ends the move on its cell; it fires there after the move.
    if (simulation.stopped)
        for (auto it = points.begin(); it != points.end(); ++it)
            if (it->cell == simulation.cell) {
                // Drops everything behind the event's cell: with six points and the event on the
                // fourth, four remain.
                points.erase(std::next(it), points.end());
                break;
            }
    if (!bagStep && !points.empty()) {
        if (points.back().cell == path.front().cell && stack->IsInside()) {
            // The stack would not move out of its town: no exit and no move. A path that starts on
            // the stack's own cell queued no exit, and nothing is withdrawn.
            if (exit) exit->Set(nullptr);
        } else {
            KyVector<CKyPoint> cells;
            for (const CRoutePoint& point : points)
                cells.push_back(point.cell);
            // Cost and cells come from the points that remain, so a move cut short by an event
            // carries the cost of the event's cell. The fourth argument is 1 when a target is
            // dealt with next, else 0.
            effects.Push(new CEffectMove(stackId, cells, points.back().cost, target.IsEmpty() ? 0 : 1,
                                         leftFortification));
        }
    }
    // Queued after the move, so the stack has walked up to the target first. The reveal queued
    // above has not run, so IsInvisible still tells whether the target was hidden from the mover.
    if (!target.IsEmpty())
        BuildMoveTargetEffects(map, effects, stackId, target, metStack && metStack->IsInvisible(),
                               context.netService);
    // True only when no event stopped the move, no target was met and the route gets to the end.
    // BuildDropRodEffects relies on this as well and otherwise leaves the rod undropped.
    return {!simulation.stopped && target.IsEmpty() && route->ReachesEnd(), route->GetTarget()};
}

// Walks the stack along the route on the real map, testing events on each cell it steps on, and
// then puts it back. The answer is the cell of the first event met, or not stopped together with
// the requested end.
MoveSimulation SimulateMoveEvents(MoveBuildContext& context, EffectList& out, const CNorvastID& stackId,
                                  const KyVector<CRoutePoint>& path, const CKyPoint&, const CKyPoint& end) {
    INorvastObjectMap& map = context.map;
    const std::unique_ptr<CStackMovePath> route = MoveRoute(map, stackId, path, end);
    const CNorStack* stack = GetStack(&map, stackId);
    // The point (0, 0) is no real stopping place: BuildMovePathEffects finds the route missing as
    // well and returns before using it.
    if (!route->HasRoute() || !stack) return {true, CKyPoint(0, 0)};
    // Kept before the walk, which overwrites both; putting the stack back at the end depends on
    // them.
    const CKyPoint home = stack->GetPosition();
    const CNorvastID fortification = stack->GetInside();
    const bool human = IsHumanPlayer(context.currentPlayer, &map);

    KyList<CKyPoint> cells;
    route->CopyPoints(cells, false);
    EffectList met;
    // The real move evaluates the events again and logs them.
    const CMutedEventLog muted(context.evaluator);
    CKyPoint stoppedAt = route->GetLastPoint();
    bool first = true;
    for (const CKyPoint& cell : cells) {
        // The first cell is where the route begins, so no step leads onto it and no event is
        // tested there.
        if (first) {
            first = false;
            continue;
        }
        // No events are tested on a bag's cell.
        if (!ObjectAt(map, cell, kIdTypeBag).IsEmpty()) continue;
        const CNorStack* walking = GetStack(&map, stackId);
        // A stack that is inside needs the exit visitor for its first step. From then on it stands
        // outside, and the remaining cells use the plain move.
        if (walking && walking->IsInside())
            VisitorExitFortification(stackId, cell, &map, kVisitorApply);
        else
            VisitorMoveStack(stackId, cell, &map, kVisitorApply);
        FiredEventList fired;
        bool stop = false;
        context.evaluator.EvaluateEventsForStack(map, context.events, met, stop, fired, stackId,
                                                 CNorvastID());
        // For a human player the effects are passed on only if none of them interrupts the move; a
        // single one that does holds back the whole batch. For other players nothing is passed on,
        // but the stop below applies to them too.
        if (!met.IsEmpty() && human) {
            bool interrupts = false;
            for (size_t i = 0; i < met.Size(); ++i)
                interrupts = interrupts || met.At(i).InterruptsMove();
            if (!interrupts) out.AppendAll(met);
        }
        // Any effect met ends the walk, interrupting or not, so `met` holds the effects of one
        // cell at most.
        if (!met.IsEmpty()) {
            stoppedAt = cell;
            break;
        }
        // An interaction beside this cell ends the walk, so events on cells further along are not
        // tested. As `met` is still empty, the answer is not stopped.
        if (!FindAdjacentInteraction(&map, stackId, cell, route->GetLastPoint(), false).IsEmpty()) break;
    }

    const CNorStack* now = GetStack(&map, stackId);
    // Undoes the walk: a stack that began in a fortification goes back in, unless it never left,
    // and any other returns to its old cell. Skipping this would leave the stack displaced before
    // its move has been carried out.
    if (!fortification.IsEmpty()) {
        if (now && !now->IsInside()) VisitorEnterFortification(stackId, fortification, &map, kVisitorApply);
    } else {
        VisitorMoveStack(stackId, home, &map, kVisitorApply);
    }
    if (met.IsEmpty()) return {false, end};
    return {true, stoppedAt};
}

// The cases are tried in order, and the first that fits ends the method: an illusion, a thief, a
// target without living units, then battle. The mover is revealed in each of them.
void BuildMoveTargetEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stackId,
                            const CNorvastID& target, bool targetInvisible, bool netService) {
    const CNorStack* stack = GetStack(&map, stackId);
    if (!stack) return;
    Show(map, effects, stackId);
    const CNorStack* targetStack = GetStack(&map, target);
    // An illusion is removed without a battle, for half the leader's movement. The test comes
    // before the one for thieves, so a thief dispels it too instead of choosing an action.
    if (targetStack && targetStack->IsLeaderIllusion(&map)) {
        effects.Push(new CEffectKillStack(stackId, stack->GetOwner(), target, false, false));
        effects.Push(HalfMovementSpent(map, stackId));
        return;
    }
    // A thief chooses an action instead of fighting, but only against a target that was visible.
    // Running into a hidden one leads to the ordinary cases below.
    if (!targetInvisible && LeaderIsNoble(map, stackId)) {
        BuildNobleChooseEffects(map, effects, stackId, target);
        return;
    }
    const bool fortification = GetFortification(&map, target) != nullptr;
    if (QueryUnitGroupOf(&map, target) < 1) {
        // A stack without a living unit is not taken: only a fortification is.
        if (fortification)
            BuildCaptureEffects(map, effects, target, stackId, stack->GetOwner(), stack->GetSubRace(), false,
                                netService);
        return;
    }
    // Attacking a fortification takes a living leader; without one nothing but the reveal is
    // queued. Against a stack this is not asked.
    if (fortification && !LeaderIsAlive(map, stackId)) return;
    // The movement is charged ahead of the battle, so it is paid whatever the outcome.
    effects.Push(HalfMovementSpent(map, stackId));
    effects.Push(new CEffectBattle(stackId, target, targetInvisible, false));
}

void BuildMoveArrivalEffects(const INorvastObjectMap& map, EffectList& effects, bool hadMovement,
                             const CNorvastID& stackId, const CKyPoint& cell) {
    const CNorStack* stack = GetStack(&map, stackId);
    if (!stack) return;
    const CNorvastID fortificationId = ObjectAt(map, cell, kIdTypeFortification);
    if (const CFortification* fortification = GetFortification(&map, fortificationId)) {
        // The comparison is by subrace, not by owner. A fortification of another subrace gets no
        // effect at all, and one that already has a visiting stack leads to a reveal without
        // entry.
        if (stack->GetSubRace() == fortification->GetSubRace()) {
            Show(map, effects, stackId);
            if (fortification->GetVisitingStack().IsEmpty())
                effects.Push(new CEffectEnterCity(stackId, fortificationId));
        }
        return;
    }
    // Ruins and sites need movement at the start of the move, as does the rod further down. The
    // bag does not, so a stack that had none can still take one.
    if (hadMovement) {
        const CNorvastID ruin = ObjectAt(map, cell, kIdTypeRuin);
        if (!ruin.IsEmpty()) {
            Show(map, effects, stackId);
            // The reveal comes first, so the stack becomes visible even when a dead leader keeps
            // it from fighting for the ruin.
            if (!stack->IsLeaderAlive()) return;
            if (LeaderIsNoble(map, stackId)) {
                BuildNobleChooseEffects(map, effects, stackId, ruin);
                return;
            }
            effects.Push(HalfMovementSpent(map, stackId));
            effects.Push(new CEffectBattle(stackId, ruin, false, false));
            return;
        }
        const CNorvastID site = ObjectAt(map, cell, kIdTypeSite);
        if (!site.IsEmpty()) {
            Show(map, effects, stackId);
            if (!stack->IsLeaderAlive()) return;
            // Thieves are offered actions at a site as they are at a ruin, while any other leader
            // pays it a visit, with no movement charged here.
            if (LeaderIsNoble(map, stackId))
                BuildNobleChooseEffects(map, effects, stackId, site);
            else
                effects.Push(new CEffectVisit(stackId, site));
        }
    }
    const CNorvastID bag = ObjectAt(map, cell, kIdTypeBag);
    if (!bag.IsEmpty()) {
        Show(map, effects, stackId);
        // Returning here gives the bag precedence: a rod on the same cell is not broken by this
        // move.
        effects.Push(new CEffectTakeBag(stackId, bag));
        return;
    }
    const CNorvastID rod = ObjectAt(map, cell, kIdTypeRod);
    if (hadMovement && !rod.IsEmpty()) {
        Show(map, effects, stackId);
        effects.Push(new CEffectBreakRod(stackId, rod));
    }
}

bool BuildNobleChooseEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
                             const CNorvastID& target) {
    const CNorStack* targetStack = GetStack(&map, target);
    if (targetStack && LeaderIsAlive(map, target)) {
        const IUsStackLeader* leader = QueryIUsStackLeader(StackLeaderType(map, *targetStack));
        // An incorruptible leader catches the thief: the choice is queued with no actions, and
        // then the thief's stack is removed with the target as its killer. This holds only while
        // that leader is alive.
        if (leader && leader->HasAbility(LLeaderAbility::L_INCORRUPTIBLE)) {
            effects.Push(new CEffectNobleChoose(thief, target, CEffectNobleChoose::Actions()));
            effects.Push(new CEffectKillStack(target, GetOwnerIdOf(&map, target), thief, false, false));
            return true;
        }
    }
    CEffectNobleChoose::Actions actions;
    // A thief is offered nothing against its own player's stacks and fortifications.
    if (!IsThiefOwnTarget(map, thief, target))
        CollectNobleActions(&map, GetOwnerIdOf(&map, thief), target, actions);
    effects.Push(new CEffectNobleChoose(thief, target, actions));
    // A thief with nothing to choose from still pays half its movement. When there are actions to
    // offer, no movement is charged here.
    if (actions.empty()) effects.Push(HalfMovementSpent(map, thief));
    return true;
}

bool BuildCaptureEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& fortificationId,
                         const CNorvastID& stackId, const CNorvastID& newOwner, const CNorvastID& newSubRace,
                         bool forced, bool netService) {
    const CFortification* fortification = GetFortification(&map, fortificationId);
    if (!fortification) return true;
    // A capital is never entered: it either wins the scenario or goes through its own capture
    // effect. Other fortifications are captured and then entered.
    if (fortification->GetCategory() == LFortCategory::L_CAPITAL) {
        const CNorStack* stack = GetStack(&map, stackId);
        // The winner is the owner of the capturing stack, not `newOwner`. Without a stack the id
        // is empty, and the test for the last opponent fails for lack of a player.
        const CNorvastID capturer = stack ? stack->GetOwner() : CNorvastID();
        const CNorPlayer* taker = GetPlayer(&map, capturer);
        // Outside a `netService` game, taking a human player's capital wins at once. Otherwise the
        // last opponent's capital wins too, unless the capturer's race has a winning event of its
        // own; then the capital is captured and the win is left to that event.
        if (IsHumanPlayer(fortification->GetOwner(), &map) && !netService)
            effects.Push(new CEffectWin(capturer));
        else if (taker && IsLastOpponent(map, capturer) && !RaceHasWinEvent(map, taker->GetRaceCategory()))
            effects.Push(new CEffectWin(capturer));
        else
            effects.Push(new CEffectCaptureCapital(stackId, fortificationId, newOwner));
        return true;
    }
    // The capture goes first, so the fortification has its new owner and subrace by the time the
    // stack enters.
    effects.Push(new CEffectCapture(stackId, fortificationId, newOwner, newSubRace, forced));
    effects.Push(new CEffectEnterCity(stackId, fortificationId));
    return true;
}

bool BuildLootRuinEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& ruin,
                          const CNorvastID& stack) {
    // A neutral stack loots nothing, yet the call still succeeds.
    if (!IsNeutralPlayer(GetOwnerIdOf(&map, stack), &map)) effects.Push(new CEffectLootRuin(ruin, stack));
    return true;
}

bool BuildStackRemovalEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& killer,
                              const CNorvastID& killerOwner, const CNorvastID& victim, bool netService) {
    return BuildRemoval(map, effects, killer, killerOwner, victim, netService, false);
}

bool BuildStackRemovalEffectsVerified(const INorvastObjectMap& map, EffectList& effects,
                                      const CNorvastID& killer, const CNorvastID& killerOwner,
                                      const CNorvastID& victim, bool netService) {
    return BuildRemoval(map, effects, killer, killerOwner, victim, netService, true);
}

bool BuildDropRodEffects(MoveBuildContext& context, EffectList& effects, const CNorvastID& stackId,
                         const CKyPoint& cell) {
    const INorvastObjectMap& map = context.map;
    if (CheckDropRod(&map, stackId, cell, false) != 0) return false;
    const CKyPoint position = GetStackPosition(&map, stackId);
    // A cell at most one step away on both axes needs no walk: from (5, 5) the rod goes straight
    // to (6, 4), while (7, 5) takes a move first.
    if (std::abs(position.x - cell.x) > 1 || std::abs(position.y - cell.y) > 1) {
        CStackMovePath route(&map, stackId, cell, false, false, CStackMovePath::kModePlain, true, false,
                             false, false);
        if (!route.HasRoute()) return false;
        KyVector<CRoutePoint> path;
        for (const CRoutePoint& point : route.GetRoute())
            path.push_back(point);
        // The end passed on is the last point of the route just found, not the rod's cell, so
        // reached means that the stack got as far as this route leads.
        const MovePathOutcome outcome =
            BuildMovePathEffects(context, effects, stackId, path, position, route.GetLastPoint());
        // A walk cut short by an event or a target still succeeds: its effects stay queued and the
        // rod is not dropped.
        if (!outcome.reached) return true;
    }
    Show(map, effects, stackId);
    effects.Push(new CEffectDropRod(stackId, cell));
    return true;
}
