#pragma once
// The flat map: a small picture of a whole iso map, one diamond of four pixels per cell. It keeps
// its own model (each cell's ground tile and hidden flag, and object icons at levels z), the ground
// pictures and object icons it draws with, the texture that holds the rendered picture, and a view
// (the centre cell and a pixel offset). Every change of the model marks the texture for rendering
// again at the end of the next frame; the view is not part of the picture.
#include "Display2/CKyImage2Surface16.h"
#include "Display2/IFlatMapImage.h"
#include "KyBase/KyGeometry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class CFlatMapTexture;

class CFlatMap {
public:
    // One object of the model.
    struct CObject {
        int32_t x, y, z, icon;
    };

    // Sides below 0 count as 0 and above kMaxSide as kMaxSide: the texture, 4 x 2 pixels a cell
    // of the larger side, must stay within what the renderer registers.
    static constexpr int32_t kMaxSide = 288;

    explicit CFlatMap(const CKyPoint& size);
    ~CFlatMap();
    CFlatMap(const CFlatMap&) = delete;
    CFlatMap& operator=(const CFlatMap&) = delete;

    CKyPoint GetSize() const { return m_size; }

    // The picture's ownership passes (null is refused with -1); the answer is its index.
    int32_t AddGroundImage(IFlatMapImage* image);
    int32_t AddObjectImage(IFlatMapImage* image);
    // Null for an index outside the list.
    IFlatMapImage* GetGroundImage(int32_t index) const;
    IFlatMapImage* GetObjectImage(int32_t index) const;

    // Cells outside the grid are ignored (false); GetCellTile answers -1 for them.
    bool SetCellTile(const CKyPoint& cell, int32_t tile);
    int32_t GetCellTile(const CKyPoint& cell) const;
    void SetCellHidden(const CKyPoint& cell, bool hidden);
    // Outside the grid: the flag of the nearest cell of the grid, each axis on its own.
    bool IsCellHidden(const CKyPoint& cell) const;
    void SetHiddenTile(int32_t tile);
    int32_t GetHiddenTile() const { return m_hiddenTile; }
    void SetSpecialTiles(int32_t tile1, int32_t tile2);

    // One object per cell and level: a second at the same (x, y, z), or one outside the grid, is
    // refused.
    bool AddObject(const CKyPoint& cell, int32_t z, int32_t icon);
    bool RemoveObject(const CKyPoint& cell, int32_t z);
    bool FindObject(const CKyPoint& cell, int32_t z, int32_t* icon) const;
    // In drawing order: by max(x, y), then y, then x, then z.
    std::vector<CObject> GetObjectsInDrawOrder() const;

    // The tile drawn at a cell by the ground pass (-1: nothing; hidden cells and special tile 1
    // draw nothing), and the tile drawn one cell down-right of it, which carries water edges.
    int32_t GroundTileAt(const CKyPoint& cell) const;
    int32_t ShiftedTileAt(const CKyPoint& cell) const;

    // Taken only for a cell inside the grid.
    void SetView(const CKyPoint& cell, int32_t dx, int32_t dy);
    void GetView(CKyPoint* cell, int32_t* dx, int32_t* dy) const;
    // The texture's top-left corner relative to an area of `areaSize` that shows the view point at
    // its centre.
    CKyPoint GetViewOffset(const CKyPoint& areaSize) const;

    // A cell's point in the texture (the top pixel of its diamond), and the cell whose diamond
    // holds a texture pixel; both work beyond the grid.
    CKyPoint CellToTexture(const CKyPoint& cell) const;
    CKyPoint TextureToCell(const CKyPoint& point) const;
    // The pixel of a cell's diamond from which its 4 x 2 mask starts.
    CKyPoint CellAnchor(const CKyPoint& cell) const;

    CFlatMapTexture* GetTexture() const { return m_texture.get(); }
    CKyPoint GetTextureSize() const { return m_textureSize; }

    bool IsChanged() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

private:
    friend class CFlatMapTexture;

    struct CCell {
        int32_t tile = 0;
        uint8_t hidden = 1;
    };
    // Objects keyed by (x, y, z) and kept in drawing order, so that rendering needs no sort.
    using CObjectKey = std::tuple<int32_t, int32_t, int32_t>;
    struct CDrawOrder {
        bool operator()(const CObjectKey& a, const CObjectKey& b) const;
    };

    bool InGrid(const CKyPoint& cell) const;
    size_t CellIndex(const CKyPoint& cell) const;
    const CCell& CellAt(const CKyPoint& cell) const;

