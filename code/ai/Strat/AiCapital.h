#pragma once
// Building in the capital: at most one building per pass. Healing and magic buildings come first
// and are built free; otherwise the unit-upgrade building that lets the most nearly promoted units
// of its type advance; otherwise a guild, or the building that hires the race's side-show soldier.
#include "ai/Strat/IAiStratAction.h"

// The building the special choice gives: the first buildable of category L_HEAL, then L_MAGIC, then
// L_GUILD; else the hiring building of the race's first side-show soldier when it is buildable;
// else the empty id.
CNorvastID AiChooseSpecialBuilding(const INorvastObjectMap* map, const CNorvastID& player);
// The buildable unit-upgrade building, outside the chains the player's top soldier types already
// stand on, with the most units on the map (any player's) of the type it upgrades from that are
// within 5 experience points of promotion; the empty id when none has one.
CNorvastID AiChooseUnitUpgradeBuilding(const INorvastObjectMap* map, const CNorvastID& player);

// Its share is 90 % while the player has no healing building or no army stack, else the attitude
// record's "B_CAP" (0 without a record).
class CAiCapitalList : public CAiStratActionListSimple {
public:
    using CAiStratActionListSimple::CAiStratActionListSimple;
    int Kind() const override { return kAiBuildCapital; }
    AiStratShare GetShare(const INorvastObjectMap* map) const override;
    void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) override;
};

// Never skipped by the memory: its target is the empty id.
class CAiCapitalEval : public IAiStratActionEval {
public:
    CAiCapitalEval(const CNorvastID& building, bool free) : m_building(building), m_free(free) {}
    int Kind() const override { return kAiBuildCapital; }
    const CNorvastID* GetTargetId() const override { return &m_none; }
    // Score 10000 when free, 5000 otherwise.
    void MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_none;
    CNorvastID m_building;
    bool m_free;
};

class CAiCapital : public CAiStratActionSimple {
public:
    CAiCapital(const CNorvastID& building, bool free)
        : CAiStratActionSimple(CNorvastID()), m_building(building), m_free(free) {}
    int Kind() const override { return kAiBuildCapital; }
    CNorvastID GetSubjectId() const override { return m_building; }
    const char* Describe() const override { return "build in the capital"; }
    // A free building costs nothing and ignores the once-per-turn limit.
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_building;
    bool m_free;
};
