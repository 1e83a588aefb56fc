#pragma once
// The display surfaces that hold the textures' pixels on the device, by texture id: each texture is
// cut into tiles no larger than the device's largest texture. Entries are made when a texture is
// first drawn; when the device has no room for a new one, the entry drawn longest ago (never one of
// the current frame) gives its surfaces up.
#include "Display2/CDisplaySurface.h"
#include "Display2/IKyRasterizer.h"

#include <cstdint>
#include <map>
#include <vector>

struct CTextureSurfaces {
    struct Tile {
        refcount_ptr<CDisplaySurface> surface;
        // The tile's rectangle in texture pixels.
        CKyRect rect;
    };
    // As many tiles as the texture needs (more than 20 on a device with small textures).
    std::vector<Tile> tiles;
    // Upload again at the next frame.
    bool dirty = false;
    // The frame that last drew the texture; kRefreshed after RefreshTexture.
    uint32_t lastUsed = 0;
    int32_t hint = 0;
};

class CTextureSurfaceCache {
public:
    static constexpr uint32_t kRefreshed = 4294967295u;

    CTextureSurfaces* Find(uint32_t id);
    // Makes the entry of a texture of `size`, stamped `frame`, evicting entries not stamped `frame`
    // while the device has no room; null, with nothing kept, when the device makes no surface even
    // outside video memory.
    CTextureSurfaces* Make(IKyRasterizer& rasterizer, uint32_t id, const CKyPoint& size, int32_t hint,
                           uint16_t blend, uint32_t frame);
    void Erase(uint32_t id) { m_entries.erase(id); }
    // Releases every tile surface.
    void Clear() { m_entries.clear(); }
    std::map<uint32_t, CTextureSurfaces>& GetEntries() { return m_entries; }

private:
    // Drops the entry drawn longest ago (the smaller id on a tie) not stamped `frame`; false when
    // there is none.
    bool EvictOne(uint32_t frame);

    std::map<uint32_t, CTextureSurfaces> m_entries;
};
