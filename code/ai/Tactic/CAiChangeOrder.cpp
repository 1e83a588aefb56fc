/*
 * Proposes at most one change of a stack's order, picked from the order it has now and offered at
 * a fixed score, and sends it to the server when carried out. A stack under the normal order gets
 * a new AI order; under any other, the order itself is replaced.
 */
#include "ai/Tactic/CAiChangeOrder.h"

#include "ai/IAiServerActions.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"

namespace {

// True for a noble leader, or one with the rod ability; a missing leader or type gives false.
bool ChangeOrderAssistingLeader(const INorvastObjectMap* map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    const IUsUnit* type = leader ? leader->GetType() : nullptr;
    if (!type) return false;
    if (type->GetCategory() == LUnitCategory::L_NOBLE) return true;
    const IUsStackLeader* lead = QueryIUsStackLeader(type);
    return lead && lead->HasAbility(LLeaderAbility::L_ROD);
}

} // namespace

void CAiChangeOrderEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                  IAiTacticInternal&) {
    const CNorStack* stack = map ? GetStack(map, m_stack) : nullptr;
    if (!stack) return;
    // Stays unresolved when no case below applies, and then nothing is proposed.
    LOrderCategory order;
    bool aiOrder = false;
    if (stack->GetOrder() == LOrderCategory::L_NORMAL) {
        const LOrderCategory& current = stack->GetAiOrder();
        // A stealing stack is switched whoever leads it, a normal one only under an assisting
        // leader.
        if ((current == LOrderCategory::L_NORMAL && ChangeOrderAssistingLeader(map, *stack)) ||
            current == LOrderCategory::L_STEAL)
            order = LOrderCategory::L_ASSIST;
        aiOrder = true;
    } else if (stack->GetOrder() == LOrderCategory::L_ATTACK_STACK) {
        order = LOrderCategory::L_BEZERK;
    } else {
        order = IsNeutralPlayer(stack->GetOwner(), map) ? LOrderCategory::L_ROAM : LOrderCategory::L_NORMAL;
    }
    if (!order.IsResolved()) return;
    candidates.AddCandidate(std::make_unique<CAiChangeOrderAction>(m_kind, m_stack, m_target, m_cell, order,
                                                                   CNorvastID(), aiOrder),
                            kScore);
}

void CAiChangeOrderAction::Execute(INorvastObjectMap*, IAiServerActions& actions, IAiTacticInternal&) {
    actions.StackChangeOrder(m_stack, m_aiOrder, m_order, m_orderTarget);
}
