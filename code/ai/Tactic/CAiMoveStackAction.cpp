/*
 * Takes one stack along a route to its target cell and keeps a status that later messages
 * overwrite. The route comes from the constructor, from StepOntoTargetWhenBeside or from the one
 * search in AdjustScore, so one of these has to supply it before Execute, which only reads m_route
 * and m_end. Execute also stores the map and the server actions that NobleAction needs for its
 * reply. It sends the walk as a single StackMove and sets a status itself only when there is
 * nothing to walk; battles, noble offers and spells set it otherwise.
 */
#include "ai/Tactic/CAiMoveStackAction.h"

#include "ai/AiRouteFinding.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiNobleChoice.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "BattleRecord/BatActionCodes.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CNorStack.h"

CAiMoveStackAction::CAiMoveStackAction(int kind, const CNorvastID& stack, const CNorvastID& target,
                                       const CKyPoint& cell, int32_t routeMode, int32_t stopShort)
    : CAiTacticActionSimple(stack, target, cell), m_kind(kind), m_routeMode(routeMode), m_stopShort(stopShort) {}

// m_routeTried stays false here, so AdjustScore still tests once whether the stack may stand on
// the cell, and only then accepts the ready route.
CAiMoveStackAction::CAiMoveStackAction(int kind, const CNorvastID& target, const CStackMovePath& route)
    : CAiTacticActionSimple(route.GetStackId(), target, route.GetTarget()), m_kind(kind),
      m_routeMode(CStackMovePath::kModePlain), m_stopShort(0), m_end(route.GetTarget()) {
    route.CopyPoints(m_route, true);
}

double CAiMoveStackAction::AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) {
    if (!m_routeTried) {
        m_routeTried = true;
        bool found = false;
        if (CanStandOn(map, m_stack, m_cell)) {
            // A filled route or a set end point marks a ready route; (-1, -1) is the unset end.
            // This test has to come before the search, which would replace both.
            if (!m_route.empty() || !(m_end == CKyPoint(-1, -1))) {
                found = true;
            } else if (AiStackCell(map, m_stack) == m_cell) {
                // Already there: a move of zero length, which the route search would not find.
                m_end = m_cell;
                found = true;
            } else {
                AiRouteResult result;
                found = tactic.FindStackRoute(map, m_stack, m_cell, m_routeMode, m_stopShort, result);
                if (found) {
                    m_route = std::move(result.path);
                    m_end = result.end;
                }
            }
        }
        // The flag is only ever raised, so a failed first try leaves it false and the candidate
        // gets kAiNoScore on later calls too.
        if (found) m_routeFound = true;
    }
    return m_routeFound ? score : kAiNoScore;
}

void CAiMoveStackAction::Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) {
    m_map = map;
    m_actions = &actions;
    m_tactic = &tactic;
    const CKyPoint own = AiStackCell(map, m_stack);
    const bool there = own == m_cell;
    // The route search already took the stop-short points off; what stays is where to stop.
    CKyPoint stop = m_end;
    // With a stop-short count the last remaining route point is the stop, which also overrides an
    // end moved by StopOnTargetWhenBeside.
    if (m_stopShort >= 1 && !m_route.empty()) stop = m_route.back();
    // No route, or one that ends where the stack stands short of the target (cut down by stopping
    // short, or leading no nearer): nothing to walk. A move of zero length would only spend
    // movement. A stop beside the stack (an entrance the action steps onto) is still a move.
    if (!there && m_route.size() <= 1 && (m_route.empty() || stop == own)) {
        m_status = kAiStatusFinished;
        return;
    }
    if (m_route.empty()) {
        // A zero-length move: the stack already stands on the target cell.
        m_route.push_back(m_cell);
        stop = m_cell;
    }
    const CStackMovePath path(map, m_route, m_stack, stop, true, false);
    KyList<CRoutePoint> points;
    path.CopyRoutePoints(points, true);
    KyVector<CRoutePoint> route;
    // m_route holds at least one cell by now, so this fallback to the bare cells keeps the server
    // from getting an empty route.
    if (points.empty()) {
        for (const CKyPoint& cell : m_route)
            route.push_back(CRoutePoint{cell, 0});
    } else {
        for (const CRoutePoint& point : points)
            route.push_back(point);
    }
    actions.StackMove(AiStackOwner(map, m_stack), route, m_stack, m_route.front(), stop);
}

void CAiMoveStackAction::StopOnTargetWhenBeside() {
    // Only the stop moves, not the route: with the route ending on (4,5) and the target on (5,5),
    // m_end becomes (5,5) while the last route point stays (4,5).
    if (!m_route.empty() && m_end != m_cell && AiCellDistance(m_end, m_cell) == 1) m_end = m_cell;
}

void CAiMoveStackAction::StepOntoTargetWhenBeside(const INorvastObjectMap* map) {
    // This has no effect once AdjustScore has run or a route exists. Raising both flags makes
    // AdjustScore skip its CanStandOn test, which could refuse a cell that is to be entered or
    // attacked.
    if (m_routeTried || !m_route.empty() || AiStackDistance(map, m_stack, m_cell) != 1) return;
    m_routeTried = m_routeFound = true;
    m_route.push_back(AiStackCell(map, m_stack));
    m_route.push_back(m_cell);
    m_end = m_cell;
}

int32_t CAiMoveStackAction::GetStatus(const INorvastObjectMap*) {
    return m_status;
}

void CAiMoveStackAction::BattleStart(const CCmdBattleStartMsg&) {
    // Provisional: BattleEnd replaces it when the battle is over.
    m_status = kAiStatusInterrupted;
}

void CAiMoveStackAction::BattleEnd(const CCmdBattleEndMsg& msg) {
    KyVector<CBattleUnitEntry> units;
    msg.battle.CollectUnits(units, true);
    const bool attacker = msg.battle.GetAttackerGroupId() == m_stack;
    // Starting from true means that a side with no listed units counts as retreated. With three
    // units, two retreated and one retreating, the result is kAiStatusRetreated; one unit with
    // neither status makes it kAiStatusFinished.
    bool allGone = true;
    for (const CBattleUnitEntry& unit : units) {
        if (unit.IsAttacker() != attacker) continue;
        if (!msg.battle.HasStatus(unit.unitId, kStatusRetreated) &&
            !msg.battle.HasStatus(unit.unitId, kStatusRetreating))
            allGone = false;
    }
    m_status = allGone ? kAiStatusRetreated : kAiStatusFinished;
}

void CAiMoveStackAction::NobleAction(const CCmdNobleActionMsg& msg) {
    const CNorvastID owner = AiStackOwner(m_map, msg.stack);
    if (m_actions && !msg.actions.empty()) {
        AiNobleChoice choice;
        if (m_map && ChooseNobleAction(choice, m_map, msg.stack, msg.owner, msg.target, msg.actions)) {
            // An accepted offer leaves the status as it was; only the refusal below interrupts the
            // move.
            m_actions->NobleAction(msg.owner, choice.action, msg.stack, msg.target, choice.extra);
            return;
        }
    }
    if (m_actions) m_actions->NobleActionCancel(owner.IsEmpty() ? msg.owner : owner, msg.stack);
    m_status = kAiStatusInterrupted;
}

void CAiMoveStackAction::CastSpell(const CCmdCastSpellMsg&) {
    m_status = kAiStatusInterrupted;
}

void CAiMoveStackAction::MarkDone() {
    // Raising the route flags too lets a later AdjustScore return the score unchanged without a
    // search.
    m_done = m_routeTried = m_routeFound = true;
    m_status = kAiStatusFinished;
}
