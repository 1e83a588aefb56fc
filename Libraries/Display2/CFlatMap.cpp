#include "Display2/CFlatMap.h"

#include "KyBase/KyDiamondCorner.h"

#include "Display2/CLockedSurface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CFlatMap::CFlatMap(const CKyPoint& size)
    : m_size(std::clamp(size.x, 0, kMaxSide), std::clamp(size.y, 0, kMaxSide)),
      m_cells(static_cast<size_t>(m_size.x) * static_cast<size_t>(m_size.y)),
      m_hiddenInRow(static_cast<size_t>(m_size.y), m_size.x) {
    const int32_t side = std::max(m_size.x, m_size.y);
    m_textureSize = CKyPoint(side * 4, side * 2);
    m_texture = std::make_unique<CFlatMapTexture>(*this);
}

// The texture goes first: it refers to the model and the pictures.
CFlatMap::~CFlatMap() {
    m_texture.reset();
}

int32_t CFlatMap::AddGroundImage(IFlatMapImage* image) {
    if (!image) return -1;
    m_groundImages.emplace_back(image);
    return static_cast<int32_t>(m_groundImages.size()) - 1;
}

int32_t CFlatMap::AddObjectImage(IFlatMapImage* image) {
    if (!image) return -1;
    m_objectImages.emplace_back(image);
    return static_cast<int32_t>(m_objectImages.size()) - 1;
}

IFlatMapImage* CFlatMap::GetGroundImage(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_groundImages.size())) return nullptr;
    return m_groundImages[static_cast<size_t>(index)].get();
}

IFlatMapImage* CFlatMap::GetObjectImage(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_objectImages.size())) return nullptr;
    return m_objectImages[static_cast<size_t>(index)].get();
}

bool CFlatMap::InGrid(const CKyPoint& cell) const {
    return cell.x >= 0 && cell.y >= 0 && cell.x < m_size.x && cell.y < m_size.y;
}

size_t CFlatMap::CellIndex(const CKyPoint& cell) const {
    return static_cast<size_t>(cell.y) * static_cast<size_t>(m_size.x) + static_cast<size_t>(cell.x);
}

const CFlatMap::CCell& CFlatMap::CellAt(const CKyPoint& cell) const {
    return m_cells[CellIndex(cell)];
}

bool CFlatMap::SetCellTile(const CKyPoint& cell, int32_t tile) {
    if (!InGrid(cell)) return false;
    m_cells[CellIndex(cell)].tile = tile;
    m_changed = true;
    return true;
}

int32_t CFlatMap::GetCellTile(const CKyPoint& cell) const {
    return InGrid(cell) ? CellAt(cell).tile : -1;
}

void CFlatMap::SetCellHidden(const CKyPoint& cell, bool hidden) {
    if (!InGrid(cell)) return;
    uint8_t& flag = m_cells[CellIndex(cell)].hidden;
    if (flag != (hidden ? 1 : 0)) m_hiddenInRow[static_cast<size_t>(cell.y)] += hidden ? 1 : -1;
    flag = hidden ? 1 : 0;
    m_changed = true;
}

bool CFlatMap::IsCellHidden(const CKyPoint& cell) const {
    if (m_cells.empty()) return true;
    const CKyPoint nearest(std::clamp(cell.x, 0, m_size.x - 1), std::clamp(cell.y, 0, m_size.y - 1));
    return CellAt(nearest).hidden != 0;
}

void CFlatMap::SetHiddenTile(int32_t tile) {
    m_hiddenTile = tile;
    m_changed = true;
}

void CFlatMap::SetSpecialTiles(int32_t tile1, int32_t tile2) {
    m_specialTile1 = tile1;
    m_specialTile2 = tile2;
    m_changed = true;
}

bool CFlatMap::AddObject(const CKyPoint& cell, int32_t z, int32_t icon) {
    if (!InGrid(cell)) return false;
    if (!m_objects.emplace(std::make_tuple(cell.x, cell.y, z), icon).second) return false;
    m_changed = true;
    return true;
}

bool CFlatMap::RemoveObject(const CKyPoint& cell, int32_t z) {
    if (!InGrid(cell) || m_objects.erase(std::make_tuple(cell.x, cell.y, z)) == 0) return false;
    m_changed = true;
    return true;
}

bool CFlatMap::FindObject(const CKyPoint& cell, int32_t z, int32_t* icon) const {
    if (!InGrid(cell)) return false;
    const auto at = m_objects.find(std::make_tuple(cell.x, cell.y, z));
    if (at == m_objects.end()) return false;
    if (icon) *icon = at->second;
    return true;
}

