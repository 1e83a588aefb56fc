/*
 * Paints ground diamonds into locked 16-bit surfaces and makes the picture objects that do so.
 * GroundImageSet counts the stored names per terrain set when it is created, then copies pixels
 * out of the tile stores into a new picture on each request. Tiles and borders draw through one
 * shared row walker, which clips the diamond and hands over the visible part of each row, so the
 * callbacks need no bounds checks. Key and marker colours are converted to the surface's format at
 * draw time, while stored pixels are used as they are.
 */
#include "ImgLib/Images/TerrainImg/TerrainImages.h"

#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/GroundBorderTiles.h"
#include "IsoEngine/IsoGeometry.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kTerrainSetCodes[kTerrainSetCount] = {"WA", "NE", "HU", "HE", "DW", "UN", "BL"};
constexpr uint32_t kTerrainKeyColor = 0xFF00FF;
// In a 16-bit mask this colour lets the terrain tile through, while the key colour leaves the
// surface as it was.
constexpr uint32_t kTerrainMarkerColor = 0xFFFF80;
constexpr uint32_t kTerrainBlack = 0;
constexpr int32_t kBorderPixels = kIsoCellWidth * kIsoCellHeight;

// One clipped row of a diamond: the destination row, the first column inside the box, the first
// destination column and the count of pixels left.
struct DiamondRow {
    int32_t y;
    // Counts from the left edge of the cell box and indexes masks and pictures, while x indexes
    // the surface. With the box at x = -10 and a clip from 0, boxColumn 10 goes with x 0.
    int32_t boxColumn;
    int32_t x;
    int32_t length;
};

// The rows of the diamond at `position` inside the clip (intersected with the surface's area), and
// inside the source square [0, sourceSide) shifted by `source` when sourceSide > 0.
template <typename Fn>
void ForDiamondRows(const CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip,
                    const CKyPoint& source, int32_t sourceSide, Fn&& fn) {
    const CKyRect& area = surface.GetArea();
    const int32_t x1 = std::max(clip.x1, area.x1);
    const int32_t y1 = std::max(clip.y1, area.y1);
    const int32_t x2 = std::min(clip.x2, area.x2);
    const int32_t y2 = std::min(clip.y2, area.y2);
    for (int32_t r = 0; r < kIsoCellHeight; ++r) {
        const int32_t y = position.y + r;
        if (y < y1 || y >= y2) continue;
        if (sourceSide > 0 && (source.y + r < 0 || source.y + r >= sourceSide)) continue;
        int32_t column = IsoDiamondRowSpans[r].start;
        int32_t end = column + IsoDiamondRowSpans[r].length;
        column = std::max(column, x1 - position.x);
        end = std::min(end, x2 - position.x);
        if (sourceSide > 0) {
            // Keeps source.x + column inside the source row: with source.x = 160 and a side of
            // 192, columns from 32 on are dropped.
            column = std::max(column, -source.x);
            end = std::min(end, sourceSide - source.x);
        }
        // Rows clipped to nothing are skipped, so the callback gets a length of at least 1.
        if (column >= end) continue;
        fn(DiamondRow{y, column, position.x + column, end - column});
    }
}

uint16_t* SurfaceRow(const CLockedSurface& surface, int32_t y) {
    // The pitch is in bytes, so the row is found on a byte pointer before the cast.
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(surface.GetPixels()) +
                                       static_cast<ptrdiff_t>(y) * surface.GetPitch());
}

} // namespace

const char* TerrainSetCode(int32_t set) {
    return set >= 0 && set < kTerrainSetCount ? kTerrainSetCodes[set] : nullptr;
}

int32_t TerrainSetIndex(const char* code) {
    if (!code) return 1;
    // The length test turns away longer strings that merely start with a code: "HUT" gives 1, not
    // 2.
    for (int32_t set = 0; set < kTerrainSetCount; ++set)
        if (strncasecmp(code, kTerrainSetCodes[set], 2) == 0 && std::strlen(code) == 2) return set;
    return 1;
}

// The vector must hold 192 x 192 values, because Draw indexes it without checking its size.
CTerrainTile::CTerrainTile(std::vector<uint16_t> pixels) : m_pixels(std::move(pixels)) {}