    CKyPoint m_size;
    std::vector<CCell> m_cells;
    std::vector<int32_t> m_hiddenInRow; // hidden cells in each row, so that rendering skips clear rows
    std::map<CObjectKey, int32_t, CDrawOrder> m_objects; // (x, y, z) -> icon
    int32_t m_hiddenTile = 0;
    int32_t m_specialTile1 = 65536;
    int32_t m_specialTile2 = 65536;
    bool m_changed = true;
    std::vector<std::unique_ptr<IFlatMapImage>> m_groundImages;
    std::vector<std::unique_ptr<IFlatMapImage>> m_objectImages;
    CKyPoint m_textureSize;
    std::unique_ptr<CFlatMapTexture> m_texture;
    CKyPoint m_viewCell;
    int32_t m_viewDx = 0;
    int32_t m_viewDy = 0;
};

// The texture of a flat map: 4 x 2 pixels a cell of the map's larger side, rendered from the model
// whenever the model changed (ground, then object icons, then hidden cells), with magenta as the
// transparent colour of everything outside the map's diamond.
class CFlatMapTexture : public CKyImage2Surface16 {
public:
    // The map is not owned and outlives the texture.
    explicit CFlatMapTexture(CFlatMap& map);
    ~CFlatMapTexture() override;

    void WritePixels(CLockedSurface& surface) override;
    bool NeedsUpload() override;

private:
    // A ground picture prepared for drawing single cells (the fog's): for a picture of at least 6 x 3, the
    // picture's column and the offset of its row (in pixels) where the 4 x 2 block of each texture column and
    // row starts, so that a cell needs no division or wrapping.
    struct CSampler {
        const uint16_t* pixels = nullptr;
        CKyPoint size;
        bool direct = false;
        std::vector<int32_t> columns;
        std::vector<int32_t> rows;
    };

    // A ground picture laid out along the texture's rows: the pixel that each texture point takes
    // when the cell whose diamond holds the point shows this picture. The sampling repeats every
    // `rowPeriod` texture rows and every `columnPeriod` columns, so a run of cells of one picture
    // along a texture row is a copy of `length` pixels at a time. Made once per picture.
    struct CGroundRows {
        const IFlatMapImage* source = nullptr;
        bool drawable = false;
        int32_t rowPeriod = 1;
        int32_t columnPeriod = 1;
        int32_t length = 0;
        std::vector<uint16_t> pixels; // rows of `length`
    };

    // An object icon widened to whole groups of four pixels, so that a row is drawn four pixels at
    // a time: per group its pixels with the transparent ones cleared, then a mask of the drawn
    // ones, each as the 8 bytes of the four pixels. Made once per icon and transparent colour.
    struct CIconMask {
        const IFlatMapImage* source = nullptr;
        uint16_t key = 0;
        bool drawable = false;
        CKyPoint size;
        int32_t groups = 0; // four-pixel groups a row
        std::vector<uint64_t> blend;
    };

    void PrepareSamplers();
    void PrepareGroundRows();
    void PrepareIconMasks(uint16_t key);
    // The ground pass: the picture each cell's diamond ends up with, then the texture row by row;
    // with `fillKey` the pixels of the bounds without a picture take `key`.
    void DrawGround(CLockedSurface& surface, const CKyRect& bounds, bool fillKey, uint16_t key);
    // A row's own ground: each shown cell's tile through `own` (`count` entries and a last one for
    // tiles beyond them), `hidden` for a hidden cell; the columns left at -1 go to `missing`, and
    // the answer is how many.
    static int32_t OwnGroundRow(const CFlatMap::CCell* row, int32_t width, const int32_t* own, uint32_t count,
                                int32_t hidden, int32_t* out, int32_t* missing);
    void DrawIcons(CLockedSurface& surface, uint16_t key);
    // One cell's diamond of a ground picture, given the cell's anchor.
    void DrawCell(CLockedSurface& surface, const CKyRect& bounds, int32_t tile, CKyPoint anchor) const;

    CFlatMap& m_map;
    std::vector<CSampler> m_samplers;      // one per ground picture
    std::vector<CGroundRows> m_groundRows; // one per ground picture
    std::vector<uint8_t> m_groundUsable;   // the pictures' drawable flags, side by side
    std::vector<int32_t> m_ownGround;      // per tile: drawn as a shown cell's own ground, or -1
    std::vector<int32_t> m_missing;        // a row's cells without their own ground
    std::vector<uint16_t> m_keyRow;        // a row of the transparent colour
    std::vector<CIconMask> m_iconMasks;    // one per object icon
    // The ground picture of each cell of the grid and of the row and column beyond it, with an
    // empty row above and below (-1: none); rebuilt at every render.
    std::vector<int32_t> m_cellTiles;
};
