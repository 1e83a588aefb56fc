/*
 * Loads four tables into maps keyed by unit identifier and later hands out each unit's entries as
 * copies. Each constructor passes ReadSubTable a lambda that reads the remaining columns of a row
 * and calls the class's own Insert; a refused insert becomes an exception naming the unit and the
 * table. Enumeration columns are resolved through the holder's enumeration tables, so the holder
 * must be able to supply those before a constructor runs.
 */
#include "GlobalData/CUnitSubTables.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"

#include <algorithm>

namespace {

[[noreturn]] void ThrowDuplicate(const char* format, const CNorvastID& unit, const CDBTable& table) {
    char text[CNorvastID::kTextSize];
    ThrowDbFormatted(format, unit.ToString(text), table.GetName());
}

// Reads every row of `file`: UNIT_ID, then what `readRow` reads and inserts for that unit; a false
// answer is a key already present for the unit.
template <class ReadRow>
void ReadSubTable(const char* folder, IDBenvironment* env, const char* file, const char* duplicateFormat,
                  ReadRow&& readRow) {
    CDBTable table = OpenGlobalDbTable(env, folder, file, "");
    for (; !table.Eof(); table.Next()) {
        CNorvastID unit;
        DbReadId(unit, table, "UNIT_ID");
        // The first repeated key ends the load. The exception leaves the constructor that called
        // this, so no half-filled map is ever handed to a caller.
        if (!readRow(table, unit)) ThrowDuplicate(duplicateFormat, unit, table);
    }
}

template <class Map, class Container>
void CopyEntries(const Map& units, const CNorvastID& unit, Container& out) {
    // Cleared before the look-up, so that a container reused for several units does not keep the
    // previous unit's entries when this one has no rows.
    out.clear();
    auto at = units.find(unit);
    if (at != units.end()) out = at->second;
}

// Searches linearly to keep the values in row order: for rows A, B, A the first two are appended,
// and the third returns false and leaves A, B untouched.
template <class Value>
bool InsertUnique(std::vector<Value>& values, const Value& value) {
    if (std::find(values.begin(), values.end(), value) != values.end()) return false;
    values.push_back(value);
    return true;
}

// Shared by both immunity tables; the table name in the message tells which of them holds the
// repeated row.
constexpr const char* kDuplicateImmunity = "DB: Duplicate immunity for unit '%s'. Table '%s'";

} // namespace

CUnitSourceImmunityMap::CUnitSourceImmunityMap(const char* folder, IDBenvironment* env,
                                               const CGlobalData& holder) {
    // The lambda inserts into the object still under construction. That works because m_units is
    // initialised before the constructor body runs.
    ReadSubTable(folder, env, kFileName, kDuplicateImmunity, [&](CDBTable& table, const CNorvastID& unit) {
        LAttackSource source;
        LImmuneCat category;
        ReadEnumField(source, table, "IMMUNITY", holder.GetEnumTable<LAttackSource>());
        ReadEnumField(category, table, "IMMUNECAT", holder.GetEnumTable<LImmuneCat>());
        return Insert(unit, source, category);
    });
}

void CUnitSourceImmunityMap::CopyTo(const CNorvastID& unit, CUnitSourceImmunities& out) const {
    CopyEntries(m_units, unit, out);
}

bool CUnitSourceImmunityMap::Insert(const CNorvastID& unit, const LAttackSource& source,
                                    const LImmuneCat& category) {
    // The first row of a unit creates its inner map. The key is the source alone, so a second row
    // with the same source but another category is still refused, and emplace leaves the first
    // category in place.
    return m_units[unit].emplace(source, category).second;
}

CUnitClassImmunityMap::CUnitClassImmunityMap(const char* folder, IDBenvironment* env,
                                             const CGlobalData& holder) {
    ReadSubTable(folder, env, kFileName, kDuplicateImmunity, [&](CDBTable& table, const CNorvastID& unit) {
        LAttackClass attackClass;
        LImmuneCat category;
        // The same column name as in the other immunity table, but resolved against the attack
        // classes here; swapping the two enumeration tables would misread the rows.
        ReadEnumField(attackClass, table, "IMMUNITY", holder.GetEnumTable<LAttackClass>());
        ReadEnumField(category, table, "IMMUNECAT", holder.GetEnumTable<LImmuneCat>());
        return Insert(unit, attackClass, category);
    });
}

void CUnitClassImmunityMap::CopyTo(const CNorvastID& unit, CUnitClassImmunities& out) const {
    CopyEntries(m_units, unit, out);
}

bool CUnitClassImmunityMap::Insert(const CNorvastID& unit, const LAttackClass& attackClass,
                                   const LImmuneCat& category) {
    return m_units[unit].emplace(attackClass, category).second;
}

CUnitMoveAbilityMap::CUnitMoveAbilityMap(const char* folder, IDBenvironment* env, const CGlobalData& holder) {
    ReadSubTable(folder, env, kFileName, "DB: Duplicate movement for unit '%s'. Table '%s'",
                 [&](CDBTable& table, const CNorvastID& unit) {
                     LGroundCategory ground;
                     ReadEnumField(ground, table, "M_ABILITY", holder.GetEnumTable<LGroundCategory>());
                     return Insert(unit, ground);
                 });
}

void CUnitMoveAbilityMap::CopyTo(const CNorvastID& unit, CUnitMoveAbilities& out) const {
    CopyEntries(m_units, unit, out);
}

bool CUnitMoveAbilityMap::Insert(const CNorvastID& unit, const LGroundCategory& ground) {
    // The first row of a unit creates its vector, so a unit that was never inserted has no entry
    // and CopyTo gives an empty list for it.
    return InsertUnique(m_units[unit], ground);
}

CUnitLeaderAbilityMap::CUnitLeaderAbilityMap(const char* folder, IDBenvironment* env,
                                             const CGlobalData& holder) {
    ReadSubTable(folder, env, kFileName, "DB: Duplicate ability for leader '%s'. Table '%s'",
                 [&](CDBTable& table, const CNorvastID& unit) {
                     LLeaderAbility ability;
                     ReadEnumField(ability, table, "L_ABILITY", holder.GetEnumTable<LLeaderAbility>());
                     return Insert(unit, ability);
                 });
}

void CUnitLeaderAbilityMap::CopyTo(const CNorvastID& unit, CUnitLeaderAbilities& out) const {
    CopyEntries(m_units, unit, out);
}

bool CUnitLeaderAbilityMap::Insert(const CNorvastID& unit, const LLeaderAbility& ability) {
    return InsertUnique(m_units[unit], ability);
}

// Members are built in the order the struct declares them, not in the order of this list. A
// failure in one table therefore stops the load before the later ones are opened.
CUnitSubTables::CUnitSubTables(const char* folder, IDBenvironment* env, const CGlobalData& holder)
    : sourceImmunities(folder, env, holder), classImmunities(folder, env, holder),
      moveAbilities(folder, env, holder), leaderAbilities(folder, env, holder) {}
