#pragma once
// Summoned units (unit category L_SUMMON): they lead their own stack for LIFE_TIME turns, with a
// leadership that is their size.
#include "GlobalData/TUsSoldierImpl.h"
#include "GlobalData/TUsStackLeaderImpl.h"
#include "GlobalData/TUsUnitImpl.h"

class TUsSummon : public TUsUnitImpl,
                  public TUsSoldierImpl,
                  public TUsStackLeaderImpl,
                  public IUsSummon,
                  public IUsGlobal {
public:
    // Reads the three parts, then LIFE_TIME (above 0), then checks the row.
    TUsSummon(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder);
    ~TUsSummon() override;

    IUsUnitExtension* Cast(EUsView view) override;
    // 1 for a small unit, else 2, whatever LEADERSHIP says.
    int GetLeadership() const override { return GetSize(); }
    int GetSize() const override { return IsSizeSmall() ? 1 : 2; }
    int GetLifeTime() const override { return m_lifeTime; }
    // The soldier part's check.
    void Link(const CGlobalData& holder) override;

private:
    int32_t m_lifeTime = 0;
};
