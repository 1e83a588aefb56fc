#pragma once
// A landmark type ("GLmark.dbf"): a decorative map object of a square size that the editor places
// and the map shows, possibly counted as a mountain.
#include "GlobalData/CTextRef.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>
#include <memory>

class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

class TLandmark : public CGlobalRecord {
public:
    struct Data {
        int32_t cx = 0;
        int32_t cy = 0;
        bool mountain = false;
        LLandmarkCategory category;
        CTextRef name;
        CTextRef description;
    };

    TLandmark() = default;
    ~TLandmark() override;

    // Reads the current row of "GLmark.dbf"; the size must be square, 1..10 cells a side.
    static std::unique_ptr<TLandmark> Read(CDBTable& table, const CGlobalData& holder);

    int32_t GetCx() const { return m_data.cx; }
    int32_t GetCy() const { return m_data.cy; }
    bool IsMountain() const { return m_data.mountain; }
    const LLandmarkCategory& GetCategory() const { return m_data.category; }
    const char* GetName() const { return m_data.name.GetText(); }
    const char* GetDescription() const { return m_data.description.GetText(); }
    const CTextRef& GetNameRef() const { return m_data.name; }
    const CTextRef& GetDescriptionRef() const { return m_data.description; }

    // Landmarks name nothing else.
    void Link(const CGlobalData& holder) override;

private:
    Data m_data;
};

// Reads "GLmark.dbf" (slot 40). A second row of an identifier already read is dropped: the first
// row of each identifier is kept.
std::unique_ptr<CGlobalObjectTable> LoadLandmarks(CGlobalDataTables& tables, const char* folder,
                                                  IDBenvironment* env, CGlobalData& holder);
