/*
 * Holds the leader fields, read from a row or copied from data, and checks the previous leader
 * type at link time.
 */
#include "GlobalData/TUsLeaderImpl.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/UnitTypeChecks.h"

TUsLeaderImpl::TUsLeaderImpl(CDBTable& table, const CGlobalData& holder) {
    // This part keeps its own copy of the id so that Link can name the unit in its error.
    DbReadId(m_data.id, table, "UNIT_ID");
    DbReadCurrency(m_data.enrollCost, table, "ENROLL_C");
    DbReadId(m_data.prevId, table, "PREV_ID");
    ReadEnumField(m_data.category, table, "LEADER_CAT", holder.GetEnumTable<LLeaderCategory>());
}

TUsLeaderImpl::TUsLeaderImpl(const TUsLeaderData& data) : m_data(data) {}

TUsLeaderImpl::~TUsLeaderImpl() = default;

void TUsLeaderImpl::Link(const CGlobalData& holder) {
    // An empty id passes here; TUsRacialLeader::CheckRow decides at which levels it is allowed.
    if (m_data.prevId.IsEmpty()) return;
    const CUnitTypeTable* units = holder.GetUnits();
    IUsUnit* previous = units ? units->Find(m_data.prevId) : nullptr;
    if (!CastToIUsLeader(previous) || !QueryIUsStackLeader(previous))
        ThrowGlobalLinkError(m_data.id, m_data.prevId, kUnitTableName);
}