bool CFlatMap::CDrawOrder::operator()(const CObjectKey& a, const CObjectKey& b) const {
    const auto [ax, ay, az] = a;
    const auto [bx, by, bz] = b;
    return std::make_tuple(std::max(ax, ay), ay, ax, az) < std::make_tuple(std::max(bx, by), by, bx, bz);
}

std::vector<CFlatMap::CObject> CFlatMap::GetObjectsInDrawOrder() const {
    std::vector<CObject> objects;
    objects.reserve(m_objects.size());
    for (const auto& [key, icon] : m_objects)
        objects.push_back(CObject{std::get<0>(key), std::get<1>(key), std::get<2>(key), icon});
    return objects;
}

int32_t CFlatMap::GroundTileAt(const CKyPoint& cell) const {
    if (!InGrid(cell)) return -1;
    const CCell& c = CellAt(cell);
    if (c.hidden || c.tile == m_specialTile1) return -1;
    return c.tile;
}

int32_t CFlatMap::ShiftedTileAt(const CKyPoint& cell) const {
    if (!InGrid(cell)) return -1;
    const int32_t a = m_specialTile1;
    if (CellAt(cell).tile == a) return a;
    const CKyPoint next(cell.x + 1, cell.y + 1);
    if (cell.x < m_size.x - 2 && cell.y < m_size.y - 2) {
        if (CellAt(next).tile != a) return -1;
        return CellAt(CKyPoint(cell.x + 2, cell.y + 2)).tile == a ? m_specialTile2 : a;
    }
    if (cell.x == m_size.x - 1 || cell.y == m_size.y - 1) return -1;
    return CellAt(next).tile == a ? m_specialTile2 : -1;
}

void CFlatMap::SetView(const CKyPoint& cell, int32_t dx, int32_t dy) {
    if (!InGrid(cell)) return;
    m_viewCell = cell;
    m_viewDx = dx;
    m_viewDy = dy;
}

void CFlatMap::GetView(CKyPoint* cell, int32_t* dx, int32_t* dy) const {
    if (cell) *cell = m_viewCell;
    if (dx) *dx = m_viewDx;
    if (dy) *dy = m_viewDy;
}

CKyPoint CFlatMap::GetViewOffset(const CKyPoint& areaSize) const {
    const CKyPoint centre = CellToTexture(m_viewCell);
    return CKyPoint(centre.x + m_viewDx - areaSize.x / 2, centre.y + m_viewDy - areaSize.y / 2);
}

CKyPoint CFlatMap::CellAnchor(const CKyPoint& cell) const {
    return CKyPoint((cell.x - cell.y) * 2 + m_textureSize.x / 2, cell.x + cell.y);
}

// The top pixel of the cell's diamond, so that TextureToCell gives the cell back.
CKyPoint CFlatMap::CellToTexture(const CKyPoint& cell) const {
    const CKyPoint anchor = CellAnchor(cell);
    return CKyPoint(anchor.x + 1, anchor.y);
}

CKyPoint CFlatMap::TextureToCell(const CKyPoint& point) const {
    // The 4 x 2 block of the point relative to the anchor of cell (0, 0) (divisions rounding down),
    // then which neighbour's diamond holds the point's corner of the block.
    static const char kCorner[2][5] = {"1022", "0004"};
    const int32_t qx = point.x - m_textureSize.x / 2;
    const int32_t a = qx > 0 ? qx : qx - 3;
    const int32_t b = point.y > 0 ? point.y : point.y - 1;
    const int32_t f = a / 4;
    const int32_t g = b / 2;
    const int32_t col = std::abs(qx - 4 * f);
    const int32_t row = std::abs(point.y - 2 * g);
    CKyPoint cell(f + g, g - f);
    if (row < 2 && col < 4) cell = DiamondCornerCell(cell, kCorner[row][col]);
    return cell;
}

namespace {

// The four pixels of a cell's diamond relative to its anchor: (column, row).
constexpr int32_t kDiamond[4][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}};

int32_t FlatMapWrap(int32_t value, int32_t size) {
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}

