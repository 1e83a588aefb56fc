/*
 * Reads and keeps what a unit needs to lead a stack, and answers whether it can cross a ground or
 * has an ability by searching the lists copied at construction. Nothing in it refers to other unit
 * types, so its link step has no work.
 */
#include "GlobalData/TUsStackLeaderImpl.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/UnitTypeChecks.h"

#include <algorithm>

TUsStackLeaderImpl::TUsStackLeaderImpl(CDBTable& table, const CUnitMoveAbilityMap& moveAbilities,
                                       const CUnitLeaderAbilityMap& leaderAbilities,
                                       const CGlobalData& holder) {
    TUsStackLeaderData& d = m_data;
    DbReadId(d.id, table, "UNIT_ID");
    // Both bounds are inclusive; a value outside them throws before the later columns are read.
    d.movement = ReadUnitInt(table, "MOVE", kUnitMoveMin, kUnitMoveMax);
    DbReadTextRef(d.abilityText, table, "ABIL_TXT", holder.GetTexts());
    d.scout = ReadUnitInt(table, "SCOUT", kUnitScoutMin, kUnitScoutMax);
    d.leadership = ReadUnitInt(table, "LEADERSHIP", kUnitLeadershipMin, kUnitLeadershipMax);
    DbReadInt(d.negotiate, table, "NEGOTIATE");
    // The identifier read first selects this unit's entries in both companion maps.
    moveAbilities.CopyTo(d.id, d.grounds);
    leaderAbilities.CopyTo(d.id, d.abilities);
}

TUsStackLeaderImpl::TUsStackLeaderImpl(const TUsStackLeaderData& data) : m_data(data) {}

TUsStackLeaderImpl::~TUsStackLeaderImpl() = default;

const char* TUsStackLeaderImpl::GetAbilityText() const {
    return m_data.abilityText.GetText();
}

bool TUsStackLeaderImpl::CanMoveOn(const LGroundCategory& ground) const {
    // A ground absent from the list cannot be crossed, so an empty list forbids all of them.
    return std::find(m_data.grounds.begin(), m_data.grounds.end(), ground) != m_data.grounds.end();
}

bool TUsStackLeaderImpl::HasAbility(const LLeaderAbility& ability) const {
    return std::find(m_data.abilities.begin(), m_data.abilities.end(), ability) != m_data.abilities.end();
}

void TUsStackLeaderImpl::Link(const CGlobalData&) {}
