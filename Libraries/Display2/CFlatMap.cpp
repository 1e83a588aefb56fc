#include "Display2/CFlatMap.h"

#include "KyBase/KyDiamondCorner.h"

#include "Display2/CLockedSurface.h"
#include "Display2/KyPixelAccess.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <numeric>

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
    m_allCellsChanged = true;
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
    int32_t& current = m_cells[CellIndex(cell)].tile;
    if (current != tile) NoteCellChanged(cell);
    current = tile;
    m_changed = true;
    return true;
}

void CFlatMap::NoteCellChanged(const CKyPoint& cell) {
    if (m_allCellsChanged) return;
    // Past a sixteenth of the grid the texture takes every cell again anyway.
    if (m_changedCells.size() >= std::max<size_t>(16, m_cells.size() / 16)) {
        m_allCellsChanged = true;
        m_changedCells.clear();
        return;
    }
    m_changedCells.push_back(cell);
}

int32_t CFlatMap::GetCellTile(const CKyPoint& cell) const {
    return InGrid(cell) ? CellAt(cell).tile : -1;
}

void CFlatMap::SetCellHidden(const CKyPoint& cell, bool hidden) {
    if (!InGrid(cell)) return;
    uint8_t& flag = m_cells[CellIndex(cell)].hidden;
    if (flag != (hidden ? 1 : 0)) {
        m_hiddenInRow[static_cast<size_t>(cell.y)] += hidden ? 1 : -1;
        NoteCellChanged(cell);
    }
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
    m_allCellsChanged = true;
}

void CFlatMap::SetSpecialTiles(int32_t tile1, int32_t tile2) {
    m_specialTile1 = tile1;
    m_specialTile2 = tile2;
    m_changed = true;
    m_allCellsChanged = true;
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

int32_t FlatMapWrap(int32_t value, int32_t size) {
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}

// Divisions by a positive number rounding toward minus and plus infinity.
int32_t FlatMapFloorDiv(int32_t value, int32_t by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}
int32_t FlatMapCeilDiv(int32_t value, int32_t by) {
    return -FlatMapFloorDiv(-value, by);
}

// How far beyond the map's edges the fog of an edge's hidden cells reaches, in cells.
constexpr int32_t kFogBeyond = 5;

static_assert(std::endian::native == std::endian::little, "the run search reads codes a word at a time");

// How many of the next `count` steps along a texture row keep to `code`, each step a cell of
// `upper` and the cell beside it in `lower`; eight bytes of codes are compared at a time, so both
// rows must be readable eight bytes past the last step.
template <typename Code>
int32_t FlatMapSameRun(const Code* upper, const Code* lower, int32_t count, Code code) {
    constexpr int32_t kBits = 8 * sizeof(Code);
    const uint64_t pattern = uint64_t{code} * (~uint64_t{0} / ((uint64_t{1} << kBits) - 1));
    for (int32_t same = 0; same < count; same += 8 / static_cast<int32_t>(sizeof(Code))) {
        uint64_t a, b;
        std::memcpy(&a, upper + same, 8);
        std::memcpy(&b, lower + same, 8);
        if (const uint64_t differ = (a ^ pattern) | (b ^ pattern))
            return std::min(count, same + std::countr_zero(differ) / kBits);
    }
    return count;
}

} // namespace

CFlatMapTexture::CFlatMapTexture(CFlatMap& map)
    : CKyImage2Surface16(map.GetTextureSize().x, map.GetTextureSize().y, 2, 255), m_map(map) {}

CFlatMapTexture::~CFlatMapTexture() = default;

bool CFlatMapTexture::NeedsUpload() {
    return m_map.IsChanged();
}

