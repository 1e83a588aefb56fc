#pragma once
// The leaders a player hires and upgrades (unit category L_LEADER).
#include "GlobalData/TUsLeaderImpl.h"
#include "GlobalData/TUsSoldierImpl.h"
#include "GlobalData/TUsStackLeaderImpl.h"
#include "GlobalData/TUsUnitImpl.h"

// Every part of a racial leader, for the unit generator.
struct TUsRacialLeaderData {
    TUsUnitData unit;
    TUsSoldierData soldier;
    TUsStackLeaderData stackLeader;
    TUsLeaderData leader;
};

class TUsRacialLeader : public IUsGlobal,
                        public TUsUnitImpl,
                        public TUsSoldierImpl,
                        public TUsStackLeaderImpl,
                        public TUsLeaderImpl {
public:
    // Reads the four parts, then checks the row.
    TUsRacialLeader(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder);
    // Builds the four parts from the data without a check.
    explicit TUsRacialLeader(const TUsRacialLeaderData& data);
    ~TUsRacialLeader() override;

    IUsUnitExtension* Cast(EUsView view) override;
    // The one link routine: the soldier and leader parts' checks, the leadership of a big leader,
    // then the upgrade chain (one level up, no ability and no leadership lost).
    void Link(const CGlobalData& holder) override;

    void GetData(TUsRacialLeaderData& out) const;

private:
    void CheckRow(const CDBTable& table) const;
};
