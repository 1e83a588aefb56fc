#pragma once
// The soldiers of a race (unit category L_SOLDIER): hired through hiring buildings and upgraded
// through upgrade buildings along a chain of previous types.
#include "GlobalData/TUsSoldierImpl.h"
#include "GlobalData/TUsUnitImpl.h"

// Every field of a racial soldier, for the unit generator.
struct TUsRacialSoldierData {
    TUsUnitData unit;
    TUsSoldierData soldier;
    int32_t xpNext = 0;
    CNorvastID prevId;
    CNorvastID upgradeBuilding;
    CNorvastID enrollBuilding;
};

class TUsRacialSoldier : public IUsRacialSoldier,
                         public IUsGlobal,
                         public TUsUnitImpl,
                         public TUsSoldierImpl {
public:
    // Reads the parts, then XP_NEXT, PREV_ID, UPGRADE_B and ENROLL_B, then checks the row.
    TUsRacialSoldier(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder);
    // Builds everything from the data without a check.
    explicit TUsRacialSoldier(const TUsRacialSoldierData& data);
    ~TUsRacialSoldier() override;

    IUsUnitExtension* Cast(EUsView view) override;
    // The racial record's own experience for the next level.
    int GetXpNext() const override { return m_xpNext; }
    const CNorvastID& GetPrevId() const override { return m_prevId; }
    const CNorvastID& GetUpgradeBuilding() const override { return m_upgradeBuilding; }
    const CNorvastID& GetEnrollBuilding() const override { return m_enrollBuilding; }
    // The one link routine of the type: the soldier part's check, then the hiring building, the
    // upgrade building and the previous type.
    void Link(const CGlobalData& holder) override;

    void GetData(TUsRacialSoldierData& out) const;

private:
    void CheckRow(const CDBTable& table) const;

    int32_t m_xpNext = 0;
    CNorvastID m_prevId;
    CNorvastID m_upgradeBuilding;
    CNorvastID m_enrollBuilding;
};
