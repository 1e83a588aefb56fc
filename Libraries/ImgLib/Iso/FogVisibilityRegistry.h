#pragma once
// Which map images the viewing player may see: every fog-wrapped image registers the rectangle of
// cells it covers and gets a shared visibility byte, set while at least one of those cells is open.
// When the player's fog changes, the entries whose rectangle meets the changed cells are tested
// again. UI thread only.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <map>
#include <vector>

class CNorvastMapFog;
class IKyImage2;

class FogVisibilityRegistry {
public:
    // Registers an image anchored at `cell` whose element is `size` cells: with a fog, the covered
    // rectangle reaches ceil(height / 32) / 2 + 1 cells up and left of the anchor (the image's pixel
    // height, so tall pictures are seen from further) and w / 2 + 2 (h / 2 + 2) cells past it, one
    // less for an even size, clipped to the fog grid. Without a fog the image is always visible.
    // An image may be registered more than once.
    refcount_ptr<uint8_t> Register(IKyImage2* image, const CNorvastMapFog* fog, const CKyPoint& cell,
                                   const CKyPoint& size);
    // Forgets every entry of the image.
    void Unregister(const IKyImage2* image);
    // Tests again, after the fog changed, the entries whose rectangle meets the bounding box of the
    // changed cells; a null list means every entry, an empty one none, a null fog nothing. Images
    // registered without a fog stay visible.
    void Recompute(const CNorvastMapFog* fog, const std::vector<CKyPoint>* changedCells);

    // The covered rectangle of an entry (x2, y2 exclusive; empty without a fog), for the display
    // and its tests. False when the image has no entry.
    bool GetCells(const IKyImage2* image, CKyRect& cells) const;

private:
    struct Entry {
        refcount_ptr<uint8_t> visible;
        CKyRect cells;
        // Registered without a fog: visible whatever later fog is recomputed.
        bool open = false;
    };
    std::multimap<const IKyImage2*, Entry> m_entries;
};
