/*
 * Builds the table of noble actions from its database file and finds an action by its category.
 * The loader constructs the table object, which turns each row into a record and keeps it once no
 * earlier record has the same category. The holder supplies the enumeration table and the texts
 * that the rows refer to.
 */
#include "GlobalData/CNobleAction.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

CNobleAction::CNobleAction(CDBTable& table, const CGlobalData& holder) {
    DbReadId(m_id, table, "ACTION_ID");
    ReadEnumField(m_category, table, "CATEGORY", holder.GetEnumTable<LNobleActionCat>());
    DbReadInt(m_chance, table, "CHANCE", kMinChance, kMaxChance);
    DbReadTextRef(m_name, table, "NAME_TXT", holder.GetTexts());
    DbReadTextRef(m_description, table, "DESC_TXT", holder.GetTexts());
}

CNobleActionTable::CNobleActionTable(const char* folder, IDBenvironment* env, const CGlobalData& holder) {
    CDBTable table = OpenGlobalDbTable(env, folder, kFileName, "");
    for (; !table.Eof(); table.Next()) {
        // Owned by the counted pointer from the start, so the duplicate throw below does not leak
        // the record.
        refcount_ptr<CNobleAction> action(new CNobleAction(table, holder));
        // The kind is the key; identifiers may repeat.
        if (FindByCategory(action->GetCategory()))
            ThrowDbDuplicateRecordNumber(table.GetName(), action->GetCategory().GetValue());
        m_actions.push_back(action);
    }
}

const CNobleAction* CNobleActionTable::FindByCategory(const LNobleActionCat& category) const {
    // An unresolved category matches nothing, whatever value it or a stored record carries.
    if (!category.IsResolved()) return nullptr;
    for (const refcount_ptr<CNobleAction>& action : m_actions)
        if (action->GetCategory().GetValue() == category.GetValue()) return action.get();
    return nullptr;
}

std::unique_ptr<CNobleActionTable> LoadNobleActions(CGlobalDataTables&, const char* folder,
                                                    IDBenvironment* env, CGlobalData& holder) {
    return std::make_unique<CNobleActionTable>(folder, env, holder);
}
