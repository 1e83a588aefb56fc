#pragma once
// Every change of the scenario model is a visitor: built with the object it changes, its arguments
// and the object map; CanApply tells, reading only, whether the change is allowed; Apply makes it,
// reaching what it changes through FindObjectForChange. Objects offer their changing operations to
// visitors only: each takes the running visitor as its first argument.
//
// CanApply is const, and the visitor's map hands a const CanApply only the map's reading side: a
// check cannot fetch for change, insert, erase or draw an identifier, so asking changes nothing (the
// server refreshes clients from the changed set, and computer players ask thousands of times).
//
// Callers run a visitor through its named wrapper, one line next to the visitor:
//     bool VisitorInfoCurrentTurn(int32_t turn, INorvastObjectMap* map, int mode) {
//         return RunScenarioVisitor<CVisitorInfoCurrentTurn>(map, mode, turn);
//     }
#include <type_traits>
#include <utility>

class INorvastObjectMap;

// The map as a visitor holds it: changeable through a changeable visitor, read-only through a const
// one.
class CVisitorMap {
public:
    explicit CVisitorMap(INorvastObjectMap* map) : m_map(map) {}
    INorvastObjectMap* Get() { return m_map; }
    const INorvastObjectMap* Get() const { return m_map; }
    operator INorvastObjectMap*() { return m_map; }
    operator const INorvastObjectMap*() const { return m_map; }
    INorvastObjectMap* operator->() { return m_map; }
    const INorvastObjectMap* operator->() const { return m_map; }

private:
    INorvastObjectMap* m_map;
};

class CScenarioVisitor {
public:
    explicit CScenarioVisitor(INorvastObjectMap* map) : m_map(map) {}
    virtual ~CScenarioVisitor();
    CScenarioVisitor(const CScenarioVisitor&) = delete;
    CScenarioVisitor& operator=(const CScenarioVisitor&) = delete;

    virtual bool CanApply() const = 0;
    virtual bool Apply() = 0;

    const INorvastObjectMap* GetObjectMap() const { return m_map; }
    INorvastObjectMap* GetObjectMapForChange() { return m_map; }

protected:
    CVisitorMap m_map;
};

// The modes of ApplyScenarioVisitor.
inline constexpr int kVisitorCheck = 0;
inline constexpr int kVisitorApply = 1;

// Runs CanApply; mode 0 answers it; mode 1 answers false when it is false, else Apply's answer; any
// other mode answers false (after the check).
bool ApplyScenarioVisitor(CScenarioVisitor& visitor, int mode);

// The body of every wrapper: builds V on the stack from (arguments ..., map), runs it with the
// mode and destroys it. The wrapper's own signature keeps the order (target, arguments, map, mode).
template <class V, class... Args>
bool RunScenarioVisitor(INorvastObjectMap* map, int mode, Args&&... args) {
    V visitor(std::forward<Args>(args)..., map);
    return ApplyScenarioVisitor(visitor, mode);
}

// V's check alone, on a map that may not change: what a check asks of the checks of the visitors
// its Apply would run.
template <class V, class... Args>
bool CheckScenarioVisitor(const INorvastObjectMap* map, Args&&... args) {
    // The visitor is const, so its map only reads.
    const V visitor(std::forward<Args>(args)..., const_cast<INorvastObjectMap*>(map));
    return visitor.CanApply();
}

// V's check on a const map, V run in mode 1 on a changeable one: one body serves a helper that a
// check and an Apply share (the check passing its map as CVisitorMap::Get gives it).
template <class V, class Map, class... Args>
bool CheckOrApplyScenarioVisitor(Map* map, Args&&... args) {
    if constexpr (std::is_const_v<Map>)
        return CheckScenarioVisitor<V>(map, std::forward<Args>(args)...);
    else
        return RunScenarioVisitor<V>(map, kVisitorApply, std::forward<Args>(args)...);
}
