#pragma once
// The counted store of page textures. A page is one palettised picture holding many packed images;
// the first image made from a page turns it into a renderer texture, every further image shares
// that texture, and the last one to go releases it. A page mirrored left to right is a texture of
// its own. The page pixels come from a loader and are written only when the renderer asks.
#include "Display2/CKyTextureHandle.h"
#include "Display2/IKyTexture.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/PoolHeap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

class CImgStore2;
class CLockedSurface;

// A counted reference to one page texture of a store. Page id 0 is the empty reference. Copies
// count; resetting or destroying one releases its count. References must go before their store.
class CImgStore2Ref {
public:
    CImgStore2Ref() = default;
    CImgStore2Ref(const CImgStore2Ref& other);
    CImgStore2Ref(CImgStore2Ref&& other) noexcept;
    CImgStore2Ref& operator=(const CImgStore2Ref& other);
    CImgStore2Ref& operator=(CImgStore2Ref&& other) noexcept;
    ~CImgStore2Ref();

    void Reset();
    bool IsEmpty() const { return m_pageId == 0; }
    uint32_t GetPageId() const { return m_pageId; }
    bool IsMirrored() const { return m_mirrored; }
    // The page's texture handle; a process-wide empty handle for an empty reference.
    const CKyTextureHandle& GetTexture() const;

private:
    friend class CImgStore2;
    // Takes over one count the store has added already.
    CImgStore2Ref(uint32_t pageId, bool mirrored, const CKyTextureHandle* texture, CImgStore2* store)
        : m_pageId(pageId), m_mirrored(mirrored), m_texture(texture), m_store(store) {}

    uint32_t m_pageId = 0;
    bool m_mirrored = false;
    const CKyTextureHandle* m_texture = nullptr;
    CImgStore2* m_store = nullptr;
};

class CImgStore2 {
public:
    // Blend kinds of a page.
    static constexpr uint16_t kBlendOpaque = 255;
    static constexpr uint16_t kBlendAdditive = 300;
    static constexpr uint16_t kBlendSubtractive = 400;

    // A page picture, built by the loader in a block of the store's pool.
    class Image {
    public:
        virtual ~Image() = default;
        // Page width and height, written to `size` and returned.
        virtual CKyPoint* GetSize(CKyPoint* size) = 0;
        virtual uint16_t GetBlendCode() = 0;
        // Copies the 256-entry palette (1024 bytes).
        virtual void GetPalette(uint8_t* palette) = 0;
        // Fills an 8-bit surface of the page's size with the page pixels.
        virtual void Load(CLockedSurface& surface) = 0;
    };

    // Where the page pictures come from.
    class Store2Loader {
    public:
        virtual ~Store2Loader() = default;
        // Adds every page id the loader knows.
        virtual void EnumPages(std::set<uint32_t>& pages) = 0;
        // The bytes the picture of the page holding the image needs, 0 for an image the loader does
        // not know; it prepares what CreatePageImage needs, which the store calls right after it.
        virtual size_t GetImageObjectSize(const char* name, bool mirrored) = 0;
        // The page picture built in `block` (of the announced size), or null.
        virtual Image* CreatePageImage(uint32_t pageId, bool mirrored, void* block) = 0;
    };

    explicit CImgStore2(std::unique_ptr<Store2Loader> loader);
    // Entries still referenced are released through the texturer, each with a line in the
    // presentation manager's log.
    ~CImgStore2();
    CImgStore2(const CImgStore2&) = delete;
    CImgStore2& operator=(const CImgStore2&) = delete;

    // A reference to the texture of the page (a global id) holding the image; empty when the page
    // cannot be made. A page the texturer refuses gives a reference with an empty texture handle.
    CImgStore2Ref GetTexture(uint32_t pageId, const char* name, bool mirrored);
    void AddRef(uint32_t pageId, bool mirrored);
    void Release(uint32_t pageId, bool mirrored);

    // How many page textures exist, and the count of one (0 when it does not exist).
    size_t GetEntryCount() const;
    int32_t GetRefCount(uint32_t pageId, bool mirrored) const;
    // The pool the page pictures live in.
    PoolHeapStats GetPoolStats() const;
    // The texturer's palette key of a page.
    static uint32_t PaletteKey(uint32_t pageId, bool mirrored) {
        return pageId + (mirrored ? 0x80000000u : 0u);
    }

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The renderer's view of a page picture (not owned): it writes the page pixels on demand.
class CImgStore2Texture : public IKyTexture {
public:
    explicit CImgStore2Texture(CImgStore2::Image* image) : m_image(image) {}
    void WritePixels(CLockedSurface& surface) override;
    bool NeedsUpload() override { return false; }

private:
    CImgStore2::Image* m_image;
};
