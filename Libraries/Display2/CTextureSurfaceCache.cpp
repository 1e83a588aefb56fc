/*
 * Holds the textures' device surfaces by texture id and makes room by giving up old ones. Make
 * builds an entry tile by tile and calls EvictOne whenever the device refuses a surface. Entries
 * stamped with the frame passed in are kept, so a frame cannot evict its own textures.
 */
#include "Display2/CTextureSurfaceCache.h"

#include <algorithm>

CTextureSurfaces* CTextureSurfaceCache::Find(uint32_t id) {
    const auto at = m_entries.find(id);
    return at == m_entries.end() ? nullptr : &at->second;
}

bool CTextureSurfaceCache::EvictOne(uint32_t frame) {
    auto oldest = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // kRefreshed is the largest stamp, so a refreshed entry goes only when no older one is
        // left.
        if (it->second.lastUsed == frame) continue;
        // Ids ascend, so the first of equal stamps has the smaller id.
        if (oldest == m_entries.end() || it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    }
    if (oldest == m_entries.end()) return false;
    m_entries.erase(oldest);
    return true;
}

CTextureSurfaces* CTextureSurfaceCache::Make(IKyRasterizer& rasterizer, uint32_t id, const CKyPoint& size,
                                             int32_t hint, uint16_t blend, uint32_t frame) {
    const int32_t w = size.x + (size.x & 1);
    const int32_t h = size.y;
    CKyPoint most;
    rasterizer.GetMaxTextureSize(&most);
    // A step of 0 would keep the tile loops from ending.
    if (most.x <= 0 || most.y <= 0) return nullptr;
    CTextureSurfaces entry;
    entry.hint = hint;
    entry.lastUsed = frame;
    for (int32_t x = 0; x < w; x += most.x) {
        for (int32_t y = 0; y < h; y += most.y) {
            // A 301 x 200 texture is widened to 302; with a largest size of 256 its tiles span x 0
            // to 256 and 256 to 302.
            const CKyPoint tile(std::min(w - x, most.x), std::min(h - y, most.y));
            refcount_ptr<CDisplaySurface> surface;
            rasterizer.CreateTextureSurface(&surface, &tile, &hint, blend, true);
            while (!surface && EvictOne(frame))
                rasterizer.CreateTextureSurface(&surface, &tile, &hint, blend, true);
            if (!surface) rasterizer.CreateTextureSurface(&surface, &tile, &hint, blend, false);
            // The tiles made so far go with `entry`.
            if (!surface) return nullptr;
            entry.tiles.push_back({surface, CKyRect(x, y, x + tile.x, y + tile.y)});
        }
    }
    // Stored only when every tile exists, replacing an earlier entry of the same id.
    CTextureSurfaces& made = m_entries[id];
    made = std::move(entry);
    return &made;
}
