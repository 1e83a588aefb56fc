/*
 * Hands out equal-sized blocks from one allocation, using a stack of free block pointers and a
 * flag per block that says whether it is out. Create fills both, Take pops the stack and sets the
 * flag, and GiveBack checks the flag before it pushes. The block given back last is therefore
 * taken first.
 */
#include "KyBase/FixedPool.h"

#include "KyBase/KyHeap.h"

#include <cstring>

FixedPool::~FixedPool() {
    Destroy();
}

bool FixedPool::Create(int32_t count, int32_t blockSize) {
    if (m_memory || count < 1 || blockSize < 1) return false;
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(blockSize);
    if (bytes > static_cast<uint64_t>(SIZE_MAX / 2)) return false;
    m_memory = static_cast<uint8_t*>(KyHeapAlloc(static_cast<size_t>(bytes)));
    m_stack = static_cast<void**>(KyHeapAlloc(sizeof(void*) * static_cast<size_t>(count)));
    m_taken = static_cast<uint8_t*>(KyHeapAlloc(static_cast<size_t>(count)));
    // Destroy also resets whichever pointers were obtained, so a later Create can try again.
    if (!m_memory || !m_stack || !m_taken) {
        Destroy();
        return false;
    }
    m_count = count;
    m_blockSize = blockSize;
    // Block 0 ends up at the bottom: with 4 blocks of 16 bytes, the first Take gives offset 48.
    for (int32_t i = 0; i < count; ++i)
        m_stack[i] = m_memory + static_cast<size_t>(i) * static_cast<size_t>(blockSize);
    std::memset(m_taken, 0, static_cast<size_t>(count));
    m_free = count;
    return true;
}

void FixedPool::Destroy() {
    KyHeapFree(m_stack);
    KyHeapFree(m_memory);
    KyHeapFree(m_taken);
    m_stack = nullptr;
    m_memory = nullptr;
    m_taken = nullptr;
    m_count = 0;
    m_blockSize = 0;
    m_free = 0;
}

bool FixedPool::Owns(const void* p) const {
    if (!m_memory || !p) return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_memory);
    return a >= start && a - start < static_cast<uint64_t>(m_count) * static_cast<uint64_t>(m_blockSize);
}

void* FixedPool::Take() {
    if (m_free == 0) return nullptr;
    void* block = m_stack[--m_free];
    m_taken[(static_cast<uint8_t*>(block) - m_memory) / m_blockSize] = 1;
    return block;
}

bool FixedPool::GiveBack(void* block) {
    if (!Owns(block)) return false;
    const size_t offset = static_cast<size_t>(static_cast<uint8_t*>(block) - m_memory);
    // With 16-byte blocks, offset 20 is inside the pool but not a block start.
    if (offset % static_cast<size_t>(m_blockSize) != 0) return false;
    const size_t index = offset / static_cast<size_t>(m_blockSize);
    if (!m_taken[index]) return false; // given back twice
    m_taken[index] = 0;
    m_stack[m_free++] = block;
    return true;
}
