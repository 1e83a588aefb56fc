#include "KyDbf/CDBcodeBaseEnv.h"

#include "KyBase/CKyLock.h"
#include "KyBase/KyStrUtil.h"
#include "KyDbf/CDBcodeBaseTable.h"

#include <cstring>
#include <memory>
#include <utility>

namespace {

// The outcome of the last open per thread.
thread_local ky::DbfError t_lastOpenError = ky::DbfError::None;

} // namespace

CDBcodeBaseEnv::CDBcodeBaseEnv()
    : m_library(new CDBLibraryEnv()), m_cache(KyHashMap<b_s, NameEntry>::kDefaultBuckets),
      m_section(ky::CreateCriticalSection()) {
    m_spareClones.reserve(kMaxSpareClones);
}

CDBcodeBaseEnv::~CDBcodeBaseEnv() {
    {
        CKyLock lock(m_section);
        lock.Enter();
        EmptyCache();
        DeleteSpares();
    }
    ky::DeleteCriticalSection(m_section);
    delete m_library;
}

b_s CDBcodeBaseEnv::MakeKey(const char* name) {
    char key[kMaxName + 1];
    StrCopyN(key, name, sizeof key);
    // What StrUpper gives in the C locale the program keeps: ASCII letters only.
    for (char* c = key; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    return b_s(key);
}

CDBTable CDBcodeBaseEnv::OpenTable(const char* name, const char* filter, int) {
    CKyLock lock(m_section);
    lock.Enter();
    // A longer name would share its key with every name of the same first 260 characters and
    // come back as a clone of another file.
    if (!name || std::strlen(name) > kMaxName) {
        m_library->errorCode = ky::DbfError::OpenFailed;
        t_lastOpenError = m_library->errorCode;
        return CDBTable();
    }
    // The name's entry is looked up once, made for a name not cached yet; an open that fails
    // leaves no new entry behind.
    auto [found, added] = m_cache.try_emplace(MakeKey(name));
    NameEntry& named = found->second;
    EntryList& list = named.list;
    std::unique_ptr<CDBcodeBaseTable> table(TakeSpare(named));
    const bool ok = !list.empty() ? table->OpenClone(*list.front().table, filter)
                                  : table->Open(m_library, name, filter, 0);
    t_lastOpenError = m_library->errorCode;
    if (!ok) {
        // A failed open leaves the table closed.
        KeepSpare(added ? nullptr : &named, table.release());
        if (added) m_cache.erase(found);
        return CDBTable();
    }
    CacheEntry& entry = list.emplace_back();
    entry.table = table.get();
    m_entries[entry.table] = &entry;
    return MakeHandle(table.release());
}

const char* CDBcodeBaseEnv::TrueLiteral() {
    return ".T.";
}

const char* CDBcodeBaseEnv::ErrorText() {
    return ky::DbfErrorText(t_lastOpenError);
}

CDBcodeBaseEnv::CacheEntry* CDBcodeBaseEnv::FindEntry(const IDBTable* table) {
    if (!table) return nullptr;
    auto found = m_entries.find(table);
    return found == m_entries.end() ? nullptr : found->second;
}

void CDBcodeBaseEnv::AddRef(CDBTable* handle, IDBTable* table) {
    CKyLock lock(m_section);
    lock.Enter();
    if (CacheEntry* entry = FindEntry(table)) entry->handles.insert(handle);
}

void CDBcodeBaseEnv::Release(CDBTable* handle, IDBTable* table) {
    CKyLock lock(m_section);
    lock.Enter();
    if (CacheEntry* entry = FindEntry(table)) {
        if (auto it = entry->handles.find(handle); it != entry->handles.end()) entry->handles.erase(it);
        // A table left without handles stays open while the users live (a save keeps the tables
        // its check opened for its write): it holds no block that the writes of its clones would
        // otherwise have to copy before changing it.
        if (entry->handles.empty()) entry->table->LetBlockGo();
    }
    if (handle) handle->ClearEnvironment();
}

void CDBcodeBaseEnv::AddUser() {
    CKyLock lock(m_section);
    lock.Enter();
    ++m_users;
}

void CDBcodeBaseEnv::RemoveUser() {
    CKyLock lock(m_section);
    lock.Enter();
    if (m_users > 0 && --m_users == 0) EmptyCache();
}

int32_t CDBcodeBaseEnv::UserCount() {
    CKyLock lock(m_section);
    lock.Enter();
    return m_users;
}

void CDBcodeBaseEnv::EmptyCache() {
    for (auto& [key, named] : m_cache) {
        for (CacheEntry& entry : named.list) {
            for (CDBTable* handle : entry.handles)
                handle->ClearEnvironment();
            entry.handles.clear();
            // Closed as deleting it would close it; the first is kept for the name's next open.
            entry.table->Recycle();
            KeepSpare(&named, entry.table);
            entry.table = nullptr;
        }
        named.list.clear();
    }
    m_entries.clear();
    // Past the bound the names are let go with their tables.
    if (m_cache.size() > kMaxSpareNames) DeleteSpares();
}

CDBcodeBaseTable* CDBcodeBaseEnv::TakeSpare(NameEntry& entry) {
    if (entry.list.empty() && entry.spare) return std::exchange(entry.spare, nullptr);
    if (!m_spareClones.empty()) {
        CDBcodeBaseTable* table = m_spareClones.back();
        m_spareClones.pop_back();
        return table;
    }
    return new CDBcodeBaseTable();
}

void CDBcodeBaseEnv::KeepSpare(NameEntry* entry, CDBcodeBaseTable* table) {
    if (entry && !entry->spare)
        entry->spare = table;
    else if (m_spareClones.size() < kMaxSpareClones)
        m_spareClones.push_back(table);
    else
        delete table;
}

void CDBcodeBaseEnv::DeleteSpares() {
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (!it->second.list.empty()) {
            ++it;
            continue;
        }
        delete it->second.spare;
        it = m_cache.erase(it);
    }
    for (CDBcodeBaseTable* table : m_spareClones)
        delete table;
    m_spareClones.clear();
}

size_t CDBcodeBaseEnv::TableCount() {
    CKyLock lock(m_section);
    lock.Enter();
    size_t n = 0;
    for (const auto& [key, named] : m_cache)
        n += named.list.size();
    return n;
}

size_t CDBcodeBaseEnv::TableCount(const char* name) {
    CKyLock lock(m_section);
    lock.Enter();
    auto found = m_cache.find(MakeKey(name));
    return found == m_cache.end() ? 0 : found->second.list.size();
}

int32_t CDBcodeBaseEnv::HandleCount(const IDBTable* table) {
    CKyLock lock(m_section);
    lock.Enter();
    // By address alone: the table may be gone already.
    const CacheEntry* entry = FindEntry(table);
    return entry ? int32_t(entry->handles.size()) : -1;
}
