#pragma once
// Object and array construction through an engine allocator. The containers create their nodes and
// element blocks with these so that every block goes through the allocator they were given.
#include "KyBase/KyHeap.h"

#include <cstddef>
#include <new>
#include <utility>

// Raw storage for `count` objects of T; never null (an allocator that answers null gets bad_alloc).
template <class T>
T* KyAllocArray(IKyAllocator* alloc, size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned types are not supported");
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* p = alloc->Allocate(count * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
}

template <class T>
void KyFreeArray(IKyAllocator* alloc, T* block, size_t count) {
    if (block) alloc->Deallocate(block, count * sizeof(T));
}

// Allocates and constructs one T; the storage is given back when the constructor throws.
template <class T, class... Args>
T* KyAllocNew(IKyAllocator* alloc, Args&&... args) {
    T* p = KyAllocArray<T>(alloc, 1);
    try {
        return ::new (static_cast<void*>(p)) T(std::forward<Args>(args)...);
    } catch (...) {
        alloc->Deallocate(p, sizeof(T));
        throw;
    }
}

template <class T>
void KyAllocDelete(IKyAllocator* alloc, T* p) {
    if (!p) return;
    p->~T();
    alloc->Deallocate(p, sizeof(T));
}
