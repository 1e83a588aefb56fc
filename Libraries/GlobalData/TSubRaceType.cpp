/*
 * Turns sub-race rows into records: the loader fills a new table through a callback to Read, which
 * takes the category and text tables from the holder.
 */
#include "GlobalData/TSubRaceType.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"

TSubRaceType::~TSubRaceType() = default;

std::unique_ptr<TSubRaceType> TSubRaceType::Read(CDBTable& table, const CGlobalData& holder) {
    // The record is held by a unique_ptr from the start, so a read that throws midway leaks
    // nothing.
    auto subRace = std::make_unique<TSubRaceType>();
    CNorvastID id;
    DbReadId(id, table, "RACE_ID");
    subRace->SetId(id);
    ReadEnumField(subRace->m_category, table, "RACE_TYPE", holder.GetSubRaceCategoryTable());
    DbReadTextRef(subRace->m_name, table, "NAME_TXT", holder.GetTexts());
    return subRace;
}

void TSubRaceType::Link(const CGlobalData&) {}

std::unique_ptr<CGlobalObjectTable> LoadSubRaceTypes(CGlobalDataTables&, const char* folder,
                                                     IDBenvironment* env, CGlobalData& holder) {
    auto subRaces = std::make_unique<CGlobalObjectTable>();
    ReadGlobalObjectTable(*subRaces, env, folder, TSubRaceType::kFileName,
                          [&](CDBTable& table) { return TSubRaceType::Read(table, holder); });
    return subRaces;
}
