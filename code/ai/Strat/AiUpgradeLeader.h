#pragma once
// Upgrading leaders: a stack whose leader may still take an upgrade gets the one its lord rates
// highest among those the leader may take now.
#include "ai/Strat/IAiStratAction.h"

// Its share is 0: its allotment grows only with the turns since the last upgrade, and no upgrade
// checks the budget.
class CAiUpgradeLeaderList : public CAiStratActionListSimple {
public:
    using CAiStratActionListSimple::CAiStratActionListSimple;
    int Kind() const override { return kAiUpgradeLeaders; }
    AiStratShare GetShare(const INorvastObjectMap*) const override { return {CPercent(0), false}; }
    void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) override;
};

class CAiUpgradeLeaderEval : public IAiStratActionEval {
public:
    explicit CAiUpgradeLeaderEval(const CNorvastID& stack) : m_stack(stack) {}
    int Kind() const override { return kAiUpgradeLeaders; }
    const CNorvastID* GetTargetId() const override { return &m_stack; }
    // The first upgrade of the highest priority above 0 that the upgrade visitor's check allows;
    // score 8000 + its priority.
    void MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_stack;
};

class CAiUpgradeLeader : public CAiStratActionSimple {
public:
    CAiUpgradeLeader(const CNorvastID& stack, const CNorvastID& upgrade)
        : CAiStratActionSimple(stack), m_upgrade(upgrade) {}
    int Kind() const override { return kAiUpgradeLeaders; }
    CNorvastID GetSubjectId() const override { return m_upgrade; }
    const char* Describe() const override { return "upgrade leader"; }
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_upgrade;
};
