#pragma once
// One 128 x 128 square of the ground, painted on demand into a renderer texture: every cell whose
// 64 x 32 box touches the square is painted with its own ground, then with the transitions toward
// higher ground layers.
#include "Display2/IKyTexture.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <vector>

class CIsoEngineGround;
class IIsoBorder;
struct GroundCellRecord;
struct GroundTransitionSlot;

class CGroundTexture : public IKyTexture {
public:
    static constexpr int32_t kSide = 128;

    // One cell box to paint; the world point is the box's corner shifted by (64 n, 32 n) so that
    // every value is positive.
    struct DrawItem {
        const GroundCellRecord* cell = nullptr;
        CKyPoint source;
        CKyPoint position;
        CKyPoint world;
        uint8_t skip = 0;
    };

    explicit CGroundTexture(CIsoEngineGround& ground) : m_ground(ground) {}

    void WritePixels(CLockedSurface& surface) override;
    bool NeedsUpload() override { return m_dirty != 0; }

    // Rebuilds the list of cells to paint; a square with nothing to paint is clean at once.
    void Collect();

    void MoveTo(const CKyPoint& position) {
        m_position = position;
        m_dirty = 1;
    }
    void MarkDirty() { m_dirty = 1; }
    const CKyPoint& GetPosition() const { return m_position; }
    bool IsEmpty() const { return m_empty != 0; }
    bool HasWater() const { return m_water != 0; }
    const std::vector<DrawItem>& GetItems() const { return m_items; }

    // Paints the layer's tile into the item's box through a mask (or none); a box crossing the edge
    // of a 192 x 192 block takes the rest from the tiles of the blocks below and to the right.
    void PaintTile(CLockedSurface& surface, const DrawItem& item, int32_t layer, const uint8_t* mask8,
                   const uint16_t* mask16);

private:
    void AddItem(const CKyPoint& cell, const CKyPoint& position);
    void PaintSlot(CLockedSurface& surface, const DrawItem& item, const GroundTransitionSlot& slot,
                   uint16_t key);
    void PaintOutline(CLockedSurface& surface, const DrawItem& item, const GroundTransitionSlot& slot);
    IIsoBorder* PickBorder(int32_t layer, int32_t code, int32_t variant) const;

    CIsoEngineGround& m_ground;
    CKyPoint m_position;
    uint8_t m_dirty = 1;
    uint8_t m_water = 1;
    uint8_t m_empty = 0;
    std::vector<DrawItem> m_items;
};
