#pragma once
// The goal of a stack inside a fortification to stay there (kind 16): worth more the more room its
// group has for hiring and the more hit points it may heal there.
#include "ai/Tactic/AiTacticTypes.h"

#include <memory>

class CAiStayInside : public IAiTacticActionComposed {
public:
    int Kind() const override { return 16; }
    // One evaluation: the stack's fortification at the stack's position; none outside.
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override;
};

class CAiStayInsideActionEval : public CAiTacticActionEvalSimple {
public:
    CAiStayInsideActionEval(const CNorvastID& stack, const CAiAttitudes* attitudes,
                            const CNorvastID& fortification, const CKyPoint& cell)
        : CAiTacticActionEvalSimple(fortification, cell), m_stack(stack), m_attitudes(attitudes) {}
    int Kind() const override { return 16; }
    // The hire interest times the free places plus one; with no free place the interest plus half
    // the damage, or nothing without damage. Doubled while no unit is dead, or the only dead one
    // comes with the stack's leader counted dead; else one less.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    // The score the evaluation gives, kAiNoScore when it makes no candidate.
    double Score(const INorvastObjectMap* map) const;

private:
    CNorvastID m_stack;
    const CAiAttitudes* m_attitudes;
};

class CAiStayInsideAction : public CAiTacticActionNull<16> {
public:
    using CAiTacticActionNull<16>::CAiTacticActionNull;
};
