#pragma once
// The three parts of a strategic goal: a list that looks at the map and produces evaluations, an
// evaluation that turns one target into scored actions, and an action that calls the server. All
// three answer the goal's kind, the key of the budget and the memory.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"

#include <memory>
#include <vector>

class CAiAttitudes;
class IAiStratInternal;
class INorvastObjectMap;

// The goal kinds (7 is not used).
enum AiStratKind : int {
    kAiHireLeaders = 0,
    kAiUpgradeLeaders = 1,
    kAiHireUnits = 2,
    kAiGrowVillages = 3,
    kAiBuildCapital = 4,
    kAiHealRevive = 5,
    kAiResearch = 6,
    kAiDiplomacy = 8,
};

// A goal's share of the bank for this turn, and whether the spell bank adds to it.
struct AiStratShare {
    CPercent percent;
    bool addSpellBank = false;
};

class IAiStratAction {
public:
    virtual ~IAiStratAction() = default;
    virtual int Kind() const = 0;
    // What the memory records the action under; the empty id for none.
    virtual const CNorvastID* GetTargetId() const = 0;
    // What the action buys, builds, offers or handles beside its target (a unit, a building, a
    // spell); with the kind and the target it tells one act from another.
    virtual CNorvastID GetSubjectId() const { return CNorvastID(); }
    // A short name of the act for reports ("hire unit").
    virtual const char* Describe() const = 0;
    virtual bool Execute(INorvastObjectMap* map, IAiStratInternal& services) = 0;
};

// An action with its score; the score decides nothing, it is kept for reports.
struct AiScoredAction {
    std::unique_ptr<IAiStratAction> action;
    double score = 0.0;
};
using AiScoredActions = std::vector<AiScoredAction>;

class IAiStratActionEval {
public:
    virtual ~IAiStratActionEval() = default;
    virtual int Kind() const = 0;
    // The empty id marks an evaluation the memory never skips.
    virtual const CNorvastID* GetTargetId() const = 0;
    virtual void MakeActions(AiScoredActions& actions, INorvastObjectMap* map,
                             IAiStratInternal& services) = 0;
};
using AiStratEvals = std::vector<std::unique_ptr<IAiStratActionEval>>;

class IAiStratActionList {
public:
    virtual ~IAiStratActionList() = default;
    virtual int Kind() const = 0;
    virtual AiStratShare GetShare(const INorvastObjectMap* map) const = 0;
    virtual void BeginTurn(INorvastObjectMap*, IAiStratInternal&) {}
    virtual void Finish() {}
    virtual void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) = 0;
};

// A player's goal lists, in run order.
using AiStratLists = std::vector<std::unique_ptr<IAiStratActionList>>;

// The base of every goal list: the player and its attitude record, looked up by the player's
// attitude category when the list is made (null when the category has no record: the goals that
// read it then produce nothing).
class CAiStratActionListSimple : public IAiStratActionList {
public:
    CAiStratActionListSimple(const INorvastObjectMap* map, const CNorvastID& player);

protected:
    CNorvastID m_player;
    const CAiAttitudes* m_attitudes = nullptr;
};

// The base of every action: the target given when it is made.
class CAiStratActionSimple : public IAiStratAction {
public:
    explicit CAiStratActionSimple(const CNorvastID& target) : m_target(target) {}
    const CNorvastID* GetTargetId() const override { return &m_target; }

protected:
    CNorvastID m_target;
};
