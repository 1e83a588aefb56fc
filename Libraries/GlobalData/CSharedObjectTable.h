#pragma once
// A table of global records keyed by identifier that may grow while other threads read it: the
// unit generator adds unit types and attacks during play while the server and UI threads look them
// up. The records loaded at start sit in a sorted vector that never changes once loading is
// finished, so their look-ups take no lock; later additions go into a second sorted container
// behind a reader-writer lock. Records never move (the table holds pointers) and live until the
// table is destroyed, so a record pointer handed out stays valid while the table lives.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/ky_o_c_s.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

class CSharedObjectTable {
public:
    using Pair = std::pair<CNorvastID, INorObject*>;
    // Builds the record of an identifier for FindOrAdd; may answer null (nothing is added).
    using MakeRecord = std::function<std::unique_ptr<INorObject>()>;

    CSharedObjectTable() = default;
    CSharedObjectTable(const CSharedObjectTable&) = delete;
    CSharedObjectTable& operator=(const CSharedObjectTable&) = delete;
    // Deletes every record, loaded and added.
    virtual ~CSharedObjectTable();

    // Loading (one thread, no readers yet): inserts into the loaded part. False for a null record or
    // an identifier already present; the record then stays the caller's. After FinishLoading it is
    // Add.
    bool AddLoaded(INorObject* record);
    // Ends loading: compacts the loaded part, which never changes afterwards.
    void FinishLoading();
    bool IsLoadingFinished() const { return m_finished.load(std::memory_order_acquire); }

    // Any thread: the record of that identifier, or null.
    INorObject* Find(const CNorvastID& id) const;
    // Any thread: inserts a record among the additions. False for a null record or an identifier
    // already present (the record then stays the caller's).
    bool Add(INorObject* record);
    // Any thread, in one step with respect to every other insertion: the record of `id` when
    // present; otherwise calls `make` and inserts what it builds. Null when `make` answers null or
    // builds a record of another identifier (which is deleted). `make` may look records up in this
    // table and in others, and may add to other tables, taking their insertion lock while this one's
    // is held: tables that build into each other keep one order (units before attacks). An
    // exception from `make` leaves the table as it was and passes on.
    INorObject* FindOrAdd(const CNorvastID& id, const MakeRecord& make);

    // The number of records, loaded and added.
    size_t Size() const;
    size_t LoadedSize() const { return m_loaded.size(); }
    // Every record, loaded and added, in identifier order, as they are at the moment of the call;
    // the copy can be walked while other threads insert.
    std::vector<Pair> Snapshot() const;
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const Pair& pair : Snapshot())
            visit(pair.first, pair.second);
    }
    // The loaded part in identifier order; fixed once loading is finished.
    const Pair* LoadedBegin() const { return m_loaded.begin(); }
    const Pair* LoadedEnd() const { return m_loaded.end(); }

private:
    INorObject* FindAdded(const CNorvastID& id) const;
    // Inserts among the additions; the caller holds m_insert and has checked the identifier.
    void InsertAdded(INorObject* record);

    ky_o_c_s<Pair> m_loaded;
    std::atomic<bool> m_finished{false};

    // Serialises every insertion, so that a check and the insertion that follows it are one step.
    // Recursive: a builder called by FindOrAdd may insert into the same table.
    mutable std::recursive_mutex m_insert;
    // Guards m_added against readers; held exclusively only while a pair is put in.
    mutable std::shared_mutex m_addedLock;
    std::map<CNorvastID, INorObject*> m_added;
    // Lets look-ups skip the lock while nothing has been added.
    std::atomic<size_t> m_addedCount{0};
};

// The link check against a shared table: the empty identifier needs no target; any other must be
// found in `target` (a missing table finds nothing), else
// "GLOBAL: Error linking '%s' to '%s' in file '%s'".
void CheckGlobalLink(const CNorvastID& record, const CNorvastID& value, const CSharedObjectTable* target,
                     const char* file);
