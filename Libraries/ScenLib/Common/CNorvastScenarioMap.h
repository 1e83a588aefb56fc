#pragma once
// The object map of the server and the editor: every scenario object under its identifier, owned
// through counted pointers; the per-type identifier counters; the sets of identifiers added,
// changed and erased since the last reset (the server's refresh messages are built from them); and
// the streaming of the whole scenario through a stream environment.
//
// Inside a change batch the first fetch for change of an object keeps a copy of it (made through
// its stream routine, CloneScenarioObject), the table keeps a journal of its links, and every
// change of the sets is recorded; rolling back restores all of it, so the map saves to the same
// bytes as before the batch.
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "ScenLib/Common/CScenarioObjectTable.h"
#include "ScenLib/Common/INorvastObjectMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class INorvastStream;
class INorvastStreamEnv;

class CNorvastScenarioMap : public INorvastObjectMap {
public:
    using IdSet = KySet<CNorvastID>;

    // An empty map of 1013 buckets; every identifier counter starts at 0.
    explicit CNorvastScenarioMap(const CNorvastID& scenarioId);
    ~CNorvastScenarioMap() override;
    CNorvastScenarioMap(const CNorvastScenarioMap&) = delete;
    CNorvastScenarioMap& operator=(const CNorvastScenarioMap&) = delete;

    const CNorvastID& GetId() const override { return m_scenarioId; }
    int32_t GetObjectCount() const override { return static_cast<int32_t>(m_table.Size()); }
    IteratorPtr Begin() const override;
    IteratorPtr End() const override;
    // A position on the first object of identifier type `type` whose Next moves to the next object
    // of that type, in the map's order, ending equal to End(). Empty for a type outside 0..63.
    IteratorPtr BeginOfType(int type) const;
    INorScenarioObject* FindObject(const CNorvastID& id) const override;
    INorScenarioObject* FindObjectForChange(const CNorvastID& id) override;
    bool EraseObject(const CNorvastID& id) override;
    bool InsertObject(INorScenarioObject* object) override;
    CNorvastID CreateId(int type) override;
    CNorvastID GetNextId(int type) const override;
    void SetIdCounter(int type, int32_t counter) override;
    int64_t GetChangeCount() const override { return m_changeCount; }
    void CountAppliedChange() override { ++m_changeCount; }
    void BeginBatch() override;
    void CommitBatch() override;
    void RollBackBatch() override;
    // The number of batches open.
    int32_t GetBatchDepth() const { return static_cast<int32_t>(m_batches.size()); }

    // A copy of the whole map, object by object (CloneScenarioObject): the same identifier, order,
    // counters and change sets, and no batch open. Null when an object cannot be copied.
    std::unique_ptr<CNorvastScenarioMap> Clone() const;

    // A share of the object; empty when absent.
    refcount_ptr<INorScenarioObject> FindObjectShared(const CNorvastID& id) const;
    // Removes the object as EraseObject does, without releasing it: `object` receives the map's
    // share. False when absent.
    bool TakeObject(const CNorvastID& id, refcount_ptr<INorScenarioObject>& object);
    // As InsertObject, the map taking a share of an object the caller may also hold.
    bool InsertObjectShared(const refcount_ptr<INorScenarioObject>& object);
    // Puts `object` under the identifier of an existing entry, releasing the old one (a batch keeps
    // it); the change sets stay as they are. False when no entry has its identifier.
    bool ReplaceObject(const refcount_ptr<INorScenarioObject>& object);

    void ResetChanges();
    // Inserts the changed and then the added identifiers into `ids`.
    void GetChangedIds(IdSet& ids) const;
    void GetErasedIds(IdSet& ids) const;
    const IdSet& GetAddedSet() const { return m_added; }
    const IdSet& GetChangedSet() const { return m_changed; }
    const IdSet& GetErasedSet() const { return m_erased; }

    // Sets every counter to one above the highest counter in use of its type, then checks every
    // object in map order; false at the first invalid one (counters of objects not yet visited
    // stay as they are then). `firstInvalid`, when given, receives the identifier of that object.
    bool RebuildIdCounters(CNorvastID* firstInvalid = nullptr);
    // The counter of a type, 0 for a type outside 0..57.
    int32_t GetIdCounter(int type) const;

    // Writes or reads the whole scenario. False when the environment already has errors, or when
    // streaming fails: every exception ends here, its text added to the environment's errors. A
    // failed load takes back the objects it inserted.
    bool StreamObjects(INorvastStreamEnv* env);
    // Reads a whole scenario as StreamObjects does, then rebuilds the identifier counters, which
    // checks every object. A scenario whose object refers to what it does not hold is refused:
    // "Scenario: '<id>' CNorvastScenarioMap::LoadObjects: Invalid object" (the first such object)
    // goes to the environment's errors, and the objects and counters are as before the load.
    bool LoadScenario(INorvastStreamEnv* env);
    // The two directions of StreamObjects, after the count; they throw on failure.
    void SaveObjects(INorvastStream& stream, int32_t count);
    void LoadObjects(INorvastStream& stream, int32_t count);

    // The identifier the object count is streamed under: category S, the scenario's number, type OB
    // and counter 0.
    CNorvastID GetObjectCountId() const;

    // The table, for tests of its order and for walks that need no iterator object.
    const CScenarioObjectTable& GetTable() const { return m_table; }

private:
    // What one open batch rolls back to: the lengths of the two logs, the counters, and the objects
    // it has kept a copy of.
    struct Batch {
        size_t objects = 0;
        size_t sets = 0;
        int32_t counters[CNorvastID::kTypeCount] = {};
        int64_t changeCount = 0;
        IdSet copied;
    };
    // A change of membership of one of the three sets.
    struct SetChange {
        IdSet* set;
        CNorvastID id;
        bool inserted;
    };

    bool StreamObjectsInto(INorvastStreamEnv* env, KyVector<CNorvastID>& inserted);
    void TakeBackInserted(const KyVector<CNorvastID>& inserted);
    // Appends the identifiers it inserts to `inserted`, those of this load in increasing order.
    void LoadObjectsInto(INorvastStream& stream, int32_t count, KyVector<CNorvastID>& inserted);
    // Inserts or erases the identifier, recording the change while a batch is open.
    void ChangeSet(IdSet& set, const CNorvastID& id, bool insert);
    // Keeps the object's state for the innermost batch (once per batch); false when it cannot be
    // copied.
    bool KeepForBatch(const CScenarioObjectTable::Node& node);

    CNorvastID m_scenarioId;
    CScenarioObjectTable m_table;
    int32_t m_counters[CNorvastID::kTypeCount] = {};
    IdSet m_added;
    IdSet m_changed;
    IdSet m_erased;
    int64_t m_changeCount = 0;
    std::vector<Batch> m_batches;
    // What a rollback puts back, oldest first, where the identifier's entry holds `source` again:
    // a copy of the object as a batch first fetched it for change, whose fields go back into the
    // object itself; or the share ReplaceObject replaced with `source`.
    struct Kept {
        CNorvastID id;
        refcount_ptr<INorScenarioObject> source;
        refcount_ptr<INorScenarioObject> object;
        bool replaced;
    };
    std::vector<Kept> m_kept;
    std::vector<SetChange> m_setChanges;
};
