/*
 * Turns the rows of the units table into unit type objects, choosing the class by category and
 * collecting them in a table that is handed over once complete. An exception on the way drops the
 * partly filled table. Linking is not done here; it can only follow once the types exist.
 */
#include "GlobalData/UnitTypeLoader.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitSubTables.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TUsGuardian.h"
#include "GlobalData/TUsIllusion.h"
#include "GlobalData/TUsRacialLeader.h"
#include "GlobalData/TUsRacialNoble.h"
#include "GlobalData/TUsRacialSoldier.h"
#include "GlobalData/TUsSummon.h"

std::unique_ptr<IUsUnit> CreateUnitType(CDBTable& table, const CUnitSubTables& subTables,
                                        const CGlobalData& holder) {
    LUnitCategory category;
    // The category is read here just to choose the class; the chosen type gets the same row and
    // reads its columns itself, so the table must not advance in between.
    ReadEnumField(category, table, "UNIT_CAT", holder.GetEnumTable<LUnitCategory>());
    if (category == LUnitCategory::L_SOLDIER)
        return std::make_unique<TUsRacialSoldier>(table, subTables, holder);
    if (category == LUnitCategory::L_LEADER)
        return std::make_unique<TUsRacialLeader>(table, subTables, holder);
    if (category == LUnitCategory::L_NOBLE) return std::make_unique<TUsRacialNoble>(table, subTables, holder);
    if (category == LUnitCategory::L_SUMMON) return std::make_unique<TUsSummon>(table, subTables, holder);
    if (category == LUnitCategory::L_ILLUSION) return std::make_unique<TUsIllusion>(table, subTables, holder);
    if (category == LUnitCategory::L_GUARDIAN) return std::make_unique<TUsGuardian>(table, subTables, holder);
    // A category of the table that is none of the six builds no type: the row is refused.
    ThrowDbInvalidFieldInt(category.GetValue(), "UNIT_CAT", table);
}

std::unique_ptr<CUnitTypeTable> LoadUnitTypes(const char* folder, IDBenvironment* env,
                                              const CGlobalData& holder) {
    auto units = std::make_unique<CUnitTypeTable>();
    // The companion tables live only while the types are built.
    CUnitSubTables subTables(folder, env, holder);
    CDBTable table = OpenGlobalDbTable(env, folder, CUnitTypeTable::kFileName, "");
    for (; !table.Eof(); table.Next()) {
        std::unique_ptr<IUsUnit> unit = CreateUnitType(table, subTables, holder);
        // The unit stays owned here during the insertion, so a refused duplicate is freed when the
        // exception leaves the loop.
        if (!units->AddLoaded(unit.get())) ThrowDbDuplicateRecord(table.GetName(), unit->GetId());
        // Ownership passes to the table only after a successful add; releasing earlier would leak
        // the unit on a throw.
        unit.release();
    }
    // Runs once, after the last row has been added and before a caller sees the table.
    units->FinishLoading();
    return units;
}
