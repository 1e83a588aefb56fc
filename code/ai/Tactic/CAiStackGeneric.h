#pragma once
// The roles a stack takes while the tactical layer moves it. The role answers questions about the
// stack, proposes the goals its leader may pursue (fighter, neutral, rod planter, summoned, thief),
// runs the stack's preparation before its goals are collected, and passes every goal and evaluation
// through the action filter of the stack's order.
#include "ai/Tactic/AiActionFilter.h"
#include "ai/Tactic/AiTacticTypes.h"

#include <functional>
#include <vector>

class CAiAttitudes;
class CNorPlayer;
class CNorStack;
class CNorSubRace;

enum class AiRoleKind { kFighter, kNeutral, kRod, kSummon, kThief };

// What a role's goal list depends on.
struct AiRoleFlags {
    bool alive = true;     // the leader is alive
    bool water = false;    // the leader moves on water only
    bool heal = false;     // the stack must stay to heal
    bool captured = false; // the owner is captured
    bool riot = false;     // the stack stands in a rioting town
    bool inside = false;   // the stack is inside a fortification
    bool steal = false;    // the effective order is L_STEAL
};

// The goal kinds the role proposes, in the order they are added.
std::vector<int> AiRoleGoalKinds(AiRoleKind role, const AiRoleFlags& flags);

// Makes the goal of a kind, or nothing; the roles use the goal table unless told otherwise.
using AiGoalSource = std::function<std::unique_ptr<IAiTacticActionComposed>(int kind)>;

class CAiStackGeneric : public IAiStack {
public:
    CAiStackGeneric(const INorvastObjectMap* map, const CNorvastID& stack, std::unique_ptr<IAiActionFilter> filter);

    const CNorvastID& GetStackId() const override { return m_stack; }
    const CNorStack* GetStack() const override;
    CKyPoint GetPosition() const override;
    bool IsInside() const override;
    bool IsWaterOnly() const override { return m_waterOnly; }
    bool IsOwnerCaptured() const override;
    bool MustStayToHeal() const override;
    bool IsInRiotingTown() const override { return m_riotingTown; }
    bool IsRetried() const override { return m_retried; }
    void SetRetried(bool retried) override { m_retried = retried; }
    bool IsAdjacent(const CKyPoint& cell) const override { return Distance(cell) == 1; }
    double DistanceReal(const CKyPoint& cell) const override { return double(Distance(cell)); }
    int32_t Distance(const CKyPoint& cell) const override;
    const CNorPlayer* GetOwner() const override;
    const CNorSubRace* GetSubRace() const override;
    const CAiAttitudes* GetAttitudes() const override { return m_attitudes; }
    void CollectGoals(const INorvastObjectMap* map, AiTacticGoals& goals) override;
    bool ProposesGoals(const INorvastObjectMap* map) override;
    void AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) override;
    void AddGoal(AiTacticGoals& goals, std::unique_ptr<IAiTacticActionComposed> goal) override;

    virtual AiRoleKind Kind() const = 0;
    // The flags the goal list reads now.
    AiRoleFlags ReadFlags() const;
    const IAiActionFilter& GetFilter() const;
    void SetGoalSource(AiGoalSource source) { m_source = std::move(source); }

protected:
    // The preparation steps. `takeItems`: the stack takes the fortification's items, else leaves its
    // own there.
    void PlanItems(INorvastObjectMap* map, IAiServerActions& actions, bool takeItems);
    void PlanGarrison(INorvastObjectMap* map, IAiServerActions& actions);
    void PlanUnits(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget);
    void PlanField(INorvastObjectMap* map, IAiServerActions& actions);
    void PlanHealing(INorvastObjectMap* map, IAiServerActions& actions);
    void PlanFinal(INorvastObjectMap* map, IAiServerActions& actions);
    // The steps in their order for the fighter, neutral, rod planter and thief.
    void PlanSteps(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget, bool takeItems);

    const INorvastObjectMap* m_map;
    CNorvastID m_stack;

private:
    std::unique_ptr<IAiActionFilter> m_filter;
    const CAiAttitudes* m_attitudes = nullptr;
    bool m_waterOnly = false;
    bool m_riotingTown = false;
    bool m_retried = false;
    AiGoalSource m_source;
};

class CAiStackFighter : public CAiStackGeneric {
public:
    using CAiStackGeneric::CAiStackGeneric;
    AiRoleKind Kind() const override { return AiRoleKind::kFighter; }
    void Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) override;
};

class CAiStackNeutral : public CAiStackGeneric {
public:
    using CAiStackGeneric::CAiStackGeneric;
    AiRoleKind Kind() const override { return AiRoleKind::kNeutral; }
    void Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) override;
};

class CAiStackRod : public CAiStackGeneric {
public:
    using CAiStackGeneric::CAiStackGeneric;
    AiRoleKind Kind() const override { return AiRoleKind::kRod; }
    void Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) override;
};

// A summoned or illusory leader's stack: it is never prepared.
class CAiStackSummon : public CAiStackGeneric {
public:
    using CAiStackGeneric::CAiStackGeneric;
    AiRoleKind Kind() const override { return AiRoleKind::kSummon; }
    void Plan(INorvastObjectMap*, IAiServerActions&, CCurrency&) override {}
};

class CAiStackThief : public CAiStackGeneric {
public:
    using CAiStackGeneric::CAiStackGeneric;
    AiRoleKind Kind() const override { return AiRoleKind::kThief; }
    void Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) override;
};

// The role of the stack by its owner and leader: neutral owner, noble, summoned or illusion, rod
// ability, else fighter. Null when the stack does not exist.
std::unique_ptr<CAiStackGeneric> MakeRole(const INorvastObjectMap* map, const CNorvastID& stack);
