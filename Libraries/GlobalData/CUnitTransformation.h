#pragma once
// Transformations ("GTransf.dbf"): which unit types an attack can turn a unit into. Read by the
// battle's transforming attacks; read-only once loaded and shared by every thread.
#include "GlobalData/CNorvastID.h"
#include "KyBase/refcount_ptr.h"

#include <memory>
#include <vector>

class CGlobalData;
class IDBenvironment;

// One row: an attack and a unit type it transforms into.
class CUnitTransformation {
public:
    CUnitTransformation(const CNorvastID& attack, const CNorvastID& unitType)
        : m_attack(attack), m_unitType(unitType) {}

    const CNorvastID& GetAttackId() const { return m_attack; }
    const CNorvastID& GetUnitTypeId() const { return m_unitType; }

private:
    CNorvastID m_attack;
    CNorvastID m_unitType;
};

// The transformations in table order (slot 43); an attack may have several rows.
class CUnitTransformTable {
public:
    static constexpr const char* kFileName = "GTransf.dbf";

    // An empty table whose look-ups go through `holder` (for tables built in code).
    explicit CUnitTransformTable(const CGlobalData& holder) : m_holder(&holder) {}
    // Reads every row of "GTransf.dbf" in `folder`. Every ATTACK_ID must be in the attacks table
    // and every TRANSF_ID a unit type with a soldier view, else
    // "GLOBAL: Error linking '%s' to '%s' in file '%s'" (the attack, then the missing attack or
    // unit type, and "GTransf.dbf"); other failures throw the readers' KyDbException.
    CUnitTransformTable(const char* folder, IDBenvironment* env, const CGlobalData& holder);

    // Appends, in table order, the unit type of every row whose attack is `attack` and whose
    // soldier view answers IsSizeSmall equal to `small`. An identifier of a generated attack (DA,
    // AL, DC, AC) stands for the attack of the base type it was copied from. Rows whose unit type
    // is not (or no longer) found are skipped.
    void GetTransformations(const CNorvastID& attack, bool small, std::vector<CNorvastID>& out) const;

    size_t Size() const { return m_items.size(); }
    const CUnitTransformation& At(size_t index) const { return *m_items[index]; }
    void Append(const CNorvastID& attack, const CNorvastID& unitType);

private:
    // The attack of the table a (possibly generated) attack identifier stands for; empty when none.
    CNorvastID ResolveAttack(const CNorvastID& attack) const;

    const CGlobalData* m_holder;
    std::vector<refcount_ptr<CUnitTransformation>> m_items;
};

// Loader of slot 43 (after the unit types and the attacks).
std::unique_ptr<CUnitTransformTable> LoadUnitTransformations(const char* folder, IDBenvironment* env,
                                                             const CGlobalData& holder);
