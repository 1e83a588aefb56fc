/*
 * Loads item types from their table into an owning list, finds them by identifier and links them.
 * The constructor does all the reading, so a list read from a folder is either complete or not
 * built at all, and Link is a separate pass over the finished list. The list stores raw pointers,
 * which Clear deletes.
 */
#include "GlobalData/TItemTypeList.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CItemBase.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBTable.h"

TItemTypeList::TItemTypeList(const char* folder, IDBenvironment* env, const CGlobalData& holder) {
    try {
        CDBTable table = OpenGlobalDbTable(env, folder, kFileName, "");
        for (; !table.Eof(); table.Next()) {
            LItemCategory category;
            ReadEnumField(category, table, "ITEM_CAT", holder.GetEnumTable<LItemCategory>());
            std::unique_ptr<IItem> item = CreateItemType(category, table, holder);
            // The list receives the raw pointer while `item` still owns the object, and release
            // follows only a successful insert. On a duplicate, `item` frees the new object and
            // Clear frees those already listed, so nothing is deleted twice.
            if (!m_items.insert(Pair(item->GetId(), item.get())).second) {
                char id[CNorvastID::kTextSize];
                ThrowDbFormatted("ItemList: Duplicate item '%s'. Table '%s'", item->GetId().ToString(id),
                                 table.GetName());
            }
            item.release();
        }
        m_items.compact();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        Clear();
        throw;
    }
}

TItemTypeList::~TItemTypeList() {
    Clear();
}

void TItemTypeList::Clear() {
    for (Pair& pair : m_items)
        delete pair.second;
    m_items.clear();
}

const IItem* TItemTypeList::Find(const CNorvastID& id) const {
    const_iterator at = m_items.find(id);
    return at != m_items.end() ? at->second : nullptr;
}

void TItemTypeList::Link(const CGlobalData& holder) const {
    for (const Pair& pair : m_items)
        pair.second->Link(holder);
}

std::unique_ptr<TItemTypeList> LoadItemTypes(CGlobalDataTables&, const char* folder, IDBenvironment* env,
                                             CGlobalData& holder) {
    return std::make_unique<TItemTypeList>(folder, env, holder);
}
