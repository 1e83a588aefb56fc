#pragma once
// Every change of the scenario model is a visitor: built with the object it changes, its arguments
// and the object map; CanApply tells, reading only, whether the change is allowed; Apply makes it,
// reaching what it changes through FindObjectForChange. Objects offer their changing operations to
// visitors only: each takes the running visitor as its first argument.
//
// Callers run a visitor through its named wrapper, one line next to the visitor:
//     bool VisitorInfoCurrentTurn(int32_t turn, INorvastObjectMap* map, int mode) {
//         return RunScenarioVisitor<CVisitorInfoCurrentTurn>(map, mode, turn);
//     }
#include <utility>

class INorvastObjectMap;

class CScenarioVisitor {
public:
    explicit CScenarioVisitor(INorvastObjectMap* map) : m_map(map) {}
    virtual ~CScenarioVisitor();
    CScenarioVisitor(const CScenarioVisitor&) = delete;
    CScenarioVisitor& operator=(const CScenarioVisitor&) = delete;

    virtual bool CanApply() = 0;
    virtual bool Apply() = 0;

    INorvastObjectMap* GetObjectMap() const { return m_map; }

protected:
    INorvastObjectMap* m_map;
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
