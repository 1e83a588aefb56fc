/*
 * Paints one square piece of the isometric ground into a locked surface. WritePixels first has
 * Collect list the cells whose boxes touch the square, then lays a backdrop if water shows, and
 * then paints cell by cell: black for hidden cells, the layer's tile for land, and the masked
 * transitions to other layers on top. Collect leaves its findings in m_items, m_water and m_empty,
 * which the painting reads, so it has to run first each time. m_dirty is cleared once the square
 * is up to date.
 */
#include "IsoEngine/CIsoEngineGround.h"

#include "Display2/CLockedSurface.h"
#include "IsoEngine/IsoGroundPictures.h"
#include "IsoEngine/IsoGeometry.h"

#include <array>

namespace {

// Tile pictures are laid over the world in blocks of this many pixels each way; a cell shows the
// part of the block it lies on.
constexpr int32_t kGroundBlock = 192;
constexpr int32_t kGroundBoxWidth = 64;
constexpr int32_t kGroundBoxHeight = 32;
constexpr uint32_t kGroundKeyColor = 0xFF00FF;

// The diamond of a cell box, filled row by row; FillRect clips to the surface.
void GroundFillDiamond(CLockedSurface& surface, const CKyPoint& position, uint32_t color) {
    for (int32_t r = 0; r < kGroundBoxHeight; ++r) {
        const IsoRowSpan& span = IsoDiamondRowSpans[r];
        surface.FillRect(color,
                         CKyRect::FromPosSize(position.x + span.start, position.y + r, span.length, 1));
    }
}

} // namespace

// Starts at the cell under the square's top left corner and walks in pairs of staggered rows. Box
// a lies 32 pixels left of and 16 above box b; stepping x moves from a to b, and stepping y back
// moves on to the next a, 64 pixels right of the last. Each round of r goes one cell down in both
// x and y, which is 32 pixels lower.
void CGroundTexture::Collect() {
    // Has to come before the cells are listed, since the items point at the cell records whose
    // transition slots are painted later.
    m_ground.RebuildTransitions();
    m_items.clear();
    m_water = 0;
    m_empty = 1;
    const CKyPoint corner = IsoScreenToCell(m_position);
    const CKyPoint offset = IsoCellToScreen(corner) - m_position;
    for (int32_t r = 0; offset.y - 16 + 32 * r < kSide; ++r) {
        CKyPoint cell(corner.x - 1 + r, corner.y + r);
        CKyPoint a(offset.x - 32, offset.y - 16 + 32 * r);
        CKyPoint b(offset.x, offset.y + 32 * r);
        while (a.x < kSide) {
            AddItem(cell, a);
            ++cell.x;
            AddItem(cell, b);
            --cell.y;
            a.x += kGroundBoxWidth;
            b.x += kGroundBoxWidth;
        }
    }
    // WritePixels returns early for an empty square and does not reach its own reset, so the flag
    // is cleared here.
    if (m_empty) m_dirty = 0;
}

// A cell is hidden when it and its eight neighbours are all fogged, with neighbours off the map
// counted as fogged. A fogged cell beside a clear one is therefore still painted.
void CGroundTexture::AddItem(const CKyPoint& cell, const CKyPoint& position) {
    DrawItem item;
    item.cell = &m_ground.GetCell(cell);
    item.position = position;
    bool hidden = item.cell->fog != 0;
    for (int32_t i = 0; hidden && i < 8; ++i) {
        const CKyPoint at = cell + GroundNeighbourOffsets[i];
        const int32_t n = m_ground.GetMapSize();
        const bool onMap = at.x >= 0 && at.y >= 0 && at.x < n && at.y < n;
        hidden = !onMap || m_ground.GetCell(at).fog != 0;
    }
    if (hidden) {
        item.skip = 1;
    } else {
        const int32_t n = m_ground.GetMapSize();
        // The place of the box in the whole ground's pixels, shifted by the map size. It chooses
        // the tile picture, and its remainder within a block is where reading starts.
        item.world = m_position + position + CKyPoint(64 * n, 32 * n);
        // Floored, so that a box far off the map still reads its whole tile.
        const auto wrap = [](int32_t v) { return (v % kGroundBlock + kGroundBlock) % kGroundBlock; };
        // 200 becomes 8 and -10 becomes 182, where a plain remainder would leave -10.
        item.source = {wrap(item.world.x), wrap(item.world.y)};
        // Hidden cells do not get here, so water under fog does not call for a backdrop.
        if (m_ground.IsWaterLayer(item.cell->layer)) m_water = 1;
        m_empty = 0;
    }
    m_items.push_back(item);
}

