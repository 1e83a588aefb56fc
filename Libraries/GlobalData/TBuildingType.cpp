/*
 * Reads building types from their database table and resolves what they refer to.
 * LoadBuildingTypes has each row pass through TBuildingType::Read, which picks the class by
 * category and lets ReadFields fill the object. Link checks the required building afterwards, once
 * the holder can answer the building table, and FindUnitType searches the units for the one that
 * names this building.
 */
#include "GlobalData/TBuildingType.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

TBuildingType::~TBuildingType() = default;

// CATEGORY is read here just to choose the class, since the object must exist before ReadFields
// can store anything in it.
std::unique_ptr<TBuildingType> TBuildingType::Read(CDBTable& table, const CGlobalData& holder) {
    LBuildingCategory category;
    ReadEnumField(category, table, "CATEGORY", holder.GetBuildingCategoryTable());
    std::unique_ptr<TBuildingType> building;
    if (category == LBuildingCategory::L_UNIT)
        building = std::make_unique<TBuildingUnitUpgType>();
    else
        building = std::make_unique<TBuildingType>();
    building->ReadFields(table, holder);
    return building;
}

void TBuildingType::ReadFields(CDBTable& table, const CGlobalData& holder) {
    Data& d = m_data;
    ReadEnumField(d.category, table, "CATEGORY", holder.GetBuildingCategoryTable());
    DbReadTextRef(d.name, table, "NAME_TXT", holder.GetTexts());
    DbReadTextRef(d.description, table, "DESC_TXT", holder.GetTexts());
    CNorvastID id;
    DbReadId(id, table, "BUILD_ID");
    SetId(id);
    DbReadId(d.required, table, "REQUIRED");
    DbReadCurrency(d.cost, table, "COST");
    DbReadInt(d.frame1, table, "FRAME_1");
    DbReadInt(d.frame2, table, "FRAME_2");
    DbReadIntPair(d.x, d.y, table, "POS_X", "POS_Y");
    DbReadIntPair(d.cx, d.cy, table, "POS_CX", "POS_CY");
    DbReadInt(d.depth, table, "POS_Z");
    DbReadShortName(d.picture, table, "PIC_1");
}

const IUsUnit* TBuildingType::FindUnitType() const {
    const CGlobalData* holder = GlobalDataGet();
    return holder ? FindUnitType(*holder) : nullptr;
}

// The link is stored on the unit's side, so this walks the unit table and returns the first match,
// or null if there is none.
const IUsUnit* TBuildingType::FindUnitType(const CGlobalData& holder) const {
    const CUnitTypeTable* units = holder.GetUnits();
    if (!units) return nullptr;
    // A copy of the table, so that types generated meanwhile on another thread do not disturb the walk.
    for (const CSharedObjectTable::Pair& pair : units->Snapshot()) {
        const auto* unit = static_cast<const IUsUnit*>(pair.second);
        const IUsRacialSoldier* soldier = CastToIUsRacialSoldier(unit);
        // The cast gives null for units that are not racial soldiers; they are skipped.
        if (soldier && soldier->GetUpgradeBuilding() == GetId()) return unit;
    }
    return nullptr;
}

// Kept apart from ReadFields because a required building may stand in a later row. An empty id
// means no requirement; a building that requires itself or an id not in the table is an error.
void TBuildingType::Link(const CGlobalData& holder) {
    const CNorvastID& required = m_data.required;
    if (required.IsEmpty()) return;
    const CGlobalObjectTable* buildings = holder.GetBuildings();
    if (required == GetId() || !buildings || !buildings->Find(required))
        ThrowGlobalLinkError(GetId(), required, kFileName);
}

TBuildingUnitUpgType::~TBuildingUnitUpgType() = default;

void TBuildingUnitUpgType::ReadFields(CDBTable& table, const CGlobalData& holder) {
    TBuildingType::ReadFields(table, holder);
    // Must follow the base ReadFields, which fills both the category tested and the id reported.
    if (!(m_data.category == LBuildingCategory::L_UNIT)) ThrowDbInvalidSubclass(table.GetName(), GetId());
    ReadEnumField(m_branch, table, "BRANCH", holder.GetUnitBranchTable());
    int32_t level = 0;
    DbReadInt(level, table, "LEVEL");
    // Levels 1 to 5 pass; 0 or 6 throws before m_level is set.
    if (level < 1 || level > 5) ThrowDbInvalidFieldInt(level, "LEVEL", table);
    m_level = level;
}

// The holder must already have its texts and its building category and unit branch tables, which
// the rows are read against. The caller owns the result; if a row throws, the partly filled table
// is freed.
std::unique_ptr<CGlobalObjectTable> LoadBuildingTypes(CGlobalDataTables&, const char* folder,
                                                      IDBenvironment* env, CGlobalData& holder) {
    auto buildings = std::make_unique<CGlobalObjectTable>();
    ReadGlobalObjectTable(*buildings, env, folder, TBuildingType::kFileName,
                          [&](CDBTable& table) { return TBuildingType::Read(table, holder); });
    return buildings;
}
