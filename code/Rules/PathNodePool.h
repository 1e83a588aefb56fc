#pragma once
// The memory pool every path search takes its nodes, hash entries and queue from: one for the whole
// process, made on first use (the program asks for it at start) and kept until exit. The server
// thread and the UI thread search at the same time; the pool takes its own lock.
#include "KyBase/KyHeap.h"
#include "KyBase/PoolHeap.h"

#include <cstddef>

PoolHeap& PathNodePool();

// The pool as an engine allocator, for the containers of a search.
class CPathPoolAllocator : public IKyAllocator {
public:
    void* Allocate(size_t size) override;
    void Deallocate(void* block, size_t size) override;
};
