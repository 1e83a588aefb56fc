/*
 * Composes the common, soldier and stack-leader parts into one summoned type, each part reading
 * its own columns of the same row before the checks run.
 */
#include "GlobalData/TUsSummon.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/UnitTypeChecks.h"

#include <climits>

TUsSummon::TUsSummon(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder)
    : TUsUnitImpl(table, holder),
      TUsSoldierImpl(table, subTables.sourceImmunities, subTables.classImmunities, holder),
      TUsStackLeaderImpl(table, subTables.moveAbilities, subTables.leaderAbilities, holder) {
    m_lifeTime = ReadUnitInt(table, "LIFE_TIME", 1, INT32_MAX);
    const CNorvastID& unit = GetId();
    CheckUnitRace(*this, unit);
    if (!(GetBranch() == LUnitBranch::L_SUMMON)) ThrowUnitBranch(GetBranch(), unit);
    // The same bound serves as minimum and maximum, so exactly one level passes.
    CheckUnitLevel(GetLevel(), kSingleLevel, kSingleLevel, unit);
}

TUsSummon::~TUsSummon() = default;

// The pointer belongs to the requested interface's part, so convert it back only to that
// interface.
IUsUnitExtension* TUsSummon::Cast(EUsView view) {
    switch (view) {
    case EUsView::kGlobal:
        return UnitViewOf<IUsGlobal>(this);
    case EUsView::kSoldier:
        return UnitViewOf<IUsSoldier>(this);
    case EUsView::kSummon:
        return UnitViewOf<IUsSummon>(this);
    case EUsView::kStackLeader:
        return UnitViewOf<IUsStackLeader>(this);
    default:
        return nullptr;
    }
}

// Overrides the Link of all three parts; only the soldier part has references to check.
void TUsSummon::Link(const CGlobalData& holder) {
    TUsSoldierImpl::Link(holder);
}