// Codes 0 and 16 stand for no picture. The variant wraps round the number of pictures, so variant
// 5 of 3 gives the one at index 2. The picture stays owned by the ground; callers must expect
// null.
IIsoBorder* CGroundTexture::PickBorder(int32_t layer, int32_t code, int32_t variant) const {
    if (code == 0 || code == 16) return nullptr;
    const auto* images = m_ground.GetBorders(layer, code);
    // A pack without the picture leaves nothing to choose from.
    if (!images || images->empty() || variant < 0) return nullptr;
    return (*images)[static_cast<size_t>(variant) % images->size()].get();
}

// A 64 x 32 box can cross the edge of a 192 block, so up to four tiles are drawn at the same
// position. With a source of (150, 170) the box passes both edges, and the further draws read from
// (150, -22), (-42, 170) and (-42, -22). A source x of 128 ends exactly at 192 and needs no
// neighbour. The masks belong to the cell box, so each draw gets the same ones.
void CGroundTexture::PaintTile(CLockedSurface& surface, const DrawItem& item, int32_t layer,
                               const uint8_t* mask8, const uint16_t* mask16) {
    const CKyRect clip(0, 0, kSide, kSide);
    const auto draw = [&](const CKyPoint& world, const CKyPoint& source) {
        if (IIsoGround2* tile = m_ground.GetTileImage(world, layer))
            tile->Draw(surface, source, item.position, clip, mask8, mask16);
    };
    const CKyPoint w = item.world, s = item.source;
    draw(w, s);
    const bool below = s.y + kGroundBoxHeight > kGroundBlock;
    const bool right = s.x + kGroundBoxWidth > kGroundBlock;
    if (below) draw({w.x, w.y + kGroundBoxHeight}, {s.x, s.y - kGroundBlock});
    if (right) draw({w.x + kGroundBoxWidth, w.y}, {s.x - kGroundBlock, s.y});
    if (below && right)
        draw({w.x + kGroundBoxWidth, w.y + kGroundBoxHeight}, {s.x - kGroundBlock, s.y - kGroundBlock});
}

// Paints the slot's layer over the cell through the shape of its edge and corner pictures. With
// both present they are merged into one mask in which the edge wins and the corner fills the gaps,
// so the tile is painted once.
void CGroundTexture::PaintSlot(CLockedSurface& surface, const DrawItem& item,
                               const GroundTransitionSlot& slot, uint16_t key) {
    IIsoBorder* edge = PickBorder(slot.layer, slot.edgeCode, slot.edgeVariant);
    IIsoBorder* corner = PickBorder(slot.layer, slot.cornerCode, slot.cornerVariant);
    if (!edge && !corner) return;
    constexpr size_t kPixels = static_cast<size_t>(kGroundBoxWidth) * kGroundBoxHeight;
    if (edge && corner) {
        const int32_t format = edge->GetFormat();
        // The corner fills in only where it has pixels of the same kind as the edge.
        const bool sameFormat = corner->GetFormat() == format;
        // Format 0 has 16-bit pixels, where the key colour means empty; format 1 has 8-bit pixels,
        // where 0 does. Other formats paint the tile without a mask.
        if (format == 0) {
            const uint16_t* e = edge->GetPixels16();
            const uint16_t* c = sameFormat ? corner->GetPixels16() : nullptr;
            if (!e) return;
            std::array<uint16_t, kPixels> mask;
            for (size_t i = 0; i < kPixels; ++i)
                mask[i] = e[i] != key ? e[i] : (c ? c[i] : key);
            PaintTile(surface, item, slot.layer, nullptr, mask.data());
        } else if (format == 1) {
            const uint8_t* e = edge->GetPixels8();
            const uint8_t* c = sameFormat ? corner->GetPixels8() : nullptr;
            if (!e) return;
            std::array<uint8_t, kPixels> mask;
            for (size_t i = 0; i < kPixels; ++i)
                mask[i] = e[i] != 0 ? e[i] : (c ? c[i] : 0);
            PaintTile(surface, item, slot.layer, mask.data(), nullptr);
        } else {
            PaintTile(surface, item, slot.layer, nullptr, nullptr);
        }
        return;
    }
    // Exactly one of the two is present from here on, so its own pixels serve as the mask without
    // a copy.
    IIsoBorder* only = edge ? edge : corner;
    const int32_t format = only->GetFormat();
    const uint8_t* mask8 = format == 1 ? only->GetPixels8() : nullptr;
    const uint16_t* mask16 = format == 0 ? only->GetPixels16() : nullptr;
    // A picture of a known kind without its pixels is no mask at all: painting the whole tile would
    // cover the cell.
    if ((format == 0 && !mask16) || (format == 1 && !mask8)) return;
    PaintTile(surface, item, slot.layer, mask8, mask16);
}

