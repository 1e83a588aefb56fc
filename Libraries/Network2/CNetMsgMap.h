#pragma once
// One receiver's message map, and the registry that offers each received buffer to every map
// registered on it, in the order of registration. A registry, its maps and their receivers belong to
// one thread.
#include "KyBase/KyMap.h"
#include "KyBase/quick_string.h"
#include "KyBase/refcount_ptr.h"
#include "Network2/CNetMsgMapEntry.h"

#include <cstdint>
#include <list>
#include <vector>

class CNetMsgMapRegistry;

class CNetMsgMap {
public:
    // Registers the map on `registry` (at the end of its list); null leaves it unregistered.
    explicit CNetMsgMap(CNetMsgMapRegistry* registry);
    // Unregisters the map, then releases its entries.
    ~CNetMsgMap();
    CNetMsgMap(const CNetMsgMap&) = delete;
    CNetMsgMap& operator=(const CNetMsgMap&) = delete;

    // Takes the entry under its message name, cut to 36 characters. A name already present keeps its
    // first entry; the new one is then deleted. Null is ignored. Answers false, as callers expect.
    bool AddEntry(CNetMsgMapEntry* entry);
    bool HasEntry(const char* name) const;
    // NoEntry when the name is absent, else what the entry did.
    ENetMsgDispatch Dispatch(const char* name, const uint8_t* buffer, uint32_t from, uint32_t to);

    CNetMsgMapRegistry* GetRegistry() const { return m_registry; }

private:
    friend class CNetMsgMapRegistry;
    using Key = quick_string<37>;

    CNetMsgMapRegistry* m_registry = nullptr;
    KyMap<Key, refcount_ptr<CNetMsgMapEntry>> m_entries;
};

class CNetMsgMapRegistry {
public:
    CNetMsgMapRegistry() = default;
    // Maps still registered are detached: they outlive the registry unregistered.
    ~CNetMsgMapRegistry();
    CNetMsgMapRegistry(const CNetMsgMapRegistry&) = delete;
    CNetMsgMapRegistry& operator=(const CNetMsgMapRegistry&) = delete;

    // Appends the map; false when it is already registered (here or on another registry) or null.
    bool Register(CNetMsgMap* map);
    // Removes the map. A running dispatch that would offer the buffer to it next moves on to the
    // following map, so a handler may destroy its own map or another one.
    bool Unregister(CNetMsgMap* map);

    // Offers a framed buffer (of up to 0x80000 readable bytes) to every map, in registration order,
    // maps registered by a handler included. Answers the number of maps whose handler was called:
    // 0 for a buffer whose marker, size (44..0x80000) or name field (no zero in its 36 bytes) is
    // wrong, for an unknown class, and for a message whose fields run past its size.
    int32_t Dispatch(const uint8_t* buffer, uint32_t from, uint32_t to);

    size_t GetMapCount() const { return m_maps.size(); }

private:
    using MapList = std::list<CNetMsgMap*>;
    MapList m_maps;
    // The next map each running dispatch offers the buffer to; more than one only when a handler
    // dispatches again.
    std::vector<MapList::iterator> m_cursors;
};
