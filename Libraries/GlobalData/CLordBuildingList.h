#pragma once
// The buildings a lord may build ("GBuiList.dbf"): an ordered set of building identifiers, walked
// in identifier order.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KySet.h"

class CGlobalData;
class IDBenvironment;

class CLordBuildingList {
public:
    using Set = KySet<CNorvastID>;
    static constexpr const char* kFileName = "GBuiList.dbf";

    // Reads the rows of `lord`. Throws a KyDbException for the invalid lord identifier and for a
    // building listed twice.
    CLordBuildingList(const CNorvastID& lord, const char* folder, IDBenvironment* env);

    const CNorvastID& GetLordId() const { return m_lord; }
    bool Contains(const CNorvastID& building) const { return m_buildings.contains(building); }
    size_t Size() const { return m_buildings.size(); }
    Set::iterator begin() const { return m_buildings.begin(); }
    Set::iterator end() const { return m_buildings.end(); }

    // Every listed building must be a building type; the first that is not throws the link error.
    void Link(const CGlobalData& holder) const;

private:
    CNorvastID m_lord;
    Set m_buildings;
};
