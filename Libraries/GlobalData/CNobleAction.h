#pragma once
// The secret operations a noble can attempt ("GAction.dbf"): one record per kind of action, with
// its base chance of success and its texts. The server, the noble-action screens and the computer
// players look an action up by its kind.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/CTextRef.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

class CDBTable;
class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

class CNobleAction {
public:
    static constexpr int32_t kMinChance = 1;
    static constexpr int32_t kMaxChance = 100;

    CNobleAction() = default;
    // Reads the current row: ACTION_ID, CATEGORY, CHANCE (1..100), NAME_TXT, DESC_TXT.
    CNobleAction(CDBTable& table, const CGlobalData& holder);

    const CNorvastID& GetId() const { return m_id; }
    const LNobleActionCat& GetCategory() const { return m_category; }
    // The base chance of success, in percent.
    int32_t GetChance() const { return m_chance; }
    const char* GetName() const { return m_name.GetText(); }
    const char* GetDescription() const { return m_description.GetText(); }
    const CTextRef& GetNameRef() const { return m_name; }
    const CTextRef& GetDescriptionRef() const { return m_description; }

private:
    CNorvastID m_id;
    LNobleActionCat m_category;
    int32_t m_chance = 0;
    CTextRef m_name;
    CTextRef m_description;
};

// The actions in table order, at most one per kind.
class CNobleActionTable {
public:
    static constexpr const char* kFileName = "GAction.dbf";

    CNobleActionTable() = default;
    // Reads every row of "GAction.dbf" in `folder`; the first bad row throws a KyDbException, and a
    // second row of one kind throws "DB: Error duplicate record. id '%d', table '%s'".
    CNobleActionTable(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    CNobleActionTable(const CNobleActionTable&) = delete;
    CNobleActionTable& operator=(const CNobleActionTable&) = delete;

    // The action of that kind, or null; null at once for a constant not bound to its table.
    const CNobleAction* FindByCategory(const LNobleActionCat& category) const;
    size_t GetCount() const { return m_actions.size(); }
    // The action at `index` in table order (below GetCount).
    const CNobleAction* GetAt(size_t index) const { return m_actions[index].get(); }

private:
    KyVector<refcount_ptr<CNobleAction>> m_actions;
};

// The loader of slot 42.
std::unique_ptr<CNobleActionTable> LoadNobleActions(CGlobalDataTables& tables, const char* folder,
                                                    IDBenvironment* env, CGlobalData& holder);
