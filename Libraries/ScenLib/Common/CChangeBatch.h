#pragma once
// One change batch of an object map, begun by the constructor and rolled back by the destructor
// unless it was committed first, so that a step that fails, returns early or throws puts back
// every change made since. A null map has no batch.
//
// Every rule action runs its steps through RunAsOneChange:
//     bool ApplySiteBuyItem(INorvastObjectMap* map, ...) {
//         return RunAsOneChange(map, [&] { ...steps, each `return false` on a refusal... });
//     }
#include "ScenLib/Common/INorvastObjectMap.h"

#include <type_traits>

class CChangeBatch {
public:
    explicit CChangeBatch(INorvastObjectMap* map) : m_map(map) {
        if (m_map) m_map->BeginBatch();
    }
    ~CChangeBatch() { RollBack(); }
    CChangeBatch(const CChangeBatch&) = delete;
    CChangeBatch& operator=(const CChangeBatch&) = delete;

    void Commit() {
        if (m_map) m_map->CommitBatch();
        m_map = nullptr;
    }
    void RollBack() {
        if (m_map) m_map->RollBackBatch();
        m_map = nullptr;
    }
    // Commits when `ok`, else rolls back; answers `ok`.
    bool Finish(bool ok) {
        if (ok)
            Commit();
        else
            RollBack();
        return ok;
    }

private:
    INorvastObjectMap* m_map;
};

// Runs `steps` in one batch of `map`: a bool answer keeps the changes when true and puts them back
// when false; steps answering nothing keep them. An exception puts them back and passes on.
template <class Steps>
auto RunAsOneChange(INorvastObjectMap* map, Steps&& steps) {
    CChangeBatch batch(map);
    if constexpr (std::is_void_v<decltype(steps())>) {
        steps();
        batch.Commit();
    } else {
        return batch.Finish(steps());
    }
}
