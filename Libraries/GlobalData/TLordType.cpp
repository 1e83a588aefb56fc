/*
 * Builds lord types from their table, checks that they are distinct, and finds a lord by race and
 * category. Each lord owns three companion lists that are read together with its row and linked
 * through it. A lord stores only its race's identifier, so a search by race category has to go
 * through the race table of the global data, while a search by race identifier needs the lord
 * table alone.
 */
#include "GlobalData/TLordType.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TRaceType.h"

TLordType::~TLordType() = default;

std::unique_ptr<TLordType> TLordType::Read(CDBTable& table, const char* folder, IDBenvironment* env,
                                           const CGlobalData& holder) {
    auto lord = std::make_unique<TLordType>();
    Data& d = lord->m_data;
    CNorvastID id;
    DbReadId(id, table, "LORD_ID");
    lord->SetId(id);
    ReadEnumField(d.category, table, "CATEGORY", holder.GetLordCategoryTable());
    DbReadId(d.race, table, "RACE_ID");
    DbReadShortName(d.picture, table, "PIC");
    DbReadTextRef(d.description, table, "DESC_TXT", holder.GetTexts());
    DbReadTextRef(d.name, table, "NAME_TXT", holder.GetTexts());
    // The three companion lists are built from the lord's identifier, so LORD_ID has to be read
    // before them.
    d.buildings = std::make_unique<CLordBuildingList>(id, folder, env);
    d.spellResearch = std::make_unique<CLordSpellResearch>(id, folder, env);
    d.leaderUpgrades = std::make_unique<CLordLeaderUpg>(id, folder, env, holder);
    return lord;
}

// A lord made by the default constructor has no building list and can build nothing.
bool TLordType::CanBuild(const CNorvastID& building) const {
    return m_data.buildings && m_data.buildings->Contains(building);
}

void TLordType::Link(const CGlobalData& holder) {
    if (m_data.buildings) m_data.buildings->Link(holder);
    if (m_data.leaderUpgrades) m_data.leaderUpgrades->Link(holder);
    if (m_data.spellResearch) m_data.spellResearch->Link(holder);
}

// Compares each lord with those after it, so every pair is met once: for lords 1, 2 and 3 the
// pairs are 1-2, 1-3 and 2-3. The casts require a table that holds only lords.
void CheckLordsDistinct(const CGlobalObjectTable& lords, const char* tableName) {
    for (auto first = lords.begin(); first != lords.end(); ++first) {
        const auto* a = static_cast<const TLordType*>(first->second);
        for (auto second = first + 1; second != lords.end(); ++second) {
            const auto* b = static_cast<const TLordType*>(second->second);
            if (a->GetRaceId() == b->GetRaceId() && a->GetCategory() == b->GetCategory())
                ThrowDbDuplicateRecord(tableName, a->GetId());
        }
    }
}

std::unique_ptr<CGlobalObjectTable> LoadLordTypes(CGlobalDataTables&, const char* folder, IDBenvironment* env,
                                                  CGlobalData& holder) {
    auto lords = std::make_unique<CGlobalObjectTable>();
    ReadGlobalObjectTable(*lords, env, folder, TLordType::kFileName,
                          [&](CDBTable& table) { return TLordType::Read(table, folder, env, holder); });
    // The name the table was opened under, as every message of the table gives it.
    CheckLordsDistinct(*lords, GlobalDbPath(folder, TLordType::kFileName).c_str());
    return lords;
}

// Uses the current global data and gives null while there is none.
TLordType* CGlobalObjectTable::FindLordByRaceAndCategory(const LRaceCategory& raceCategory,
                                                         const LLordCategory& lordCategory) const {
    const CGlobalData* holder = GlobalDataGet();
    return holder ? FindLordByRaceAndCategory(raceCategory, lordCategory, *holder) : nullptr;
}

TLordType* CGlobalObjectTable::FindLordByRaceAndCategory(const LRaceCategory& raceCategory,
                                                         const LLordCategory& lordCategory,
                                                         const CGlobalData& holder) const {
    const CGlobalObjectTable* races = holder.GetRaces();
    if (!races) return nullptr;
    for (const Pair& pair : *this) {
        auto* lord = static_cast<TLordType*>(pair.second);
        // The lord's own category is compared first, which spares the race lookup for lords that
        // cannot match. A lord whose race is not in the race table is skipped, not reported.
        if (!(lord->GetCategory() == lordCategory)) continue;
        const auto* race = static_cast<const TRaceType*>(races->Find(lord->GetRaceId()));
        if (race && race->GetCategory() == raceCategory) return lord;
    }
    return nullptr;
}

// In a table that passed CheckLordsDistinct at most one lord can match, so returning the first
// loses nothing.
TLordType* CGlobalObjectTable::FindLordByRaceAndCategory(const CNorvastID& race,
                                                         const LLordCategory& lordCategory) const {
    for (const Pair& pair : *this) {
        auto* lord = static_cast<TLordType*>(pair.second);
        if (lord->GetRaceId() == race && lord->GetCategory() == lordCategory) return lord;
    }
    return nullptr;
}
