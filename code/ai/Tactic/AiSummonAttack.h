#pragma once
// The attack goal of summoned stacks (kind 4): a summoned stack lives a short while, so it goes for
// the nearest enemy stacks, near ones counting far more, and attacks neutral stacks only close by.
#include "ai/Tactic/AiTacticTypes.h"

#include <memory>

// One evaluation per stack on the map: neutral stacks get the neutral one; other stacks of another
// sub-race, visible and led by a unit of another sub-race, the plain one. A stack that moves on
// water only looks at stacks on water.
class CAiSummonAttack : public IAiTacticActionComposed {
public:
    int Kind() const override { return 4; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override;
};

class CAiSummonActionEval : public CAiTacticActionEvalSimple {
public:
    CAiSummonActionEval(const CNorvastID& stack, const CAiAttitudes* attitudes, const CNorvastID& target,
                        const CKyPoint& cell)
        : CAiTacticActionEvalSimple(target, cell), m_stack(stack), m_attitudes(attitudes) {}
    int Kind() const override { return 4; }
    // The stack interest of the target owner's kind less 3 per cell; within 7 cells 640 - 80 per
    // cell more, within 3 cells doubled. Nothing against an ally.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

protected:
    CNorvastID m_stack;
    const CAiAttitudes* m_attitudes;
};

class CAiSummonNeutralActionEval : public CAiSummonActionEval {
public:
    using CAiSummonActionEval::CAiSummonActionEval;
    // 1 against a neutral stack (0 otherwise) plus 640 - 80 per cell; nothing beyond 7 cells.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
};
