#include "KyBase/PoolHeap.h"

#include "KyBase/KyHeap.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kAlign = 16;
constexpr uint32_t kMaxSetting = 1u << 30;
constexpr uint32_t kUsedMagic = 0x4B50554Bu; // block handed out
constexpr uint32_t kFreeMagic = 0x4B50464Bu; // block on a free list
constexpr uint32_t kLargeClass = 0xFFFFFFFFu;

uint64_t RoundUp(uint64_t value, uint64_t unit) {
    return (value + unit - 1) / unit * unit;
}

struct Chunk;

// Every block starts with this header; the caller's bytes follow it, 16-byte aligned.
struct BlockHeader {
    uint32_t magic;
    uint32_t sizeClass; // index of the small class, or kLargeClass
    union {
        Chunk* chunk;   // small block: the chunk it was carved from
        uint64_t bytes; // large block: bytes after the header
    };
};
static_assert(sizeof(BlockHeader) == kAlign, "the header keeps blocks aligned");

// One allocation from the heap that small blocks are carved from, front to back.
struct Chunk {
    uint8_t* memory = nullptr;
    uint64_t bytes = 0;
    uint64_t carved = 0; // bytes handed to blocks so far
    uint32_t live = 0;   // blocks carved from it that are handed out
};

BlockHeader* HeaderOf(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(block) - sizeof(BlockHeader));
}
void* DataOf(BlockHeader* header) {
    return reinterpret_cast<uint8_t*>(header) + sizeof(BlockHeader);
}

} // namespace

struct PoolHeap::State {
    std::mutex lock;
    uint32_t handle = 0;
    uint32_t pageSize = 0;
    uint64_t growSize = 0;
    uint32_t blockSize = 0;  // fixed block size, rounded to 16; 0 for none
    uint32_t smallLimit = 0; // the largest request served from chunks

    std::vector<Chunk*> chunks;
    Chunk* current = nullptr;          // the chunk new small blocks are carved from
    std::vector<BlockHeader*> classes; // free list head per class (linked through the data)
    std::multimap<uint64_t, BlockHeader*> largeFree;
    std::vector<BlockHeader*> largeUsed; // unordered; found by search only on Destroy

    uint64_t size = 0;
    uint64_t used = 0;
    uint32_t allocs = 0;

    // The class of a small request: 0 is the fixed block, i >= 1 is i * 16 bytes.
    uint32_t ClassOf(uint64_t bytes) const {
        if (blockSize && bytes <= blockSize) return 0;
        return static_cast<uint32_t>(RoundUp(std::max<uint64_t>(bytes, 1), kAlign) / kAlign);
    }
    uint64_t ClassBytes(uint32_t cls) const { return cls == 0 ? blockSize : uint64_t{cls} * kAlign; }

    static BlockHeader*& NextOf(BlockHeader* header) { return *static_cast<BlockHeader**>(DataOf(header)); }

    void* AllocSmall(uint64_t bytes);
    void* AllocLarge(uint64_t bytes);
    void FreeBlock(BlockHeader* header);
    void Shrink();
    void ReleaseAll();
};

namespace {

// The register of every pool, for the memory report.
struct Registry {
    std::mutex lock;
    std::vector<PoolHeap::State*> pools;
    uint32_t nextHandle = 1;
};

Registry& Pools() {
    static Registry* registry = new Registry; // never destroyed: pools may outlive static objects
    return *registry;
}

} // namespace

void* PoolHeap::State::AllocSmall(uint64_t bytes) {
    const uint32_t cls = ClassOf(bytes);
    const uint64_t blockBytes = ClassBytes(cls);
    BlockHeader* header = classes[cls];
    if (header) {
        classes[cls] = NextOf(header);
    } else {
        const uint64_t need = sizeof(BlockHeader) + blockBytes;
        if (!current || current->bytes - current->carved < need) {
            auto* chunk = new (std::nothrow) Chunk;
            if (!chunk) return nullptr;
            chunk->bytes = std::max(growSize, RoundUp(need, pageSize));
            chunk->memory = static_cast<uint8_t*>(KyHeapAlloc(static_cast<size_t>(chunk->bytes)));
            if (!chunk->memory) {
                delete chunk;
                return nullptr;
            }
            chunks.push_back(chunk);
            size += chunk->bytes;
            current = chunk;
        }
        header = reinterpret_cast<BlockHeader*>(current->memory + current->carved);
        current->carved += need;
        header->sizeClass = cls;
        header->chunk = current;
    }
    header->magic = kUsedMagic;
    ++header->chunk->live;
    used += blockBytes;
    ++allocs;
    return DataOf(header);
}

void* PoolHeap::State::AllocLarge(uint64_t bytes) {
    const uint64_t blockBytes = RoundUp(bytes, kAlign);
    // A kept block of this size or up to a quarter larger is reused.
    BlockHeader* header = nullptr;
    auto it = largeFree.lower_bound(blockBytes);
    if (it != largeFree.end() && it->first <= blockBytes + blockBytes / 4) {
        header = it->second;
        largeFree.erase(it);
    } else {
        void* memory = KyHeapAlloc(static_cast<size_t>(sizeof(BlockHeader) + blockBytes));
        if (!memory) return nullptr;
        header = static_cast<BlockHeader*>(memory);
        header->sizeClass = kLargeClass;
        header->bytes = blockBytes;
        size += sizeof(BlockHeader) + blockBytes;
    }
    largeUsed.push_back(header);
    header->magic = kUsedMagic;
    used += header->bytes;
    ++allocs;
    return DataOf(header);
}

