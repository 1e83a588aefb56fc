/*
 * Assembles a noble from the same four parts as a racial leader, but requires the noble branch and
 * also offers the noble view. Link runs only the soldier and leader parts' checks, with no
 * comparison of levels, abilities or leadership along an upgrade chain.
 */
#include "GlobalData/TUsRacialNoble.h"

#include "GlobalData/UnitTypeChecks.h"

TUsRacialNoble::TUsRacialNoble(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder)
    : TUsUnitImpl(table, holder),
      TUsSoldierImpl(table, subTables.sourceImmunities, subTables.classImmunities, holder),
      TUsStackLeaderImpl(table, subTables.moveAbilities, subTables.leaderAbilities, holder),
      TUsLeaderImpl(table, holder) {
    const CNorvastID& unit = GetId();
    CheckUnitRace(*this, unit);
    if (!(GetBranch() == LUnitBranch::L_NOBLE)) ThrowUnitBranch(GetBranch(), unit);
    // The level range is the one racial leaders use, but here the level is not tied to whether a
    // previous id is set.
    CheckUnitLevel(GetLevel(), kLeaderLevelMin, kLeaderLevelMax, unit);
}

TUsRacialNoble::~TUsRacialNoble() = default;

IUsUnitExtension* TUsRacialNoble::Cast(EUsView view) {
    switch (view) {
    case EUsView::kGlobal:
        return UnitViewOf<IUsGlobal>(this);
    case EUsView::kNoble:
        return UnitViewOf<IUsNoble>(this);
    case EUsView::kLeader:
        return UnitViewOf<IUsLeader>(this);
    case EUsView::kSoldier:
        return UnitViewOf<IUsSoldier>(this);
    case EUsView::kStackLeader:
        return UnitViewOf<IUsStackLeader>(this);
    default:
        return nullptr;
    }
}

void TUsRacialNoble::Link(const CGlobalData& holder) {
    TUsSoldierImpl::Link(holder);
    TUsLeaderImpl::Link(holder);
}
