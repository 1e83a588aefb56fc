/*
 * Implements the object map interface by passing each call to the map given at construction, with
 * no state of its own beyond that reference. A test wrapper derives from it and overrides just the
 * calls it wants to answer differently.
 */
#pragma once
// An object map that hands every call on to another map, for test wrappers that change one answer
// (a fetch refused, an object hidden) and keep the rest.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/Common/INorvastObjectMap.h"

#include <cstdint>

namespace kytest {

class CForwardingMap : public INorvastObjectMap {
public:
    // Holds a reference and owns nothing, so the wrapped map must outlive the wrapper.
    explicit CForwardingMap(INorvastObjectMap& map) : m_map(map) {}

    const CNorvastID& GetId() const override { return m_map.GetId(); }
    int32_t GetObjectCount() const override { return m_map.GetObjectCount(); }
    // Iteration goes straight to the wrapped map, so overriding FindObject alone does not hide an
    // object from a walk over the map.
    IteratorPtr Begin() const override { return m_map.Begin(); }
    IteratorPtr End() const override { return m_map.End(); }
    INorScenarioObject* FindObject(const CNorvastID& id) const override { return m_map.FindObject(id); }
    INorScenarioObject* FindObjectForChange(const CNorvastID& id) override {
        return m_map.FindObjectForChange(id);
    }
    bool EraseObject(const CNorvastID& id) override { return m_map.EraseObject(id); }
    bool InsertObject(INorScenarioObject* object) override { return m_map.InsertObject(object); }
    CNorvastID CreateId(int type) override { return m_map.CreateId(type); }
    CNorvastID GetNextId(int type) const override { return m_map.GetNextId(type); }
    void SetIdCounter(int type, int32_t counter) override { m_map.SetIdCounter(type, counter); }
    int64_t GetChangeCount() const override { return m_map.GetChangeCount(); }
    void CountAppliedChange() override { m_map.CountAppliedChange(); }
    void BeginBatch() override { m_map.BeginBatch(); }
    void CommitBatch() override { m_map.CommitBatch(); }
    void RollBackBatch() override { m_map.RollBackBatch(); }

protected:
    // Open to derived wrappers, so that an override can still pass a call on, as CRefusingMap does
    // for the fetches it lets through.
    INorvastObjectMap& m_map;
};

} // namespace kytest
