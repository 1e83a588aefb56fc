#pragma once
// Healing and reviving: the player pays to revive dead units and heal wounded ones standing in its
// fortifications, in its stacks inside them first, then in the garrisons of fortifications that do
// not riot.
#include "ai/Strat/IAiStratAction.h"

class CAiHealReviveList : public CAiStratActionListSimple {
public:
    using CAiStratActionListSimple::CAiStratActionListSimple;
    int Kind() const override { return kAiHealRevive; }
    AiStratShare GetShare(const INorvastObjectMap*) const override { return {CPercent(100), false}; }
    void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) override;
};

// Identified by the unit, so another unit of the same group is still handled in the same turn.
class CAiHealReviveEval : public IAiStratActionEval {
public:
    CAiHealReviveEval(const CNorvastID& holder, const CNorvastID& unit) : m_holder(holder), m_unit(unit) {}
    int Kind() const override { return kAiHealRevive; }
    const CNorvastID* GetTargetId() const override { return &m_unit; }
    // Score 9000 + 10 x level, + 200 to heal, + 400 to revive, + 100 for a stack leader.
    void MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_holder;
    CNorvastID m_unit;
};

// Recorded under the group's owner; told apart from other heals of the group by the unit.
class CAiHealRevive : public CAiStratActionSimple {
public:
    CAiHealRevive(const CNorvastID& player, const CNorvastID& holder, const CNorvastID& unit)
        : CAiStratActionSimple(holder), m_player(player), m_unit(unit) {}
    int Kind() const override { return kAiHealRevive; }
    CNorvastID GetSubjectId() const override { return m_unit; }
    const char* Describe() const override { return "heal or revive unit"; }
    // Revives when the rules allow it, then heals when they allow it after the revival.
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_player;
    CNorvastID m_unit;
};