void PoolHeap::State::FreeBlock(BlockHeader* header) {
    header->magic = kFreeMagic;
    --allocs;
    if (header->sizeClass == kLargeClass) {
        used -= header->bytes;
        // Most recently allocated blocks are freed first in the common patterns: search from the back.
        auto it = std::find(largeUsed.rbegin(), largeUsed.rend(), header);
        if (it != largeUsed.rend()) largeUsed.erase(std::next(it).base());
        largeFree.emplace(header->bytes, header);
        return;
    }
    used -= ClassBytes(header->sizeClass);
    --header->chunk->live;
    NextOf(header) = classes[header->sizeClass];
    classes[header->sizeClass] = header;
}

void PoolHeap::State::Shrink() {
    for (auto& [bytes, header] : largeFree) {
        size -= sizeof(BlockHeader) + bytes;
        KyHeapFree(header);
    }
    largeFree.clear();

    // Chunks without a block in use go back; their free blocks leave the free lists first.
    auto idle = [](const Chunk* c) { return c->live == 0; };
    if (std::none_of(chunks.begin(), chunks.end(), idle)) return;
    for (BlockHeader*& head : classes) {
        BlockHeader** link = &head;
        while (*link) {
            if ((*link)->chunk->live == 0)
                *link = NextOf(*link);
            else
                link = &NextOf(*link);
        }
    }
    std::vector<Chunk*> kept;
    for (Chunk* c : chunks) {
        if (c->live == 0) {
            if (c == current) current = nullptr;
            size -= c->bytes;
            KyHeapFree(c->memory);
            delete c;
        } else {
            kept.push_back(c);
        }
    }
    chunks.swap(kept);
}

void PoolHeap::State::ReleaseAll() {
    for (Chunk* c : chunks) {
        KyHeapFree(c->memory);
        delete c;
    }
    chunks.clear();
    current = nullptr;
    for (auto& [bytes, header] : largeFree)
        KyHeapFree(header);
    largeFree.clear();
    for (BlockHeader* header : largeUsed)
        KyHeapFree(header);
    largeUsed.clear();
    std::fill(classes.begin(), classes.end(), nullptr);
    size = used = 0;
    allocs = 0;
}

PoolHeap::~PoolHeap() {
    Destroy();
}

bool PoolHeap::Create(uint32_t pageSize, uint32_t growSize, uint32_t blockSize) {
    if (m_state || pageSize > kMaxSetting || growSize > kMaxSetting || blockSize > kMaxSetting) return false;
    auto* state = new (std::nothrow) State;
    if (!state) return false;
    state->pageSize = static_cast<uint32_t>(RoundUp(pageSize ? pageSize : 4096, kAlign));
    state->growSize = RoundUp(std::max(growSize, state->pageSize), state->pageSize);
    state->blockSize = static_cast<uint32_t>(RoundUp(blockSize, kAlign));
    state->smallLimit = std::max({kAlign, state->blockSize, state->pageSize / 4 / kAlign * kAlign});
    try {
        state->classes.assign(state->smallLimit / kAlign + 1, nullptr);
        Registry& registry = Pools();
        std::lock_guard<std::mutex> hold(registry.lock);
        state->handle = registry.nextHandle++;
        registry.pools.push_back(state);
    } catch (...) {
        delete state;
        return false;
    }
    m_state = state;
    return true;
}

void PoolHeap::Destroy() {
    if (!m_state) return;
    {
        Registry& registry = Pools();
        std::lock_guard<std::mutex> hold(registry.lock);
        auto& pools = registry.pools;
        pools.erase(std::remove(pools.begin(), pools.end(), m_state), pools.end());
    }
    m_state->ReleaseAll();
    delete m_state;
    m_state = nullptr;
}

void* PoolHeap::Alloc(size_t bytes) {
    if (!m_state || bytes > (size_t{1} << 40)) return nullptr;
    std::lock_guard<std::mutex> hold(m_state->lock);
    try {
        return bytes <= m_state->smallLimit ? m_state->AllocSmall(bytes) : m_state->AllocLarge(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void PoolHeap::Free(void* block) {
    if (!m_state || !block) return;
    std::lock_guard<std::mutex> hold(m_state->lock);
    BlockHeader* header = HeaderOf(block);
    if (header->magic != kUsedMagic) return; // given back already
    try {
        m_state->FreeBlock(header);
    } catch (const std::bad_alloc&) {
        // The free list of large blocks could not grow: give the block to the heap instead.
        m_state->size -= sizeof(BlockHeader) + header->bytes;
        KyHeapFree(header);
    }
}

void PoolHeap::Shrink() {
    if (!m_state) return;
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->Shrink();
}

PoolHeapStats PoolHeap::GetStats() const {
    PoolHeapStats stats;
    if (!m_state) return stats;
    std::lock_guard<std::mutex> hold(m_state->lock);
    stats.handle = m_state->handle;
    stats.size = m_state->size;
    stats.used = m_state->used;
    stats.allocs = m_state->allocs;
    stats.pageSize = m_state->pageSize;
    return stats;
}

void PoolHeap::ListPools(KyVector<PoolHeapStats>& pools) {
    pools.clear();
    Registry& registry = Pools();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (State* state : registry.pools) {
        std::lock_guard<std::mutex> holdPool(state->lock);
        PoolHeapStats stats;
        stats.handle = state->handle;
        stats.size = state->size;
        stats.used = state->used;
        stats.allocs = state->allocs;
        stats.pageSize = state->pageSize;
        pools.push_back(stats);
    }
}