// Writes the diamond of one cell sampled from a ground picture so that neighbouring cells of one
// picture continue it seamlessly; pixels outside `bounds` are skipped. `anchor` is the cell's anchor.
void DrawFlatMapCell(const CFlatMap& map, CLockedSurface& surface, const CKyRect& bounds, int32_t tile,
                     const CKyPoint anchor) {
    const IFlatMapImage* picture = map.GetGroundImage(tile);
    if (!picture || !picture->GetPixels()) return;
    const CKyPoint size = picture->GetSize();
    int32_t sx = FlatMapWrap(anchor.x, size.x);
    int32_t sy = FlatMapWrap(anchor.y, size.y);
    if (sx + 4 >= size.x) sx = sx + 4 - size.x;
    if (sy + 2 >= size.y) sy = sy + 2 - size.y;
    auto* base = static_cast<uint8_t*>(surface.GetPixels());
    const uint16_t* pixels = picture->GetPixels();
    // The common case, a picture of at least 6 x 3 and a diamond wholly inside the bounds, needs
    // neither wrapping nor a check per pixel.
    if (size.x >= 6 && size.y >= 3 && anchor.x >= bounds.x1 && anchor.y >= bounds.y1 &&
        anchor.x + 3 <= bounds.x2 && anchor.y + 2 <= bounds.y2) {
        for (const auto& [j, i] : kDiamond)
            std::memcpy(base + int64_t{surface.GetPitch()} * (anchor.y + i) + int64_t{anchor.x + j} * 2,
                        &pixels[static_cast<size_t>(sy + i) * size.x + (sx + j)], 2);
        return;
    }
    for (const auto& [j, i] : kDiamond) {
        const int32_t x = anchor.x + j;
        const int32_t y = anchor.y + i;
        if (x < bounds.x1 || y < bounds.y1 || x >= bounds.x2 || y >= bounds.y2) continue;
        // Pictures narrower than the block wrap around instead of reading past a row.
        const int32_t px = FlatMapWrap(sx + j, size.x);
        const int32_t py = FlatMapWrap(sy + i, size.y);
        const uint16_t pixel = pixels[static_cast<size_t>(py) * size.x + px];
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

void CFlatMapTexture::PrepareSamplers() {
    const CKyPoint textureSize = m_map.GetTextureSize();
    m_samplers.resize(m_map.m_groundImages.size());
    for (size_t i = 0; i < m_samplers.size(); ++i) {
        CSampler& sampler = m_samplers[i];
        const IFlatMapImage* picture = m_map.m_groundImages[i].get();
        sampler.pixels = picture->GetPixels();
        const CKyPoint size = sampler.pixels ? picture->GetSize() : CKyPoint();
        sampler.direct = sampler.pixels && size.x >= 6 && size.y >= 3;
        if (!sampler.direct || (sampler.size == size && sampler.columns.size() == size_t(textureSize.x) &&
                                sampler.rows.size() == size_t(textureSize.y)))
            continue;
        sampler.size = size;
        // The block starts where the texture point falls in the picture, moved back so that it
        // fits whole.
        sampler.columns.resize(static_cast<size_t>(textureSize.x));
        for (int32_t x = 0; x < textureSize.x; ++x) {
            const int32_t sx = x % size.x;
            sampler.columns[static_cast<size_t>(x)] = sx + 4 >= size.x ? sx + 4 - size.x : sx;
        }
        sampler.rows.resize(static_cast<size_t>(textureSize.y));
        for (int32_t y = 0; y < textureSize.y; ++y) {
            const int32_t sy = y % size.y;
            sampler.rows[static_cast<size_t>(y)] = (sy + 2 >= size.y ? sy + 2 - size.y : sy) * size.x;
        }
    }
}

// The same diamond as DrawFlatMapCell, read through the prepared tables when the picture allows
// it and the diamond lies wholly inside the bounds.
void CFlatMapTexture::DrawCell(CLockedSurface& surface, const CKyRect& bounds, int32_t tile,
                               const CKyPoint anchor) const {
    if (tile < 0 || static_cast<size_t>(tile) >= m_samplers.size()) return;
    const CSampler& sampler = m_samplers[static_cast<size_t>(tile)];
    if (!sampler.direct || anchor.x < bounds.x1 || anchor.y < bounds.y1 || anchor.x + 3 > bounds.x2 ||
        anchor.y + 2 > bounds.y2) {
        DrawFlatMapCell(m_map, surface, bounds, tile, anchor);
        return;
    }
    const uint16_t* from = sampler.pixels + sampler.rows[static_cast<size_t>(anchor.y)] +
                           sampler.columns[static_cast<size_t>(anchor.x)];
    const int64_t pitch = surface.GetPitch();
    uint8_t* to = static_cast<uint8_t*>(surface.GetPixels()) + pitch * anchor.y + int64_t{anchor.x} * 2;
    std::memcpy(to + 2, from + 1, 2);
    std::memcpy(to + pitch, from + sampler.size.x, 6);
}

void CFlatMapTexture::WritePixels(CLockedSurface& surface) {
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
    PrepareSamplers();

    // A diamond wholly inside the bounds from a picture of at least 6 x 3 is copied straight from
    // the prepared tables; any other goes through DrawCell. The copy goes through 16-bit pointers
    // and values held here, so that the stores cannot be taken to change the tables.
    auto* const pixels = static_cast<uint16_t*>(surface.GetPixels());
    const int64_t pitch = surface.GetPitch() / 2;
    const bool aligned = surface.GetPitch() % 2 == 0 && reinterpret_cast<uintptr_t>(pixels) % 2 == 0;
    const CSampler* const samplers = m_samplers.data();
    const size_t samplerCount = m_samplers.size();
    const int32_t left = bounds.x1, top = bounds.y1, right = bounds.x2 - 3, bottom = bounds.y2 - 2;
    // The copy itself, for a diamond known to lie inside the bounds.
    const auto copy = [=](const CSampler& sampler, int32_t x, int32_t y) {
        const uint16_t* from = sampler.pixels + sampler.rows[static_cast<size_t>(y)] +
                               sampler.columns[static_cast<size_t>(x)];
        const int32_t width = sampler.size.x;
        uint16_t* to = pixels + pitch * y + x;
        to[1] = from[1];
        to[pitch] = from[width];
        to[pitch + 1] = from[width + 1];
        to[pitch + 2] = from[width + 2];
    };
    const auto draw = [=, this, &surface](int32_t tile, int32_t x, int32_t y) {
        if (tile < 0 || static_cast<size_t>(tile) >= samplerCount) return;
        const CSampler& sampler = samplers[tile];
        if (!sampler.direct || !aligned || x < left || y < top || x > right || y > bottom) {
            DrawCell(surface, bounds, tile, CKyPoint(x, y));
            return;
        }
        copy(sampler, x, y);
    };
    // The same where the caller knows the diamond is inside the bounds and the surface aligned.
    const auto drawInside = [=, this, &surface](int32_t tile, int32_t x, int32_t y) {
        if (tile < 0 || static_cast<size_t>(tile) >= samplerCount) return;
        const CSampler& sampler = samplers[tile];
        if (!sampler.direct) {
            DrawCell(surface, bounds, tile, CKyPoint(x, y));
            return;
        }
        copy(sampler, x, y);
    };

    // Cells do not overlap, so each cell's ground is drawn over what the cell up-left of it drew
    // there; anchors step two pixels right and one down along a row of cells.
    const CFlatMap::CCell* cells = m_map.m_cells.data();
    const int32_t special1 = m_map.m_specialTile1;
    const int32_t special2 = m_map.m_specialTile2;
    for (int32_t y = 0; y < size.y; ++y) {
        const CFlatMap::CCell* row = cells + static_cast<size_t>(y) * size.x;
        const auto visit = [&](int32_t x, const CKyPoint& anchor, const auto& drawTile) {
            const CFlatMap::CCell& cell = row[x];
            int32_t shifted = -1;
            if (cell.tile == special1) {
                shifted = special1;
            } else if (x < size.x - 1 && y < size.y - 1 && row[x + size.x + 1].tile == special1) {
                if (x < size.x - 2 && y < size.y - 2)
                    shifted = row[x + 2 * size.x + 2].tile == special1 ? special2 : special1;
                else
                    shifted = special2;
            }
            if (shifted >= 0) drawTile(shifted, anchor.x, anchor.y + 2);
            if (!cell.hidden && cell.tile != special1) drawTile(cell.tile, anchor.x, anchor.y);
        };
        // The cells of the row whose diamond, and the one two rows below it, lie inside the bounds
        // (first..last), from the row's first anchor; halves round toward minus infinity.
        const CKyPoint first = m_map.CellAnchor(CKyPoint(0, y));
        int32_t inFirst = std::max({0, -((first.x - left) >> 1), top - first.y});
        int32_t inLast = std::min({size.x - 1, (right - first.x) >> 1, bottom - 2 - first.y});
        if (!aligned) inFirst = size.x, inLast = size.x - 1;
        CKyPoint anchor = first;
        int32_t x = 0;
        for (; x < std::min(inFirst, size.x); ++x, anchor.x += 2, ++anchor.y)
            visit(x, anchor, draw);
        for (; x <= inLast; ++x, anchor.x += 2, ++anchor.y)
            visit(x, anchor, drawInside);
        for (; x < size.x; ++x, anchor.x += 2, ++anchor.y)
            visit(x, anchor, draw);
    }

    // Object icons over the ground, keyed; an icon wholly inside the area is copied here, any other
    // clipped by BlitKeyed.
    m_icons.resize(m_map.m_objectImages.size());
    for (size_t i = 0; i < m_icons.size(); ++i) {
        const IFlatMapImage* picture = m_map.m_objectImages[i].get();
        CIcon& icon = m_icons[i];
        icon.pixels = picture->GetPixels();
        icon.size = icon.pixels ? picture->GetSize() : CKyPoint();
        icon.pitch = picture->GetPitch();
        icon.direct = icon.pixels && icon.size.x > 0 && icon.size.y > 0 && icon.pitch % 2 == 0 &&
                      reinterpret_cast<uintptr_t>(icon.pixels) % 2 == 0;
    }
    const auto keyPixel = static_cast<uint16_t>(key);
    for (const auto& [place, index] : m_map.m_objects) {
        if (index < 0 || static_cast<size_t>(index) >= m_icons.size()) continue;
        const CIcon& icon = m_icons[static_cast<size_t>(index)];
        if (!icon.pixels) continue;
        const CKyPoint anchor = m_map.CellAnchor(CKyPoint(std::get<0>(place), std::get<1>(place)));
        const CKyPoint at(anchor.x + 1 - icon.size.x / 2, anchor.y - icon.size.y / 2);
        if (!icon.direct || !aligned || at.x < area.x1 || at.y < area.y1 || at.x + icon.size.x > area.x2 ||
            at.y + icon.size.y > area.y2) {
            surface.BlitKeyed(icon.pixels, CKyRect(0, 0, icon.size.x, icon.size.y), icon.pitch, key, at);
            continue;
        }
        // A select in place of a branch per pixel: icons mix key and drawn pixels too irregularly
        // for the branch to be predicted. Icons never share memory with the surface.
        const uint16_t* __restrict from = icon.pixels;
        uint16_t* __restrict to = pixels + pitch * at.y + at.x;
        for (int32_t r = 0; r < icon.size.y; ++r, from += icon.pitch / 2, to += pitch)
            for (int32_t c = 0; c < icon.size.x; ++c) {
                const uint16_t pixel = from[c];
                to[c] = pixel != keyPixel ? pixel : to[c];
            }
    }

    // Hidden cells on the map's edges also cover the five cells beyond that edge, so the fog has
    // no ragged border.
    const int32_t hiddenTile = m_map.GetHiddenTile();
    const bool fogInside = aligned && hiddenTile >= 0 && static_cast<size_t>(hiddenTile) < samplerCount &&
                           samplers[hiddenTile].direct;
    for (int32_t y = 0; y < size.y; ++y) {
        if (m_map.m_hiddenInRow[static_cast<size_t>(y)] == 0) continue;
        const CFlatMap::CCell* row = cells + static_cast<size_t>(y) * size.x;
        CKyPoint anchor = m_map.CellAnchor(CKyPoint(0, y));
        // Inside the bounds (first..last, as for the ground) the fog's picture is copied directly.
        int32_t inFirst = size.x, inLast = size.x - 1;
        if (fogInside && y > 0 && y < size.y - 1) {
            inFirst = std::max({1, -((anchor.x - left) >> 1), top - anchor.y});
            inLast = std::min({size.x - 2, (right - anchor.x) >> 1, bottom - anchor.y});
        }
        for (int32_t x = 0; x < size.x; ++x, anchor.x += 2, ++anchor.y) {
            if (x >= inFirst && x <= inLast) {
                const CFlatMap::CCell* cell = row + x;
                for (; x <= inLast; ++x, ++cell, anchor.x += 2, ++anchor.y)
                    if (cell->hidden) copy(samplers[hiddenTile], anchor.x, anchor.y);
                if (x >= size.x) break;
            }
            if (!row[x].hidden) continue;
            draw(hiddenTile, anchor.x, anchor.y);
            if (x > 0 && y > 0 && x < size.x - 1 && y < size.y - 1) continue;
            for (int32_t k = 1; k <= 5; ++k) {
                const auto beyond = [&](const CKyPoint& c) {
                    DrawCell(surface, bounds, hiddenTile, m_map.CellAnchor(c));
                };
                if (x == 0) beyond(CKyPoint(x - k, y));
                if (y == 0) beyond(CKyPoint(x, y - k));
                if (x == size.x - 1) beyond(CKyPoint(x + k, y));
                if (y == size.y - 1) beyond(CKyPoint(x, y + k));
            }
        }
    }
    m_map.ClearChanged();
}
