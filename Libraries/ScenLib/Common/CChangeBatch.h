#pragma once
// One change batch of an object map, begun by the constructor and rolled back by the destructor
// unless it was committed first, so that a step that fails, returns early or throws puts back
// every change made since (or, made to keep at the end, only one that throws). A null map has no
// batch.
//
// Every rule action runs its steps through RunAsOneChange:
//     bool ApplySiteBuyItem(INorvastObjectMap* map, ...) {
//         return RunAsOneChange(map, [&] { ...steps, each `return false` on a refusal... });
//     }
#include "ScenLib/Common/INorvastObjectMap.h"

#include <exception>
#include <type_traits>

class CChangeBatch {
public:
    // What the end of the scope does with a batch still open. Steps that cannot fail keep their
    // changes there, unless an exception ends the scope.
    enum class End { kRollBack, kKeep };

    explicit CChangeBatch(INorvastObjectMap* map, End end = End::kRollBack)
        : m_map(map), m_end(end), m_exceptions(std::uncaught_exceptions()) {
        if (m_map) m_map->BeginBatch();
    }
    ~CChangeBatch() {
        if (m_end == End::kKeep && std::uncaught_exceptions() == m_exceptions)
            Commit();
        else
            RollBack();
    }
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
    End m_end;
    int m_exceptions;
};

// Runs `steps` in one batch of `map`: a bool answer keeps the changes when true and puts them back
// when false; steps answering nothing keep them. An exception puts them back and passes on.
template <class Steps>
auto RunAsOneChange(INorvastObjectMap* map, Steps&& steps) {
    if constexpr (std::is_void_v<decltype(steps())>) {
        CChangeBatch batch(map, CChangeBatch::End::kKeep);
        steps();
    } else {
        CChangeBatch batch(map);
        return batch.Finish(steps());
    }
}
