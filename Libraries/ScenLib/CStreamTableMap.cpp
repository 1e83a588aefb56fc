#include "ScenLib/CStreamTableMap.h"

#include "ScenLib/INorvastStream.h"

#include <cstring>

bool StreamKeyListLess::operator()(const CStreamKeys& a, const CStreamKeys& b) const {
    if (a.GetCount() != b.GetCount()) return a.GetCount() < b.GetCount();
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        const int order = std::strcmp(a.GetKey(i)->value.c_str(), b.GetKey(i)->value.c_str());
        if (order != 0) return order < 0;
    }
    return false;
}

CStreamTableMap::CStreamTableMap() : m_tables(kInitialBuckets) {}

CStreamTableMap::~CStreamTableMap() {
    Clear();
}

bool CStreamTableMap::IsValidTableName(const char* table) {
    return table && std::strlen(table) <= kMaxTableName;
}

INorvastStream* CStreamTableMap::Find(const char* table, const CStreamKeys& keys) const {
    if (!IsValidTableName(table)) return nullptr;
    auto node = m_tables.find(Name(table));
    if (node == m_tables.end()) return nullptr;
    auto entry = node->second.find(keys);
    return entry == node->second.end() ? nullptr : entry->second.get();
}

bool CStreamTableMap::Insert(const char* table, const CStreamKeys& keys,
                             const refcount_ptr<INorvastStream>& stream) {
    if (!stream || !IsValidTableName(table) || Find(table, keys)) return false;
    return m_tables[Name(table)].insert({keys, stream}).second;
}

void CStreamTableMap::Clear() {
    // Emptied table by table first, so a stream's destructor never runs while the hash table is
    // being taken apart.
    for (auto& node : m_tables)
        node.second.clear();
    m_tables.clear();
}
