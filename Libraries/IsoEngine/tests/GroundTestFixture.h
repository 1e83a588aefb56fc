#pragma once
// Stand-ins for the ground pictures: solid-colour tiles that paint their diamond through the masks
// as the terrain images do, border pictures of given pixels, a fixed indexer and a still
// background of one colour. Colours are 0xBBGGRR, converted by the surface.
#include "Display2/CLockedSurface.h"
#include "IsoEngine/IsoGroundPictures.h"

#include <string>
#include <vector>

namespace groundtest {

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kMarker = 0xFFFF80;

// One Draw call of a tile.
struct TileCall {
    int32_t tile;
    CKyPoint source;
    CKyPoint position;
};

class SolidTile : public IIsoGround2 {
public:
    SolidTile(uint32_t color, int32_t id = 0, std::vector<TileCall>* calls = nullptr, int* deleted = nullptr)
        : m_color(color), m_id(id), m_calls(calls), m_deleted(deleted) {}
    ~SolidTile() override {
        if (m_deleted) ++*m_deleted;
    }
    void Draw(CLockedSurface& surface, const CKyPoint& source, const CKyPoint& position, const CKyRect& clip,
              const uint8_t* mask8, const uint16_t* mask16) override;
    void FillBlack(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) override;

private:
    uint32_t m_color;
    int32_t m_id;
    std::vector<TileCall>* m_calls;
    int* m_deleted;
};

// A 64 x 32 picture; 16-bit pixels are 0xBBGGRR colours converted when drawn or read.
class PixelBorder : public IIsoBorder {
public:
    // `colors` holds 2048 colours (16-bit) or 2048 values (8-bit).
    PixelBorder(std::vector<uint32_t> colors, bool eightBit, int* deleted = nullptr);
    ~PixelBorder() override {
        if (m_deleted) ++*m_deleted;
    }
    void Draw(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) override;
    int32_t GetFormat() const override { return m_eightBit ? Format8 : Format16; }
    const uint16_t* GetPixels16() const override { return m_eightBit ? nullptr : m_pixels16.data(); }
    const uint8_t* GetPixels8() const override { return m_eightBit ? m_pixels8.data() : nullptr; }

private:
    bool m_eightBit;
    std::vector<uint16_t> m_pixels16;
    std::vector<uint8_t> m_pixels8;
    int* m_deleted;
};

// Variant = block x + 7 x block y of the world point, folded into 0..39, so neighbouring blocks differ.
class BlockIndexer : public IIsoGroundIndexer {
public:
    explicit BlockIndexer(int* reshuffles = nullptr) : m_reshuffles(reshuffles) {}
    void Reshuffle() override {
        if (m_reshuffles) ++*m_reshuffles;
    }
    int32_t GetVariant(const CKyPoint& world) override {
        return ((world.x / 192 + 7 * (world.y / 192)) % 40 + 40) % 40;
    }

private:
    int* m_reshuffles;
};

class SolidBackground : public IIsoStillBackground {
public:
    explicit SolidBackground(uint32_t color) : m_color(color) {}
    void Draw(CLockedSurface& surface) override;

private:
    uint32_t m_color;
};

// Makes RGB565 the current colour conversion for the life of the scope (colours convert to 0
// without one), and puts the previous one back.
class FixtureFormat {
public:
    FixtureFormat();
    ~FixtureFormat();
    FixtureFormat(const FixtureFormat&) = delete;
    FixtureFormat& operator=(const FixtureFormat&) = delete;

private:
    const void* m_previous;
};

// The pixel of a 0xBBGGRR colour in the current colour conversion.
uint16_t FixturePixel(uint32_t color);

} // namespace groundtest
