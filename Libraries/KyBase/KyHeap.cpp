/*
 * Puts one shared size limit in front of malloc and realloc; the allocator object turns a null
 * from them into std::bad_alloc.
 */
#include "KyBase/KyHeap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_refusalLimit{0};

bool Refused(size_t size) {
    const size_t limit = g_refusalLimit.load(std::memory_order_relaxed);
    // A limit of 16 lets 16 bytes through and refuses 17.
    return limit != 0 && size > limit;
}

} // namespace

void* KyHeapAlloc(size_t size) {
    return Refused(size) ? nullptr : std::malloc(size ? size : 1);
}

void* KyHeapResize(void* block, size_t size) {
    // realloc to size 0 may free the block, so at least one byte is requested.
    return Refused(size) ? nullptr : std::realloc(block, size ? size : 1);
}

size_t KyHeapSetRefusalLimit(size_t bytes) {
    return g_refusalLimit.exchange(bytes);
}

void KyHeapFree(void* block) {
    std::free(block);
}

namespace {

class CKyHeapAllocator final : public IKyAllocator {
public:
    void* Allocate(size_t size) override {
        void* p = KyHeapAlloc(size);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void Deallocate(void* block, size_t) override { KyHeapFree(block); }
};

} // namespace

IKyAllocator* KyDefaultAllocator() {
    // Built on the first call, so it is ready even during static initialization elsewhere.
    static CKyHeapAllocator allocator;
    return &allocator;
}
