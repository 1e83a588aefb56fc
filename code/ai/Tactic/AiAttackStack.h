#pragma once
// The goals that attack another stack: the plain attack (kind 3), the reckless one of stacks under
// L_BEZERK (25), the party attack on the stack an L_ATTACK_STACK order names (27), the attack of
// roaming stacks (28) and guarding against enemy stacks that come near (21). They share one
// candidate generation and one score and differ in the ratio they accept and the action they build.
#include "ai/Tactic/AiAttackActions.h"

#include <array>
#include <memory>

class CNorStack;

// The attack goals' makers, for the roles' goal lists.
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackBezerkGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackPartyGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiAttackStackRoamGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiGuardGoal();

class CAiBasicAttackStackActionEval : public CAiTacticActionEvalSimple {
public:
    // `strengths[n - 1]`: the acting group's strength as attacker against n defenders.
    CAiBasicAttackStackActionEval(const CNorvastID& stack, bool retried, const CNorvastID& target,
                                  const CKyPoint& cell, const std::array<double, 6>& strengths)
        : CAiTacticActionEvalSimple(target, cell), m_stack(stack), m_retried(retried), m_strengths(strengths) {}
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    // The score of the attack, kAiNoScore when it must not be made; `ratio` gets the strength ratio and
    // `strong` whether the ratio rule found it enough.
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic, double& ratio, bool& strong) const;
    // The score after the evaluator's ratio rule; sets `strong`.
    virtual double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const = 0;
    virtual std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                          bool strong) const = 0;
    const CNorvastID& GetStackId() const { return m_stack; }

protected:
    CNorvastID m_stack;
    bool m_retried;
    std::array<double, 6> m_strengths;
};

class CAiAttackStackActionEval : public CAiBasicAttackStackActionEval {
public:
    using CAiBasicAttackStackActionEval::CAiBasicAttackStackActionEval;
    int Kind() const override { return 3; }
    double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const override;
    // Strong enough: the attack. Otherwise, only while the stack is retried: hold the position when
    // the target is within reach, else walk towards it, stopping the reach short.
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                  bool strong) const override;
};

class CAiAttackStackBezerkActionEval : public CAiAttackStackActionEval {
public:
    using CAiAttackStackActionEval::CAiAttackStackActionEval;
    int Kind() const override { return 25; }
    double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                  bool strong) const override;
};

class CAiAttackStackRoamActionEval : public CAiAttackStackActionEval {
public:
    using CAiAttackStackActionEval::CAiAttackStackActionEval;
    int Kind() const override { return 28; }
    double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                  bool strong) const override;
};

class CAiAttackPartyActionEval : public CAiBasicAttackStackActionEval {
public:
    using CAiBasicAttackStackActionEval::CAiBasicAttackStackActionEval;
    int Kind() const override { return 27; }
    double RatioRule(const INorvastObjectMap* map, double score, double ratio, bool& strong) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map, int32_t distance,
                                                  bool strong) const override;
};

class CAiGuardActionEval : public CAiTacticActionEvalSimple {
public:
    CAiGuardActionEval(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell)
        : CAiTacticActionEvalSimple(target, cell), m_stack(stack) {}
    int Kind() const override { return 21; }
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;

private:
    CNorvastID m_stack;
};

// The support strength of a target: the strength of the other listed enemy stacks of a player (not
// summoned, not neutral) within 9 cells of it on both axes, counted only when one of them is stronger
// than the target itself.
double AiAttackSupportStrength(const INorvastObjectMap* map, const CNorvastID& acting,
                               const std::vector<CNorvastID>& listed, const CNorvastID& target);
// A neutral stack that guards treasure: a bag in the location it defends, or, unless it stands or
// guards, a bag within 4 cells.
bool AiGuardsTreasure(const INorvastObjectMap* map, const CNorvastID& stack);