// Draws the diamond whose box starts at `source` in the tile. A 16-bit mask wins over an 8-bit
// one, and with neither the rows are copied whole. Rows under an 8-bit mask are only collected
// during the walk, then blended in one call after it.
void CTerrainTile::Draw(CLockedSurface& surface, const CKyPoint& source, const CKyPoint& position,
                        const CKyRect& clip, const uint8_t* mask8, const uint16_t* mask16) {
    if (surface.GetKind() != CLockedSurface::Kind16 || !surface.GetPixels()) return;
    const uint16_t key = surface.ConvertColor(kTerrainKeyColor);
    const uint16_t marker = surface.ConvertColor(kTerrainMarkerColor);
    // One span a row of the diamond at most, kept on the stack: drawing allocates nothing.
    std::array<CColorConversion::CSpan, kIsoCellHeight> spans;
    int32_t spanCount = 0;
    ForDiamondRows(surface, position, clip, source, kTerrainTileSide, [&](const DiamondRow& row) {
        const int32_t r = row.y - position.y;
        // With source (64, 32), row 2 and box column 28 this is pixel 34 * 192 + 92 = 6620.
        const uint16_t* src = m_pixels.data() + static_cast<size_t>(source.y + r) * kTerrainTileSide +
                              (source.x + row.boxColumn);
        uint16_t* dst = SurfaceRow(surface, row.y) + row.x;
        const int32_t maskIndex = r * kIsoCellWidth + row.boxColumn;
        if (mask16) {
            for (int32_t i = 0; i < row.length; ++i) {
                const uint16_t m = mask16[maskIndex + i];
                if (m == key) continue;
                // A mask pixel that is neither key nor marker is picture content itself and
                // replaces the tile's pixel.
                dst[i] = m == marker ? src[i] : m;
            }
        } else if (mask8) {
            spans[static_cast<size_t>(spanCount++)] = {src, dst, row.length, mask8 + maskIndex};
        } else {
            std::memcpy(dst, src, static_cast<size_t>(row.length) * 2);
        }
    });
    if (spanCount > 0) CColorConversion::BlendSpansAlpha(spans.data(), spanCount, key);
}

void CTerrainTile::FillBlack(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) {
    if (surface.GetKind() != CLockedSurface::Kind16 || !surface.GetPixels()) return;
    const uint16_t black = surface.ConvertColor(kTerrainBlack);
    // A source side of 0 turns the source limits off, since a plain fill reads no picture.
    ForDiamondRows(surface, position, clip, CKyPoint(), 0, [&](const DiamondRow& row) {
        std::fill_n(SurfaceRow(surface, row.y) + row.x, row.length, black);
    });
}

// Copies one full cell box, so `pixels` must supply 2048 bytes for an 8-bit picture and 4096 for a
// 16-bit one. The vector of the other depth stays empty.
CBorderTile::CBorderTile(const uint8_t* pixels, bool is8Bit) : m_is8Bit(is8Bit) {
    if (is8Bit) {
        m_pixels8.assign(pixels, pixels + kBorderPixels);
    } else {
        m_pixels16.resize(kBorderPixels);
        std::memcpy(m_pixels16.data(), pixels, kBorderPixels * 2);
    }
}

void CBorderTile::Draw(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) {
    if (surface.GetKind() != CLockedSurface::Kind16 || !surface.GetPixels()) return;
    const uint16_t key = surface.ConvertColor(kTerrainKeyColor);
    ForDiamondRows(surface, position, clip, CKyPoint(), 0, [&](const DiamondRow& row) {
        const int32_t index = (row.y - position.y) * kIsoCellWidth + row.boxColumn;
        uint16_t* dst = SurfaceRow(surface, row.y) + row.x;
        for (int32_t i = 0; i < row.length; ++i) {
            if (m_is8Bit) {
                const uint8_t v = m_pixels8[index + i];
                // The grey level is repeated in all three channels before conversion: 0x80 becomes
                // 0x808080.
                if (v != 0) dst[i] = surface.ConvertColor(v | v << 8 | v << 16);
            } else if (m_pixels16[index + i] != key) {
                dst[i] = m_pixels16[index + i];
            }
        }
    });
}

CIsoStillBackground::CIsoStillBackground(std::vector<uint16_t> pixels) : m_pixels(std::move(pixels)) {}

void CIsoStillBackground::Draw(CLockedSurface& surface) {
    if (surface.GetKind() != CLockedSurface::Kind16) return;
    surface.BlitKeyed(m_pixels.data(), CKyRect(0, 0, kStillBackgroundSide, kStillBackgroundSide),
                      kStillBackgroundSide * 2, CLockedSurface::kNoColor, CKyPoint(0, 0));
}

