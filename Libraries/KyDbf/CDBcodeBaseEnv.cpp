#include "KyDbf/CDBcodeBaseEnv.h"

#include "KyBase/CKyLock.h"
#include "KyBase/KyStrUtil.h"
#include "KyDbf/CDBcodeBaseTable.h"

#include <cstring>
#include <memory>

namespace {

// The outcome of the last open per thread.
thread_local ky::DbfError t_lastOpenError = ky::DbfError::None;

} // namespace

CDBcodeBaseEnv::CDBcodeBaseEnv()
    : m_library(new CDBLibraryEnv()), m_cache(KyHashMap<b_s, EntryList>::kDefaultBuckets),
      m_section(ky::CreateCriticalSection()) {}

CDBcodeBaseEnv::~CDBcodeBaseEnv() {
    {
        CKyLock lock(m_section);
        lock.Enter();
        EmptyCache();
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
    // The name's list is looked up once, made empty for a name not cached yet; an open that fails
    // leaves no list behind, so a list is never empty.
    auto [found, added] = m_cache.try_emplace(MakeKey(name));
    EntryList& list = found->second;
    auto table = std::make_unique<CDBcodeBaseTable>();
    const bool ok = !list.empty() ? table->OpenClone(*list.front().table, filter)
                                  : table->Open(m_library, name, filter, 0);
    t_lastOpenError = m_library->errorCode;
    if (!ok) {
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
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        for (CacheEntry& entry : it->second) {
            for (CDBTable* handle : entry.handles)
                handle->ClearEnvironment();
            entry.handles.clear();
            delete entry.table;
            entry.table = nullptr;
        }
        it = m_cache.erase(it);
    }
    m_entries.clear();
}

size_t CDBcodeBaseEnv::TableCount() {
    CKyLock lock(m_section);
    lock.Enter();
    size_t n = 0;
    for (const auto& [key, list] : m_cache)
        n += list.size();
    return n;
}

size_t CDBcodeBaseEnv::TableCount(const char* name) {
    CKyLock lock(m_section);
    lock.Enter();
    auto found = m_cache.find(MakeKey(name));
    return found == m_cache.end() ? 0 : found->second.size();
}

int32_t CDBcodeBaseEnv::HandleCount(const IDBTable* table) {
    CKyLock lock(m_section);
    lock.Enter();
    // By address alone: the table may be gone already.
    const CacheEntry* entry = FindEntry(table);
    return entry ? int32_t(entry->handles.size()) : -1;
}
