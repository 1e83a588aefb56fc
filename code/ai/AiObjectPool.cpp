/*
 * Hands out and takes back blocks of one size. m_blocks owns every block until the pool is
 * destroyed, while m_free holds bare pointers to the ones not in use.
 */
#include "ai/AiObjectPool.h"

#include <algorithm>

namespace {
std::unique_ptr<AiObjectPool>& AiPoolInstance() {
    static std::unique_ptr<AiObjectPool> pool;
    return pool;
}
} // namespace

AiObjectPool& AiObjectPool::Get(int32_t extraBlocks) {
    std::unique_ptr<AiObjectPool>& pool = AiPoolInstance();
    // A setting of 40000 is cut to 32768 and gives 33280 blocks; a negative one gives just the
    // base 512.
    if (!pool)
        pool = std::make_unique<AiObjectPool>(std::clamp(extraBlocks, 0, kMaxExtraBlocks) + kBaseBlocks);
    return *pool;
}

bool AiObjectPool::Exists() {
    return AiPoolInstance() != nullptr;
}

AiObjectPool::AiObjectPool(int32_t blocks) {
    const int32_t count = std::max(blocks, 0);
    m_blocks.reserve(static_cast<size_t>(count));
    m_free.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        m_free.push_back(MakeBlock());
}

AiObjectPool::~AiObjectPool() = default;

void* AiObjectPool::MakeBlock() {
    m_blocks.push_back(std::make_unique<unsigned char[]>(kBlockSize));
    return m_blocks.back().get();
}

void* AiObjectPool::Take() {
    if (m_free.empty()) return MakeBlock();
    void* block = m_free.back();
    m_free.pop_back();
    return block;
}

void AiObjectPool::GiveBack(void* block) {
    // A taken block must come back at most once, or two later takers would share it.
    if (block) m_free.push_back(block);
}
