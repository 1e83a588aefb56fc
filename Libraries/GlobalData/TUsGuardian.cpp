/*
 * Builds guardians from the shared unit and soldier parts, then refuses a row that breaks the
 * race, size, branch or level rules. Cast offers three views and gives null for the others.
 */
#include "GlobalData/TUsGuardian.h"

#include "GlobalData/UnitTypeChecks.h"

TUsGuardian::TUsGuardian(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder)
    : TUsUnitImpl(table, holder),
      TUsSoldierImpl(table, subTables.sourceImmunities, subTables.classImmunities, holder) {
    // The base parts are complete by now, so their getters can be used for the checks.
    const CNorvastID& unit = GetId();
    CheckUnitRace(*this, unit);
    if (!IsSizeSmall()) ThrowUnitError("DB Unit: Error invalid size for unit '%s', table '%s'", unit);
    if (!(GetBranch() == LUnitBranch::L_HERO)) ThrowUnitBranch(GetBranch(), unit);
    // Passing the same bound twice leaves one level allowed.
    CheckUnitLevel(GetLevel(), kSingleLevel, kSingleLevel, unit);
}

TUsGuardian::~TUsGuardian() = default;

IUsUnitExtension* TUsGuardian::Cast(EUsView view) {
    switch (view) {
    case EUsView::kGlobal:
        return UnitViewOf<IUsGlobal>(this);
    case EUsView::kSoldier:
        return UnitViewOf<IUsSoldier>(this);
    case EUsView::kGuardian:
        return UnitViewOf<IUsGuardian>(this);
    default:
        return nullptr;
    }
}

void TUsGuardian::Link(const CGlobalData& holder) {
    TUsSoldierImpl::Link(holder);
}
