#pragma once
// A lord type ("GLord.dbf"): the kind of ruler a player chooses for a race, with the buildings it
// may build, the upgrades its leaders may take and the spells it can research.
#include "GlobalData/CLordBuildingList.h"
#include "GlobalData/CLordLeaderUpg.h"
#include "GlobalData/CLordSpellResearch.h"
#include "GlobalData/CTextRef.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

#include <memory>

class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

class TLordType : public CGlobalRecord {
public:
    static constexpr const char* kFileName = "GLord.dbf";

    struct Data {
        CNorvastID race;
        CTextRef name;
        CTextRef description;
        char picture[9] = {};
        std::unique_ptr<CLordBuildingList> buildings;
        std::unique_ptr<CLordLeaderUpg> leaderUpgrades;
        std::unique_ptr<CLordSpellResearch> spellResearch;
        LLordCategory category;
    };

    TLordType() = default;
    ~TLordType() override;

    // Reads the current row with the lord's building list, spell research and leader upgrades.
    static std::unique_ptr<TLordType> Read(CDBTable& table, const char* folder, IDBenvironment* env,
                                           const CGlobalData& holder);

    const CNorvastID& GetRaceId() const { return m_data.race; }
    const char* GetName() const { return m_data.name.GetText(); }
    const char* GetDescription() const { return m_data.description.GetText(); }
    const CTextRef& GetNameRef() const { return m_data.name; }
    const CTextRef& GetDescriptionRef() const { return m_data.description; }
    const char* GetPicture() const { return m_data.picture; }
    const LLordCategory& GetCategory() const { return m_data.category; }
    const CLordBuildingList* GetBuildList() const { return m_data.buildings.get(); }
    const CLordLeaderUpg* GetLeaderUpgrades() const { return m_data.leaderUpgrades.get(); }
    const CLordSpellResearch* GetSpellResearch() const { return m_data.spellResearch.get(); }
    // Whether the lord may build `building`.
    bool CanBuild(const CNorvastID& building) const;

    // The building list's link, then the leader upgrades', then the spell research's.
    void Link(const CGlobalData& holder) override;

private:
    Data m_data;
};

// Reads "GLord.dbf" (slot 35). No two lords may share both race and category: the check covers
// every pair, and its message names the first lord of the pair in identifier order.
std::unique_ptr<CGlobalObjectTable> LoadLordTypes(CGlobalDataTables& tables, const char* folder,
                                                  IDBenvironment* env, CGlobalData& holder);

// The same check on a loaded table; throws the duplicate-record error with `tableName`.
void CheckLordsDistinct(const CGlobalObjectTable& lords, const char* tableName);
