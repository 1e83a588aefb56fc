#pragma once
// The four companion tables read before the unit types: immunities by attack source ("GImmu.dbf")
// and by attack class ("GImmuC.dbf"), the grounds a leader can cross ("GMAbi.dbf") and the leader
// abilities ("GLAbi.dbf"). Each maps a unit identifier to that unit's entries; a unit without rows
// has no entry. They live only while the unit types are built.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

#include <map>
#include <vector>

class CGlobalData;
class IDBenvironment;

// A unit's immunities, ordered by the key's value, one per key.
using CUnitSourceImmunities = std::map<LAttackSource, LImmuneCat>;
using CUnitClassImmunities = std::map<LAttackClass, LImmuneCat>;
// A leader's grounds and abilities, no two of one value, searched element by element.
using CUnitMoveAbilities = std::vector<LGroundCategory>;
using CUnitLeaderAbilities = std::vector<LLeaderAbility>;

// "GImmu.dbf": UNIT_ID, IMMUNITY (an LAttackSource), IMMUNECAT. A second row of one unit and one
// source throws "DB: Duplicate immunity for unit '%s'. Table '%s'".
class CUnitSourceImmunityMap {
public:
    static constexpr const char* kFileName = "GImmu.dbf";
    CUnitSourceImmunityMap() = default;
    CUnitSourceImmunityMap(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    // Empties `out`, then copies the unit's entries into it.
    void CopyTo(const CNorvastID& unit, CUnitSourceImmunities& out) const;
    // For building tables in code: false when the unit already has that source.
    bool Insert(const CNorvastID& unit, const LAttackSource& source, const LImmuneCat& category);

private:
    std::map<CNorvastID, CUnitSourceImmunities> m_units;
};

// "GImmuC.dbf": UNIT_ID, IMMUNITY (an LAttackClass), IMMUNECAT; the same duplicate message.
class CUnitClassImmunityMap {
public:
    static constexpr const char* kFileName = "GImmuC.dbf";
    CUnitClassImmunityMap() = default;
    CUnitClassImmunityMap(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    void CopyTo(const CNorvastID& unit, CUnitClassImmunities& out) const;
    bool Insert(const CNorvastID& unit, const LAttackClass& attackClass, const LImmuneCat& category);

private:
    std::map<CNorvastID, CUnitClassImmunities> m_units;
};

// "GMAbi.dbf": UNIT_ID, M_ABILITY (an LGroundCategory). A second row of one unit and one ground
// throws "DB: Duplicate movement for unit '%s'. Table '%s'".
class CUnitMoveAbilityMap {
public:
    static constexpr const char* kFileName = "GMAbi.dbf";
    CUnitMoveAbilityMap() = default;
    CUnitMoveAbilityMap(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    void CopyTo(const CNorvastID& unit, CUnitMoveAbilities& out) const;
    bool Insert(const CNorvastID& unit, const LGroundCategory& ground);

private:
    std::map<CNorvastID, CUnitMoveAbilities> m_units;
};

// "GLAbi.dbf": UNIT_ID, L_ABILITY (an LLeaderAbility). A second row of one unit and one ability
// throws "DB: Duplicate ability for leader '%s'. Table '%s'".
class CUnitLeaderAbilityMap {
public:
    static constexpr const char* kFileName = "GLAbi.dbf";
    CUnitLeaderAbilityMap() = default;
    CUnitLeaderAbilityMap(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    void CopyTo(const CNorvastID& unit, CUnitLeaderAbilities& out) const;
    bool Insert(const CNorvastID& unit, const LLeaderAbility& ability);

private:
    std::map<CNorvastID, CUnitLeaderAbilities> m_units;
};

// The four together, loaded in the order of their files above.
struct CUnitSubTables {
    CUnitSubTables() = default;
    CUnitSubTables(const char* folder, IDBenvironment* env, const CGlobalData& holder);

    CUnitSourceImmunityMap sourceImmunities;
    CUnitClassImmunityMap classImmunities;
    CUnitMoveAbilityMap moveAbilities;
    CUnitLeaderAbilityMap leaderAbilities;
};
