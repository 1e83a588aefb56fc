/*
 * Keeps one texture per page and side, however many images use it. On a miss the loader announces
 * a picture size, the pool gives a block, the picture is built in it, its palette is registered
 * and the texture is created; a hit only raises the count. References carry the page id, the side
 * and a pointer to the handle inside the entry, and copying or resetting them leads to AddRef or
 * Release here. When a count reaches zero, the texture, the palette and the picture are given up
 * together.
 */
#include "Display2/CKyPresentationManager.h"
#include "ImageDb2/CImgStore2.h"
#include "KyBase/KyHashMap.h"
#include "KyBase/PoolHeap.h"
#include "KyFile/CLogFile.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Lets an empty reference return a handle by reference, so callers can test IsEmpty without a null
// check.
const CKyTextureHandle g_emptyStoreTexture;

struct StoreKey {
    uint32_t pageId = 0;
    bool mirrored = false;
    bool operator==(const StoreKey& other) const {
        return pageId == other.pageId && mirrored == other.mirrored;
    }
};

// Plain and mirrored pages of one id share a bucket.
struct StoreKeyHash {
    uint32_t operator()(const StoreKey& key) const noexcept { return key.pageId & 0x7FFFFFFFu; }
};

// The image is a raw pointer into the pool, so destroying an entry frees no picture: DropEntry has
// to run first. References keep the address of `texture`, so an entry must stay in place while it
// is counted.
struct StoreEntry {
    int32_t count = 0;
    int32_t objectSize = 0;
    CKyTextureHandle texture;
    CImgStore2::Image* image = nullptr;
    uint32_t paletteKey = 0;
};

} // namespace

// Members are destroyed in reverse order, so the pool outlasts both the page table and the loader.
struct CImgStore2::Impl {
    refcount_ptr<CKyPresentationManager> manager;
    PoolHeap pool;
    std::unique_ptr<Store2Loader> loader;
    KyHashMap<StoreKey, StoreEntry, StoreKeyHash> pages;

    IKyTexturer2* Texturer() const { return manager ? manager->GetTexturer() : nullptr; }

    // Gives back the texture (deleting the texture object the texturer hands back), and the
    // palette key when asked.
    void DropTexture(CKyTextureHandle& texture, uint32_t paletteKey, bool dropPalette) {
        IKyTexturer2* texturer = Texturer();
        // Without a texturer nothing can be handed back; DropEntry still frees the picture.
        if (!texturer) return;
        if (!texture.IsEmpty()) delete texturer->ReleaseTexture(texture);
        if (dropPalette) texturer->RemovePalette(static_cast<int32_t>(paletteKey));
    }
    void DropImage(Image* image) {
        if (!image) return;
        // The picture was built inside a pool block, so its destructor is called by hand and the
        // block is freed separately; a plain delete would use the wrong heap. The image pointer
        // doubles as the block address, so the picture must begin at the start of its block.
        image->~Image();
        pool.Free(image);
    }
    void DropEntry(StoreEntry& entry) {
        // The texture goes first because its CImgStore2Texture points at the picture freed next.
        DropTexture(entry.texture, entry.paletteKey, true);
        DropImage(entry.image);
        entry.image = nullptr;
    }
};

CImgStore2::CImgStore2(std::unique_ptr<Store2Loader> loader) : m_impl(std::make_unique<Impl>()) {
    m_impl->manager = GetPresentationManager();
    m_impl->pool.Create(65536, 65536, 0);
    m_impl->loader = std::move(loader);
}

CImgStore2::~CImgStore2() {
    CLogFile* log = m_impl->manager ? m_impl->manager->GetLog() : nullptr;
    for (auto& [key, entry] : m_impl->pages) {
        if (log) {
            // The longest line needs 30 characters of text, two numbers of 11, the 10 of the
            // flipped mark and a space: 63 plus the terminator.
            char line[96];
            std::snprintf(line, sizeof line, "IMAGESTORE: (image remaining) %d %s%d",
                          static_cast<int>(key.pageId), key.mirrored ? "(flipped) " : "",
                          static_cast<int>(entry.count));
            log->Write(line);
        }
        m_impl->DropEntry(entry);
    }
    m_impl->pages.clear();
}

