/*
 * Keeps the ground layer of the map's cells, works out which higher neighbour layers spill over a
 * cell, and shows the ground through a grid of textures laid over the view. Changing a cell's
 * layer or fog marks the grid's textures dirty, and Draw has a dirty texture collect its cells
 * again before it goes to the target. Layer changes also raise a flag, so RebuildTransitions
 * recomputes the map once for however many changes came before. FollowScroll places the textures
 * in the world and sets their offsets, so it belongs between a scroll or a new view rectangle and
 * the next Draw.
 */
#include "IsoEngine/CIsoEngineGround.h"

#include "Display2/CKyPresentationManager.h"
#include "Display2/IKyImage2.h"
#include "Display2/IKyRenderer2.h"
#include "IsoEngine/IsoGroundPictures.h"
#include "KyBase/KyRandom.h"

#include <algorithm>

// The order runs once around the cell, so the corners touching side s are s - 1 and (s + 1) % 8.
// GroundBorderCodes relies on this.
const CKyPoint GroundNeighbourOffsets[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                            {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

// In the first half, bits 0 to 3 of the code stand for sides 7, 1, 3 and 5, and a side brings its
// two corners along: code 2 is side 1 with corners 0 and 2, so 1 + 2 + 4 = 7. In the second half,
// the low four bits stand for corners 0, 2, 4 and 6, so code 20 is corner 4 alone, 16.
const uint8_t GroundBorderCodeTable[32] = {0,   193, 7,   199, 28,  221, 31, 223, 112, 241, 119,
                                           247, 124, 253, 127, 255, 0,   1,  4,   5,   16,  17,
                                           20,  21,  64,  65,  68,  69,  80, 81,  84,  85};

namespace {

// Returns the first match. Nonzero edge patterns contain an odd bit and corner patterns only even
// bits, so a search over the whole table still lands in the right half.
int32_t GroundCodeOfPattern(uint8_t packed, int32_t first, int32_t last) {
    for (int32_t code = first; code <= last; ++code)
        if (GroundBorderCodeTable[code] == packed) return code;
    return 0;
}

} // namespace

// A corner next to a flagged side is absorbed by that side's edge; only the remaining corners get
// a corner code. With neighbours 1 and 4 flagged, side 1 packs to 7 and gives edge code 2, while
// corner 4 packs to 16 and gives corner code 20. Flagging neighbour 0 as well changes nothing.
void GroundBorderCodes(const bool flags[8], int32_t* edgeCode, int32_t* cornerCode) {
    bool edges[8] = {};
    for (int32_t side = 1; side < 8; side += 2) {
        if (!flags[side]) continue;
        // The modulo matters for side 7 only, whose following corner is 0.
        edges[side] = edges[side - 1] = edges[(side + 1) % 8] = true;
    }
    uint8_t packedEdges = 0, packedCorners = 0;
    for (int32_t i = 0; i < 8; ++i) {
        if (edges[i]) packedEdges |= static_cast<uint8_t>(1u << i);
        if (flags[i] && !edges[i]) packedCorners |= static_cast<uint8_t>(1u << i);
    }
    // A packed value of 0 answers code 0 from either half of the table.
    *edgeCode = GroundCodeOfPattern(packedEdges, 0, 31);
    *cornerCode = GroundCodeOfPattern(packedCorners, 0, 31);
}

CIsoEngineGround::CIsoEngineGround(const CKyRect& view, int32_t mapSize, IIsoGroundIndexer* indexer,
                                   uint32_t variantSeed)
    : m_viewSize(view.x2 - view.x1, view.y2 - view.y1), m_mapSize(std::max(mapSize, 0)),
      m_borders(static_cast<size_t>(kMaxLayers) * kBorderCodes), m_indexer(indexer) {
    CKyModuloRandom variants(variantSeed);
    m_layers.reserve(kMaxLayers);
    // The cell array keeps this size for the object's life, so a pointer to a cell record, as the
    // textures' draw items hold, stays valid.
    m_cells.resize(static_cast<size_t>(m_mapSize) * m_mapSize);
    // Variants are drawn for all ten slots and the outline, used or not, so the sequence depends
    // on the seed and the map size and not on which layers the cells get later.
    for (GroundCellRecord& cell : m_cells) {
        for (GroundTransitionSlot& slot : cell.slots) {
            slot.edgeVariant = static_cast<int32_t>(variants.Below(3));
            slot.cornerVariant = static_cast<int32_t>(variants.Below(3));
        }
        cell.outline.edgeVariant = static_cast<int32_t>(variants.Below(3));
        cell.outline.cornerVariant = static_cast<int32_t>(variants.Below(3));
    }
    m_presentation = GetPresentationManager();
    if (m_presentation) m_texturer = m_presentation->GetTexturer();
    // Comes last because it creates renderer textures through m_texturer. Without a texturer the
    // grid is still built, with empty handles.
    BuildGrid();
}

CIsoEngineGround::~CIsoEngineGround() {
    // Done in the body, while the presentation manager reference and the texture objects still
    // exist.
    ReleaseGrid();
}

int32_t CIsoEngineGround::AddLayer(bool water) {
    // Border images exist for ten layers only.
    if (static_cast<int32_t>(m_layers.size()) >= kMaxLayers) return -1;
    m_layers.push_back(Layer{{}, static_cast<uint8_t>(water ? 1 : 0)});
    return static_cast<int32_t>(m_layers.size()) - 1;
}

bool CIsoEngineGround::AddTile(int32_t layer, IIsoGround2* tile) {
    // Wrapped before the checks, so an early return drops the reference and a success shares it
    // with the list.
    refcount_ptr<IIsoGround2> counted(tile);
    if (layer < 0 || layer >= static_cast<int32_t>(m_layers.size()) || !tile) return false;
    m_layers[layer].tiles.push_back(counted);
    return true;
}

bool CIsoEngineGround::AddBorder(int32_t layer, int32_t code, IIsoBorder* border) {
    refcount_ptr<IIsoBorder> counted(border);
    if (layer < 0 || layer >= static_cast<int32_t>(m_layers.size()) || code < 0 || code >= kBorderCodes ||
        !border)
        return false;
    auto& images = m_borders[static_cast<size_t>(layer) * kBorderCodes + code];
    if (static_cast<int32_t>(images.size()) >= kMaxBorderImages) return false;
    images.push_back(counted);
    return true;
}

void CIsoEngineGround::SetDefaultLayer(int32_t layer) {
    // Changes only what GetCell answers off the map. NeighbourLayer reports -1 there whatever this
    // layer is, so cells at the map's rim get no transition toward it.
    m_outside.layer = layer;
}

bool CIsoEngineGround::IsOnMap(const CKyPoint& cell) const {
    return cell.x >= 0 && cell.y >= 0 && cell.x < m_mapSize && cell.y < m_mapSize;
}

void CIsoEngineGround::SetCellLayer(const CKyPoint& cell, int32_t layer) {
    if (layer < 0 || layer >= static_cast<int32_t>(m_layers.size()) || !IsOnMap(cell)) return;
    m_cells[static_cast<size_t>(cell.x) + static_cast<size_t>(m_mapSize) * cell.y].layer = layer;
    // A cell's layer also shapes the slots of its eight neighbours, so the transitions are flagged
    // for the whole map and not patched here.
    m_transitionsDirty = 1;
    MarkAllDirty();
}

void CIsoEngineGround::SetCellFog(const CKyPoint& cell, bool fogged) {
    if (!IsOnMap(cell)) return;
    // Transitions depend on layers alone, so fog needs a repaint but no rebuild.
    m_cells[static_cast<size_t>(cell.x) + static_cast<size_t>(m_mapSize) * cell.y].fog = fogged ? 1 : 0;
    MarkAllDirty();
}

bool CIsoEngineGround::SetFaceImage(IKyImage2* face) {
    m_face.reset(face);
    return true;
}

bool CIsoEngineGround::SetStillBackground(IIsoStillBackground* background) {
    m_stillBackground.reset(background);
    return true;
}

bool CIsoEngineGround::SetAnimatedBackground(bool on) {
    m_animatedBackground = on ? 1 : 0;
    return true;
}

void CIsoEngineGround::MarkAllDirty() {
    for (GridEntry& entry : m_grid)
        entry.texture->MarkDirty();
}

void CIsoEngineGround::ReleaseGrid() {
    // The renderer was given a plain pointer to the texture object, so the handle goes back before
    // clear() destroys that object.
    for (GridEntry& entry : m_grid)
        if (m_texturer && !entry.handle.IsEmpty()) m_texturer->ReleaseTexture(entry.handle);
    m_grid.clear();
    m_columns = m_rows = 0;
}

void CIsoEngineGround::BuildGrid() {
    const auto count = [](int32_t side) {
        const int32_t n = std::max(side, 0);
        // The side divided by 128, rounded up, plus one, because the first texture may start up to
        // 127 pixels before the view. A width of 800 gives 6 + 1 + 1 = 8 columns, and 640 gives 5
        // + 0 + 1 = 6. An empty view still gives 1, so FollowScroll does not divide by zero.
        return n / kTextureSide + (n % kTextureSide ? 1 : 0) + 1;
    };
    m_columns = count(m_viewSize.x);
    m_rows = count(m_viewSize.y);
    m_grid.reserve(static_cast<size_t>(m_columns) * m_rows);
    for (int32_t i = 0; i < m_rows; ++i)
        for (int32_t j = 0; j < m_columns; ++j) {
            GridEntry entry;
            // The texture lives on the heap so that its address, which CreateTexture receives,
            // stays the same when FollowScroll moves grid entries about.
            entry.texture = std::make_unique<CGroundTexture>(*this);
            entry.texture->MoveTo({kTextureSide * j, kTextureSide * i});
            entry.offset = entry.texture->GetPosition();
            if (m_texturer) {
                const CKyPoint size(kTextureSide, kTextureSide);
                entry.handle = m_texturer->CreateTexture(entry.texture.get(), &size, 1, 255);
            }
            m_grid.push_back(std::move(entry));
        }
}

void CIsoEngineGround::SetViewRect(const CKyRect& view) {
    m_viewSize = {view.x2 - view.x1, view.y2 - view.y1};
    // The new grid starts at world (0, 0) with matching offsets; FollowScroll has to run again to
    // bring it under the current scroll position.
    ReleaseGrid();
    BuildGrid();
}

// Reuses painted textures while scrolling. If some texture's corner is still in view, the grid
// keeps its 128-pixel raster and only textures that left it are moved and repainted; after a
// longer jump all of them are laid out afresh from the scroll position.
void CIsoEngineGround::FollowScroll(const CKyPoint& scroll) {
    const CKyRect view = CKyRect::FromPosSize(scroll, m_viewSize);
    const auto inView = std::find_if(m_grid.begin(), m_grid.end(), [&](const GridEntry& entry) {
        return view.Contains(entry.texture->GetPosition());
    });
    const size_t count = m_grid.size();
    const auto gridPosition = [&](const CKyPoint& origin, size_t k) {
        return CKyPoint(origin.x + kTextureSide * static_cast<int32_t>(k % m_columns),
                        origin.y + kTextureSide * static_cast<int32_t>(k / m_columns));
    };
    if (inView == m_grid.end()) {
        for (size_t k = 0; k < count; ++k)
            m_grid[k].texture->MoveTo(gridPosition(scroll, k));
    } else {
        // Stepping back from a corner inside the view ends on the last raster point at or before
        // the scroll position. With scroll (300, 40) and a corner at (384, 128), the origin
        // becomes (256, 0) and the first offset (-44, -40).
        CKyPoint origin = inView->texture->GetPosition();
        while (origin.x > scroll.x)
            origin.x -= kTextureSide;
        while (origin.y > scroll.y)
            origin.y -= kTextureSide;
        // Textures that keep their position keep their pixels; the rest fill the gaps in grid order.
        std::vector<GridEntry> grid(count);
        std::vector<bool> used(count, false), placed(count, false);
        // Matches are settled for the whole grid before any gap is filled; otherwise a gap could
        // take a texture whose pixels a later place still needs.
        for (size_t k = 0; k < count; ++k) {
            const CKyPoint want = gridPosition(origin, k);
            for (size_t t = 0; t < count; ++t)
                if (!used[t] && m_grid[t].texture->GetPosition() == want) {
                    grid[k] = std::move(m_grid[t]);
                    used[t] = placed[k] = true;
                    break;
                }
        }
        size_t next = 0;
        for (size_t k = 0; k < count; ++k) {
            if (placed[k]) continue;
            // Cannot run past the end: there are as many unused textures as unfilled places.
            while (used[next])
                ++next;
            grid[k] = std::move(m_grid[next]);
            used[next] = true;
            grid[k].texture->MoveTo(gridPosition(origin, k));
        }
        m_grid = std::move(grid);
    }
    // Kept textures need a new offset too, since the scroll position changed under them.
    for (GridEntry& entry : m_grid)
        entry.offset = entry.texture->GetPosition() - scroll;
}

void CIsoEngineGround::Draw(IKyRenderer2* target, const CKyPoint& origin, const CKyRect& clip) {
    for (GridEntry& entry : m_grid) {
        CGroundTexture& texture = *entry.texture;
        // Collect comes before the IsEmpty and HasWater tests so that they describe the current
        // cells.
        if (texture.NeedsUpload()) texture.Collect();
        if (texture.IsEmpty()) continue;
        const CKyPoint position = origin + entry.offset;
        const CKyPoint size(kTextureSide, kTextureSide);
        // The face image goes under the ground texture, so it is drawn first. Each square starts
        // again at the image's corner (0, 0).
        if (m_animatedBackground && texture.HasWater() && m_face) {
            const CKyPoint source(0, 0);
            m_face->Draw(target, &position, &source, &size, &clip);
        }
        if (target) {
            const CKyPoint source(0, 0);
            target->DrawTexture(entry.handle, &position, &source, &size, &clip);
        }
    }
}

const GroundCellRecord& CIsoEngineGround::GetCell(const CKyPoint& cell) const {
    if (!IsOnMap(cell)) return m_outside;
    return m_cells[static_cast<size_t>(cell.x) + static_cast<size_t>(m_mapSize) * cell.y];
}

bool CIsoEngineGround::IsWaterLayer(int32_t layer) const {
    return layer >= 0 && layer < static_cast<int32_t>(m_layers.size()) && m_layers[layer].water;
}

// The variant wraps around the number of tiles: variant 5 with three tiles picks tile 2. The
// caller gets a borrowed pointer.
IIsoGround2* CIsoEngineGround::GetTileImage(const CKyPoint& world, int32_t layer) const {
    if (layer < 0 || layer >= static_cast<int32_t>(m_layers.size()) || m_layers[layer].water) return nullptr;
    const auto& tiles = m_layers[layer].tiles;
    if (tiles.empty() || !m_indexer) return nullptr;
    const int32_t variant = m_indexer->GetVariant(world);
    if (variant < 0) return nullptr;
    return tiles[static_cast<size_t>(variant) % tiles.size()].get();
}

const std::vector<refcount_ptr<IIsoBorder>>* CIsoEngineGround::GetBorders(int32_t layer, int32_t code) const {
    if (layer < 0 || layer >= static_cast<int32_t>(m_layers.size()) || code < 0 || code >= kBorderCodes)
        return nullptr;
    // Layer 2 with code 20 is entry 2 * 32 + 20 = 84. The list may be empty, which differs from
    // the null answer for a bad layer or code.
    return &m_borders[static_cast<size_t>(layer) * kBorderCodes + code];
}

int32_t CIsoEngineGround::NeighbourLayer(const CKyPoint& cell, int32_t i) const {
    const CKyPoint at = cell + GroundNeighbourOffsets[i];
    return IsOnMap(at) ? GetCell(at).layer : -1;
}

// Gives each cell one slot per distinct higher, non-water neighbour layer. Take a water cell of
// layer 0 with land layer 2 on side 3 and land layer 4 on side 7, the rest being layer 0: it gets
// slots for layer 2 (edge 4) and layer 4 (edge 1), and its outline joins both sides into edge 5.
void CIsoEngineGround::RebuildTransitions() {
    if (!m_transitionsDirty) return;
    m_transitionsDirty = 0;
    for (int32_t y = 0; y < m_mapSize; ++y)
        for (int32_t x = 0; x < m_mapSize; ++x) {
            const CKyPoint at(x, y);
            GroundCellRecord& cell = m_cells[static_cast<size_t>(x) + static_cast<size_t>(m_mapSize) * y];
            const int32_t own = cell.layer;
            int32_t layers[8];
            int32_t distinct[8];
            int32_t distinctCount = 0;
            for (int32_t i = 0; i < 8; ++i) {
                layers[i] = NeighbourLayer(at, i);
                if (layers[i] != own &&
                    std::find(distinct, distinct + distinctCount, layers[i]) == distinct + distinctCount)
                    distinct[distinctCount++] = layers[i];
            }
            cell.slotCount = 0;
            for (int32_t d = 0; d < distinctCount; ++d) {
                const int32_t k = distinct[d];
                // A water layer has no tile to paint through the masks: its transitions are skipped.
                if (k == -1 || k < own || IsWaterLayer(k)) continue;
                bool flags[8];
                for (int32_t i = 0; i < 8; ++i)
                    flags[i] = layers[i] == k;
                int32_t edge = 0, corner = 0;
                GroundBorderCodes(flags, &edge, &corner);
                if (edge == 0 && corner == 0) continue;
                // Eight neighbours give at most eight distinct layers, so the ten slots cannot
                // overflow. The slot keeps the variants drawn in the constructor.
                GroundTransitionSlot& slot = cell.slots[cell.slotCount++];
                slot.layer = k;
                slot.edgeCode = edge;
                slot.cornerCode = corner;
            }
            // Slots were found in neighbour order; sorting lets a pass over them meet lower layers
            // before higher ones.
            std::stable_sort(cell.slots.begin(), cell.slots.begin() + cell.slotCount,
                             [](const GroundTransitionSlot& a, const GroundTransitionSlot& b) {
                                 return a.layer < b.layer;
                             });
            cell.outlineFlag = 0;
            if (IsWaterLayer(own) && cell.slotCount > 0) {
                bool flags[8];
                // Here all higher neighbours count as one pattern, whatever their layers, unlike
                // the slots above.
                for (int32_t i = 0; i < 8; ++i)
                    flags[i] = layers[i] != -1 && layers[i] > own;
                int32_t edge = 0, corner = 0;
                GroundBorderCodes(flags, &edge, &corner);
                if (edge != 0 || corner != 0) {
                    cell.outline.layer = own;
                    cell.outline.edgeCode = edge;
                    cell.outline.cornerCode = corner;
                    cell.outlineFlag = 1;
                }
            }
        }
}
