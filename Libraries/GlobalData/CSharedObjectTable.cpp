/*
 * Keeps records by identifier in two stores and owns them. Loading fills m_loaded through
 * AddLoaded until FinishLoading; later records go to m_added through Add or FindOrAdd, which hold
 * m_insert so that check and insertion are one step. Find reads m_loaded without a lock, then
 * m_added under m_addedLock.
 */
#include "GlobalData/CSharedObjectTable.h"

#include "GlobalData/KyDbException.h"

#include <algorithm>
#include <iterator>

CSharedObjectTable::~CSharedObjectTable() {
    for (Pair& pair : m_loaded)
        delete pair.second;
    for (auto& pair : m_added)
        delete pair.second;
}

// False means null or a duplicate identifier, and the record then stays the caller's to delete.
// The loading path takes no lock, so one thread at a time may fill the table.
bool CSharedObjectTable::AddLoaded(INorObject* record) {
    if (IsLoadingFinished()) return Add(record);
    if (!record) return false;
    return m_loaded.insert(Pair(record->GetId(), record)).second;
}

void CSharedObjectTable::FinishLoading() {
    std::lock_guard<std::recursive_mutex> insert(m_insert);
    if (IsLoadingFinished()) return;
    m_loaded.compact();
    // Stored after compact with release order, so a thread that sees the flag through an acquire
    // load also sees the compacted store.
    m_finished.store(true, std::memory_order_release);
}

INorObject* CSharedObjectTable::Find(const CNorvastID& id) const {
    auto at = m_loaded.find(id);
    if (at != m_loaded.end()) return at->second;
    return FindAdded(id);
}

INorObject* CSharedObjectTable::FindAdded(const CNorvastID& id) const {
    // While nothing has been added, lookups that miss the loaded records skip the shared lock.
    if (m_addedCount.load(std::memory_order_acquire) == 0) return nullptr;
    std::shared_lock<std::shared_mutex> read(m_addedLock);
    auto at = m_added.find(id);
    return at != m_added.end() ? at->second : nullptr;
}

// The caller holds m_insert and has found the identifier absent; for a duplicate, emplace would
// store nothing while the count still rose.
void CSharedObjectTable::InsertAdded(INorObject* record) {
    {
        std::unique_lock<std::shared_mutex> write(m_addedLock);
        m_added.emplace(record->GetId(), record);
    }
    m_addedCount.fetch_add(1, std::memory_order_release);
}

bool CSharedObjectTable::Add(INorObject* record) {
    if (!record) return false;
    std::lock_guard<std::recursive_mutex> insert(m_insert);
    if (Find(record->GetId())) return false;
    InsertAdded(record);
    return true;
}

// The mutex is recursive, so make may call Add or FindOrAdd on this table from the same thread.
INorObject* CSharedObjectTable::FindOrAdd(const CNorvastID& id, const MakeRecord& make) {
    std::lock_guard<std::recursive_mutex> insert(m_insert);
    if (INorObject* found = Find(id)) return found;
    if (!make) return nullptr;
    std::unique_ptr<INorObject> record = make();
    // A record with another identifier is destroyed here by its unique_ptr and never enters the
    // table.
    if (!record || record->GetId() != id) return nullptr;
    // The builder may itself have inserted this identifier; the first record stays.
    if (INorObject* found = Find(id)) return found;
    INorObject* added = record.release();
    InsertAdded(added);
    return added;
}

size_t CSharedObjectTable::Size() const {
    return m_loaded.size() + m_addedCount.load(std::memory_order_acquire);
}

std::vector<CSharedObjectTable::Pair> CSharedObjectTable::Snapshot() const {
    std::vector<Pair> added;
    if (m_addedCount.load(std::memory_order_acquire) != 0) {
        std::shared_lock<std::shared_mutex> read(m_addedLock);
        added.assign(m_added.begin(), m_added.end());
    }
    std::vector<Pair> all;
    all.reserve(m_loaded.size() + added.size());
    auto less = [](const Pair& a, const Pair& b) { return a.first < b.first; };
    // Merging needs both ranges in identifier order and keeps it: loaded 2, 5 and added 3 give 2,
    // 3, 5. The pointers still belong to the table.
    std::merge(m_loaded.begin(), m_loaded.end(), added.begin(), added.end(), std::back_inserter(all), less);
    return all;
}

void CheckGlobalLink(const CNorvastID& record, const CNorvastID& value, const CSharedObjectTable* target,
                     const char* file) {
    // An empty identifier means no link and passes; any other value needs a target table that
    // holds it, so a null target throws too.
    if (value.IsEmpty()) return;
    if (!target || !target->Find(value)) ThrowGlobalLinkError(record, value, file);
}
