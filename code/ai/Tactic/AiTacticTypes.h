#pragma once
// The three parts every tactical goal plugs into the tactical layer with: a goal that proposes
// evaluations for the stack being moved, an evaluation that turns one target into scored actions,
// and an action that moves the stack and reports how it went. Goal, evaluation and action of one
// family share a kind number. The role wraps the stack while it is processed and decides which
// goals it may pursue.
#include "ai/IAiReaction.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAiAttitudes;
class CCurrency;
class CNorPlayer;
class CNorStack;
class CNorSubRace;
class IAiServerActions;
class IAiTacticInternal;
class INorvastObjectMap;

// The score of a candidate that must not be taken; every bonus or factor leaves it unchanged.
inline constexpr double kAiNoScore = -2000666.666;
inline bool AiHasScore(double score) {
    return score != kAiNoScore;
}

// What an action reports and the outcome history keeps.
enum AiActionStatus : int32_t {
    kAiStatusFinished = 1,
    kAiStatusInterrupted = 2,
    kAiStatusRefused = 3,
    kAiStatusRetreated = 4,
    kAiStatusRunning = 5,
};

class IAiTacticAction {
public:
    virtual ~IAiTacticAction() = default;
    virtual int Kind() const = 0;
    virtual const CNorvastID& GetStackId() const = 0;
    virtual const CNorvastID& GetTargetId() const = 0;
    virtual const CKyPoint& GetTargetPosition() const = 0;
    // The part that sees the command messages while the action is the current one.
    virtual IAiReaction& GetReaction() = 0;
    // The refined score; kAiNoScore drops the candidate.
    virtual double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) = 0;
    virtual void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) = 0;
    virtual int32_t GetStatus(const INorvastObjectMap* map) = 0;
};

// An action made by an evaluation, with its score.
struct AiTacticCandidate {
    std::unique_ptr<IAiTacticAction> action;
    double score = 0.0;
};

class IAiTacticActionEval;
class IAiTacticActionComposed;
using AiTacticEvals = std::vector<std::unique_ptr<IAiTacticActionEval>>;
using AiTacticGoals = std::vector<std::unique_ptr<IAiTacticActionComposed>>;

class AiOutcomeHistory;

// The scored actions of one stack. An action refused earlier in the turn is dropped; one still
// running at the end of the previous turn gets a quarter more.
class AiTacticCandidates {
public:
    AiTacticCandidates(const AiOutcomeHistory& history, const int32_t& turn)
        : m_history(history), m_turn(turn) {}
    void AddCandidate(std::unique_ptr<IAiTacticAction> action, double score);
    void Clear() { m_entries.clear(); }
    // Score descending; equal scores keep their order.
    void SortByScore();
    void KeepFirst(size_t n);
    void Erase(size_t index) { m_entries.erase(m_entries.begin() + std::ptrdiff_t(index)); }
    std::vector<AiTacticCandidate>& Entries() { return m_entries; }
    const std::vector<AiTacticCandidate>& Entries() const { return m_entries; }

private:
    const AiOutcomeHistory& m_history;
    const int32_t& m_turn;
    std::vector<AiTacticCandidate> m_entries;
};

class IAiTacticActionEval {
public:
    virtual ~IAiTacticActionEval() = default;
    virtual int Kind() const = 0;
    virtual const CNorvastID& GetTargetId() const = 0;
    virtual const CKyPoint& GetTargetPosition() const = 0;
    virtual void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                          IAiTacticInternal& tactic) = 0;
};

class IAiStack;

class IAiTacticActionComposed {
public:
    virtual ~IAiTacticActionComposed() = default;
    virtual int Kind() const = 0;
    // Appends evaluations through the role's AddEvaluation.
    virtual void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                          IAiTacticInternal& tactic) = 0;
};

// The evaluation base that keeps its target.
class CAiTacticActionEvalSimple : public IAiTacticActionEval {
public:
    CAiTacticActionEvalSimple(const CNorvastID& target, const CKyPoint& cell)
        : m_target(target), m_cell(cell) {}
    const CNorvastID& GetTargetId() const override { return m_target; }
    const CKyPoint& GetTargetPosition() const override { return m_cell; }

protected:
    CNorvastID m_target;
    CKyPoint m_cell;
};

// The action base that keeps stack and target and ignores every command message.
class CAiTacticActionSimple : public IAiTacticAction, public CAiReactionNull {
public:
    CAiTacticActionSimple(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell)
        : m_stack(stack), m_target(target), m_cell(cell) {}
    const CNorvastID& GetStackId() const override { return m_stack; }
    const CNorvastID& GetTargetId() const override { return m_target; }
    const CKyPoint& GetTargetPosition() const override { return m_cell; }
    IAiReaction& GetReaction() override { return *this; }
    double AdjustScore(const INorvastObjectMap*, double score, IAiTacticInternal&) override { return score; }

protected:
    CNorvastID m_stack;
    CNorvastID m_target;
    CKyPoint m_cell;
};

// An action that does nothing and is finished at once, of kind N.
template <int N>
class CAiTacticActionNull : public CAiTacticActionSimple {
public:
    using CAiTacticActionSimple::CAiTacticActionSimple;
    int Kind() const override { return N; }
    void Execute(INorvastObjectMap*, IAiServerActions&, IAiTacticInternal&) override {}
    int32_t GetStatus(const INorvastObjectMap*) override { return kAiStatusFinished; }
};

// The stack being processed, wrapped in the role its leader gives it.
class IAiStack {
public:
    virtual ~IAiStack() = default;
    virtual const CNorvastID& GetStackId() const = 0;
    // The stack; null once it is gone.
    virtual const CNorStack* GetStack() const = 0;
    // The stack's cell, or its fortification's entrance cell.
    virtual CKyPoint GetPosition() const = 0;
    virtual bool IsInside() const = 0;
    virtual bool IsWaterOnly() const = 0;
    virtual bool IsOwnerCaptured() const = 0;
    // Inside a fortification with a dead unit or one below the attitudes' stay-to-heal share.
    virtual bool MustStayToHeal() const = 0;
    virtual bool IsInRiotingTown() const = 0;
    virtual bool IsRetried() const = 0;
    virtual void SetRetried(bool retried) = 0;
    virtual bool IsAdjacent(const CKyPoint& cell) const = 0;
    virtual double DistanceReal(const CKyPoint& cell) const = 0;
    // max(|dx|, |dy|) from the stack's position.
    virtual int32_t Distance(const CKyPoint& cell) const = 0;
    virtual const CNorPlayer* GetOwner() const = 0;
    virtual const CNorSubRace* GetSubRace() const = 0;
    // The owner's attitudes record; null when there is none.
    virtual const CAiAttitudes* GetAttitudes() const = 0;
    // The stack's preparation steps, before its goals are collected.
    virtual void Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) = 0;
    // Fills the goal list through AddGoal.
    virtual void CollectGoals(const INorvastObjectMap* map, AiTacticGoals& goals) = 0;
    // Whether CollectGoals would give at least one goal. A stack that proposes nothing is neither
    // prepared nor searched for targets: it leaves the queue at once.
    virtual bool ProposesGoals(const INorvastObjectMap* /*map*/) { return true; }
    // Appends what the stack's filter allows; the rest is dropped.
    virtual void AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) = 0;
    virtual void AddGoal(AiTacticGoals& goals, std::unique_ptr<IAiTacticActionComposed> goal) = 0;
};
