#pragma once
// The terrain under the images of the iso map. Every cell has one ground layer; where neighbours
// have a higher layer, that layer's tiles are painted over the cell through border masks chosen
// from the neighbours' pattern. The ground is painted into a grid of 128 x 128 textures that
// follow the scroll position and are repainted only when something under them changed.
#include "Display2/CKyTextureHandle.h"
#include "Display2/IKyTexture.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CIsoEngineGround;
class CKyPresentationManager;
class CLockedSurface;
class IIsoBorder;
class IIsoGround2;
class IIsoGroundIndexer;
class IIsoStillBackground;
class IKyImage2;
class IKyRenderer2;
class IKyTexturer2;

// One higher layer painted over a cell: its edge and corner border codes with their variants.
struct GroundTransitionSlot {
    int32_t layer = 0;
    int32_t edgeCode = -1;
    int32_t edgeVariant = 0;
    int32_t cornerCode = -1;
    int32_t cornerVariant = 0;
};

struct GroundCellRecord {
    static constexpr int32_t kSlots = 10;
    int32_t layer = 0;
    std::array<GroundTransitionSlot, kSlots> slots;
    int32_t slotCount = 0;
    // A water cell's own shore toward higher neighbours.
    GroundTransitionSlot outline;
    uint8_t outlineFlag = 0;
    uint8_t fog = 0;
};

// Neighbour i of a cell, i = 0..7: sides 1, 3, 5, 7, corners 0, 2, 4, 6.
extern const CKyPoint GroundNeighbourOffsets[8];
// The packed neighbour pattern (bit i for neighbour i) of each border code: 0-15 edges, 16-31 corners.
extern const uint8_t GroundBorderCodeTable[32];
// The edge code (0-15) and corner code (16-31, 0 for none) of a pattern of flagged neighbours.
void GroundBorderCodes(const bool flags[8], int32_t* edgeCode, int32_t* cornerCode);

// One 128 x 128 square of the ground, painted on demand into a renderer texture: every cell whose
// 64 x 32 box touches the square is painted with its own ground, then with the transitions toward
// higher ground layers.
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

class CIsoEngineGround {
public:
    static constexpr int32_t kMaxLayers = 10;
    static constexpr int32_t kBorderCodes = 32;
    static constexpr int32_t kMaxBorderImages = 3;
    static constexpr int32_t kTextureSide = 128;

    // One texture of the grid; the offset is its world position minus the scroll position.
    struct GridEntry {
        CKyTextureHandle handle;
        std::unique_ptr<CGroundTexture> texture;
        CKyPoint offset;
    };

    // Takes the indexer. The transition variants are drawn from a generator of the view seeded with
    // `variantSeed`, so one seed gives one picture and no other user's sequence moves.
    CIsoEngineGround(const CKyRect& view, int32_t mapSize, IIsoGroundIndexer* indexer,
                     uint32_t variantSeed = 0);
    virtual ~CIsoEngineGround();
    CIsoEngineGround(const CIsoEngineGround&) = delete;
    CIsoEngineGround& operator=(const CIsoEngineGround&) = delete;

    // The new layer's number; -1 when all ten layers exist.
    int32_t AddLayer(bool water);
    // These take the picture whatever the answer (a refused one is destroyed). AddBorder refuses a
    // layer not added, a code outside 0..31 and a fourth image of a (layer, code).
    bool AddTile(int32_t layer, IIsoGround2* tile);
    bool AddBorder(int32_t layer, int32_t code, IIsoBorder* border);
    void SetDefaultLayer(int32_t layer);
    void SetCellLayer(const CKyPoint& cell, int32_t layer);
    void SetCellFog(const CKyPoint& cell, bool fogged);
    // These take the object, destroying the previous one.
    bool SetFaceImage(IKyImage2* face);
    bool SetStillBackground(IIsoStillBackground* background);
    bool SetAnimatedBackground(bool on);
    void SetViewRect(const CKyRect& view);
    void FollowScroll(const CKyPoint& scroll);
    // The textures over the view: `origin` is where the scroll position lands on the target.
    virtual void Draw(IKyRenderer2* target, const CKyPoint& origin, const CKyRect& clip);

    // The cell's record, or the outside record (the default layer, no fog) off the map.
    const GroundCellRecord& GetCell(const CKyPoint& cell) const;
    // The layer's tile for the block around a world point; null for water, no tiles or a negative variant.
    IIsoGround2* GetTileImage(const CKyPoint& world, int32_t layer) const;
    int32_t GetMapSize() const { return m_mapSize; }
    void RebuildTransitions();

    // For the textures.
    bool IsWaterLayer(int32_t layer) const;
    const std::vector<refcount_ptr<IIsoBorder>>* GetBorders(int32_t layer, int32_t code) const;
    IIsoGroundIndexer* GetIndexer() const { return m_indexer.get(); }
    IIsoStillBackground* GetStillBackground() const { return m_stillBackground.get(); }
    bool IsAnimatedBackground() const { return m_animatedBackground != 0; }

    const std::vector<GridEntry>& GetGrid() const { return m_grid; }
    int32_t GetGridColumns() const { return m_columns; }
    int32_t GetGridRows() const { return m_rows; }

private:
    struct Layer {
        std::vector<refcount_ptr<IIsoGround2>> tiles;
        uint8_t water = 0;
    };

    bool IsOnMap(const CKyPoint& cell) const;
    int32_t NeighbourLayer(const CKyPoint& cell, int32_t i) const;
    void MarkAllDirty();
    void ReleaseGrid();
    void BuildGrid();

    CKyPoint m_viewSize;
    std::unique_ptr<IKyImage2> m_face;
    std::unique_ptr<IIsoStillBackground> m_stillBackground;
    uint8_t m_animatedBackground = 0;
    int32_t m_mapSize;
    std::vector<GroundCellRecord> m_cells;
    GroundCellRecord m_outside;
    uint8_t m_transitionsDirty = 1;
    std::vector<Layer> m_layers;
    std::vector<std::vector<refcount_ptr<IIsoBorder>>> m_borders;
    std::unique_ptr<IIsoGroundIndexer> m_indexer;
    // Held so that the textures can be released to the renderer that made them, whenever the
    // presentation manager is let go.
    refcount_ptr<CKyPresentationManager> m_presentation;
    IKyTexturer2* m_texturer = nullptr;
    std::vector<GridEntry> m_grid;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
};
