/*
 * Looks up image descriptions in a hash table keyed by name and mirrored flag, and on a miss has
 * the loader build one. The loader first announces a size, then fills a pool block of that size,
 * and the result is checked before the table keeps it. Table entries hold raw pointers into the
 * pool, which the table's owner frees at destruction.
 */
#include "ImageDb2/CImgPacker.h"

#include "KyBase/KyHashMap.h"
#include "KyBase/PoolHeap.h"
#include "KyBase/StrHash.h"

#include <cstring>
#include <new>

PackedImage* PackedImage::Place(void* block, int32_t width, int32_t height, uint32_t count) {
    auto* packed = new (block) PackedImage;
    packed->width = width;
    packed->height = height;
    packed->pieceCount = count;
    // With a 24-byte header, three pieces start at byte 24 and end at 96, which is SizeFor(3).
    packed->pieces = reinterpret_cast<FFPieceRect*>(static_cast<char*>(block) + PiecesOffset());
    for (uint32_t i = 0; i < count; ++i)
        new (&packed->pieces[i]) FFPieceRect;
    return packed;
}

namespace {

struct PackerKey {
    std::string name;
    bool mirrored = false;
    bool operator==(const PackerKey& other) const { return mirrored == other.mirrored && name == other.name; }
};

struct PackerKeyHash {
    uint32_t operator()(const PackerKey& key) const noexcept {
        // Adding the top bit modulo 2^32 flips it, so the plain and mirrored keys of one name
        // never share a hash value.
        return StrHash(key.name.data(), static_cast<int>(key.name.size())) +
               (key.mirrored ? 0x80000000u : 0u);
    }
};

struct PackerValue {
    PackedImage* packed = nullptr;
    uint32_t pageId = 0;
};

} // namespace

struct CImgPacker::Impl {
    std::unique_ptr<PackerLoader> loader;
    PoolHeap pool;
    KyHashMap<PackerKey, PackerValue, PackerKeyHash> table;

    ~Impl() {
        // This body runs before the members are destroyed, so the pool still exists to take its
        // blocks back.
        for (auto& entry : table)
            pool.Free(entry.second.packed);
        table.clear();
    }
};

CImgPacker::CImgPacker(std::unique_ptr<PackerLoader> loader) : m_impl(std::make_unique<Impl>()) {
    m_impl->loader = std::move(loader);
    m_impl->pool.Create(65536, 65536, 0);
}

CImgPacker::~CImgPacker() = default;

void CImgPacker::GetPacked(const char* name, bool mirrored, uint32_t* pageId, const PackedImage** packed) {
    *pageId = 0;
    *packed = nullptr;
    if (!name || !*name || !m_impl->loader) return;
    PackerKey key{name, mirrored};
    auto found = m_impl->table.find(key);
    if (found != m_impl->table.end()) {
        *pageId = found->second.pageId;
        *packed = found->second.packed;
        return;
    }
    const size_t size = m_impl->loader->GetPackedSize(name, mirrored);
    // Also catches the loader's 0 for an unknown name. Failures are not stored, so the next
    // request asks the loader again.
    if (size < PackedImage::SizeFor(0)) return;
    void* block = m_impl->pool.Alloc(size);
    if (!block) return;
    uint32_t id = 0;
    PackedImage* made = nullptr;
    // A description must lie in the block it was given: its pieces right after the header and no
    // more of them than the announced size holds.
    const bool filled =
        m_impl->loader->FillPacked(name, mirrored, &id, &made, block) && made == block &&
        reinterpret_cast<char*>(made->pieces) == static_cast<char*>(block) + PackedImage::PiecesOffset() &&
        PackedImage::SizeFor(made->pieceCount) <= size;
    if (!filled) {
        m_impl->pool.Free(block);
        return;
    }
    // Callers get the pool block's address, not the entry's, so table growth cannot move a
    // description.
    m_impl->table.try_emplace(std::move(key), PackerValue{made, id});
    *pageId = id;
    *packed = made;
}

size_t CImgPacker::GetCount() const {
    return m_impl->table.size();
}

PoolHeapStats CImgPacker::GetPoolStats() const { return m_impl->pool.GetStats(); }
