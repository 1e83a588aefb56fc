#pragma once
// Guardians (unit category L_GUARDIAN): small, of the hero branch, level 1.
#include "GlobalData/TUsSoldierImpl.h"
#include "GlobalData/TUsUnitImpl.h"

class TUsGuardian : public IUsGlobal, public IUsGuardian, public TUsUnitImpl, public TUsSoldierImpl {
public:
    // Reads the parts, then checks the row.
    TUsGuardian(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder);
    ~TUsGuardian() override;

    IUsUnitExtension* Cast(EUsView view) override;
    // The soldier part's check.
    void Link(const CGlobalData& holder) override;
};
