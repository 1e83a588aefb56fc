#pragma once
// The interface all code reads and changes a scenario through: objects by identifier, fresh
// identifiers per type, and iteration in the map's own order. The server and the editor hold a
// CNorvastScenarioMap; the client's data cache implements it again over its copy.
#include "GlobalData/CNorvastID.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>

class INorScenarioObject;

class INorvastObjectMap {
public:
    // A position in the map's order. Invalid once its entry is removed or the map grows.
    class Iterator {
    public:
        virtual ~Iterator();
        // True when both stand on the same entry (or both at the end of the same map).
        virtual bool Equals(const Iterator& other) const = 0;
        // The identifier of the object it stands on; null at the end.
        virtual const CNorvastID* GetCurrentId() const = 0;
        // Advances and returns itself; at the end it stays there.
        virtual Iterator& Next() = 0;
    };
    using IteratorPtr = refcount_ptr<Iterator>;

    virtual ~INorvastObjectMap();
    // The identifier of the scenario the map holds.
    virtual const CNorvastID& GetId() const = 0;
    virtual int32_t GetObjectCount() const = 0;
    virtual IteratorPtr Begin() const = 0;
    virtual IteratorPtr End() const = 0;
    // For reading; null when absent.
    virtual INorScenarioObject* FindObject(const CNorvastID& id) const = 0;
    // For changing: records the identifier in the changed set; null when absent (or when a change
    // batch cannot keep a copy of the object).
    virtual INorScenarioObject* FindObjectForChange(const CNorvastID& id) = 0;
    // Removes and releases the object; false when absent.
    virtual bool EraseObject(const CNorvastID& id) = 0;
    // Takes ownership of a new object. False for null and for an identifier already present; the
    // object then stays the caller's.
    virtual bool InsertObject(INorScenarioObject* object) = 0;
    // A new identifier of the type (category S, the scenario's number, the type, the next counter).
    virtual CNorvastID CreateId(int type) = 0;
    // The identifier CreateId would give next, without using it.
    virtual CNorvastID GetNextId(int type) const = 0;
    virtual void SetIdCounter(int type, int32_t counter) = 0;

    // The number of changes applied to the map: each visitor applied in mode 1 whose Apply
    // succeeded, each insert and each erase. Checks and fetches for change do not count, nor does a
    // flush of the change sets; a rolled-back batch takes its changes back off the count. Callers
    // compare two readings to learn whether an action changed anything. A map that does not count
    // answers 0.
    virtual int64_t GetChangeCount() const { return 0; }
    // Called by ApplyScenarioVisitor after a successful Apply.
    virtual void CountAppliedChange() {}

    // A change batch makes the changes between its beginning and its end one step: rolled back,
    // every object fetched for change is as before, the objects added are gone, the erased ones are
    // back, and the identifier counters, the change sets and the map's order are as they were.
    // Batches nest: an inner one rolls back to its own beginning, and committed, its changes become
    // the outer one's. CChangeBatch begins one and ends it.
    virtual void BeginBatch() = 0;
    virtual void CommitBatch() = 0;
    virtual void RollBackBatch() = 0;
};
