#pragma once
// Illusions (unit category L_ILLUSION): summons that every attack leaves untouched.
#include "GlobalData/TUsSummon.h"

class TUsIllusion : public TUsSummon, public IUsIllusion {
public:
    // Reads and checks the row as a summon.
    TUsIllusion(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder);
    ~TUsIllusion() override;

    // The views of a summon, and IUsIllusion.
    IUsUnitExtension* Cast(EUsView view) override;
    // L_ALWAYS for every class and source.
    const LImmuneCat& GetImmunityByClass(const LAttackClass& attackClass) const override;
    const LImmuneCat& GetImmunityBySource(const LAttackSource& source) const override;
};
