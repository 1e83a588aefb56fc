#pragma once
// A memory pool for objects that are created and freed often: blocks come from pages the pool
// takes from the program heap and go back onto per-size free lists, so freeing a block and asking
// again for the same size reuses it without touching the heap. Larger requests get blocks of their
// own from the heap, which the pool keeps for reuse until Shrink or Destroy. Every pool is safe for
// allocation and release from several threads at once, keeps its own statistics and is listed in
// a process-wide register for the memory report.
#include "KyBase/KyVector.h"

#include <cstddef>
#include <cstdint>

// What the memory report shows of one pool.
struct PoolHeapStats {
    uint32_t handle = 0;    // the pool's number, unique in the process
    uint64_t size = 0;      // bytes the pool holds from the heap
    uint64_t used = 0;      // bytes of the blocks that are handed out
    uint32_t allocs = 0;    // blocks handed out
    uint32_t pageSize = 0;  // bytes per page
    bool isDefault = false; // the process's default pool (there is none: always false)
};

class PoolHeap {
public:
    PoolHeap() = default;
    // Destroys the pool.
    ~PoolHeap();
    PoolHeap(const PoolHeap&) = delete;
    PoolHeap& operator=(const PoolHeap&) = delete;

    // Makes the pool. `pageSize`: the bytes of a page, the unit in which small blocks are carved;
    // `growSize`: the bytes taken from the heap whenever the pool needs pages (whole pages, at
    // least one); `blockSize`: the fixed block size, every request up to it takes one such block
    // (0: none). Requests up to a quarter page that are larger than the fixed size take blocks
    // of their size rounded to 16 bytes; larger ones a heap block each. Zero sizes take defaults
    // (4096-byte pages, one page per growth). False when the pool exists already or a size is
    // beyond 1 GiB.
    bool Create(uint32_t pageSize, uint32_t growSize, uint32_t blockSize);
    // Frees every page and block of the pool (blocks still handed out become invalid) and takes
    // it off the register.
    void Destroy();
    bool IsCreated() const { return m_state != nullptr; }

    // A block of at least `bytes` bytes, 16-byte aligned, not cleared; null when the pool does not
    // exist or the heap refuses.
    void* Alloc(size_t bytes);
    // Gives a block of this pool back; null and blocks already given back are ignored.
    void Free(void* block);
    // Gives the heap back what is unused: the kept large blocks and the pages without a block in use.
    void Shrink();

    PoolHeapStats GetStats() const;
    // The statistics of every pool that exists, in order of creation; each pool is read under its
    // own lock.
    static void ListPools(KyVector<PoolHeapStats>& pools);

    struct State; // the pool itself, behind the handle

private:
    State* m_state = nullptr;
};
