#pragma once
// Assistance and moving to a location. The assist assignment gives each of a player's stacks under
// the AI order L_ASSIST a fighting stack to follow; the goal CAiAssistMove (kind 32) keeps such a
// stack two cells from the one it assists; CAiMoveToLocation (kind 20) brings a stack under the
// L_MOVE_TO_LOCATION order to its location and then makes it stand.
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiTacticTypes.h"
#include "ai/Tactic/CAiChangeOrder.h"

#include <memory>

std::unique_ptr<IAiTacticActionComposed> MakeAiAssistMoveGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiMoveToLocationGoal();

class CAiAssistMoveActionEval : public CAiTacticActionEvalSimple {
public:
    CAiAssistMoveActionEval(const CNorvastID& stack, const CNorvastID& assisted, const CKyPoint& goal, bool noFreeCell)
        : CAiTacticActionEvalSimple(assisted, goal), m_stack(stack), m_noFreeCell(noFreeCell) {}
    int Kind() const override { return 32; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
    bool m_noFreeCell;
};

class CAiMoveToLocationActionEval : public CAiTacticActionEvalSimple {
public:
    CAiMoveToLocationActionEval(const CNorvastID& stack, const CNorvastID& location, const CKyPoint& cell,
                                bool orderNormal)
        : CAiTacticActionEvalSimple(location, cell), m_stack(stack), m_orderNormal(orderNormal) {}
    int Kind() const override { return 20; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
    bool m_orderNormal;
};

// The stack reached its location: it stands there from now on (its AI order when its order is
// L_NORMAL, else its order).
class CAiMoveToLocationAction : public CAiChangeOrderAction {
public:
    CAiMoveToLocationAction(const CNorvastID& stack, const CNorvastID& location, const CKyPoint& cell, bool aiOrder)
        : CAiChangeOrderAction(kAiGoalMoveToLocation, stack, location, cell, LOrderCategory::L_STAND, CNorvastID(),
                               aiOrder) {}
};
