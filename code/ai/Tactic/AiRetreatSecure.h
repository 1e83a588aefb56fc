#pragma once
// Three small goals: CAiRetreat (kind 35) runs a stack in the open back to its capital when a strong
// human stack comes near; CAiSecureCity (19) takes a stack to the fortification its order names and
// holds it (walks in, clears out a sound own stack, or attacks a foreign one); CAiMoveToStack (18)
// goes for the foreign stack that blocked the player's routes most often, when it is strong enough.
#include "ai/Tactic/CAiMoveStackAction.h"

#include <memory>

std::unique_ptr<IAiTacticActionComposed> MakeAiRetreatGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiSecureCityGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiMoveToStackGoal();

// Whether an enemy stack makes a stack in the open run home: a human's stack closer than 7 cells,
// the capital 7 cells or more away, and the enemy's strength ratio attacking the stack at least 0.8.
bool AiRetreatTriggers(bool humanOwner, int32_t enemyDistance, int32_t capitalDistance, double ratio);

class CAiRetreatActionEval : public CAiTacticActionEvalSimple {
public:
    CAiRetreatActionEval(const CNorvastID& stack, const CNorvastID& capital, const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(capital, entrance), m_stack(stack) {}
    int Kind() const override { return 35; }
    // At the first enemy of the tactic's list that triggers: the walk to the capital, scored 2000.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

class CAiSecureCityActionEval : public CAiTacticActionEvalSimple {
public:
    CAiSecureCityActionEval(const CNorvastID& stack, const CNorvastID& city, const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(city, entrance), m_stack(stack) {}
    int Kind() const override { return 19; }
    // Scored 150 when an action results.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// The stack holds the fortification it is in: finished at its first execution.
class CAiSecureCityAction : public CAiTacticActionNull<19> {
public:
    using CAiTacticActionNull<19>::CAiTacticActionNull;
    void Execute(INorvastObjectMap*, IAiServerActions&, IAiTacticInternal&) override { m_done = true; }
    int32_t GetStatus(const INorvastObjectMap*) override {
        return m_done ? kAiStatusFinished : kAiStatusInterrupted;
    }

private:
    bool m_done = false;
};

class CAiMoveToStackActionEval : public CAiTacticActionEvalSimple {
public:
    CAiMoveToStackActionEval(const CNorvastID& stack, const CNorvastID& blocker, const CKyPoint& cell)
        : CAiTacticActionEvalSimple(blocker, cell), m_stack(stack) {}
    int Kind() const override { return 18; }
    // Scored 150: from next to the blocker the move onto it, else a walk that stops a point short.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// The step onto the blocker. While the move runs it answers 2 until the battle against the blocker
// started, then 1; no battle makes it report itself interrupted.
class CAiMoveToStackAction : public CAiMoveStackAction {
public:
    CAiMoveToStackAction(const CNorvastID& stack, const CNorvastID& blocker, const CKyPoint& cell)
        : CAiMoveStackAction(18, stack, blocker, cell, 0, 0) {}
    // The step stops on the blocker, which attacks it.
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override {
        StopOnTargetWhenBeside();
        CAiMoveStackAction::Execute(map, actions, tactic);
    }
    void BattleStart(const CCmdBattleStartMsg& msg) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

private:
    int32_t m_own = kAiStatusInterrupted;
};
