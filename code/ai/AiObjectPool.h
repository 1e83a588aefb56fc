#pragma once
// The fixed 128-byte blocks the computer players' action and evaluation objects live in: a stack of
// free blocks, one per process, used only on the server thread. Take pops the block returned last;
// an empty pool grows by a new block rather than fail.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AiObjectPool {
public:
    static constexpr size_t kBlockSize = 128;
    static constexpr int32_t kBaseBlocks = 512;
    static constexpr int32_t kMaxExtraBlocks = 32768;

    // The process's pool, made on the first call with `extraBlocks` (the "BonusPoolBlocks" setting,
    // taken into 0..32768) + 512 blocks; later calls return it unchanged.
    static AiObjectPool& Get(int32_t extraBlocks = 0);
    // Whether the process's pool exists yet.
    static bool Exists();

    explicit AiObjectPool(int32_t blocks);
    AiObjectPool(const AiObjectPool&) = delete;
    AiObjectPool& operator=(const AiObjectPool&) = delete;
    ~AiObjectPool();

    void* Take();
    // A null block is ignored.
    void GiveBack(void* block);
    size_t GetFreeCount() const { return m_free.size(); }
    // Every block the pool made, free or taken.
    size_t GetBlockCount() const { return m_blocks.size(); }

private:
    void* MakeBlock();

    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    std::vector<void*> m_free;
};