void CFlatMapTexture::PrepareGroundRows() {
    const CKyPoint texture = m_map.GetTextureSize();
    m_groundRows.resize(m_map.m_groundImages.size());
    m_groundUsable.resize(m_groundRows.size());
    for (size_t i = 0; i < m_groundRows.size(); ++i) {
        CGroundRows& rows = m_groundRows[i];
        const IFlatMapImage* picture = m_map.m_groundImages[i].get();
        if (rows.source == picture) continue;
        rows = CGroundRows();
        rows.source = picture;
        const uint16_t* pixels = picture->GetPixels();
        const CKyPoint size = picture->GetSize();
        rows.drawable = pixels && size.x > 0 && size.y > 0 && texture.x > 0 && texture.y > 0;
        m_groundUsable[i] = rows.drawable;
        if (!rows.drawable) continue;
        // Which pixel of a cell's diamond a texture point is repeats every 4 columns and 2 rows;
        // where the block starts in the picture, every picture width and height. Periods as long
        // as the texture need no repeat.
        const int64_t rowPeriod = size.y % 2 == 0 ? size.y : int64_t{2} * size.y;
        const int64_t columnPeriod = std::lcm(int64_t{size.x}, int64_t{4});
        rows.rowPeriod = static_cast<int32_t>(std::min<int64_t>(rowPeriod, texture.y));
        if (columnPeriod >= texture.x) {
            rows.columnPeriod = rows.length = texture.x;
        } else {
            // Stored a few periods wide, so that long runs are copied in few pieces.
            rows.columnPeriod = static_cast<int32_t>(columnPeriod);
            const int32_t wanted = std::min(texture.x, 256);
            rows.length = (wanted + rows.columnPeriod - 1) / rows.columnPeriod * rows.columnPeriod;
        }
        rows.pixels.resize(static_cast<size_t>(rows.rowPeriod) * static_cast<size_t>(rows.length));
        const int32_t half = texture.x / 2;
        uint16_t* out = rows.pixels.data();
        for (int32_t y = 0; y < rows.rowPeriod; ++y)
            for (int32_t x = 0; x < rows.length; ++x) {
                // The point is the top pixel of the diamond of the cell anchored one left of it, or
                // one of the three lower pixels of the cell anchored on the row above.
                const int32_t corner = FlatMapWrap(x - half + 2 * y, 4);
                const bool top = corner == 1;
                const int32_t j = top ? 1 : FlatMapWrap(corner - 2, 4);
                const int32_t i = top ? 0 : 1;
                int32_t sx = FlatMapWrap(x - j, size.x);
                int32_t sy = FlatMapWrap(y - i, size.y);
                if (sx + 4 >= size.x) sx = sx + 4 - size.x;
                if (sy + 2 >= size.y) sy = sy + 2 - size.y;
                *out++ =
                    pixels[static_cast<size_t>(FlatMapWrap(sy + i, size.y)) * static_cast<size_t>(size.x) +
                           static_cast<size_t>(FlatMapWrap(sx + j, size.x))];
            }
    }
}

CFlatMapTexture::CDiagonalLayout CFlatMapTexture::CDiagonalLayout::Make(int32_t xLow, int32_t xHigh,
                                                                        int32_t yLow, int32_t yHigh) {
    CDiagonalLayout layout;
    layout.xLow = xLow;
    layout.xHigh = xHigh;
    layout.yLow = yLow;
    layout.yHigh = yHigh;
    layout.width = static_cast<size_t>(xHigh - xLow + 1) + 8;
    layout.diagonals = static_cast<size_t>(xHigh + yHigh - xLow - yLow + 3);
    return layout;
}

