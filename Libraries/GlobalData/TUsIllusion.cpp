/*
 * Leaves reading and checking to the summon class, adds one view, and overrides both immunity
 * answers.
 */
#include "GlobalData/TUsIllusion.h"

#include "GlobalData/UnitTypeChecks.h"

TUsIllusion::TUsIllusion(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder)
    : TUsSummon(table, subTables, holder) {}

TUsIllusion::~TUsIllusion() = default;

IUsUnitExtension* TUsIllusion::Cast(EUsView view) {
    if (view == EUsView::kIllusion) return UnitViewOf<IUsIllusion>(this);
    return TUsSummon::Cast(view);
}

// The argument is ignored, so immunities read from the tables have no say here.
const LImmuneCat& TUsIllusion::GetImmunityByClass(const LAttackClass&) const {
    return LImmuneCat::L_ALWAYS;
}

const LImmuneCat& TUsIllusion::GetImmunityBySource(const LAttackSource&) const {
    return LImmuneCat::L_ALWAYS;
}
