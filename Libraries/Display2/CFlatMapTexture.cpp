/*
 * Renders a flat map into its 16-bit texture. NeedsUpload relays the map's changed flag, and
 * WritePixels clears it once the picture is drawn. The layers go down in a fixed order, later ones
 * covering earlier ones: key colour, ground, object icons, hidden cells. Ground and hidden cells
 * both pass through DrawFlatMapCell, which writes straight into surface memory, so its bounds
 * check is what keeps cells beyond the map from writing outside.
 */
#include "Display2/CFlatMapTexture.h"

#include "Display2/CFlatMap.h"
#include "Display2/CLockedSurface.h"

#include <algorithm>
#include <cstring>

namespace {

// The four pixels of a cell's diamond relative to its anchor: (column, row).
constexpr int32_t kDiamond[4][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}};

// The % operator keeps the sign of its left operand, so negative anchors need the correction: -3
// with size 64 gives -3, then 61. The size must be positive.
int32_t FlatMapWrap(int32_t value, int32_t size) {
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}

// Writes the diamond of one cell sampled from a ground picture so that neighbouring cells of one
// picture continue it seamlessly; pixels outside `bounds` are skipped.
void DrawFlatMapCell(const CFlatMap& map, CLockedSurface& surface, const CKyRect& bounds, int32_t tile,
                     const CKyPoint& cell) {
    const IFlatMapImage* picture = map.GetGroundImage(tile);
    if (!picture || !picture->GetPixels()) return;
    const CKyPoint size = picture->GetSize();
    const CKyPoint anchor = map.CellAnchor(cell);
    int32_t sx = FlatMapWrap(anchor.x, size.x);
    int32_t sy = FlatMapWrap(anchor.y, size.y);
    // A block that would reach the picture's edge starts again near its beginning: with width 64,
    // anchor 60 gives 60 + 4 = 64, so sx becomes 0.
    if (sx + 4 >= size.x) sx = sx + 4 - size.x;
    if (sy + 2 >= size.y) sy = sy + 2 - size.y;
    auto* base = static_cast<uint8_t*>(surface.GetPixels());
    for (const auto& [j, i] : kDiamond) {
        const int32_t x = anchor.x + j;
        const int32_t y = anchor.y + i;
        if (x < bounds.x1 || y < bounds.y1 || x >= bounds.x2 || y >= bounds.y2) continue;
        // Pictures narrower than the block wrap around instead of reading past a row.
        const int32_t px = FlatMapWrap(sx + j, size.x);
        const int32_t py = FlatMapWrap(sy + i, size.y);
        // Indexed by width and not by GetPitch, so the picture's rows must be packed without
        // padding.
        const uint16_t pixel = picture->GetPixels()[static_cast<size_t>(py) * size.x + px];
        std::memcpy(base + int64_t{surface.GetPitch()} * y + int64_t{x} * 2, &pixel, 2);
    }
}

} // namespace

CFlatMapTexture::CFlatMapTexture(CFlatMap& map)
    : CKyImage2Surface16(map.GetTextureSize().x, map.GetTextureSize().y, 2, 255), m_map(map) {}

CFlatMapTexture::~CFlatMapTexture() = default;

bool CFlatMapTexture::NeedsUpload() {
    return m_map.IsChanged();
}

void CFlatMapTexture::WritePixels(CLockedSurface& surface) {
    // The flag is cleared for a surface of another kind too, or NeedsUpload would keep answering
    // true.
    if (surface.GetKind() != CLockedSurface::Kind16) {
        m_map.ClearChanged();
        return;
    }
    const uint32_t key = surface.ConvertColor(0xFF00FF);
    surface.FillRect(key, surface.GetArea());
    surface.SetTransparentColor(key);

    const CKyRect& area = surface.GetArea();
    const CKyPoint textureSize = m_map.GetTextureSize();
    const CKyRect bounds(std::max(area.x1, 0), std::max(area.y1, 0), std::min(area.x2, textureSize.x),
                         std::min(area.y2, textureSize.y));
    const CKyPoint size = m_map.GetSize();

    for (int32_t y = 0; y < size.y; ++y) {
        for (int32_t x = 0; x < size.x; ++x) {
            const CKyPoint cell(x, y);
            // The shifted tile lands on the cell one further in both directions. That cell's own
            // ground, drawn later, replaces it unless the cell is hidden; past the last row or
            // column the shifted tile stays.
            DrawFlatMapCell(m_map, surface, bounds, m_map.ShiftedTileAt(cell), CKyPoint(x + 1, y + 1));
            if (!m_map.IsCellHidden(cell))
                DrawFlatMapCell(m_map, surface, bounds, m_map.GroundTileAt(cell), cell);
        }
    }

    for (const CFlatMap::CObject& object : m_map.GetObjectsInDrawOrder()) {
        const IFlatMapImage* icon = m_map.GetObjectImage(object.icon);
        if (!icon || !icon->GetPixels()) continue;
        const CKyPoint iconSize = icon->GetSize();
        const CKyPoint anchor = m_map.CellAnchor(CKyPoint(object.x, object.y));
        // Column 1 is the middle of the three-column diamond, so the icon is centred on it: a 6 x
        // 4 icon at anchor (20, 10) starts at (18, 8).
        surface.BlitKeyed(icon->GetPixels(), CKyRect(0, 0, iconSize.x, iconSize.y), icon->GetPitch(), key,
                          CKyPoint(anchor.x + 1 - iconSize.x / 2, anchor.y - iconSize.y / 2));
    }

    // Hidden cells on the map's edges also cover the five cells beyond that edge, so the fog has
    // no ragged border.
    const int32_t hiddenTile = m_map.GetHiddenTile();
    // This pass comes after the icons so that hidden cells cover them too.
    for (int32_t y = 0; y < size.y; ++y) {
        for (int32_t x = 0; x < size.x; ++x) {
            if (!m_map.IsCellHidden(CKyPoint(x, y))) continue;
            DrawFlatMapCell(m_map, surface, bounds, hiddenTile, CKyPoint(x, y));
            for (int32_t k = 1; k <= 5; ++k) {
                if (x == 0) DrawFlatMapCell(m_map, surface, bounds, hiddenTile, CKyPoint(x - k, y));
                if (y == 0) DrawFlatMapCell(m_map, surface, bounds, hiddenTile, CKyPoint(x, y - k));
                if (x == size.x - 1) DrawFlatMapCell(m_map, surface, bounds, hiddenTile, CKyPoint(x + k, y));
                if (y == size.y - 1) DrawFlatMapCell(m_map, surface, bounds, hiddenTile, CKyPoint(x, y + k));
            }
        }
    }
    m_map.ClearChanged();
}