template <typename Code>
void CFlatMapTexture::FillCodes(std::vector<Code>& codes, const CDiagonalLayout& layout) {
    const CKyPoint size = m_map.GetSize();
    const int32_t w = size.x, h = size.y;
    // The tables are made, with every entry 0, for the first render; later renders set again only
    // the entries that the cells changed since decide, unless too many or all of them did.
    const size_t entries = layout.diagonals * layout.width;
    const bool fresh = codes.size() != entries || m_fogCodes.size() != entries;
    if (codes.size() != entries) codes.assign(entries, 0);
    if (m_fogCodes.size() != entries) m_fogCodes.assign(entries, 0);
    Code* const table = codes.data();
    uint8_t* const fogTable = m_fogCodes.data();

    // Each cell's diamond is drawn twice at most: with the tile shifted from the cell up-left of it,
    // then with its own tile. The own tile wins wherever it can be drawn, so each cell takes one
    // picture, or none.
    const uint32_t groundCount = static_cast<uint32_t>(m_groundRows.size());
    const uint8_t* const usable = m_groundUsable.data();
    const auto drawable = [=](int32_t tile) {
        return static_cast<uint32_t>(tile) < groundCount && usable[tile];
    };
    const CFlatMap::CCell* const cells = m_map.m_cells.data();
    const int32_t special1 = m_map.m_specialTile1;
    const int32_t special2 = m_map.m_specialTile2;
    const auto tileAt = [=](int32_t x, int32_t y) {
        return cells[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)].tile;
    };
    // The code of what the cell (x, y) of the grid carries one cell down-right, as ShiftedTileAt,
    // when it can be drawn; else 0.
    const auto shiftedFrom = [=](int32_t x, int32_t y) {
        int32_t tile = -1;
        if (tileAt(x, y) == special1)
            tile = special1;
        else if (x < w - 1 && y < h - 1 && tileAt(x + 1, y + 1) == special1)
            tile = x < w - 2 && y < h - 2 && tileAt(x + 2, y + 2) != special1 ? special1 : special2;
        return static_cast<Code>(drawable(tile) ? tile + 1 : 0);
    };
    // A shown cell's own tile is drawn over the shifted one when it is not special tile 1 and can
    // be drawn: one look-up, with tiles beyond the list at the end of the table.
    m_ownGround.resize(static_cast<size_t>(groundCount) + 1);
    for (uint32_t tile = 0; tile < groundCount; ++tile)
        m_ownGround[tile] = usable[tile] && static_cast<int32_t>(tile) != special1 ? tile + 1 : 0;
    m_ownGround[groundCount] = 0;
    const uint32_t* const own = m_ownGround.data();
    // The fog covers a hidden cell's diamond later; when the fog's picture can be drawn the ground
    // takes it already, which spares looking for the shifted tile and keeps runs long.
    const uint32_t hidden = drawable(m_map.m_hiddenTile) ? static_cast<uint32_t>(m_map.m_hiddenTile) + 1 : 0;
    if (!fresh && !m_map.m_allCellsChanged) {
        // The code of an entry of the grid or of the column and row beyond it: its own, else the
        // one shifted from up-left. It follows from the cells one up-left, the cell itself and
        // one down-right.
        const auto groundCode = [&](int32_t x, int32_t y) -> Code {
            if (x < w && y < h) {
                const CFlatMap::CCell& cell = cells[static_cast<size_t>(y) * static_cast<size_t>(w) + x];
                const uint32_t code =
                    cell.hidden ? hidden : own[std::min(static_cast<uint32_t>(cell.tile), groundCount)];
                if (code != 0) return static_cast<Code>(code);
            }
            return x > 0 && y > 0 ? shiftedFrom(x - 1, y - 1) : Code{0};
        };
        for (const CKyPoint& cell : m_map.m_changedCells) {
            for (const int32_t d : {-1, 0, 1})
                if (const CKyPoint at(cell.x + d, cell.y + d);
                    at.x >= 0 && at.y >= 0 && at.x <= w && at.y <= h)
                    table[layout.At(at.x, at.y)] = groundCode(at.x, at.y);
            const uint8_t fogged =
                cells[static_cast<size_t>(cell.y) * static_cast<size_t>(w) + cell.x].hidden;
            fogTable[layout.At(cell.x, cell.y)] = fogged;
            for (int32_t k = 1; k <= kFogBeyond; ++k) {
                if (cell.x == 0) fogTable[layout.At(-k, cell.y)] = fogged;
                if (cell.x == w - 1) fogTable[layout.At(w - 1 + k, cell.y)] = fogged;
                if (cell.y == 0) fogTable[layout.At(cell.x, -k)] = fogged;
                if (cell.y == h - 1) fogTable[layout.At(cell.x, h - 1 + k)] = fogged;
            }
        }
        m_map.m_changedCells.clear();
        return;
    }
    m_map.m_changedCells.clear();
    m_map.m_allCellsChanged = false;

    m_missing.resize(static_cast<size_t>(w));
    int32_t* const missing = m_missing.data();
    // Along a row of the grid, the next cell lies on the next diagonal, one column on.
    const size_t along = layout.width + 1;
    for (int32_t y = 0; y < h; ++y) {
        const CFlatMap::CCell* const row = cells + static_cast<size_t>(y) * static_cast<size_t>(w);
        Code* const out = table + layout.At(0, y);
        uint8_t* const fogOut = fogTable + layout.At(0, y);
        int32_t missed = 0;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t fogged = row[x].hidden;
            const uint32_t code =
                fogged ? hidden : own[std::min(static_cast<uint32_t>(row[x].tile), groundCount)];
            out[static_cast<size_t>(x) * along] = static_cast<Code>(code);
            fogOut[static_cast<size_t>(x) * along] = fogged;
            if (code == 0) missing[missed++] = x;
        }
        // Hidden cells on the map's edges also cover the cells beyond that edge, so the fog has no
        // ragged border.
        for (int32_t k = 1; k <= kFogBeyond; ++k) {
            fogTable[layout.At(-k, y)] = row[0].hidden;
            fogTable[layout.At(w - 1 + k, y)] = row[w - 1].hidden;
        }
        if (y > 0) {
            for (int32_t i = 0; i < missed; ++i)
                if (const int32_t x = missing[i]; x > 0)
                    out[static_cast<size_t>(x) * along] = shiftedFrom(x - 1, y - 1);
            out[static_cast<size_t>(w) * along] = shiftedFrom(w - 1, y - 1);
        }
    }
    for (int32_t x = 1; x <= w; ++x)
        table[layout.At(x, h)] = shiftedFrom(x - 1, h - 1);
    const CFlatMap::CCell* const bottom = cells + static_cast<size_t>(h - 1) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t k = 1; k <= kFogBeyond; ++k) {
            fogTable[layout.At(x, -k)] = cells[x].hidden;
            fogTable[layout.At(x, h - 1 + k)] = bottom[x].hidden;
        }
}