CImgStore2Ref CImgStore2::GetTexture(uint32_t pageId, const char* name, bool mirrored) {
    if (pageId == 0) return {};
    const StoreKey key{pageId, mirrored};
    auto found = m_impl->pages.find(key);
    // On a hit the name is not used and the loader is not asked.
    if (found != m_impl->pages.end()) {
        ++found->second.count;
        return CImgStore2Ref(pageId, mirrored, &found->second.texture, this);
    }
    IKyTexturer2* texturer = m_impl->Texturer();
    if (!texturer || !m_impl->loader) return {};
    const size_t size = m_impl->loader->GetImageObjectSize(name, mirrored);
    // The upper bound makes sure the size fits the entry's 32-bit signed field.
    if (size == 0 || size > INT32_MAX) return {};
    void* block = m_impl->pool.Alloc(size);
    if (!block) return {};
    Image* image = m_impl->loader->CreatePageImage(pageId, mirrored, block);
    if (!image) {
        // No picture exists yet, so the raw block goes back without a destructor call.
        m_impl->pool.Free(block);
        return {};
    }
    const uint32_t paletteKey = PaletteKey(pageId, mirrored);
    uint8_t palette[1024] = {};
    image->GetPalette(palette);
    // The palette is registered before the texture, which refers to it by key: 1 for plain page 1,
    // 0x80000001 for its mirror.
    texturer->AddPalette(static_cast<int32_t>(paletteKey), palette);
    // The texture object only borrows the picture, which must therefore live on in the entry for
    // later pixel writes.
    auto* texture = new CImgStore2Texture(image);
    CKyPoint pageSize{0, 0};
    image->GetSize(&pageSize);
    StoreEntry entry;
    entry.count = 1;
    entry.objectSize = static_cast<int32_t>(size);
    entry.texture = texturer->CreatePaletteTexture(texture, &pageSize, static_cast<int32_t>(paletteKey), 0,
                                                   image->GetBlendCode());
    if (entry.texture.IsEmpty()) delete texture; // refused: the texturer keeps no owner
    entry.image = image;
    entry.paletteKey = paletteKey;
    // A refused page is stored as well, with an empty handle. Later requests share that result
    // while a reference lives, and the last Release removes its palette and picture.
    auto [it, inserted] = m_impl->pages.try_emplace(key, std::move(entry));
    if (!inserted) {
        // The loader made the page meanwhile: undo this copy, keeping the palette the other uses.
        m_impl->DropTexture(entry.texture, paletteKey, false);
        m_impl->DropImage(image);
        return {};
    }
    return CImgStore2Ref(pageId, mirrored, &it->second.texture, this);
}

void CImgStore2::AddRef(uint32_t pageId, bool mirrored) {
    auto found = m_impl->pages.find(StoreKey{pageId, mirrored});
    if (found != m_impl->pages.end()) ++found->second.count;
}

void CImgStore2::Release(uint32_t pageId, bool mirrored) {
    auto found = m_impl->pages.find(StoreKey{pageId, mirrored});
    if (found == m_impl->pages.end()) return;
    // With two references the first release leaves 1 and stops here; the second reaches 0 and goes
    // on to drop the page.
    if (--found->second.count > 0) return;
    m_impl->DropEntry(found->second);
    m_impl->pages.erase(found);
}

size_t CImgStore2::GetEntryCount() const {
    return m_impl->pages.size();
}

int32_t CImgStore2::GetRefCount(uint32_t pageId, bool mirrored) const {
    auto found = m_impl->pages.find(StoreKey{pageId, mirrored});
    return found == m_impl->pages.end() ? 0 : found->second.count;
}

void CImgStore2Texture::WritePixels(CLockedSurface& surface) {
    if (m_image) m_image->Load(surface);
}

CImgStore2Ref::CImgStore2Ref(const CImgStore2Ref& other)
    : m_pageId(other.m_pageId), m_mirrored(other.m_mirrored), m_texture(other.m_texture),
      m_store(other.m_store) {
    if (m_pageId && m_store) m_store->AddRef(m_pageId, m_mirrored);
}

// The count travels with the fields, so the store is not called, and the emptied source releases
// nothing when destroyed.
CImgStore2Ref::CImgStore2Ref(CImgStore2Ref&& other) noexcept
    : m_pageId(std::exchange(other.m_pageId, 0)), m_mirrored(std::exchange(other.m_mirrored, false)),
      m_texture(std::exchange(other.m_texture, nullptr)), m_store(std::exchange(other.m_store, nullptr)) {}

CImgStore2Ref& CImgStore2Ref::operator=(const CImgStore2Ref& other) {
    if (this != &other) {
        // The copy adds its count before the move gives up the old one. If both sides refer to one
        // page at count 2, it goes to 3 and back to 2.
        CImgStore2Ref copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CImgStore2Ref& CImgStore2Ref::operator=(CImgStore2Ref&& other) noexcept {
    // Without this check a self-move would reset the reference and lose its page.
    if (this != &other) {
        Reset();
        m_pageId = std::exchange(other.m_pageId, 0);
        m_mirrored = std::exchange(other.m_mirrored, false);
        m_texture = std::exchange(other.m_texture, nullptr);
        m_store = std::exchange(other.m_store, nullptr);
    }
    return *this;
}

CImgStore2Ref::~CImgStore2Ref() {
    Reset();
}

void CImgStore2Ref::Reset() {
    if (m_pageId && m_store) m_store->Release(m_pageId, m_mirrored);
    // Clearing the fields makes a second Reset harmless, such as the destructor's after an
    // explicit call.
    m_pageId = 0;
    m_mirrored = false;
    m_texture = nullptr;
    m_store = nullptr;
}

const CKyTextureHandle& CImgStore2Ref::GetTexture() const {
    return m_texture ? *m_texture : g_emptyStoreTexture;
}

PoolHeapStats CImgStore2::GetPoolStats() const {
    return m_impl->pool.GetStats();
}
