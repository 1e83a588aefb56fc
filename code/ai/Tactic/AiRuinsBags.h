#pragma once
// The goals that loot: attacking a ruin's guards to take what it holds (kind 5), and walking onto a
// bag lying on the map, wherever the target finder lists one (0) or, for a stack in the field, only
// within three cells (30).
#include "ai/Tactic/AiApproach.h"

#include <memory>

class CAiAttitudes;

// The goals' makers, for the goal table.
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitRuinGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiTakeBagGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiTakeBagRoamGoal();

// Walks into the ruin; finished once the battle with its guards begins, so that battle never counts
// as an interruption.
class CAiVisitRuinAction : public CAiMoveStackAction {
public:
    CAiVisitRuinAction(const CNorvastID& stack, const CNorvastID& ruin, const CKyPoint& entrance)
        : CAiMoveStackAction(5, stack, ruin, entrance, 1, 0) {}
    // The server fights the guards when the walk ends beside the entrance with the entrance as its
    // end, as a player's click on the ruin does: the stack never stands on the ruin's cell, so the
    // route keeps off it and only its end names the entrance.
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    void BattleStart(const CCmdBattleStartMsg& msg) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

private:
    int32_t m_own = kAiStatusInterrupted;
};

class CAiTakeBagRoamAction : public CAiTakeBagAction {
public:
    CAiTakeBagRoamAction(const CNorvastID& stack, const CNorvastID& bag, const CKyPoint& cell)
        : CAiTakeBagAction(30, stack, bag, cell) {}
};

class CAiVisitRuinActionEval : public CAiTacticActionEvalSimple {
public:
    CAiVisitRuinActionEval(const CNorvastID& stack, const CAiAttitudes* attitudes, const CNorvastID& ruin,
                           const CKyPoint& entrance)
        : CAiTacticActionEvalSimple(ruin, entrance), m_stack(stack), m_attitudes(attitudes) {}
    int Kind() const override { return 5; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    // kAiNoScore when the stack is too weak for the guards (a strength ratio below 0.7).
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const;

private:
    CNorvastID m_stack;
    const CAiAttitudes* m_attitudes;
};

class CAiTakeBagActionEval : public CAiTacticActionEvalSimple {
public:
    CAiTakeBagActionEval(const CNorvastID& stack, const CAiAttitudes* attitudes, const CNorvastID& bag,
                         const CKyPoint& cell)
        : CAiTacticActionEvalSimple(bag, cell), m_stack(stack), m_attitudes(attitudes) {}
    int Kind() const override { return 0; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    // Never below 5 before a claim by another stack takes nine tenths off.
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const;
    // The goal's own action, made when the stack stands next to the bag.
    virtual std::unique_ptr<IAiTacticAction> CreateOwnAction(const CNorvastID& stack, const CNorvastID& bag,
                                                             const CKyPoint& cell) const;

protected:
    CNorvastID m_stack;
    const CAiAttitudes* m_attitudes;
};

class CAiTakeBagRoamActionEval : public CAiTakeBagActionEval {
public:
    using CAiTakeBagActionEval::CAiTakeBagActionEval;
    int Kind() const override { return 30; }
    std::unique_ptr<IAiTacticAction> CreateOwnAction(const CNorvastID& stack, const CNorvastID& bag,
                                                     const CKyPoint& cell) const override;
};
