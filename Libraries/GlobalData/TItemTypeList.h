#pragma once
// The item types of the global data ("GItem.dbf"), sorted by identifier. The list owns its items.
#include "GlobalData/IItem.h"
#include "GlobalData/ky_o_c_s.h"

#include <memory>
#include <utility>

class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

class TItemTypeList {
public:
    static constexpr const char* kFileName = "GItem.dbf";
    using Pair = std::pair<CNorvastID, IItem*>;
    using const_iterator = const Pair*;

    TItemTypeList() = default;
    // Reads every row of "GItem.dbf" in `folder`: ITEM_CAT chooses the class, which reads its
    // fields. A second row of one identifier throws "ItemList: Duplicate item '%s'. Table '%s'".
    TItemTypeList(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    TItemTypeList(const TItemTypeList&) = delete;
    TItemTypeList& operator=(const TItemTypeList&) = delete;
    ~TItemTypeList();

    // The item type of that identifier, or null.
    const IItem* Find(const CNorvastID& id) const;
    const_iterator Begin() const { return m_items.begin(); }
    const_iterator End() const { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    size_t Size() const { return m_items.size(); }

    // Links every item in identifier order.
    void Link(const CGlobalData& holder) const;

private:
    void Clear();

    ky_o_c_s<Pair> m_items;
};

// The loader of slot 41.
std::unique_ptr<TItemTypeList> LoadItemTypes(CGlobalDataTables& tables, const char* folder,
                                             IDBenvironment* env, CGlobalData& holder);
