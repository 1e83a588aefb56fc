#include "KyBase/KyHeap.h"

#include <cstdlib>
#include <new>

void* KyHeapAlloc(size_t size) { return std::malloc(size ? size : 1); }

void* KyHeapResize(void* block, size_t size) { return std::realloc(block, size ? size : 1); }

void KyHeapFree(void* block) { std::free(block); }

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
    static CKyHeapAllocator allocator;
    return &allocator;
}
