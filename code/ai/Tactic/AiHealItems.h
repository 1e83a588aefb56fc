#pragma once
// The condition of a stack as goals: CAiGiveItems (kind 34) brings an assisting stack's items to the
// stack it assists; CAiHealReviveTactic (kind 15) sends an injured stack into an own fortification of
// its sub-race to heal, and once inside gives up the dead it cannot have revived.
#include "ai/Tactic/CAiMoveStackAction.h"

#include <memory>

std::unique_ptr<IAiTacticActionComposed> MakeAiGiveItemsGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiHealReviveTacticGoal();

class CAiGiveItemsActionEval : public CAiTacticActionEvalSimple {
public:
    CAiGiveItemsActionEval(const CNorvastID& stack, const CNorvastID& assisted, const CKyPoint& cell)
        : CAiTacticActionEvalSimple(assisted, cell), m_stack(stack) {}
    int Kind() const override { return 34; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// Walks towards the assisted stack; next to it, hands over every item it carries (finished).
class CAiGiveItemsAction : public CAiMoveStackAction {
public:
    CAiGiveItemsAction(const CNorvastID& stack, const CNorvastID& assisted, const CKyPoint& cell)
        : CAiMoveStackAction(34, stack, assisted, cell, 1, 0) {}
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

private:
    bool m_given = false;
};

class CAiHealReviveTacticActionEval : public CAiTacticActionEvalSimple {
public:
    CAiHealReviveTacticActionEval(const CNorvastID& stack, const CNorvastID& city, const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(city, entrance), m_stack(stack) {}
    int Kind() const override { return 15; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// The stack inside the fortification. Without healing from its owner's buildings it dismisses its
// dead units of level 1 (never the leader); a dismissal the rules or the server refuse is passed
// over, so the scan ends. With healing it waits for the turn start to heal it.
class CAiHealReviveTacticAction : public CAiTacticActionSimple {
public:
    CAiHealReviveTacticAction(const CNorvastID& stack, const CNorvastID& city, const CKyPoint& entrance)
        : CAiTacticActionSimple(stack, city, entrance) {}
    int Kind() const override { return 15; }
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    // With healing: 5 while the worst wound ratio exceeds 0.1, else 1. Without: 5 while a dead
    // non-leader unit of level 1 remains (and the dead are not the leader alone), else 1.
    int32_t GetStatus(const INorvastObjectMap* map) override;
};
