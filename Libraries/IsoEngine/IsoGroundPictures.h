#pragma once
// The pictures the ground engine paints its textures from, and the indexer choosing a tile's
// variant. The terrain images implement them; the ground engine owns what it is given.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CLockedSurface;

// A square terrain tile (192 x 192 16-bit pixels).
class IIsoGround2 {
public:
    virtual ~IIsoGround2() = default;
    // Paints the cell diamond at `position` of the surface from the tile's point `source`, clipped to
    // `clip` and to the tile; with a mask (64 x 32, one of the two or none) only where it is set.
    virtual void Draw(CLockedSurface& surface, const CKyPoint& source, const CKyPoint& position,
                      const CKyRect& clip, const uint8_t* mask8, const uint16_t* mask16) = 0;
    // Fills the cell diamond at `position` with black, clipped to `clip`.
    virtual void FillBlack(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) = 0;
};

// A border picture of one cell box (64 x 32): a 16-bit drawing or mask, or an 8-bit mask.
class IIsoBorder {
public:
    enum LFormat : int32_t { Format16 = 0, Format8 = 1 };
    virtual ~IIsoBorder() = default;
    // Copies the diamond of the picture at `position`, clipped, leaving out the colour-key pixels.
    virtual void Draw(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) = 0;
    virtual int32_t GetFormat() const = 0;
    // 64 x 32 pixels of the picture's format; null for the other format.
    virtual const uint16_t* GetPixels16() const = 0;
    virtual const uint8_t* GetPixels8() const = 0;
};

// The still picture water cells show (128 x 128 16-bit pixels).
class IIsoStillBackground {
public:
    virtual ~IIsoStillBackground() = default;
    // Paints the whole 128 x 128 surface.
    virtual void Draw(CLockedSurface& surface) = 0;
};

// Chooses the variant of the ground tiles for a world point: one per 192 x 192 block.
class IIsoGroundIndexer {
public:
    virtual ~IIsoGroundIndexer() = default;
    // Refills the variants when the map's seed changed since the last fill.
    virtual void Reshuffle() = 0;
    virtual int32_t GetVariant(const CKyPoint& world) = 0;
    // The map seed the variants were drawn from; the ground engine seeds its transition variants
    // with it too, so one map always looks the same.
    virtual int32_t GetSeed() const { return 0; }
};