namespace {

std::unique_ptr<GroundImageSet>& ProcessGroundImageSet() {
    static std::unique_ptr<GroundImageSet> set;
    return set;
}

// "NE_05_01": the border code of characters 3 and 4 when they are two digits of 1..31, else 0.
int32_t BorderCodeOfName(const b_s& name) {
    if (name.size() < 5 || !std::isdigit(static_cast<unsigned char>(name[3])) ||
        !std::isdigit(static_cast<unsigned char>(name[4])))
        return 0;
    // "NE_31_02" gives 31, while "NE_32_01" reads as 32, fails the range test and gives 0.
    const int32_t code = (name[3] - '0') * 10 + (name[4] - '0');
    return code >= 1 && code < kBorderCodeCount ? code : 0;
}

} // namespace

GroundImageSet::GroundImageSet(const CGroundTiles* tiles, const GroundBorderTiles* borders)
    : m_tiles(tiles), m_borders(borders) {
    CountTiles();
    CountBorders();
}

GroundImageSet::~GroundImageSet() = default;

GroundImageSet& GroundImageSet::Get() {
    std::unique_ptr<GroundImageSet>& set = ProcessGroundImageSet();
    // Without a library the set is still made, with zero counts and no pictures, and stays that
    // way until Release.
    if (!set) {
        refcount_ptr<CImageLibrary> library;
        ImageLibraryAcquire(library);
        set = std::make_unique<GroundImageSet>(library ? library->GetGroundTiles() : nullptr,
                                               library ? library->GetBorderTiles() : nullptr);
        // The set holds bare pointers into the library, so it must keep its own reference: the
        // local one ends with this block.
        set->m_library = library;
    }
    return *set;
}

void GroundImageSet::Release() {
    // References handed out by Get end here; the next Get builds a new set and counts again.
    ProcessGroundImageSet().reset();
}

void GroundImageSet::CountTiles() {
    if (!m_tiles) return;
    KyList<b_s> names;
    m_tiles->ListNames(names);
    // A name whose first two letters are no known code is counted under set 1, the answer of
    // TerrainSetIndex for such codes.
    for (const b_s& name : names)
        if (name.size() >= 2) ++m_tileCounts[TerrainSetIndex(name.str().substr(0, 2).c_str())];
}

void GroundImageSet::CountBorders() {
    if (!m_borders) return;
    KyList<b_s> names;
    m_borders->ListNames(names);
    for (const b_s& name : names) {
        const int32_t code = BorderCodeOfName(name);
        // Code 1 is kept in slot 0, and BorderCount subtracts the same 1 when it reads.
        if (code != 0) ++m_borderCounts[TerrainSetIndex(name.str().substr(0, 2).c_str())][code - 1];
    }
}

int32_t GroundImageSet::TileCount(int32_t set) const {
    return set >= 0 && set < kTerrainSetCount ? m_tileCounts[set] : 0;
}

// The size test must come before the copy, which takes 192 * 192 pixels whatever the tile's own
// size is.
IIsoGround2* GroundImageSet::GetTile(int32_t set, int32_t number) const {
    CGroundTiles::Tile tile;
    if (!m_tiles || !TerrainSetCode(set) || !m_tiles->GetTile(TerrainSetCode(set), number, tile) ||
        tile.size.x != kTerrainTileSide || tile.size.y != kTerrainTileSide)
        return nullptr;
    return new CTerrainTile(
        std::vector<uint16_t>(tile.pixels, tile.pixels + kTerrainTileSide * kTerrainTileSide));
}

IIsoStillBackground* GroundImageSet::GetStillBackground() const {
    CGroundTiles::Tile tile;
    if (!m_tiles || !m_tiles->GetTile(TerrainSetCode(0), 0, tile) || tile.size.x < kStillBackgroundSide ||
        tile.size.y < kStillBackgroundSide)
        return nullptr;
    // A larger tile gives its top-left square, read with its own row length.
    std::vector<uint16_t> pixels(kStillBackgroundSide * kStillBackgroundSide);
    // For a tile 192 wide, row 3 is read from pixel 576 and written to pixel 384.
    for (int32_t y = 0; y < kStillBackgroundSide; ++y)
        std::memcpy(pixels.data() + y * kStillBackgroundSide,
                    tile.pixels + static_cast<size_t>(y) * tile.size.x, kStillBackgroundSide * 2);
    return new CIsoStillBackground(std::move(pixels));
}

int32_t GroundImageSet::BorderCount(int32_t set, int32_t code) const {
    if (set < 0 || set >= kTerrainSetCount || code < 1 || code >= kBorderCodeCount) return 0;
    return m_borderCounts[set][code - 1];
}

IIsoBorder* GroundImageSet::GetBorder(int32_t set, int32_t code, int32_t number) const {
    GroundBorderTiles::Border border;
    if (!m_borders || !TerrainSetCode(set) ||
        !m_borders->GetBorder(TerrainSetCode(set), code, number, border))
        return nullptr;
    return new CBorderTile(border.pixels, border.is8Bit);
}
