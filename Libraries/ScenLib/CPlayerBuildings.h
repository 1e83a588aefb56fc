#pragma once
// The buildings a player has built in its capital, and the capital's building rules: which
// buildings share a slot (one of a category, one unit building per branch and level), and which
// buildings the player may build next. The list keeps the order of its additions until it is
// streamed; streaming sorts it by identifier.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CScenarioVisitor;
class TLordType;

class CPlayerBuildings : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypePlayerBuildings;
    using const_iterator = KyVector<CNorvastID>::const_iterator;

    explicit CPlayerBuildings(const CNorvastID& id);
    // A list built in code, kept in the given order.
    CPlayerBuildings(const CNorvastID& id, const KyVector<CNorvastID>& buildings);
    ~CPlayerBuildings() override;

    const_iterator Begin() const { return m_buildings.begin(); }
    const_iterator End() const { return m_buildings.end(); }
    size_t GetCount() const { return m_buildings.size(); }
    // The position of the building, or End.
    const_iterator Find(const CNorvastID& building) const;
    // The first building whose type has the category, or End.
    const_iterator FindByCategory(const LBuildingCategory& category) const;
    // The first listed building that shares a slot with `building`; End when the global data has
    // no such building type (a type it lacks conflicts with nothing).
    const_iterator FindSameSlot(const CNorvastID& building) const;

    // Refused when the building is listed already.
    bool AddBuilding(const CScenarioVisitor& visitor, const CNorvastID& building);
    // Refused when it is not listed.
    bool RemoveBuilding(const CScenarioVisitor& visitor, const CNorvastID& building);
    // Appends the buildings of the lord's building list, in its identifier order, that may be built
    // next: neither listed here, nor lacking a listed requirement, nor sharing a slot with a listed
    // building, nor a unit building above `maxUnitLevel`. False at a building of the lord's list that
    // the global data lacks, with the buildings appended so far.
    bool CollectBuildable(const TLordType& lord, int32_t maxUnitLevel, KyVector<CNorvastID>& result) const;

    // Stream "SBuild.dbf" keyed by "BLIST_ID", its length under the count type PLAYER_BUILDING.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;

private:
    KyVector<CNorvastID> m_buildings;
};

// Whether two buildings cannot stand side by side in one capital: never a building with itself;
// always when the global data lacks either type; else two of one category other than L_UNIT, or
// two unit buildings of one branch and level.
bool SameSlot(const CNorvastID& a, const CNorvastID& b);
// Whether two buildings stand in one slot once the higher unit building's requirements are followed
// down to the other's level: true when the global data lacks either type; for two unit buildings,
// the higher one (a at equal levels) steps to the building it requires while the other's level is
// below its own, false when a step leads to no unit building or comes round to a building met
// before, and at the end SameSlot; otherwise SameSlot.
bool SameUpgradeLine(const CNorvastID& a, const CNorvastID& b);
