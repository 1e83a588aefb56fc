#pragma once
// The change of order some goals propose: a stack whose order keeps it from the goal's target is
// given a freer order (a thief or rod planter without orders the AI order L_ASSIST, an attacker of
// a party L_BEZERK, any other ordered stack L_NORMAL or, for a neutral owner, L_ROAM). Scored 1000,
// so it goes first; the layer then sees the new order and makes the stack a new role.
#include "ai/Tactic/AiTacticTypes.h"
#include "GlobalData/LEnumerations.h"

class CAiChangeOrderEval : public CAiTacticActionEvalSimple {
public:
    static constexpr double kScore = 1000.0;

    CAiChangeOrderEval(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell)
        : CAiTacticActionEvalSimple(target, cell), m_kind(kind), m_stack(stack) {}
    int Kind() const override { return m_kind; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map, IAiTacticInternal& tactic) override;

private:
    int m_kind;
    CNorvastID m_stack;
};

class CAiChangeOrderAction : public CAiTacticActionSimple {
public:
    CAiChangeOrderAction(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                         const LOrderCategory& order, const CNorvastID& orderTarget, bool aiOrder)
        : CAiTacticActionSimple(stack, target, cell), m_kind(kind), m_order(order), m_orderTarget(orderTarget),
          m_aiOrder(aiOrder) {}
    int Kind() const override { return m_kind; }
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    int32_t GetStatus(const INorvastObjectMap*) override { return kAiStatusFinished; }
    const LOrderCategory& GetOrder() const { return m_order; }
    bool IsAiOrder() const { return m_aiOrder; }

private:
    int m_kind;
    LOrderCategory m_order;
    CNorvastID m_orderTarget;
    bool m_aiOrder;
};
