/*
 * Offers a stack inside a fortification the choice of staying put. Generate stores ids and the
 * attitudes pointer rather than the stack itself, so Score looks the stack up again when Evaluate
 * runs. The resulting candidate carries an action that does nothing and competes with other goals
 * purely by its score.
 */
#include "ai/Tactic/AiStayInside.h"

#include "ai/AiSharedEvaluations.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "GlobalData/CAiAttitudes.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"

std::unique_ptr<IAiTacticActionComposed> MakeAiStayInsideGoal() {
    return std::make_unique<CAiStayInside>();
}

void CAiStayInside::Generate(AiTacticEvals& evals, const INorvastObjectMap*, IAiStack& role,
                             IAiTacticInternal&) {
    const CNorStack* stack = role.GetStack();
    if (!stack || !stack->IsInside()) return;
    role.AddEvaluation(evals,
                       std::make_unique<CAiStayInsideActionEval>(role.GetStackId(), role.GetAttitudes(),
                                                                 stack->GetInside(), role.GetPosition()));
}

double CAiStayInsideActionEval::Score(const INorvastObjectMap* map) const {
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack || !m_attitudes) return kAiNoScore;
    const double base = double(m_attitudes->GetInterestHireUnits());
    const CNorUnitGroupStack& group = stack->GetGroup();
    const int32_t free = group.FreeCapacity(map);
    double score = kAiNoScore;
    if (free > 0) {
        // Interest 10 with 2 free places gives 10 * 3 = 30, which becomes 60 below if no unit is
        // dead.
        score = base * double(free + 1);
    } else {
        const double damage = StackDamage(map, m_stack);
        // A full group without damage gains nothing by staying, so it leaves before the dead are
        // counted.
        if (damage < 1.0) return kAiNoScore;
        score = base + damage * 0.5;
    }
    int32_t dead = 0;
    for (const CNorvastID& unitId : group.GetUnits()) {
        const CNorUnit* unit = GetUnit(map, unitId);
        // An id that finds no unit counts as dead too.
        if (!unit || !unit->IsAlive()) ++dead;
    }
    if (dead == 0 || (dead == 1 && !stack->IsLeaderAlive()))
        score *= 2.0;
    else
        score -= 1.0;
    return score;
}

void CAiStayInsideActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                       IAiTacticInternal&) {
    const double score = Score(map);
    if (!AiHasScore(score)) return;
    candidates.AddCandidate(std::make_unique<CAiStayInsideAction>(m_stack, m_target, m_cell), score);
}