template <typename Code>
void CFlatMapTexture::DrawDiagonalRuns(CLockedSurface& surface, const CKyRect& bounds,
                                       const CDiagonalLayout& layout, const Code* codes,
                                       const CGroundRows* pictures, const uint16_t* keyRow) {
    // A texture row r holds the top pixels of the cells (x, r - x) and the lower three pixels of
    // the cells (x, r - 1 - x), one after the other: runs of one picture along it are copied from
    // the picture's prepared rows.
    auto* const base = static_cast<uint8_t*>(surface.GetPixels());
    const int64_t pitch = surface.GetPitch();
    const int32_t half = m_map.GetTextureSize().x / 2;
    const int32_t lowest = layout.xLow + layout.yLow - 1; // the first diagonal of the table
    for (int32_t r = bounds.y1; r < bounds.y2; ++r) {
        // The top pixel of cell x lies at left + 4x + 1, its lower neighbour's at left + 4x + 2 to 4.
        const int32_t left = half - 2 * r;
        const int32_t first =
            std::max({layout.xLow, r - 1 - layout.yHigh, FlatMapCeilDiv(bounds.x1 - left - 4, 4)});
        const int32_t last =
            std::min({layout.xHigh, r - layout.yLow, FlatMapFloorDiv(bounds.x2 - left - 2, 4)});
        uint8_t* const line = base + pitch * r;
        if (first > last) {
            if (keyRow)
                std::memcpy(line + int64_t{bounds.x1} * 2, keyRow, static_cast<size_t>(bounds.Width()) * 2);
            continue;
        }
        const auto copy = [&](Code code, int32_t from, int32_t to) {
            from = std::max(from, bounds.x1);
            to = std::min(to, bounds.x2);
            if (from >= to) return;
            if (code == 0) {
                if (keyRow) std::memcpy(line + int64_t{from} * 2, keyRow, static_cast<size_t>(to - from) * 2);
                return;
            }
            const CGroundRows& rows = pictures[code - 1];
            const uint16_t* source = rows.pixels.data() + static_cast<size_t>(r % rows.rowPeriod) *
                                                              static_cast<size_t>(rows.length);
            uint8_t* target = line + int64_t{from} * 2;
            int32_t at = from % rows.columnPeriod;
            for (int32_t count = to - from; count > 0;) {
                const int32_t piece = std::min(count, rows.length - at);
                std::memcpy(target, source + at, static_cast<size_t>(piece) * 2);
                target += int64_t{piece} * 2;
                count -= piece;
                at = 0;
            }
        };
        // Indexed by x: the cells (x, r - x) and (x, r - 1 - x).
        const Code* const upper =
            codes + static_cast<ptrdiff_t>(r - lowest) * static_cast<ptrdiff_t>(layout.width) - layout.xLow;
        const Code* const lower = upper - layout.width;
        Code run = 0;
        int32_t runStart = bounds.x1;
        for (int32_t x = first; x <= last; ++x) {
            x += FlatMapSameRun(upper + x, lower + x, last - x + 1, run);
            if (x > last) break;
            const int32_t at = left + 4 * x + 1;
            if (upper[x] != run) {
                copy(run, runStart, at);
                run = upper[x];
                runStart = at;
            }
            if (lower[x] != run) {
                copy(run, runStart, at + 1);
                run = lower[x];
                runStart = at + 1;
            }
        }
        copy(run, runStart, left + 4 * last + 5);
        copy(0, left + 4 * last + 5, bounds.x2);
    }
}

