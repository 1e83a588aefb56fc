#pragma once
// A building type of the capital ("GBuild.dbf"): its category, texts, the building it requires,
// its cost and where its picture stands on the capital screen. Unit buildings (category L_UNIT)
// are TBuildingUnitUpgType and add the unit branch and level they improve.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CTextRef.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>
#include <memory>

class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;
class IUsUnit;

class TBuildingType : public CGlobalRecord {
public:
    static constexpr const char* kFileName = "GBuild.dbf";

    struct Data {
        int32_t frame1 = 0;
        int32_t frame2 = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t cx = 0;
        int32_t cy = 0;
        int32_t depth = 0;
        CTextRef name;
        CTextRef description;
        char picture[9] = {};
        CNorvastID required = g_invalidNorvastId;
        CCurrency cost;
        LBuildingCategory category;
    };

    TBuildingType() = default;
    ~TBuildingType() override;

    // Reads the current row: the class follows the row's category.
    static std::unique_ptr<TBuildingType> Read(CDBTable& table, const CGlobalData& holder);

    const CNorvastID& GetRequired() const { return m_data.required; }
    const CCurrency& GetCost() const { return m_data.cost; }
    const char* GetName() const { return m_data.name.GetText(); }
    const char* GetDescription() const { return m_data.description.GetText(); }
    const CTextRef& GetNameRef() const { return m_data.name; }
    const CTextRef& GetDescriptionRef() const { return m_data.description; }
    const LBuildingCategory& GetCategory() const { return m_data.category; }
    int32_t GetFrame1() const { return m_data.frame1; }
    int32_t GetFrame2() const { return m_data.frame2; }
    int32_t GetPosX() const { return m_data.x; }
    int32_t GetPosY() const { return m_data.y; }
    int32_t GetPosCx() const { return m_data.cx; }
    int32_t GetPosCy() const { return m_data.cy; }
    int32_t GetDepth() const { return m_data.depth; }
    const char* GetPicture() const { return m_data.picture; }

    // The first unit type, in identifier order, that is a racial soldier whose upgrade building is
    // this building; null when none, or while the global data is not loaded.
    const IUsUnit* FindUnitType() const;
    const IUsUnit* FindUnitType(const CGlobalData& holder) const;

    // The required building, when there is one, must be another building of the table.
    void Link(const CGlobalData& holder) override;

protected:
    // Reads the fields every building has, in the table's order.
    virtual void ReadFields(CDBTable& table, const CGlobalData& holder);

    Data m_data;
};

class TBuildingUnitUpgType : public TBuildingType {
public:
    TBuildingUnitUpgType() = default;
    ~TBuildingUnitUpgType() override;

    const LUnitBranch& GetBranch() const { return m_branch; }
    // 1..5.
    int32_t GetLevel() const { return m_level; }

protected:
    void ReadFields(CDBTable& table, const CGlobalData& holder) override;

private:
    LUnitBranch m_branch;
    int32_t m_level = 0;
};

// Reads "GBuild.dbf" (slot 32).
std::unique_ptr<CGlobalObjectTable> LoadBuildingTypes(CGlobalDataTables& tables, const char* folder,
                                                      IDBenvironment* env, CGlobalData& holder);
