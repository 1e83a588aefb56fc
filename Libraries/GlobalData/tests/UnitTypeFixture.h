#pragma once
// Fixtures for the unit-type and attack tests: a Globals folder with the enumeration tables and a
// few texts, a holder loaded from it, and rows of "GUnits.dbf", its companion tables and
// "GAttacks.dbf" written in code, one valid row per unit category to start from.
#include "GlobalData/CGlobalData.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uttest {

// The value gdtest::WriteEnumTables gives the built-in constant `text` of enumeration L, as text.
template <class L>
std::string V(const char* text) {
    for (int i = 0; i < L::kBuiltInCount; ++i)
        if (std::string(L::BuiltInText(i)) == text) return std::to_string(gdtest::EnumValue(L::kSlot, i));
    return "bad-constant";
}

// Texts of the folder's "TGlobal.dbf".
inline constexpr const char* kName = "X000TA0001";
inline constexpr const char* kDescription = "X000TA0002";
inline constexpr const char* kName30 = "X000TA0003"; // 30 characters
inline constexpr const char* kName31 = "X000TA0004"; // 31 characters
inline constexpr const char* kEmptyText = "X000TA0005";
inline constexpr const char* kAbilityText = "X000TA0006";
extern const char* const kName30Text;
extern const char* const kName31Text;

// One row as field name -> raw text; fields not given stay blank.
using Fields = std::map<std::string, std::string>;
// A row with some fields replaced.
Fields With(Fields row, const Fields& changes);

// Valid rows of each category, with identifier `id`; race G000RR0001, attack G000AA0001.
Fields SoldierRow(const char* id);
Fields LeaderRow(const char* id);
Fields NobleRow(const char* id);
Fields GuardianRow(const char* id);
Fields SummonRow(const char* id);
Fields IllusionRow(const char* id);
// A valid damage attack row.
Fields AttackRow(const char* id);

// Every field a unit row may carry, in the table's order.
const std::vector<ky::DbfField>& UnitFields();
const std::vector<ky::DbfField>& AttackFields();
void WriteRows(const std::string& path, const std::vector<ky::DbfField>& fields,
               const std::vector<Fields>& rows);

// The rows of the four companion tables (field values in the table's order).
struct SubTableRows {
    std::vector<gdtest::Row> immunities;      // UNIT_ID, IMMUNITY (source), IMMUNECAT
    std::vector<gdtest::Row> classImmunities; // UNIT_ID, IMMUNITY (class), IMMUNECAT
    std::vector<gdtest::Row> grounds;         // UNIT_ID, M_ABILITY
    std::vector<gdtest::Row> abilities;       // UNIT_ID, L_ABILITY
};

// A Globals folder with the 31 enumeration tables and the texts above, and a holder with slots
// 0..31 loaded from it. Each load of a record table writes its files and opens them through a
// fresh dBASE environment, so one folder serves several loads.
class UnitFolder {
public:
    UnitFolder();
    ~UnitFolder();

    const std::string& Path() const { return m_dir.Path(); }
    CGlobalData& Holder() { return *m_holder; }

    // Writes "GUnits.dbf" and its companion tables and loads slot 37 from them; "" on success,
    // else the load's message (the slot is then empty).
    std::string LoadUnits(const std::vector<Fields>& units, const SubTableRows& subTables = {});
    // Writes "GAttacks.dbf" and loads slot 39 from it; "" or the message.
    std::string LoadAttacks(const std::vector<Fields>& attacks);
    // Writes "GBuild.dbf" with one unit building of branch L_FIGHTER (G000BB0001) and one guild
    // (G000BB0002), and loads slot 32 from it.
    void LoadBuildings();
    // Fills the race slot with records of these identifiers.
    void SetRaces(const std::vector<const char*>& ids);
    // Fills the dynamic upgrades slot with upgrades of these identifiers.
    void SetDynUpgrades(const std::vector<const char*>& ids);
    // The link pass of the units table; "" or the message.
    std::string LinkUnits();
    // A new dBASE environment, which sees the files as they are now written.
    IDBenvironment* FreshEnv();

private:
    kytest::TempDir m_dir;
    gdtest::Env m_env;
    std::unique_ptr<CGlobalData> m_holder;
};

} // namespace uttest
