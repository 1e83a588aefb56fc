#pragma once
// Makes the program heap refuse every block above a size for the life of the object, so that a test
// can reach the paths that handle a refused allocation; the previous limit comes back afterwards.
#include "KyBase/KyHeap.h"

#include <cstddef>

namespace kytest {

class ScopedHeapLimit {
public:
    explicit ScopedHeapLimit(size_t bytes) : m_previous(KyHeapSetRefusalLimit(bytes)) {}
    ~ScopedHeapLimit() { KyHeapSetRefusalLimit(m_previous); }
    ScopedHeapLimit(const ScopedHeapLimit&) = delete;
    ScopedHeapLimit& operator=(const ScopedHeapLimit&) = delete;

private:
    size_t m_previous;
};

} // namespace kytest
