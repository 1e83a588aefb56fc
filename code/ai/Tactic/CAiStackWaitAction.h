#pragma once
// The action of a stack that waits where it is: nothing to execute, finished at once. Its creator
// gives it the kind of its goal, so the outcome history keeps the wait under that goal.
#include "ai/Tactic/AiTacticTypes.h"

class CAiStackWaitAction : public CAiTacticActionSimple {
public:
    CAiStackWaitAction(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell)
        : CAiTacticActionSimple(stack, target, cell), m_kind(kind) {}
    int Kind() const override { return m_kind; }
    void Execute(INorvastObjectMap*, IAiServerActions&, IAiTacticInternal&) override {}
    int32_t GetStatus(const INorvastObjectMap*) override { return kAiStatusFinished; }

private:
    int m_kind;
};
