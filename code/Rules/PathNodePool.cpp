#include "Rules/PathNodePool.h"

namespace {

// Page, growth and block size: nodes and hash entries fit the 64-byte blocks.
constexpr uint32_t kPathPoolPage = 4096;
constexpr uint32_t kPathPoolGrowth = 16384;
constexpr uint32_t kPathPoolBlock = 64;

} // namespace

PoolHeap& PathNodePool() {
    // Never destroyed: a search may still run on another thread while static objects go.
    static PoolHeap* const pool = [] {
        auto* made = new PoolHeap;
        made->Create(kPathPoolPage, kPathPoolGrowth, kPathPoolBlock);
        return made;
    }();
    return *pool;
}

void* CPathPoolAllocator::Allocate(size_t size) {
    return PathNodePool().Alloc(size);
}

void CPathPoolAllocator::Deallocate(void* block, size_t) {
    PathNodePool().Free(block);
}
