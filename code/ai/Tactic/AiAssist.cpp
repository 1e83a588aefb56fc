/*
 * Supplies two goals: following an assisted stack, and going to an ordered location. Each goal's
 * Generate takes the target from the stack's effective order, gives up if it no longer exists, and
 * offers the role at most one evaluation. That evaluation carries the ids, the cell and a flag,
 * and later adds a candidate action with a score of 150. The goals keep no state between calls.
 */
#include "ai/Tactic/AiAssist.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiApproach.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <map>
#include <vector>

namespace {

// Aims for the nearest enterable cell among eight that lie two cells from the assisted stack,
// straight or diagonal.
class CAiAssistMoveGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 32; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role, IAiTacticInternal&) override {
        const CNorvastID& stackId = role.GetStackId();
        const CNorStack* stack = GetStack(map, stackId);
        if (!stack) return;
        const CNorvastID assisted = AiEffectiveOrder(*stack).target;
        if (assisted.IsEmpty() || !GetStack(map, assisted)) return;
        const CKyPoint p = AiStackCell(map, assisted);
        const CKyPoint here = AiStackCell(map, stackId);
        static constexpr CKyPoint kOffsets[8] = {{0, -2}, {0, 2},  {-2, 0}, {2, 0},
                                                 {-2, -2}, {2, 2}, {2, -2}, {-2, 2}};
        CKyPoint goal = p;
        bool found = false;
        int32_t best = 0;
        for (const CKyPoint& offset : kOffsets) {
            const CKyPoint cell(p.x + offset.x, p.y + offset.y);
            if (!IsCellEnterable(cell, stackId, map, true)) continue;
            const int32_t d = AiCellDistance(cell, here);
            // Strictly smaller, so ties go to the earlier offset. With the assisted stack at
            // (10,10) and this one at (10,5), the free cell (10,8) is chosen, and no later cell
            // can displace it.
            if (!found || d < best) {
                goal = cell;
                best = d;
                found = true;
            }
        }
        // Already on the best cell: no evaluation, so the stack stays.
        if (goal == here) return;
        // With no free cell the goal is still the assisted stack's own cell, worth heading for
        // only from more than two cells away.
        if (!found && AiCellDistance(here, p) <= 2) return;
        role.AddEvaluation(evals, std::make_unique<CAiAssistMoveActionEval>(stackId, assisted, goal, !found));
    }
};

class CAiMoveToLocationGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 20; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role, IAiTacticInternal&) override {
        const CNorvastID& stackId = role.GetStackId();
        const CNorStack* stack = GetStack(map, stackId);
        if (!stack) return;
        const CNorvastID location = AiEffectiveOrder(*stack).target;
        const CNorLocation* object = GetLocation(map, location);
        if (!object) return;
        const CKyPoint cell = object->GetPosition();
        // A leader bound to water is sent only to a location on water; unreadable ground counts as
        // a refusal too.
        if (AiLeaderWaterOnly(map, stackId)) {
            const CNorvastMap* grid = GetNorvastMap(map);
            LGroundCategory ground;
            if (!grid || !grid->GetGround(ground, cell, map) || ground != LGroundCategory::L_WATER) return;
        }
        // The flag tests the stack's own order: L_NORMAL means the move came from the AI order,
        // and on arrival that one is changed.
        role.AddEvaluation(evals, std::make_unique<CAiMoveToLocationActionEval>(
                                      stackId, location, cell, stack->GetOrder() == LOrderCategory::L_NORMAL));
    }
};

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiAssistMoveGoal() {
    return std::make_unique<CAiAssistMoveGoal>();
}

std::unique_ptr<IAiTacticActionComposed> MakeAiMoveToLocationGoal() {
    return std::make_unique<CAiMoveToLocationGoal>();
}

void CAiAssistMoveActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap*, IAiTacticInternal&) {
    // The last argument becomes 2 only when m_cell is the assisted stack's own cell.
    candidates.AddCandidate(std::make_unique<CAiMoveStackAction>(32, m_stack, m_target, m_cell,
                                                                 CStackMovePath::kModeKeepAway, m_noFreeCell ? 2 : 0),
                            150.0);
}

void CAiMoveToLocationActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                           IAiTacticInternal& tactic) {
    // On the location's cell the walk is over, and the candidate changes the order to L_STAND
    // instead of moving.
    if (AiStackCell(map, m_stack) == m_cell) {
        candidates.AddCandidate(std::make_unique<CAiMoveToLocationAction>(m_stack, m_target, m_cell, m_orderNormal),
                                150.0);
        return;
    }
    // The action may concern a bag or stack on the way rather than the location itself. A minimum
    // route of 0 accepts any length.
    candidates.AddCandidate(MakeApproachAction(map, &tactic.GetTargetFinder(), m_stack, m_target, m_cell, 20, 0),
                            150.0);
}
