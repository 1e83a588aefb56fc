#pragma once
// Leaders of the noble branch (unit category L_NOBLE).
#include "GlobalData/TUsLeaderImpl.h"
#include "GlobalData/TUsSoldierImpl.h"
#include "GlobalData/TUsStackLeaderImpl.h"
#include "GlobalData/TUsUnitImpl.h"

class TUsRacialNoble : public IUsNoble,
                       public IUsGlobal,
                       public TUsUnitImpl,
                       public TUsSoldierImpl,
                       public TUsStackLeaderImpl,
                       public TUsLeaderImpl {
public:
    // Reads the four parts, then checks the row.
    TUsRacialNoble(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder);
    ~TUsRacialNoble() override;

    IUsUnitExtension* Cast(EUsView view) override;
    // The soldier part's check, then the leader part's.
    void Link(const CGlobalData& holder) override;
};
