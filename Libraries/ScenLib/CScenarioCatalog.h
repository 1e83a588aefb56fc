#pragma once
// The scenarios a menu can offer: those kept in the scenario tables of one folder and the scenario
// and save files (".sg", any letter case) of another. Each gets one entry of summary data, read
// without loading the scenario (its information object from the tables, the header's summary block
// from a file); the caller's validator keeps or drops it, and the kept entries are sorted. Nothing
// fails: what cannot be read is left out.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"

#include <cstdint>

class SaveSummary;

struct CScenarioCatalogEntry {
    b_s path; // the file's path; empty for a scenario of the tables
    b_s creator;
    uint8_t sourceFlag = 0;
    CNorvastID scenarioId = CNorvastID::MakeInvalid();
    b_s description;
    b_s name;
    int32_t mapSize = 0;
    LDifficultyLevel difficulty; // unresolved (-1) when the data does not know it
    TurnValue currentTurn;
    CNorvastID campaign = CNorvastID::MakeInvalid();
    KyVector<LRaceCategory> races;
    LRaceCategory race; // the first player's race
    int32_t suggestedLevel = 0;
};

class ICatalogValidate {
public:
    virtual ~ICatalogValidate();
    // True keeps the entry.
    virtual bool Validate(const CScenarioCatalogEntry& entry) = 0;
};

class CScenarioCatalog {
public:
    // True when `a` comes before `b`.
    using Less = bool (*)(const CScenarioCatalogEntry& a, const CScenarioCatalogEntry& b);

    // Builds the catalog. A null or empty folder is skipped; without a validator every entry is
    // kept; without a comparator the default order holds. One scenario of the tables that does not
    // stream leaves out every scenario of the tables.
    CScenarioCatalog(const char* tableFolder, const char* fileFolder, ICatalogValidate* validator,
                     Less less = nullptr);

    bool IsBuilt() const { return m_built; }
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // Null below 0 and from the count on.
    const CScenarioCatalogEntry* GetEntry(int32_t index) const;
    // The first entry of the scenario, or 0 when there is none (as for the first entry).
    int32_t FindIndexById(const CNorvastID& scenarioId) const;
    // The first entry whose path is exactly `path`, or 0 when there is none.
    int32_t FindIndexByPath(const char* path) const;
    // The highest scenario number among the scenarios of the tables, kept or not; 0 without any.
    int32_t GetHighestNumber() const { return m_highest; }

    // By the path, or by the name for an entry without a path, ignoring letter case, ascending.
    static bool DefaultLess(const CScenarioCatalogEntry& a, const CScenarioCatalogEntry& b);
    // Fills an entry's summary fields from a file's summary block. False for a race count outside
    // 0..13, which the block cannot hold.
    static bool FillFromSummary(CScenarioCatalogEntry& entry, const SaveSummary& block);

private:
    void ReadTables(const char* folder, ICatalogValidate* validator);
    void ReadFiles(const char* folder, ICatalogValidate* validator);
    void Offer(const CScenarioCatalogEntry& entry, ICatalogValidate* validator);

    bool m_built = false;
    KyVector<CScenarioCatalogEntry> m_entries;
    int32_t m_highest = 0;
};
