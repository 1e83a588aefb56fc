#pragma once
// The pictures the ground engine paints with, taken from the two ground tile sets of the image
// library: 192 x 192 terrain tiles, 64 x 32 border pictures (masks or shore drawings) and the
// 128 x 128 still water. Terrain sets are numbered 0..6 after the two-letter code that starts a tile's
// name. Each picture keeps its own copy of the pixels, so re-filtering the tile sets (animated water
// drops the water tiles) never leaves a picture pointing at freed memory.
#include "IsoEngine/IsoGroundPictures.h"
#include "KyBase/refcount_ptr.h"

#include <array>
#include <cstdint>
#include <vector>

class CGroundTiles;
class CImageLibrary;
class GroundBorderTiles;

constexpr int32_t kTerrainSetCount = 7;
constexpr int32_t kTerrainTileSide = 192;
constexpr int32_t kStillBackgroundSide = 128;
constexpr int32_t kBorderCodeCount = 32;

// "WA", "NE", "HU", "HE", "DW", "UN", "BL" for 0..6; null outside.
const char* TerrainSetCode(int32_t set);
// The set of a two-letter code in any letter case; 1 for any other code (null included).
int32_t TerrainSetIndex(const char* code);

// A terrain tile: 192 x 192 pixels, 192 to a row.
class CTerrainTile : public IIsoGround2 {
public:
    explicit CTerrainTile(std::vector<uint16_t> pixels);
    void Draw(CLockedSurface& surface, const CKyPoint& source, const CKyPoint& position, const CKyRect& clip,
              const uint8_t* mask8, const uint16_t* mask16) override;
    void FillBlack(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) override;

private:
    std::vector<uint16_t> m_pixels;
};

// A border picture of one cell box: 64 x 32 pixels, 16-bit or 8-bit.
class CBorderTile : public IIsoBorder {
public:
    CBorderTile(const uint8_t* pixels, bool is8Bit);
    // The diamond, colour-key pixels left out. An 8-bit picture is drawn as grey levels with 0 left
    // out, never read as 16-bit pixels.
    void Draw(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) override;
    int32_t GetFormat() const override { return m_is8Bit ? Format8 : Format16; }
    const uint16_t* GetPixels16() const override { return m_is8Bit ? nullptr : m_pixels16.data(); }
    const uint8_t* GetPixels8() const override { return m_is8Bit ? m_pixels8.data() : nullptr; }

private:
    bool m_is8Bit;
    std::vector<uint16_t> m_pixels16;
    std::vector<uint8_t> m_pixels8;
};

// The still water: 128 x 128 pixels copied to the surface's top-left corner.
class CIsoStillBackground : public IIsoStillBackground {
public:
    explicit CIsoStillBackground(std::vector<uint16_t> pixels);
    void Draw(CLockedSurface& surface) override;

private:
    std::vector<uint16_t> m_pixels;
};

// The counts of the tile sets' pictures per terrain set, and the makers of the pictures. Counts are
// taken once, at creation, from the names the sets hold.
class GroundImageSet {
public:
    // Over two tile sets that outlive it (either may be null: no pictures of that kind).
    GroundImageSet(const CGroundTiles* tiles, const GroundBorderTiles* borders);
    ~GroundImageSet();
    GroundImageSet(const GroundImageSet&) = delete;
    GroundImageSet& operator=(const GroundImageSet&) = delete;

    // The process-wide set over the image library's tile sets, made on first use; it holds the
    // library until Release.
    static GroundImageSet& Get();
    static void Release();

    // 0 for a set without tiles or outside 0..6.
    int32_t TileCount(int32_t set) const;
    // New tile "%2s_%02d" of the set's code, or null when absent or not 192 x 192.
    IIsoGround2* GetTile(int32_t set, int32_t number) const;
    // New still picture of WA_00 (its top-left 128 x 128 when larger), or null when absent.
    IIsoStillBackground* GetStillBackground() const;
    // Pictures of a border code 1..31; 0 outside.
    int32_t BorderCount(int32_t set, int32_t code) const;
    // New border "%2s_%02d_%02d", or null when absent.
    IIsoBorder* GetBorder(int32_t set, int32_t code, int32_t number) const;

private:
    void CountTiles();
    void CountBorders();

    const CGroundTiles* m_tiles;
    const GroundBorderTiles* m_borders;
    refcount_ptr<CImageLibrary> m_library;
    std::array<int32_t, kTerrainSetCount> m_tileCounts{};
    std::array<std::array<int32_t, kBorderCodeCount>, kTerrainSetCount> m_borderCounts{};
};
