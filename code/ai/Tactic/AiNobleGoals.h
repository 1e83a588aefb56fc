#pragma once
// The thieves' goals: work on enemy fortifications (kind 13), on enemy stacks (14) and on merchants
// or hand the thief's items to one of the player's stacks (33). Each evaluation scores one target;
// its action walks the thief there, answers the noble offer the server makes on arrival and then
// reports itself finished.
#include "ai/Tactic/CAiMoveStackAction.h"

#include <memory>

class CAiAttitudes;

// The goals' makers, for the goal table.
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleCityGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleStackGoal();
std::unique_ptr<IAiTacticActionComposed> MakeAiNobleMerchantGoal();

// The score tail the noble evaluations share: the influence at the cell, 3 per cell of distance
// off, no score after a finish, refusal or retreat against the same target this turn, and a tenth
// more when it was still running last turn.
double AiNobleScoreTail(double base, const INorvastObjectMap* map, IAiTacticInternal& tactic,
                        const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell);

// The walk of a thief to its target; the answer to the noble offer that follows finishes it.
class CAiNobleAction : public CAiMoveStackAction {
public:
    using CAiMoveStackAction::CAiMoveStackAction;
    // The move's status until the offer was answered, then 1.
    int32_t GetStatus(const INorvastObjectMap* map) override;
    void NobleAction(const CCmdNobleActionMsg& msg) override;

private:
    int32_t m_own = kAiStatusInterrupted;
};

class CAiNobleCityAction : public CAiNobleAction {
public:
    CAiNobleCityAction(const CNorvastID& stack, const CNorvastID& city, const CKyPoint& cell)
        : CAiNobleAction(13, stack, city, cell, 0, 0) {}
};

class CAiNobleStackAction : public CAiNobleAction {
public:
    CAiNobleStackAction(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell)
        : CAiNobleAction(14, stack, target, cell, 0, 1) {}
};

class CAiNobleMerchantAction : public CAiNobleAction {
public:
    CAiNobleMerchantAction(const CNorvastID& stack, const CNorvastID& merchant, const CKyPoint& cell)
        : CAiNobleAction(33, stack, merchant, cell, 1, 0) {}
};

// The evaluation base of the three goals: the thief, its owner's attitudes and the target.
class CAiNobleActionEval : public CAiTacticActionEvalSimple {
public:
    CAiNobleActionEval(const CNorvastID& stack, const CAiAttitudes* attitudes, const CNorvastID& target,
                       const CKyPoint& cell)
        : CAiTacticActionEvalSimple(target, cell), m_stack(stack), m_attitudes(attitudes) {}
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                  IAiTacticInternal& tactic) override;
    // kAiNoScore when the target is not worth a candidate.
    virtual double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const = 0;
    virtual std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const = 0;

protected:
    CNorvastID m_stack;
    const CAiAttitudes* m_attitudes;
};

class CAiNobleCityActionEval : public CAiNobleActionEval {
public:
    using CAiNobleActionEval::CAiNobleActionEval;
    int Kind() const override { return 13; }
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const override;
    // Next to the fortification the noble action, else a walk towards it.
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const override;
};

class CAiNobleStackActionEval : public CAiNobleActionEval {
public:
    using CAiNobleActionEval::CAiNobleActionEval;
    int Kind() const override { return 14; }
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const override;
};

class CAiNobleMerchantActionEval : public CAiNobleActionEval {
public:
    enum Mode { kStealFromMerchant = 0, kGiveItems = 1 };
    CAiNobleMerchantActionEval(const CNorvastID& stack, const CAiAttitudes* attitudes, const CNorvastID& target,
                               const CKyPoint& cell, int mode)
        : CAiNobleActionEval(stack, attitudes, target, cell), m_mode(mode) {}
    int Kind() const override { return 33; }
    int GetMode() const { return m_mode; }
    double Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const override;
    std::unique_ptr<IAiTacticAction> CreateAction(const INorvastObjectMap* map) const override;

private:
    int m_mode;
};
