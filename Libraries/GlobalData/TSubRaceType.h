#pragma once
// A sub-race type ("GSubRace.dbf"): the category and name that scenario sub-races refer to.
#include "GlobalData/CTextRef.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

#include <memory>

class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

class TSubRaceType : public CGlobalRecord {
public:
    static constexpr const char* kFileName = "GSubRace.dbf";

    TSubRaceType() = default;
    ~TSubRaceType() override;

    // Reads the current row.
    static std::unique_ptr<TSubRaceType> Read(CDBTable& table, const CGlobalData& holder);

    const LSubRaceCategory& GetCategory() const { return m_category; }
    const char* GetName() const { return m_name.GetText(); }
    const CTextRef& GetNameRef() const { return m_name; }

    // Sub-race types name nothing else.
    void Link(const CGlobalData& holder) override;

private:
    LSubRaceCategory m_category;
    CTextRef m_name;
};

// Reads "GSubRace.dbf" (slot 34).
std::unique_ptr<CGlobalObjectTable> LoadSubRaceTypes(CGlobalDataTables& tables, const char* folder,
                                                     IDBenvironment* env, CGlobalData& holder);
