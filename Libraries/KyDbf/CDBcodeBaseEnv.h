#pragma once
// The one dBASE environment of the process. It opens tables and keeps every opened table in a
// cache keyed by its upper-cased file name: a later open of a cached name is a clone of the first
// table of that name (same file, own position and filter) and does not read the file's header
// again. Tables stay open while any user (a CProxyCodeBaseEnv) lives, a table whose handles all
// went holding no block of its file's records; when the last user goes,
// every handle is unbound and every table closed, which writes back changes and packs out deleted
// records. The closed tables are kept, holding nothing of their files, for the next opens: the
// first table of a name for the next open of that name (a scenario transfer opens the same tables
// each time), the clones for any clone, so that a transfer allocates no tables. Opening and the handle books
// are serialised by one critical section; moving through a table and reading or writing it take no lock (one
// thread uses a table at a time).
#include "KyBase/KyHashMap.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"
#include "KyDbf/CDBLibraryEnv.h"
#include "KyDbf/IDBenvironment.h"
#include "PlatformBase/KyCriticalSection.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CDBcodeBaseTable;

class CDBcodeBaseEnv : public IDBenvironment {
public:
    // Names are cut to this many characters for the cache key; a longer name is refused.
    static constexpr size_t kMaxName = 260;

    CDBcodeBaseEnv();
    // Unbinds every handle and closes every table still cached.
    ~CDBcodeBaseEnv() override;
    CDBcodeBaseEnv(const CDBcodeBaseEnv&) = delete;
    CDBcodeBaseEnv& operator=(const CDBcodeBaseEnv&) = delete;

    CDBTable OpenTable(const char* name, const char* filter, int unused = 0) override;
    const char* TrueLiteral() override;
    // The text of the last open made on the calling thread, so that two threads opening at once
    // each learn their own reason.
    const char* ErrorText() override;
    // Every table is its own: the handle's table as it is.
    IDBTable* Resolve(IDBTable* table) final { return table; }
    void AddRef(CDBTable* handle, IDBTable* table) override;
    void Release(CDBTable* handle, IDBTable* table) override;

    // The users: a proxy's construction and destruction. The last user's going empties the cache.
    void AddUser();
    void RemoveUser();
    int32_t UserCount();

    // The cache key of a name: cut to kMaxName characters and upper-cased.
    static b_s MakeKey(const char* name);
    // What the cache holds: tables of every name, tables cached under the key of `name`, and the
    // handles bound to one table (-1 when the table is not cached).
    size_t TableCount();
    size_t TableCount(const char* name);
    int32_t HandleCount(const IDBTable* table);

private:
    struct CacheEntry {
        CDBcodeBaseTable* table = nullptr; // owned
        // A set: a table can have thousands of handles (copies of one handle among them), and
        // each handle's release finds itself at once.
        std::unordered_multiset<CDBTable*> handles;
    };
    using EntryList = KyList<CacheEntry>;
    // A name's open tables, the first one the source of the clones, and a closed table kept for
    // the name's next first open (owned, or null). A name with neither is not kept.
    struct NameEntry {
        EntryList list;
        CDBcodeBaseTable* spare = nullptr;
    };
    // Names kept with a closed table at most, and closed clones kept for any name.
    static constexpr size_t kMaxSpareNames = 256;
    static constexpr size_t kMaxSpareClones = 64;

    CacheEntry* FindEntry(const IDBTable* table);
    void EmptyCache();
    // A closed table for an open: the name's own when it is the name's first, else a kept clone,
    // else a new one. Closed tables go back to be kept, or are deleted past the bounds.
    CDBcodeBaseTable* TakeSpare(NameEntry& entry);
    void KeepSpare(NameEntry* entry, CDBcodeBaseTable* table);
    void DeleteSpares();

    CDBLibraryEnv* m_library;
    KyHashMap<b_s, NameEntry> m_cache;
    std::vector<CDBcodeBaseTable*> m_spareClones; // owned
    // Every cached table's entry by the table's address: a scenario's transfer opens a clone per
    // stream, thousands of one name, and each handle's coming and going finds its entry here.
    std::unordered_map<const IDBTable*, CacheEntry*> m_entries;
    int32_t m_users = 0;
    ky::CriticalSection* m_section;
};