void CFlatMapTexture::DrawGround(CLockedSurface& surface, const CKyRect& bounds, bool fillKey, uint16_t key) {
    const CKyPoint size = m_map.GetSize();
    if (bounds.IsEmpty() || size.x <= 0 || size.y <= 0) return;
    // With `fillKey` every pixel of the bounds is written here: the pictures' runs, and the
    // transparent colour around and between them.
    m_keyRow.assign(static_cast<size_t>(bounds.Width()), key);
    const uint16_t* const keyRow = fillKey ? m_keyRow.data() : nullptr;
    // The grid with the cells beyond it that the fog reaches; the ground shows pictures on the grid
    // and on the column and the row beyond it, which show shifted tiles.
    const CDiagonalLayout layout =
        CDiagonalLayout::Make(-kFogBeyond, size.x - 1 + kFogBeyond, -kFogBeyond, size.y - 1 + kFogBeyond);
    if (m_groundRows.size() <= 0xFF) {
        FillCodes(m_groundCodes8, layout);
        DrawDiagonalRuns(surface, bounds, layout, m_groundCodes8.data(), m_groundRows.data(), keyRow);
    } else {
        FillCodes(m_groundCodes32, layout);
        DrawDiagonalRuns(surface, bounds, layout, m_groundCodes32.data(), m_groundRows.data(), keyRow);
    }
}

void CFlatMapTexture::DrawFog(CLockedSurface& surface, const CKyRect& bounds) {
    const CKyPoint size = m_map.GetSize();
    const int32_t fog = m_map.m_hiddenTile;
    if (bounds.IsEmpty() || size.x <= 0 || size.y <= 0 || fog < 0 ||
        static_cast<size_t>(fog) >= m_groundRows.size() || !m_groundUsable[static_cast<size_t>(fog)])
        return;
    bool any = false;
    for (const int32_t hidden : m_map.m_hiddenInRow)
        any = any || hidden > 0;
    // The table the ground pass filled.
    if (any)
        DrawDiagonalRuns(
            surface, bounds,
            CDiagonalLayout::Make(-kFogBeyond, size.x - 1 + kFogBeyond, -kFogBeyond, size.y - 1 + kFogBeyond),
            m_fogCodes.data(), &m_groundRows[static_cast<size_t>(fog)], nullptr);
}

void CFlatMapTexture::PrepareIconMasks(uint16_t key) {
    m_iconMasks.resize(m_map.m_objectImages.size());
    for (size_t i = 0; i < m_iconMasks.size(); ++i) {
        CIconMask& icon = m_iconMasks[i];
        const IFlatMapImage* picture = m_map.m_objectImages[i].get();
        if (icon.source == picture && icon.key == key) continue;
        icon = CIconMask();
        icon.source = picture;
        icon.key = key;
        const auto* pixels = reinterpret_cast<const uint8_t*>(picture->GetPixels());
        icon.size = picture->GetSize();
        const int32_t pitch = picture->GetPitch();
        icon.drawable = pixels && icon.size.x > 0 && icon.size.y > 0;
        if (!icon.drawable) continue;
        icon.groups = (icon.size.x + 3) / 4;
        icon.blend.assign(static_cast<size_t>(icon.groups) * 2 * static_cast<size_t>(icon.size.y), 0);
        for (int32_t y = 0; y < icon.size.y; ++y)
            for (int32_t g = 0; g < icon.groups; ++g) {
                uint16_t drawn[4] = {}, mask[4] = {};
                for (int32_t k = 0; k < 4 && g * 4 + k < icon.size.x; ++k) {
                    const uint16_t pixel =
                        kypix::Load16(pixels + int64_t{pitch} * y + int64_t{g * 4 + k} * 2);
                    if (pixel == key) continue;
                    drawn[k] = pixel;
                    mask[k] = 0xFFFF;
                }
                uint64_t* at =
                    &icon.blend[(static_cast<size_t>(y) * static_cast<size_t>(icon.groups) + g) * 2];
                std::memcpy(at, drawn, 8);
                std::memcpy(at + 1, mask, 8);
            }
    }
}

