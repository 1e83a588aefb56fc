#pragma once
// A pool of equal-sized blocks carved from one allocation, with a stack of free blocks: taking and
// giving back cost constant time and never touch the heap. The pool checks its bounds: an empty pool
// gives null, and a block that is not one of its own or is not taken out is refused.
#include <cstddef>
#include <cstdint>

class FixedPool {
public:
    FixedPool() = default;
    ~FixedPool();
    FixedPool(const FixedPool&) = delete;
    FixedPool& operator=(const FixedPool&) = delete;

    // Allocates `count` blocks of `blockSize` bytes, all free; block i lies at i * blockSize from the
    // start. False when a size is below 1, the pool exists already or the heap refuses.
    bool Create(int32_t count, int32_t blockSize);
    // Frees the pool; blocks still taken out become invalid.
    void Destroy();

    // The block on top of the free stack (contents not cleared); null when none is free.
    void* Take();
    // Puts a taken block back on top of the free stack. False, with nothing changed, for null, a
    // pointer that is not the start of one of this pool's blocks, or a block that is free already.
    bool GiveBack(void* block);

    bool IsCreated() const { return m_memory != nullptr; }
    int32_t Count() const { return m_count; }
    int32_t BlockSize() const { return m_blockSize; }
    int32_t FreeCount() const { return m_free; }
    // Whether `p` lies inside the pool's memory.
    bool Owns(const void* p) const;

private:
    int32_t m_count = 0;
    int32_t m_blockSize = 0;
    uint8_t* m_memory = nullptr;
    void** m_stack = nullptr; // m_stack[0 .. m_free - 1] are the free blocks, the top last
    int32_t m_free = 0;
    uint8_t* m_taken = nullptr; // one flag per block: out of the pool
};