// Unlike PaintSlot, this draws the border pictures themselves and not a tile through them. The
// corner comes second and so lies over the edge.
void CGroundTexture::PaintOutline(CLockedSurface& surface, const DrawItem& item,
                                  const GroundTransitionSlot& slot) {
    const CKyRect clip(0, 0, kSide, kSide);
    if (IIsoBorder* edge = PickBorder(slot.layer, slot.edgeCode, slot.edgeVariant))
        edge->Draw(surface, item.position, clip);
    if (IIsoBorder* corner = PickBorder(slot.layer, slot.cornerCode, slot.cornerVariant))
        corner->Draw(surface, item.position, clip);
}

void CGroundTexture::WritePixels(CLockedSurface& surface) {
    if (IIsoGroundIndexer* indexer = m_ground.GetIndexer()) indexer->Reshuffle();
    Collect();
    // Nothing visible: the surface keeps its pixels and its transparent colour untouched.
    if (m_empty) return;
    const uint16_t key = surface.ConvertColor(kGroundKeyColor);
    // Water cells get no tile of their own, so what shows there has to be laid under the whole
    // square before any land is painted.
    if (m_water) {
        if (m_ground.IsAnimatedBackground()) {
            // The face image drawn behind the texture shows through the key.
            surface.FillRect(key, CKyRect(0, 0, kSide, kSide));
            surface.SetTransparentColor(key);
        } else {
            if (IIsoStillBackground* still = m_ground.GetStillBackground())
                still->Draw(surface);
            else
                surface.FillRect(surface.ConvertColor(0), CKyRect(0, 0, kSide, kSide));
            // With the backdrop drawn into the square itself, nothing may show through, so any
            // earlier key is taken off.
            surface.SetTransparentColor(CLockedSurface::kNoColor);
        }
    } else {
        surface.SetTransparentColor(CLockedSurface::kNoColor);
    }
    const uint16_t black = surface.ConvertColor(0);
    // Each cell is finished, with its transitions, before the next one. Slots are painted in their
    // stored order, so a later one covers an earlier one where they overlap.
    for (const DrawItem& item : m_items) {
        if (item.skip) {
            // Filled directly, so that hidden cells are black even when no land layer has tiles.
            GroundFillDiamond(surface, item.position, black);
            continue;
        }
        const GroundCellRecord& cell = *item.cell;
        if (m_ground.IsWaterLayer(cell.layer)) {
            // A water cell leaves the backdrop as it is, apart from an outline when its flag is
            // set; its transition slots are still painted below.
            if (cell.outlineFlag) PaintOutline(surface, item, cell.outline);
        } else {
            PaintTile(surface, item, cell.layer, nullptr, nullptr);
        }
        for (int32_t i = 0; i < cell.slotCount; ++i)
            PaintSlot(surface, item, cell.slots[i], key);
    }
    m_dirty = 0;
}
