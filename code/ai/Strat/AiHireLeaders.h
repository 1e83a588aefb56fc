#pragma once
// Hiring leaders: the player hires leaders in its weakest fortifications, keeping a mix of leader
// kinds (fighters, rod planters, nobles) and of standing orders close to its attitude record's
// target shares, and gives every new leader its AI order at hiring.
#include "ai/Strat/AiLeaderNeeds.h"
#include "ai/Strat/IAiStratAction.h"
#include "GlobalData/LEnumerations.h"

// One of three results by quotas: disallowed choices give their target share to the others, then
// the first choice whose count falls short of its share wins (a with no count at all).
struct AiQuotaChoice {
    bool allowed[3];
    int32_t counts[3];
    double targets[3];
    int results[3];
    int Choose() const;
};

// A leader type to hire of the kind: the player's hireable leaders of that kind its bank pays;
// with `assist` the most mobile (the last among equals), else one drawn with the game's generator.
// The empty id when none.
CNorvastID AiChooseLeader(const INorvastObjectMap* map, const CNorvastID& player, int kind, bool assist);

class CAiHireLeaderList : public CAiStratActionListSimple {
public:
    using CAiStratActionListSimple::CAiStratActionListSimple;
    int Kind() const override { return kAiHireLeaders; }
    // 100 % without fighters, 90 % below a minimum, "B_LEADERS" below a maximum, else 0.
    AiStratShare GetShare(const INorvastObjectMap* map) const override;
    void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    bool NobleWanted(const INorvastObjectMap* map) const;
    bool RodWanted(const INorvastObjectMap* map) const;
};

class CAiHireLeaderEval : public IAiStratActionEval {
public:
    CAiHireLeaderEval(const CNorvastID& fortification, const CNorvastID& leaderType, double value,
                      const LOrderCategory& order)
        : m_fortification(fortification), m_leaderType(leaderType), m_value(value), m_order(order) {}
    int Kind() const override { return kAiHireLeaders; }
    const CNorvastID* GetTargetId() const override { return &m_fortification; }
    // Score value + 6000.
    void MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_fortification;
    CNorvastID m_leaderType;
    double m_value;
    LOrderCategory m_order;
};

class CAiHireLeader : public CAiStratActionSimple {
public:
    CAiHireLeader(const CNorvastID& fortification, const CNorvastID& leaderType, const LOrderCategory& order)
        : CAiStratActionSimple(fortification), m_leaderType(leaderType), m_order(order) {}
    int Kind() const override { return kAiHireLeaders; }
    CNorvastID GetSubjectId() const override { return m_leaderType; }
    const char* Describe() const override { return "hire leader"; }
    // False when the rules refuse the hire; the name is drawn from the race's names of the type's sex.
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_leaderType;
    LOrderCategory m_order;
};
