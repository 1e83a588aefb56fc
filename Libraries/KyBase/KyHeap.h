#pragma once
// The program's heap: every engine block (strings, stream buffers, raw buffers, container nodes)
// is obtained, resized and freed through these functions, so that the memory report can count them.
#include <cstddef>

void* KyHeapAlloc(size_t size);
// Resizes a block (allocates when `block` is null), keeping its contents; null when refused, the old
// block then stays valid.
void* KyHeapResize(void* block, size_t size);
void KyHeapFree(void* block);
// Makes the heap refuse (answer null for) every block above `bytes`; 0 lifts the limit. Answers the
// previous limit. A memory budget for a process, and the way tests reach the paths that handle a
// refused block.
size_t KyHeapSetRefusalLimit(size_t bytes);

// The allocator interface every engine container holds a pointer to.
class IKyAllocator {
public:
    virtual ~IKyAllocator() = default;
    virtual void* Allocate(size_t size) = 0;
    virtual void Deallocate(void* block, size_t size) = 0;
};

// The process-wide allocator over the program's heap; the default of every container.
IKyAllocator* KyDefaultAllocator();
