/*
 * Works out which fog cells a map image covers and keeps one shared byte per registration telling
 * whether an open cell lies among them. Register computes the rectangle once and hands back the
 * byte; Recompute later writes through the same byte, so holders see the change without asking
 * again. The fog is passed in at each call and is not kept.
 */
#include "ImgLib/Iso/FogVisibilityRegistry.h"

#include "Display2/IKyImage2.h"
#include "ScenLib/CNorvastMapFog.h"

#include <algorithm>

namespace {

constexpr int32_t kFogCellPixels = 32;

// A picture 100 pixels high spans 4 cell heights, so reach is 4 / 2 + 1 = 3. With a 1 x 1 element
// at (10, 10) the rectangle is 7..11 on both axes, since x2 and y2 are exclusive.
CKyRect FogCoveredCells(IKyImage2* image, const CNorvastMapFog& fog, const CKyPoint& cell,
                        const CKyPoint& size) {
    CKyPoint pixels;
    if (image) image->GetSize(&pixels);
    const int32_t height = std::max(pixels.y, 0);
    const int32_t reach = (height + kFogCellPixels - 1) / kFogCellPixels / 2 + 1;
    CKyRect cells(cell.x - reach, cell.y - reach, cell.x + size.x / 2 + 2, cell.y + size.y / 2 + 2);
    if (size.x % 2 == 0) --cells.x2;
    if (size.y % 2 == 0) --cells.y2;
    const int32_t side = fog.GetSide();
    cells.x1 = std::max(cells.x1, 0);
    cells.y1 = std::max(cells.y1, 0);
    cells.x2 = std::min(cells.x2, side);
    cells.y2 = std::min(cells.y2, side);
    return cells;
}

// True when a cell of the rectangle is open; the scan starts from the last row and column.
bool AnyCellOpen(const CNorvastMapFog& fog, const CKyRect& cells) {
    for (int32_t y = cells.y2 - 1; y >= cells.y1; --y) {
        for (int32_t x = cells.x2 - 1; x >= cells.x1; --x) {
            bool fogged = true;
            // A cell whose fog cannot be read counts as closed.
            if (fog.GetFog(fogged, CKyPoint(x, y)) && !fogged) return true;
        }
    }
    return false;
}

// The strict comparison suits exclusive ends: rectangles that merely touch do not meet.
bool RectsMeet(const CKyRect& a, const CKyRect& b) {
    return std::max(a.x1, b.x1) < std::min(a.x2, b.x2) && std::max(a.y1, b.y1) < std::min(a.y2, b.y2);
}

} // namespace

refcount_ptr<uint8_t> FogVisibilityRegistry::Register(IKyImage2* image, const CNorvastMapFog* fog,
                                                      const CKyPoint& cell, const CKyPoint& size) {
    Entry entry;
    entry.visible = refcount_ptr<uint8_t>(new uint8_t(1));
    if (fog) {
        entry.cells = FogCoveredCells(image, *fog, cell, size);
        *entry.visible = AnyCellOpen(*fog, entry.cells) ? 1 : 0;
    } else {
        entry.open = true;
    }
    // The handle is copied first because the entry is moved into the map next.
    refcount_ptr<uint8_t> visible = entry.visible;
    m_entries.emplace(image, std::move(entry));
    return visible;
}

void FogVisibilityRegistry::Unregister(const IKyImage2* image) {
    m_entries.erase(image);
}

void FogVisibilityRegistry::Recompute(const CNorvastMapFog* fog, const std::vector<CKyPoint>* changedCells) {
    if (!fog) return;
    if (changedCells && changedCells->empty()) return;
    // Starts inverted so that the first cell sets all four sides: (3, 4) alone gives 3, 4, 4, 5.
    CKyRect changed(9999, 9999, 0, 0);
    if (changedCells) {
        for (const CKyPoint& c : *changedCells) {
            changed.x1 = std::min(changed.x1, c.x);
            changed.y1 = std::min(changed.y1, c.y);
            changed.x2 = std::max(changed.x2, c.x + 1);
            changed.y2 = std::max(changed.y2, c.y + 1);
        }
    }
    for (auto& [image, entry] : m_entries) {
        if (entry.open) continue;
        if (changedCells && !RectsMeet(entry.cells, changed)) continue;
        *entry.visible = AnyCellOpen(*fog, entry.cells) ? 1 : 0;
    }
}

bool FogVisibilityRegistry::GetCells(const IKyImage2* image, CKyRect& cells) const {
    const auto it = m_entries.find(image);
    if (it == m_entries.end()) return false;
    cells = it->second.cells;
    return true;
}
