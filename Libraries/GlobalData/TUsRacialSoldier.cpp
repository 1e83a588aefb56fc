/*
 * Builds racial soldiers from the unit and soldier parts plus four columns for experience,
 * previous type and buildings. CheckRow tests which of these the level and branch require or
 * forbid, using the row alone. Link then follows the identifiers into the buildings and units
 * tables, so both must be loaded for a soldier that names entries in them.
 */
#include "GlobalData/TUsRacialSoldier.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/UnitTypeChecks.h"

namespace {

// A null building and a building of another type both fail the cast and answer no, so the caller
// needs no separate null test.
bool IsUnitBuildingOfBranch(const INorObject* building, const LUnitBranch& branch) {
    const auto* unitBuilding = dynamic_cast<const TBuildingUnitUpgType*>(building);
    return unitBuilding && unitBuilding->GetBranch() == branch;
}

} // namespace

TUsRacialSoldier::TUsRacialSoldier(CDBTable& table, const CUnitSubTables& subTables,
                                   const CGlobalData& holder)
    : TUsUnitImpl(table, holder),
      TUsSoldierImpl(table, subTables.sourceImmunities, subTables.classImmunities, holder) {
    // These columns must be read before CheckRow, which tests the three identifiers.
    DbReadInt(m_xpNext, table, "XP_NEXT");
    DbReadId(m_prevId, table, "PREV_ID");
    DbReadId(m_upgradeBuilding, table, "UPGRADE_B");
    DbReadId(m_enrollBuilding, table, "ENROLL_B");
    CheckRow(table);
}

TUsRacialSoldier::TUsRacialSoldier(const TUsRacialSoldierData& data)
    : TUsUnitImpl(data.unit), TUsSoldierImpl(data.soldier), m_xpNext(data.xpNext), m_prevId(data.prevId),
      m_upgradeBuilding(data.upgradeBuilding), m_enrollBuilding(data.enrollBuilding) {}

TUsRacialSoldier::~TUsRacialSoldier() = default;

void TUsRacialSoldier::CheckRow(const CDBTable&) const {
    const CNorvastID& unit = GetId();
    CheckUnitRace(*this, unit);
    const LUnitBranch& branch = GetBranch();
    // Racial leaders and guardians use the hero branch and nobles the noble branch, so neither is
    // accepted for a soldier.
    if (branch == LUnitBranch::L_NOBLE || branch == LUnitBranch::L_HERO) ThrowUnitBranch(branch, unit);
    int level = GetLevel();
    CheckUnitLevel(level, kSoldierLevelMin, kSoldierLevelMax, unit);
    // Level 1 starts an upgrade chain and may not name a previous type. A level 2 soldier must
    // name a previous type and an upgrade building, and must leave the hiring building empty
    // because it is reached by upgrading.
    if (level == 1 && !m_prevId.IsEmpty()) ThrowUnitError(kUnitErrorInvalidPrevious, unit);
    if (level != 1 && m_prevId.IsEmpty()) ThrowUnitError(kUnitErrorMissingPrevious, unit);
    if (level != 1 && m_upgradeBuilding.IsEmpty())
        ThrowUnitError("DB Unit: Error invalid upgrade building for unit '%s', table '%s'", unit);
    if (level != 1 && !m_enrollBuilding.IsEmpty())
        ThrowUnitError("DB Unit: Error invalid hiring building for unit '%s', table '%s'", unit);
    // Other branches may leave the hiring building empty at level 1; only sideshow units must name
    // one.
    if (level == 1 && branch == LUnitBranch::L_SIDESHOW && m_enrollBuilding.IsEmpty())
        ThrowUnitError("DB Unit: Error missing hiring building for sideshow unit '%s', table '%s'", unit);
}

IUsUnitExtension* TUsRacialSoldier::Cast(EUsView view) {
    switch (view) {
    case EUsView::kGlobal:
        return UnitViewOf<IUsGlobal>(this);
    case EUsView::kSoldier:
        return UnitViewOf<IUsSoldier>(this);
    case EUsView::kRacialSoldier:
        return UnitViewOf<IUsRacialSoldier>(this);
    default:
        return nullptr;
    }
}

void TUsRacialSoldier::Link(const CGlobalData& holder) {
    TUsSoldierImpl::Link(holder);
    const CNorvastID& unit = GetId();
    const CGlobalObjectTable* buildings = holder.GetBuildings();
    // An empty id skips the test. A named building must be a unit upgrade building of the
    // soldier's own branch, and a missing buildings table fails like an unknown id.
    if (!m_enrollBuilding.IsEmpty() &&
        !IsUnitBuildingOfBranch(buildings ? buildings->Find(m_enrollBuilding) : nullptr, GetBranch()))
        ThrowGlobalLinkError(unit, m_enrollBuilding, kUnitTableName);
    // Unlike the hiring building, the upgrade building gets no branch test here.
    CheckGlobalLink(unit, m_upgradeBuilding, buildings, kUnitTableName);
    // For a soldier read from a row, CheckRow has made sure that only level 1 stops here.
    if (m_prevId.IsEmpty()) return;
    const CUnitTypeTable* units = holder.GetUnits();
    const auto* previous = dynamic_cast<const TUsRacialSoldier*>(units ? units->Find(m_prevId) : nullptr);
    // The previous type must be a racial soldier of the same branch exactly one level lower: level
    // 3 needs a level 2 type, and a level 1 type throws. A missing units table leaves previous
    // null and throws too.
    if (!previous || !(previous->GetBranch() == GetBranch()) || GetLevel() != previous->GetLevel() + 1)
        ThrowGlobalLinkError(unit, m_prevId, kUnitTableName);
}

// Fills each field the data constructor reads, so the result can be used to build an equivalent
// soldier.
void TUsRacialSoldier::GetData(TUsRacialSoldierData& out) const {
    TUsUnitImpl::GetData(out.unit);
    TUsSoldierImpl::GetData(out.soldier);
    out.xpNext = m_xpNext;
    out.prevId = m_prevId;
    out.upgradeBuilding = m_upgradeBuilding;
    out.enrollBuilding = m_enrollBuilding;
}
