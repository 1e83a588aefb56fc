#pragma once
// The attacks table of the global data (slot 39): every attack of "GAttacks.dbf" by identifier,
// and the generated copies the unit generator adds while a game runs. Look-ups, insertions and
// iteration are safe across threads (CSharedObjectTable). Attacks have nothing to link.
#include "GlobalData/CSharedObjectTable.h"
#include "GlobalData/IAttack.h"

#include <functional>
#include <memory>

class IDBenvironment;

class CAttackTable : public CSharedObjectTable {
public:
    using MakeAttack = std::function<std::unique_ptr<IAttack>()>;

    // An empty table, for tables built in code: AddLoaded, then FinishLoading.
    CAttackTable() = default;
    // One attack per row of "GAttacks.dbf"; throws a KyDbException at the first bad row
    // (a second row of one identifier: "DB: Error duplicate record. id '%s', table '%s'").
    CAttackTable(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    ~CAttackTable() override;

    IAttack* Find(const CNorvastID& id) const { return static_cast<IAttack*>(CSharedObjectTable::Find(id)); }
    // False for null or an identifier already present (the attack then stays the caller's).
    bool Add(IAttack* attack) { return CSharedObjectTable::Add(attack); }
    IAttack* FindOrAdd(const CNorvastID& id, const MakeAttack& make);
    bool AddLoaded(IAttack* attack) { return CSharedObjectTable::AddLoaded(attack); }
};

// The attack of the loaded global data by identifier; null for an empty or unknown identifier, or
// when no global data is loaded.
const IAttack* FindGlobalAttack(const CNorvastID& id);

// Loader of slot 39.
std::unique_ptr<CAttackTable> LoadAttacks(const char* folder, IDBenvironment* env, const CGlobalData& holder);
