/*
 * Collects scenario summaries from two sources into one sorted vector, entirely within the
 * constructor. Tables are read in two passes, first the pairs of scenario and information
 * identifiers and then one information object per pair, and nothing is offered until all have been
 * read; files are handled one by one, so an unreadable one costs only itself. Both paths end in
 * Offer, where the validator decides. Afterwards the lookups work by position in the sorted
 * vector.
 */
#include "ScenLib/CScenarioCatalog.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "PlatformBase/KyPath.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvDB.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <strings.h>
#include <system_error>

namespace {

// A default-constructed value is the answer when there is no global data or no table for this
// type.
template <class L>
L LookUp(int32_t value) {
    const CGlobalData* globals = GlobalDataGet();
    const CEnumConstantTable<L>* table = globals ? globals->GetEnumTable<L>() : nullptr;
    return table ? table->Find(value) : L();
}

bool HasSgExtension(const std::string& name) {
    // Keeps the pointer below from starting before the name; a name of exactly three characters,
    // ".sg", still passes.
    if (name.size() < 3) return false;
    return strcasecmp(name.c_str() + name.size() - 3, ".sg") == 0;
}

} // namespace

ICatalogValidate::~ICatalogValidate() = default;

CScenarioCatalog::CScenarioCatalog(const char* tableFolder, const char* fileFolder,
                                   ICatalogValidate* validator, Less less) {
    m_built = true;
    if (tableFolder && *tableFolder) ReadTables(tableFolder, validator);
    if (fileFolder && *fileFolder) ReadFiles(fileFolder, validator);
    // The comparator has to be a strict ordering, as std::sort requires. Entries that compare
    // equal may land in either order, since the sort is not stable.
    std::sort(m_entries.begin(), m_entries.end(), less ? less : &DefaultLess);
}

const CScenarioCatalogEntry* CScenarioCatalog::GetEntry(int32_t index) const {
    return index >= 0 && index < GetCount() ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

// A result of 0 is ambiguous, so a caller has to compare the identifier of the entry it gets;
// GetEntry(0) is null when the catalog is empty.
int32_t CScenarioCatalog::FindIndexById(const CNorvastID& scenarioId) const {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<size_t>(i)].scenarioId == scenarioId) return i;
    return 0;
}

int32_t CScenarioCatalog::FindIndexByPath(const char* path) const {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (path && m_entries[static_cast<size_t>(i)].path == path) return i;
    return 0;
}

bool CScenarioCatalog::DefaultLess(const CScenarioCatalogEntry& a, const CScenarioCatalogEntry& b) {
    // Each side picks its own key, so a table scenario named "Beta" falls between files whose
    // paths start with "a" and "c".
    const b_s& keyA = a.path.empty() ? a.name : a.path;
    const b_s& keyB = b.path.empty() ? b.name : b.path;
    return strcasecmp(keyA.c_str(), keyB.c_str()) < 0;
}

void CScenarioCatalog::Offer(const CScenarioCatalogEntry& entry, ICatalogValidate* validator) {
    if (!validator || validator->Validate(entry)) m_entries.push_back(entry);
}

namespace {

struct TablePair {
    CNorvastID scenario;
    CNorvastID info;
};

// The (scenario, information) identifiers of the information records of the object-map table, in
// table order. False when the table does not open or a row does not read.
bool ReadInfoPairs(const char* folder, const char* infoClass, KyVector<TablePair>& pairs) {
    std::unique_ptr<IDBenvironment> env(CDBEnvironmentFactory(""));
    b_s filter;
    try {
        // Limits the scan to rows whose WHAT is the class name under which the information type is
        // registered.
        BuildFieldCondition(filter, "WHAT", infoClass);
    } catch (const std::exception&) {
        return false;
    }
    const std::string path = ky::JoinPath(folder, scenstream::kObjectMap);
    CDBTable table = env->OpenTable(path.c_str(), filter.c_str());
    if (!table.IsOpen()) return false;
    for (; !table.Eof(); table.Next()) {
        char scenario[CNorvastID::kTextSize + 1];
        char info[CNorvastID::kTextSize + 1];
        // One unreadable row fails the whole read; pairs already appended stay in `pairs`, which
        // ReadTables then ignores.
        if (!table.ReadString("NO_SCEN", scenario) || !table.ReadString("OBJ_ID", info)) return false;
        pairs.push_back(TablePair{CNorvastID::FromString(scenario), CNorvastID::FromString(info)});
    }
    return true;
}

// The scenario's information, streamed alone from the tables; false on any failure.
bool ReadInfo(const char* folder, const char* infoClass, const TablePair& pair,
              CScenarioCatalogEntry& entry) {
    CNorvastScenarioMap map(pair.scenario);
    std::unique_ptr<INorScenarioObject> object;
    if (!CreateStreamObject(infoClass, pair.info, &object)) return false;
    CScenarioInfo* info = dynamic_cast<CScenarioInfo*>(object.get());
    if (!info || !map.InsertObject(object.get())) return false;
    // Only after a successful insertion does the map own the object; before that, an early return
    // lets the unique_ptr delete it. `info` stays usable because `map` lives until the function
    // returns.
    object.release();
    try {
        CNorStreamEnvDB env(pair.scenario, true, folder);
        info->Stream(&map, &env);
        // The entry is filled only after a successful close, so a failure leaves it untouched.
        if (!env.Close()) return false;
    } catch (const std::exception&) {
        return false;
    } catch (const os_exception&) {
        return false;
    }
    entry.path.clear();
    entry.creator = info->GetCreator();
    entry.sourceFlag = info->GetSourceM() ? 1 : 0;
    entry.scenarioId = pair.scenario;
    entry.description = info->GetDescription();
    entry.name = info->GetName();
    entry.mapSize = info->GetMapSize();
    entry.difficulty = info->GetScenarioDifficulty();
    entry.currentTurn = info->GetCurrentTurn();
    entry.campaign = info->GetCampaignId();
    info->GetRaces(entry.races);
    entry.race = entry.races.empty() ? LRaceCategory() : entry.races[0];
    entry.suggestedLevel = info->GetSuggestedLevel();
    return true;
}

} // namespace

