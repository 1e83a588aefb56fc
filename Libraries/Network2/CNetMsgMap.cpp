#include "Network2/CNetMsgMap.h"

#include <algorithm>
#include <cstring>

CNetMsgMap::CNetMsgMap(CNetMsgMapRegistry* registry) {
    if (registry) registry->Register(this);
}

CNetMsgMap::~CNetMsgMap() {
    if (m_registry) m_registry->Unregister(this);
    m_entries.clear();
}

bool CNetMsgMap::AddEntry(CNetMsgMapEntry* entry) {
    if (!entry) return false;
    refcount_ptr<CNetMsgMapEntry> owned(entry);
    Key key;
    key.assign_cut(entry->GetMessageName());
    m_entries.try_emplace(key, owned);
    return false;
}

bool CNetMsgMap::HasEntry(const char* name) const {
    Key key;
    key.assign_cut(name);
    return m_entries.find(key) != m_entries.end();
}

ENetMsgDispatch CNetMsgMap::Dispatch(const char* name, const uint8_t* buffer, uint32_t from, uint32_t to) {
    Key key;
    key.assign_cut(name);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return ENetMsgDispatch::NoEntry;
    // The handler may destroy this map: the entry is kept alive until it returns, and nothing of the
    // map is touched after.
    refcount_ptr<CNetMsgMapEntry> entry = it->second;
    return entry->Dispatch(buffer, from, to);
}

CNetMsgMapRegistry::~CNetMsgMapRegistry() {
    for (CNetMsgMap* map : m_maps)
        map->m_registry = nullptr;
}

bool CNetMsgMapRegistry::Register(CNetMsgMap* map) {
    if (!map || map->m_registry) return false;
    m_maps.push_back(map);
    map->m_registry = this;
    // A dispatch that has reached the end picks the new map up.
    for (auto& cursor : m_cursors)
        if (cursor == m_maps.end()) cursor = std::prev(m_maps.end());
    return true;
}

bool CNetMsgMapRegistry::Unregister(CNetMsgMap* map) {
    if (!map || map->m_registry != this) return false;
    auto it = std::find(m_maps.begin(), m_maps.end(), map);
    if (it == m_maps.end()) return false;
    for (auto& cursor : m_cursors)
        if (cursor == it) ++cursor;
    m_maps.erase(it);
    map->m_registry = nullptr;
    return true;
}

int32_t CNetMsgMapRegistry::Dispatch(const uint8_t* buffer, uint32_t from, uint32_t to) {
    if (!NetMsgCheckHeader(buffer)) return 0;
    // NetMsgCheckHeader found the zero inside the field: the name is never read beyond it.
    const char* name = reinterpret_cast<const char*>(buffer + kNetMsgNameOffset);
    int32_t count = 0;
    size_t level = m_cursors.size();
    m_cursors.push_back(m_maps.begin());
    while (m_cursors[level] != m_maps.end()) {
        CNetMsgMap* map = *m_cursors[level];
        // Advanced before the handler runs, so removing this map or the next one keeps the walk
        // on the remaining maps.
        ++m_cursors[level];
        if (map->HasEntry(name) && NetMsgDelivered(map->Dispatch(name, buffer, from, to))) ++count;
    }
    m_cursors.pop_back();
    return count;
}
