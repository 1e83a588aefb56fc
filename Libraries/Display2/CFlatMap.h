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
    // The cells whose tile or hidden flag changed since the texture last took the cells over; all
    // of them once too many changed, or the hidden tile, the special tiles or the pictures did.
    std::vector<CKyPoint> m_changedCells;
    bool m_allCellsChanged = true;
    void NoteCellChanged(const CKyPoint& cell);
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

    void PrepareGroundRows();
    void PrepareIconMasks(uint16_t key);
    // Codes of cells kept along the map's diagonals, so that the cells a texture row passes lie side
    // by side: cell (x, y) for x in xLow..xHigh and y in yLow..yHigh at column x - xLow of diagonal
    // x + y. A diagonal before and after them and eight columns past xHigh are there too; every
    // entry not set is 0.
    struct CDiagonalLayout {
        int32_t xLow = 0, xHigh = -1, yLow = 0, yHigh = -1;
        size_t width = 0;     // entries a diagonal
        size_t diagonals = 0; // diagonals of the table
        static CDiagonalLayout Make(int32_t xLow, int32_t xHigh, int32_t yLow, int32_t yHigh);
        size_t At(int32_t x, int32_t y) const {
            return static_cast<size_t>(x + y - (xLow + yLow - 1)) * width + static_cast<size_t>(x - xLow);
        }
    };

    // The ground pass: the picture each cell's diamond ends up with, then the texture row by row;
    // with `fillKey` the pixels of the bounds without a picture take `key`.
    void DrawGround(CLockedSurface& surface, const CKyRect& bounds, bool fillKey, uint16_t key);
    // The code of the picture each cell of the grid and of the column and row beyond it takes
    // (tile + 1; 0 for none), and the fog's table: 1 for the hidden cells and the cells beyond the
    // edges their fog reaches. All of both the first time and after the model's list of changed
    // cells overflowed; else only the entries those cells decide.
    template <typename Code>
    void FillCodes(std::vector<Code>& codes, const CDiagonalLayout& layout);
    // The texture rows of the bounds from a table of codes: code c shows pictures[c - 1], code 0
    // `keyRow` when there is one and nothing otherwise.
    template <typename Code>
    void DrawDiagonalRuns(CLockedSurface& surface, const CKyRect& bounds, const CDiagonalLayout& layout,
                          const Code* codes, const CGroundRows* pictures, const uint16_t* keyRow);
    void DrawIcons(CLockedSurface& surface, uint16_t key);
    // The fog's picture over the cells of the fog's table (filled by the ground pass).
    void DrawFog(CLockedSurface& surface, const CKyRect& bounds);

    CFlatMap& m_map;
    std::vector<CGroundRows> m_groundRows; // one per ground picture
    std::vector<uint8_t> m_groundUsable;   // the pictures' drawable flags, side by side
    std::vector<uint32_t> m_ownGround;     // per tile: its code as a shown cell's own ground, or 0
    std::vector<int32_t> m_missing;        // a row's cells without their own ground
    std::vector<uint16_t> m_keyRow;        // a row of the transparent colour
    std::vector<CIconMask> m_iconMasks;    // one per object icon
    // The ground codes (narrow while there are at most 255 pictures) and the fog's, kept from one
    // render to the next.
    std::vector<uint8_t> m_groundCodes8;
    std::vector<uint32_t> m_groundCodes32;
    std::vector<uint8_t> m_fogCodes;
};
