#pragma once
// The stack-leader part of leaders, nobles, summons and illusions: movement, scouting, leadership,
// negotiation, the grounds the unit can cross and its leader abilities, offered as IUsStackLeader.
#include "GlobalData/CTextRef.h"
#include "GlobalData/CUnitSubTables.h"
#include "GlobalData/IUsUnit.h"

#include <cstdint>

class CDBTable;

// Every field of the stack-leader part, for the unit generator.
struct TUsStackLeaderData {
    CNorvastID id;
    int32_t movement = 0;
    CTextRef abilityText;
    int32_t scout = 0;
    int32_t leadership = 0;
    int32_t negotiate = 0;
    CUnitMoveAbilities grounds;
    CUnitLeaderAbilities abilities;
};

class TUsStackLeaderImpl : public IUsStackLeader {
public:
    // Reads MOVE (0..100), ABIL_TXT, SCOUT (1..8), LEADERSHIP (1..6) and NEGOTIATE, then copies the
    // unit's grounds and leader abilities.
    TUsStackLeaderImpl(CDBTable& table, const CUnitMoveAbilityMap& moveAbilities,
                       const CUnitLeaderAbilityMap& leaderAbilities, const CGlobalData& holder);
    // Copies every field without a check.
    explicit TUsStackLeaderImpl(const TUsStackLeaderData& data);
    ~TUsStackLeaderImpl() override;

    int GetMovement() const override { return m_data.movement; }
    const char* GetAbilityText() const override;
    bool CanMoveOn(const LGroundCategory& ground) const override;
    int GetScout() const override { return m_data.scout; }
    int GetLeadership() const override { return m_data.leadership; }
    int GetNegotiate() const override { return m_data.negotiate; }
    bool HasAbility(const LLeaderAbility& ability) const override;

    // The part's own link check: nothing.
    virtual void Link(const CGlobalData& holder);

    void GetData(TUsStackLeaderData& out) const { out = m_data; }

private:
    TUsStackLeaderData m_data;
};
