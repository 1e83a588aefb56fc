/*
 * Loads the buildings listed for one lord and, in a later pass, confirms that each exists in the
 * global data.
 */
#include "GlobalData/CLordBuildingList.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"

CLordBuildingList::CLordBuildingList(const CNorvastID& lord, const char* folder, IDBenvironment* env)
    : m_lord(lord) {
    if (lord.IsInvalid()) ThrowDbInvalidParent(kFileName, lord);
    CDBTable table = OpenOwnedRows(env, folder, kFileName, "LORD_ID", lord);
    for (; !table.Eof(); table.Next()) {
        CNorvastID building;
        DbReadId(building, table, "BUILD_ID");
        // insert reports false for a building already in the set, so the second row naming it
        // throws.
        if (!m_buildings.insert(building).second) ThrowDbDuplicateRecord(table.GetName(), building);
    }
}

void CLordBuildingList::Link(const CGlobalData& holder) const {
    // Without a building table, a listed building throws; an empty list passes.
    const CGlobalObjectTable* buildings = holder.GetBuildings();
    for (const CNorvastID& building : m_buildings)
        if (!buildings || !buildings->Find(building)) ThrowGlobalLinkError(m_lord, building, kFileName);
}