void CScenarioCatalog::ReadTables(const char* folder, ICatalogValidate* validator) {
    const CStreamRegisterBase* registered = CStreamRegistry::Get().FindByType(typeid(CScenarioInfo));
    if (!registered) return;
    KyVector<TablePair> pairs;
    if (!ReadInfoPairs(folder, registered->GetName(), pairs)) return;
    // Holds the entries back until each pair has been read: if the third of five fails, the first
    // two are not offered and `m_highest` does not move.
    KyVector<CScenarioCatalogEntry> read;
    for (const TablePair& pair : pairs) {
        CScenarioCatalogEntry entry;
        if (!ReadInfo(folder, registered->GetName(), pair, entry)) return;
        read.push_back(entry);
    }
    for (const CScenarioCatalogEntry& entry : read) {
        Offer(entry, validator);
        m_highest = std::max(m_highest, entry.scenarioId.GetNumber());
    }
}

bool CScenarioCatalog::FillFromSummary(CScenarioCatalogEntry& entry, const SaveSummary& block) {
    // Checked before the first assignment, so a refused block leaves the entry as it was.
    const int32_t raceCount = block.GetRaceCount();
    // More would run past the race area into the following fields.
    if (raceCount < 0 || raceCount > SaveSummary::kMaxRaces) return false;
    entry.creator = block.GetCreator();
    entry.sourceFlag = block.Data()[SaveSummary::kSourceM];
    entry.description = block.GetDescription();
    entry.name = block.GetName();
    entry.mapSize = block.GetMapSize();
    entry.difficulty = LookUp<LDifficultyLevel>(block.GetInt(SaveSummary::kGameDifficulty));
    entry.currentTurn = TurnValue(block.GetCurrentTurn());
    entry.campaign = CNorvastID::FromString(block.GetCampaign().c_str());
    entry.races.clear();
    for (int32_t i = 0; i < raceCount; ++i)
        entry.races.push_back(LookUp<LRaceCategory>(block.GetRace(i)));
    // Taken from the player area, not from the race list filled above, so it does not depend on
    // that list having an element.
    entry.race = LookUp<LRaceCategory>(block.GetInt(SaveSummary::kPlayers + SaveSummary::kPlayerRace));
    entry.suggestedLevel = block.GetSuggestedLevel();
    return true;
}

void CScenarioCatalog::ReadFiles(const char* folder, ICatalogValidate* validator) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(ky::MapPath(folder), error);
    if (error) return;
    KyVector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        // Kept apart from `error`, which ends the scan: a file whose kind cannot be queried gives
        // false and is skipped alone.
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        if (HasSgExtension(name) && it->is_regular_file(typeError)) names.push_back(name);
    }
    for (const std::string& name : names) {
        CScenarioCatalogEntry entry;
        // Built from the folder as passed in, not from the mapped path the iterator uses;
        // FindIndexByPath compares against this text.
        entry.path = ky::JoinPath(folder, name).c_str();
        CNorvastID id = CNorvastID::MakeInvalid();
        SaveSummary block;
        if (!ReadScenarioFileHeader(entry.path.c_str(), &id, &block, nullptr, nullptr)) continue;
        entry.scenarioId = id;
        if (FillFromSummary(entry, block)) Offer(entry, validator);
    }
}