void CFlatMapTexture::DrawIcons(CLockedSurface& surface, uint16_t key) {
    PrepareIconMasks(key);
    const CKyRect& area = surface.GetArea();
    auto* const base = static_cast<uint8_t*>(surface.GetPixels());
    const int64_t pitch = surface.GetPitch();
    for (const auto& [place, index] : m_map.m_objects) {
        if (index < 0 || static_cast<size_t>(index) >= m_iconMasks.size()) continue;
        const CIconMask& icon = m_iconMasks[static_cast<size_t>(index)];
        if (!icon.drawable) continue;
        const CKyPoint anchor = m_map.CellAnchor(CKyPoint(std::get<0>(place), std::get<1>(place)));
        const CKyPoint at(anchor.x + 1 - icon.size.x / 2, anchor.y - icon.size.y / 2);
        // Whole groups rewrite the pixels right of a narrower icon with their own values, so they
        // must lie inside the area too; an icon at the area's edge is clipped by BlitKeyed.
        if (at.x < area.x1 || at.y < area.y1 || at.x + icon.groups * 4 > area.x2 ||
            at.y + icon.size.y > area.y2) {
            const IFlatMapImage* picture = icon.source;
            surface.BlitKeyed(picture->GetPixels(), CKyRect(0, 0, icon.size.x, icon.size.y),
                              picture->GetPitch(), key, at);
            continue;
        }
        uint8_t* to = base + pitch * at.y + int64_t{at.x} * 2;
        const uint64_t* from = icon.blend.data();
        // Four pixels: the icon's drawn ones over the target's others.
        const auto blend = [](uint8_t* target, const uint64_t* group) {
            uint64_t pixels;
            std::memcpy(&pixels, target, 8);
            pixels = (pixels & ~group[1]) | group[0];
            std::memcpy(target, &pixels, 8);
        };
        // Icons are mostly one or two groups wide.
        if (icon.groups == 1) {
            for (int32_t y = 0; y < icon.size.y; ++y, to += pitch, from += 2)
                blend(to, from);
        } else if (icon.groups == 2) {
            for (int32_t y = 0; y < icon.size.y; ++y, to += pitch, from += 4) {
                blend(to, from);
                blend(to + 8, from + 2);
            }
        } else {
            for (int32_t y = 0; y < icon.size.y; ++y, to += pitch)
                for (int32_t g = 0; g < icon.groups; ++g, from += 2)
                    blend(to + int64_t{g} * 8, from);
        }
    }
}

void CFlatMapTexture::WritePixels(CLockedSurface& surface) {
    if (surface.GetKind() != CLockedSurface::Kind16) {
        m_map.ClearChanged();
        return;
    }
    const uint32_t key = surface.ConvertColor(0xFF00FF);
    const CKyRect& area = surface.GetArea();
    const CKyPoint textureSize = m_map.GetTextureSize();
    const CKyRect bounds(std::max(area.x1, 0), std::max(area.y1, 0), std::min(area.x2, textureSize.x),
                         std::min(area.y2, textureSize.y));
    const CKyPoint size = m_map.GetSize();
    // The ground pass writes every pixel of an area inside the texture, the transparent colour
    // where no picture goes, so the area is filled first only when it reaches beyond.
    const bool groundFills = area.x1 == bounds.x1 && area.y1 == bounds.y1 && area.x2 == bounds.x2 &&
                             area.y2 == bounds.y2 && !bounds.IsEmpty() && size.x > 0 && size.y > 0;
    if (!groundFills) surface.FillRect(key, area);
    surface.SetTransparentColor(key);
    PrepareGroundRows();
    DrawGround(surface, bounds, groundFills, static_cast<uint16_t>(key));
    // Object icons over the ground, keyed.
    DrawIcons(surface, static_cast<uint16_t>(key));

    // The hidden cells over everything.
    DrawFog(surface, bounds);
    m_map.ClearChanged();
}
