#include "Display2/CFlatMap.h"

#include "Display2/CFlatMapImageBitmap.h"
#include "Display2/CLockedSurface.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kFmKey = 0xF81F; // magenta in RGB565

// A picture of one RGB565 colour, with an optional transparent border of `keyBorder` pixels.
class FmSolid : public IFlatMapImage {
public:
    FmSolid(uint16_t colour, CKyPoint size, int keyBorder = 0) : m_size(size) {
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const bool border =
                    x < keyBorder || y < keyBorder || x >= size.x - keyBorder || y >= size.y - keyBorder;
                m_pixels.push_back(border ? kFmKey : colour);
            }
    }
    CKyPoint GetSize() const override { return m_size; }
    const uint16_t* GetPixels() const override { return m_pixels.data(); }
    int32_t GetPitch() const override { return m_size.x * 2; }

private:
    CKyPoint m_size;
    std::vector<uint16_t> m_pixels;
};

// A flat map over a recording renderer in RGB565; Render() has the texture write its pixels.
class FlatMapTest : public ::testing::Test {
protected:
    std::vector<uint16_t> Render(CFlatMap& map) {
        auto& textures = presentation.Renderer().textures;
        for (const auto& [id, texture] : textures)
            if (texture.owner == map.GetTexture()) return presentation.Renderer().Upload(id);
        ADD_FAILURE() << "the flat map registered no texture";
        return {};
    }
    // The pixels as one letter each: '.' the transparent colour, else the letter given for the
    // colour, '?' for any other.
    static std::string Art(const std::vector<uint16_t>& pixels, int width,
                           const std::vector<std::pair<uint16_t, char>>& letters) {
        std::string art;
        for (size_t i = 0; i < pixels.size(); ++i) {
            char c = pixels[i] == kFmKey ? '.' : '?';
            for (const auto& [colour, letter] : letters)
                if (pixels[i] == colour) c = letter;
            art += c;
            if ((i + 1) % static_cast<size_t>(width) == 0) art += '\n';
        }
        return art;
    }

    kytest::ConverterScope converter{CColorConversion::RGB565};
    kytest::RecordingPresentation presentation;
};

TEST_F(FlatMapTest, TextureIsFourByTwoPixelsACellOfTheLargerSide) {
    struct Case {
        CKyPoint mapSize, textureSize;
    };
    for (const Case& c : {Case{{64, 32}, {256, 128}}, Case{{10, 10}, {40, 20}}, Case{{5, 12}, {48, 24}},
                          Case{{-4, 3}, {12, 6}}, Case{{1000, 2}, {1152, 576}}}) {
        SCOPED_TRACE(testing::Message() << c.mapSize.x << " x " << c.mapSize.y);
        CFlatMap map(c.mapSize);
        EXPECT_EQ(map.GetTextureSize(), c.textureSize);
        CKyPoint size;
        EXPECT_EQ(*map.GetTexture()->GetSize(&size), c.textureSize);
        bool registered = false;
        for (const auto& [id, texture] : presentation.Renderer().textures)
            if (texture.owner == map.GetTexture()) {
                registered = true;
                // The renderer registers at least 8 x 8.
                EXPECT_EQ(texture.size, CKyPoint(std::max(c.textureSize.x, 8), std::max(c.textureSize.y, 8)));
                EXPECT_EQ(texture.hint, 2);
                EXPECT_EQ(texture.blend, 255);
            }
        EXPECT_TRUE(registered);
    }
}

TEST_F(FlatMapTest, ANewMapIsAllHidden) {
    CFlatMap map({3, 3});
    ASSERT_EQ(map.AddGroundImage(new FmSolid(0x1111, {8, 8})), 0);
    for (int y = -1; y <= 3; ++y)
        for (int x = -1; x <= 3; ++x)
            EXPECT_TRUE(map.IsCellHidden({x, y}));
    const std::vector<uint16_t> pixels = Render(map);
    // Every diamond of the grid shows the hidden tile; the far corners keep the transparent colour,
    // while the edges' hidden cells reach five cells beyond the map.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const CKyPoint a = map.CellAnchor({x, y});
            for (const CKyPoint d : {CKyPoint{1, 0}, CKyPoint{0, 1}, CKyPoint{1, 1}, CKyPoint{2, 1}})
                EXPECT_EQ(pixels[static_cast<size_t>((a.y + d.y) * 12 + a.x + d.x)], 0x1111);
        }
    // The registered texture is 12 x 8: its last two rows lie beyond the map's picture.
    EXPECT_EQ(Art(pixels, 12, {{0x1111, 'H'}}), "HHHHHHHHHHHH\n"
                                                "HHHHHHHHHHHH\n"
                                                "HHHHHHHHHHHH\n"
                                                ".HHHHHHHHHHH\n"
                                                "HHHHHHHHHHHH\n"
                                                "HHHHHHHHHHHH\n"
                                                "............\n"
                                                "............\n");
    // On a larger map the reach of the edges ends well before the texture's corners.
    CFlatMap large({16, 16});
    large.AddGroundImage(new FmSolid(0x1111, {8, 8}));
    const std::vector<uint16_t> big = Render(large);
    for (const size_t corner : {size_t{0}, size_t{63}, size_t{31 * 64}, size_t{31 * 64 + 63}})
        EXPECT_EQ(big[corner], kFmKey);
    EXPECT_EQ(big[static_cast<size_t>(16 * 64 + 32)], 0x1111);
}

// Ground pixels sampled so that the cells of one picture continue it; pictures smaller than the
// 4 x 2 block wrap instead of reading outside.
TEST_F(FlatMapTest, GroundPicturesContinueAcrossCells) {
    struct FmPattern : IFlatMapImage {
        explicit FmPattern(CKyPoint s) : size(s) {
            for (int y = 0; y < s.y; ++y)
                for (int x = 0; x < s.x; ++x)
                    pixels.push_back(static_cast<uint16_t>(0x100 * y + x));
        }
        CKyPoint GetSize() const override { return size; }
        const uint16_t* GetPixels() const override { return pixels.data(); }
        int32_t GetPitch() const override { return size.x * 2; }
        CKyPoint size;
        std::vector<uint16_t> pixels;
    };
    CFlatMap map({2, 2});
    map.AddGroundImage(new FmPattern({8, 4}));
    map.AddGroundImage(new FmPattern({1, 1}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            map.SetCellHidden({x, y}, false);
    map.SetCellTile({1, 1}, 1);
    const std::vector<uint16_t> pixels = Render(map);
    struct Case {
        CKyPoint at;
        uint16_t pixel;
    };
    for (const Case& c : {Case{{5, 0}, 0x0001}, Case{{4, 1}, 0x0100}, Case{{6, 1}, 0x0102}, // cell (0, 0)
                          Case{{7, 1}, 0x0103}, Case{{6, 2}, 0x0202}, Case{{7, 2}, 0x0203}, // cell (1, 0)
                          Case{{5, 2}, 0x0000}, Case{{4, 3}, 0x0000}}) {                    // cell (1, 1)
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(pixels[static_cast<size_t>(c.at.y * 8 + c.at.x)], c.pixel);
    }
}

TEST_F(FlatMapTest, ModelChangesStayInsideTheGrid) {
    CFlatMap map({6, 4});
    EXPECT_FALSE(map.SetCellTile({6, 0}, 3));
    EXPECT_FALSE(map.SetCellTile({-1, 2}, 3));
    EXPECT_EQ(map.GetCellTile({6, 0}), -1);
    EXPECT_TRUE(map.SetCellTile({5, 3}, 3));
    EXPECT_EQ(map.GetCellTile({5, 3}), 3);
    EXPECT_EQ(map.GetCellTile({0, 0}), 0);

    map.SetCellHidden({0, 1}, false);
    map.SetCellHidden({5, 3}, false);
    map.SetCellHidden({9, 9}, true); // ignored
    struct Case {
        CKyPoint cell;
        bool hidden;
    };
    for (const Case& c : {Case{{-3, 1}, false}, Case{{-3, 0}, true}, Case{{0, 1}, false},
                          Case{{8, 10}, false}, Case{{5, 2}, true}, Case{{2, -7}, true}}) {
        SCOPED_TRACE(testing::Message() << c.cell.x << "," << c.cell.y);
        EXPECT_EQ(map.IsCellHidden(c.cell), c.hidden);
    }

    int32_t icon = -1;
    EXPECT_TRUE(map.AddObject({2, 2}, 1, 7));
    EXPECT_FALSE(map.AddObject({2, 2}, 1, 8));
    EXPECT_TRUE(map.AddObject({2, 2}, 0, 8));
    EXPECT_FALSE(map.AddObject({6, 2}, 0, 8));
    EXPECT_TRUE(map.FindObject({2, 2}, 1, &icon));
    EXPECT_EQ(icon, 7);
    EXPECT_FALSE(map.FindObject({2, 2}, 2, &icon));
    EXPECT_FALSE(map.FindObject({-2, 2}, 1, &icon));
    EXPECT_TRUE(map.RemoveObject({2, 2}, 1));
    EXPECT_FALSE(map.RemoveObject({2, 2}, 1));
    EXPECT_FALSE(map.FindObject({2, 2}, 1, &icon));

    EXPECT_EQ(map.AddGroundImage(nullptr), -1);
    EXPECT_EQ(map.GetGroundImage(0), nullptr);
    EXPECT_EQ(map.GetObjectImage(-1), nullptr);
}

TEST_F(FlatMapTest, OnlyModelChangesRenderAgain) {
    CFlatMap map({4, 4});
    map.AddGroundImage(new FmSolid(0x1111, {8, 8}));
    map.AddGroundImage(new FmSolid(0x2222, {8, 8}));
    EXPECT_TRUE(map.GetTexture()->NeedsUpload());
    const std::vector<uint16_t> first = Render(map);
    EXPECT_FALSE(map.GetTexture()->NeedsUpload());

    // The view and refused changes leave the picture alone.
    map.SetView({2, 1}, 3, -1);
    EXPECT_FALSE(map.SetCellTile({4, 4}, 1));
    map.SetCellHidden({-1, 0}, false);
    EXPECT_FALSE(map.AddObject({0, 4}, 0, 0));
    EXPECT_FALSE(map.RemoveObject({1, 1}, 0));
    EXPECT_FALSE(map.GetTexture()->NeedsUpload());

    struct Case {
        const char* name;
        void (*change)(CFlatMap&);
    };
    const Case cases[] = {
        {"tile",
         [](CFlatMap& m) {
             m.SetCellTile({1, 1}, 1);
         }},
        {"hidden",
         [](CFlatMap& m) {
             m.SetCellHidden({1, 1}, false);
         }},
        {"hidden tile", [](CFlatMap& m) { m.SetHiddenTile(1); }},
        {"special tiles", [](CFlatMap& m) { m.SetSpecialTiles(3, 4); }},
        {"object added",
         [](CFlatMap& m) {
             m.AddObject({2, 2}, 0, 0);
         }},
        {"object removed",
         [](CFlatMap& m) {
             m.RemoveObject({2, 2}, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(map);
        EXPECT_TRUE(map.GetTexture()->NeedsUpload());
        Render(map);
        EXPECT_FALSE(map.GetTexture()->NeedsUpload());
    }
    // The last picture differs from the first: (1, 1) is now shown, the rest under tile 1.
    EXPECT_NE(Render(map), first);
}

TEST_F(FlatMapTest, TextureToCellUndoesCellToTextureAndFindsTheDrawnDiamond) {
    for (const CKyPoint size :
         {CKyPoint{1, 1}, CKyPoint{10, 10}, CKyPoint{64, 32}, CKyPoint{7, 19}, CKyPoint{144, 144}}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        CFlatMap map(size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                ASSERT_EQ(map.TextureToCell(map.CellToTexture({x, y})), CKyPoint(x, y));
    }
}

TEST_F(FlatMapTest, ViewIsTakenOnlyInsideTheGrid) {
    CFlatMap map({10, 10});
    map.SetView({3, 4}, 2, -1);
    map.SetView({10, 4}, 5, 5);
    map.SetView({3, -1}, 5, 5);
    CKyPoint cell;
    int32_t dx = 0, dy = 0;
    map.GetView(&cell, &dx, &dy);
    EXPECT_EQ(cell, CKyPoint(3, 4));
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, -1);
    // CellToTexture(3, 4) is (19, 7); the view point lands at the middle of a 40 x 30 area.
    EXPECT_EQ(map.CellToTexture({3, 4}), CKyPoint(19, 7));
    EXPECT_EQ(map.GetViewOffset({40, 30}), CKyPoint(19 + 2 - 20, 7 - 1 - 15));
}

TEST_F(FlatMapTest, ShiftedTileCarriesSpecialTileOneDownRight) {
    // Tile 5 is special tile 1 (water), 6 special tile 2.
    CFlatMap map({5, 5});
    map.SetSpecialTiles(5, 6);
    for (const CKyPoint c : {CKyPoint{1, 1}, CKyPoint{2, 2}, CKyPoint{3, 1}, CKyPoint{4, 4}, CKyPoint{4, 2}})
        map.SetCellTile(c, 5);
    map.SetCellHidden({2, 2}, false);
    map.SetCellHidden({3, 3}, false);
    struct Case {
        CKyPoint cell;
        int32_t ground, shifted;
    };
    for (const Case& c : {
             Case{{0, 0}, -1, 6},  // hidden; (1, 1) and (2, 2) are water
             Case{{1, 1}, -1, 5},  // water itself
             Case{{2, 2}, -1, 5},  // shown water draws nothing in place
             Case{{3, 3}, 0, 6},   // near the edge: (4, 4) is water
             Case{{2, 0}, -1, 6},  // near the edge: (3, 1) is water
             Case{{1, 0}, -1, -1}, // (2, 1) is land
             Case{{4, 3}, -1, -1}, // on the right edge
             Case{{-1, 0}, -1, -1},
         }) {
        SCOPED_TRACE(testing::Message() << c.cell.x << "," << c.cell.y);
        EXPECT_EQ(map.GroundTileAt(c.cell), c.ground);
        EXPECT_EQ(map.ShiftedTileAt(c.cell), c.shifted);
    }
}

TEST_F(FlatMapTest, PictureOfGroundObjectsAndHiddenCells) {
    CFlatMap map({4, 4});
    map.AddGroundImage(new FmSolid(0x1111, {8, 8}));    // 0: hidden tile, H
    map.AddGroundImage(new FmSolid(0x2222, {8, 8}));    // 1: land, L
    map.AddGroundImage(new FmSolid(0x3333, {8, 8}));    // 2: water, W
    map.AddGroundImage(new FmSolid(0x4444, {8, 8}));    // 3: water edge, E
    map.AddObjectImage(new FmSolid(0x5555, {6, 6}, 1)); // 0: a 4 x 4 icon inside a transparent border, A
    map.AddObjectImage(new FmSolid(0x6666, {2, 2}));    // 1: B
    map.SetSpecialTiles(2, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            map.SetCellTile({x, y}, x == 1 && y == 1 ? 2 : 1);
            map.SetCellHidden({x, y}, y == 3);
        }
    // Two icons on one cell: level 0 first, so B (level 1) stays on top where they overlap.
    map.AddObject({2, 1}, 1, 1);
    map.AddObject({2, 1}, 0, 0);
    map.AddObject({3, 3}, 0, 1); // under a hidden cell
    const std::vector<uint16_t> pixels = Render(map);
    const std::string art =
        Art(pixels, 16,
            {{0x1111, 'H'}, {0x2222, 'L'}, {0x3333, 'W'}, {0x4444, 'E'}, {0x5555, 'A'}, {0x6666, 'B'}});
    kytest::SnapshotPng16(pixels.data(), 16, 8, 32, CColorConversion::RGB565);
    // Water (1, 1) is drawn by the cell up-left of it; B sits on A on (2, 1); the icon on the
    // hidden (3, 3) shows only above that cell's diamond.
    EXPECT_EQ(art, ".........L......\n"
                   ".......LLAAAA...\n"
                   "HH...LLLLABBAL..\n"
                   "HHHHLLLLWABBALLL\n"
                   ".HHHHHLLLAAAALLL\n"
                   "HHHHHHHHBBLLLLL.\n"
                   "HHHHHHHHHHLLL...\n"
                   "HHHHHHHHHHHH....\n");
}

TEST_F(FlatMapTest, BitmapsConvertOnceIntoTheDisplayFormat) {
    const uint8_t bgr[] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,  // red, green, row padding
                           0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0}; // blue, white
    const CFlatMapImageBitmap24 true24(bgr, 8, {2, 2});
    EXPECT_EQ(true24.GetSize(), CKyPoint(2, 2));
    EXPECT_EQ(true24.GetPitch(), 4);
    EXPECT_EQ(kytest::HexRows16(true24.GetPixels(), 2, 2, 4), "F800 07E0\n001F FFFF\n");

    uint8_t palette[1024] = {};
    palette[4 * 3 + 0] = 0xFF; // index 3: red
    palette[4 * 9 + 2] = 0xFF; // index 9: blue
    const uint8_t indices[] = {3, 9, 0, 3};
    const CFlatMapImageBitmap8 indexed(indices, 2, {2, 2}, palette);
    EXPECT_EQ(kytest::HexRows16(indexed.GetPixels(), 2, 2, 4), "F800 001F\n0000 F800\n");

    // Sources that cannot hold the picture give an empty one.
    for (const CFlatMapImageBitmap24& empty :
         {CFlatMapImageBitmap24(nullptr, 6, {2, 1}), CFlatMapImageBitmap24(bgr, 5, {2, 1}),
          CFlatMapImageBitmap24(bgr, 6, {-2, 1})}) {
        EXPECT_EQ(empty.GetSize(), CKyPoint(0, 0));
        EXPECT_EQ(empty.GetPixels(), nullptr);
    }
    EXPECT_EQ(CFlatMapImageBitmap8(indices, 2, {2, 2}, nullptr).GetPixels(), nullptr);
}

// A picture of any size filled from a seed, with transparent pixels for icons; or, with `empty`, a
// picture of a size but no pixels.
class FmNoisy : public IFlatMapImage {
public:
    FmNoisy(std::mt19937& random, CKyPoint size, bool keyed, bool empty = false) : m_size(size) {
        if (empty) return;
        for (int i = 0; i < size.x * size.y; ++i) {
            const auto pixel = static_cast<uint16_t>(random() & 0xFFFF);
            m_pixels.push_back(keyed && random() % 3 == 0 ? kFmKey : pixel == kFmKey ? uint16_t{1} : pixel);
        }
    }
    CKyPoint GetSize() const override { return m_size; }
    const uint16_t* GetPixels() const override { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    int32_t GetPitch() const override { return m_size.x * 2; }

private:
    CKyPoint m_size;
    std::vector<uint16_t> m_pixels;
};

int32_t FmRefMod(int32_t value, int32_t size) {
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}

// The texture of a flat map drawn cell by cell exactly as the model describes it, with none of the
// renderer's shortcuts: the pixels every faster way of drawing must give. `pixels` holds the
// texture's rows `pitch` bytes apart; only the area is written.
void FmRefRender(const CFlatMap& map, uint8_t* pixels, int32_t pitch, const CKyRect& area) {
    const CKyPoint texture = map.GetTextureSize();
    const CKyRect bounds(std::max(area.x1, 0), std::max(area.y1, 0), std::min(area.x2, texture.x),
                         std::min(area.y2, texture.y));
    const auto put = [&](int32_t x, int32_t y, uint16_t pixel) {
        if (x >= area.x1 && y >= area.y1 && x < area.x2 && y < area.y2)
            std::memcpy(pixels + int64_t{pitch} * y + int64_t{x} * 2, &pixel, 2);
    };
    for (int32_t y = area.y1; y < area.y2; ++y)
        for (int32_t x = area.x1; x < area.x2; ++x)
            put(x, y, kFmKey);
    const auto drawCell = [&](int32_t tile, const CKyPoint& cell) {
        const IFlatMapImage* picture = map.GetGroundImage(tile);
        if (!picture || !picture->GetPixels()) return;
        const CKyPoint size = picture->GetSize();
        const CKyPoint anchor = map.CellAnchor(cell);
        int32_t sx = FmRefMod(anchor.x, size.x), sy = FmRefMod(anchor.y, size.y);
        if (sx + 4 >= size.x) sx += 4 - size.x;
        if (sy + 2 >= size.y) sy += 2 - size.y;
        for (const CKyPoint d : {CKyPoint{1, 0}, CKyPoint{0, 1}, CKyPoint{1, 1}, CKyPoint{2, 1}}) {
            const int32_t x = anchor.x + d.x, y = anchor.y + d.y;
            if (x < bounds.x1 || y < bounds.y1 || x >= bounds.x2 || y >= bounds.y2) continue;
            put(x, y, picture->GetPixels()[FmRefMod(sy + d.y, size.y) * size.x + FmRefMod(sx + d.x, size.x)]);
        }
    };
    const CKyPoint size = map.GetSize();
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x) {
            drawCell(map.ShiftedTileAt({x, y}), {x + 1, y + 1});
            drawCell(map.GroundTileAt({x, y}), {x, y});
        }
    for (const CFlatMap::CObject& object : map.GetObjectsInDrawOrder()) {
        const IFlatMapImage* icon = map.GetObjectImage(object.icon);
        if (!icon || !icon->GetPixels()) continue;
        const CKyPoint size = icon->GetSize();
        const CKyPoint anchor = map.CellAnchor({object.x, object.y});
        const CKyPoint at(anchor.x + 1 - size.x / 2, anchor.y - size.y / 2);
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x)
                if (const uint16_t pixel = icon->GetPixels()[y * size.x + x]; pixel != kFmKey)
                    put(at.x + x, at.y + y, pixel);
    }
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x) {
            if (!map.IsCellHidden({x, y})) continue;
            drawCell(map.GetHiddenTile(), {x, y});
            for (int32_t k = 1; k <= 5; ++k) {
                if (x == 0) drawCell(map.GetHiddenTile(), {x - k, y});
                if (y == 0) drawCell(map.GetHiddenTile(), {x, y - k});
                if (x == size.x - 1) drawCell(map.GetHiddenTile(), {x + k, y});
                if (y == size.y - 1) drawCell(map.GetHiddenTile(), {x, y + k});
            }
        }
}

// Random maps of many shapes against the plain drawing: ground pictures of every size (smaller than
// the 4 x 2 block, odd, wide, without pixels), tiles beyond the picture list, water and its edges
// everywhere, icons of every size at every edge, hidden cells, areas that cover part of the texture or
// reach beyond it, rows wider than the texture and buffers at odd addresses.
TEST_F(FlatMapTest, RenderingMatchesThePlainCellByCellDrawing) {
    std::mt19937 random(4711);
    const CKyPoint pictureSizes[] = {{8, 4}, {1, 1},  {2, 1},   {5, 2}, {6, 3},
                                     {7, 5}, {13, 9}, {64, 32}, {3, 40}};
    const CKyPoint mapSizes[] = {{1, 1}, {2, 3}, {7, 4}, {4, 9}, {12, 12}, {31, 17}, {48, 48}};
    for (int round = 0; round < 60; ++round) {
        const CKyPoint mapSize = mapSizes[round % std::size(mapSizes)];
        SCOPED_TRACE(testing::Message() << "round " << round << ", map " << mapSize.x << " x " << mapSize.y);
        CFlatMap map(mapSize);
        const int32_t grounds = 1 + static_cast<int32_t>(random() % 6);
        for (int32_t i = 0; i < grounds; ++i) {
            // Most rounds draw from one picture size, as a real pack does; others mix them.
            const CKyPoint size =
                pictureSizes[(round % 3 == 0 ? random() : round / 3) % std::size(pictureSizes)];
            map.AddGroundImage(new FmNoisy(random, size, false, random() % 11 == 0));
        }
        for (int32_t i = 0; i < 4; ++i)
            map.AddObjectImage(new FmNoisy(
                random, {1 + static_cast<int32_t>(random() % 9), 1 + static_cast<int32_t>(random() % 7)},
                true, i == 3 && round % 2 == 0));
        const int32_t tileRange = grounds + 2; // tiles up to two beyond the list
        map.SetSpecialTiles(static_cast<int32_t>(random() % tileRange),
                            static_cast<int32_t>(random() % tileRange));
        map.SetHiddenTile(round % 7 == 0 ? grounds : static_cast<int32_t>(random() % grounds));
        const int32_t hiddenShare = static_cast<int32_t>(random() % 4); // none, a third, a half, all
        for (int32_t y = 0; y < mapSize.y; ++y)
            for (int32_t x = 0; x < mapSize.x; ++x) {
                // Runs of one tile, as terrain comes, broken by others.
                map.SetCellTile({x, y}, random() % 4 == 0 ? static_cast<int32_t>(random() % tileRange)
                                                          : (x / 5 + y / 3) % tileRange);
                const bool hidden =
                    hiddenShare == 3 || (hiddenShare > 0 && random() % (hiddenShare + 1) == 0);
                map.SetCellHidden({x, y}, hidden);
            }
        for (int32_t i = 0; i < mapSize.x * mapSize.y / 4 + 2; ++i)
            map.AddObject(
                {static_cast<int32_t>(random() % mapSize.x), static_cast<int32_t>(random() % mapSize.y)},
                static_cast<int32_t>(random() % 3), static_cast<int32_t>(random() % 5) - (i == 0));
        const CKyPoint texture = map.GetTextureSize();
        CKyRect area(0, 0, texture.x, texture.y);
        if (round % 4 == 1) {
            const int32_t x1 = static_cast<int32_t>(random() % texture.x),
                          y1 = static_cast<int32_t>(random() % texture.y);
            area = CKyRect(x1, y1, x1 + 1 + static_cast<int32_t>(random() % (texture.x - x1)),
                           y1 + 1 + static_cast<int32_t>(random() % (texture.y - y1)));
        }
        // Some areas reach beyond the texture into a larger buffer: only the texture is drawn, the
        // rest of the area takes the transparent colour.
        const CKyPoint beyond(round % 4 == 3 ? 5 : 0, round % 4 == 3 ? 3 : 0);
        if (round % 4 == 3)
            area = CKyRect(static_cast<int32_t>(random() % texture.x),
                           static_cast<int32_t>(random() % texture.y), texture.x + beyond.x,
                           texture.y + beyond.y);
        const int32_t pitch = (texture.x + beyond.x) * 2 + (round % 5 == 2 ? 6 : 0);
        const size_t offset = round % 6 == 3 ? 1 : 0; // a buffer at an odd address
        std::vector<uint8_t> expected(static_cast<size_t>(pitch) * (texture.y + beyond.y) + 1, 0x5A),
            got = expected;
        FmRefRender(map, expected.data() + offset, pitch, area);
        CLockedSurface surface(got.data() + offset, area, texture.x, texture.y, pitch, 0xF800, 0x7E0, 0x1F,
                               0);
        map.GetTexture()->WritePixels(surface);
        EXPECT_EQ(surface.GetTransparentColor(), kFmKey);
        ASSERT_EQ(got, expected);
        // Drawing again from the same model gives the same bytes.
        std::vector<uint8_t> again(got.size(), 0x5A);
        CLockedSurface second(again.data() + offset, area, texture.x, texture.y, pitch, 0xF800, 0x7E0, 0x1F,
                              0);
        map.GetTexture()->WritePixels(second);
        ASSERT_EQ(again, expected);
    }
}

// A map rendered again and again while its model changes in between, as a game's fog and terrain
// do: a few cells at a time (water and its edges next to them, hidden cells on every edge), many
// cells at once, and the hidden and special tiles. Every render matches the plain drawing.
// A cell of a map of `size` drawn from `random`.
CKyPoint RandomCell(std::mt19937& random, CKyPoint size) {
    return CKyPoint(static_cast<int32_t>(random() % size.x), static_cast<int32_t>(random() % size.y));
}

TEST_F(FlatMapTest, RenderingFollowsModelChangesBetweenRenders) {
    std::mt19937 random(90210);
    for (const CKyPoint mapSize : {CKyPoint{1, 1}, CKyPoint{3, 2}, CKyPoint{9, 13}, CKyPoint{24, 24}}) {
        SCOPED_TRACE(testing::Message() << "map " << mapSize.x << " x " << mapSize.y);
        CFlatMap map(mapSize);
        const int32_t grounds = 5;
        for (int32_t i = 0; i < grounds; ++i)
            map.AddGroundImage(new FmNoisy(random, i == 4 ? CKyPoint{5, 2} : CKyPoint{8, 4}, false));
        map.AddObjectImage(new FmNoisy(random, {5, 5}, true));
        map.SetSpecialTiles(0, 1);
        map.SetHiddenTile(4);
        for (int32_t i = 0; i < mapSize.x * mapSize.y / 5 + 1; ++i)
            map.AddObject(RandomCell(random, mapSize), 0, 0);
        const CKyPoint texture = map.GetTextureSize();
        const int32_t pitch = texture.x * 2;
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            const int kind = round == 0 ? 3 : static_cast<int>(random() % 8);
            if (kind == 3) {
                // Every cell.
                for (int32_t y = 0; y < mapSize.y; ++y)
                    for (int32_t x = 0; x < mapSize.x; ++x) {
                        map.SetCellTile({x, y}, static_cast<int32_t>(random() % (grounds + 1)));
                        map.SetCellHidden({x, y}, random() % 3 == 0);
                    }
            } else if (kind == 4) {
                map.SetHiddenTile(static_cast<int32_t>(random() % (grounds + 1)));
            } else if (kind == 5) {
                map.SetSpecialTiles(static_cast<int32_t>(random() % grounds),
                                    static_cast<int32_t>(random() % grounds));
            } else {
                // A few cells, some of them water, some set to what they already were.
                const int count = 1 + static_cast<int>(random() % 4);
                for (int i = 0; i < count; ++i) {
                    const CKyPoint cell = RandomCell(random, mapSize);
                    if (random() % 2 == 0)
                        map.SetCellTile(
                            cell, random() % 2 == 0 ? 0 : static_cast<int32_t>(random() % (grounds + 1)));
                    else
                        map.SetCellHidden(cell, !map.IsCellHidden(cell));
                }
            }
            std::vector<uint8_t> expected(static_cast<size_t>(pitch) * texture.y, 0x5A), got = expected;
            FmRefRender(map, expected.data(), pitch, CKyRect(0, 0, texture.x, texture.y));
            CLockedSurface surface(got.data(), CKyRect(0, 0, texture.x, texture.y), texture.x, texture.y,
                                   pitch, 0xF800, 0x7E0, 0x1F, 0);
            map.GetTexture()->WritePixels(surface);
            ASSERT_EQ(got, expected);
        }
    }
}

// Tiles past the 255th picture, which the renderer keeps in wider codes, drawn as the plain drawing
// does, on the first render and after a few cells changed.
TEST_F(FlatMapTest, MoreThan255PicturesMatchThePlainDrawing) {
    std::mt19937 random(31337);
    const CKyPoint mapSize(12, 9);
    CFlatMap map(mapSize);
    for (int32_t i = 0; i < 300; ++i)
        map.AddGroundImage(new FmNoisy(random, {8, 4}, false));
    map.AddObjectImage(new FmNoisy(random, {3, 3}, true));
    map.SetSpecialTiles(290, 291);
    map.SetHiddenTile(299);
    // Tiles 250 to 301: water among them, and two beyond the list.
    const auto randomTile = [&] { return 250 + static_cast<int32_t>(random() % 52); };
    for (int32_t y = 0; y < mapSize.y; ++y)
        for (int32_t x = 0; x < mapSize.x; ++x) {
            map.SetCellTile({x, y}, random() % 3 == 0 ? 290 : randomTile());
            map.SetCellHidden({x, y}, random() % 4 == 0);
        }
    for (int32_t i = 0; i < 10; ++i)
        map.AddObject(RandomCell(random, mapSize), 0, 0);
    const CKyPoint texture = map.GetTextureSize();
    const int32_t pitch = texture.x * 2;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (round > 0) {
            map.SetCellTile(RandomCell(random, mapSize), randomTile());
            map.SetCellTile(RandomCell(random, mapSize), 290);
            const CKyPoint cell = RandomCell(random, mapSize);
            map.SetCellHidden(cell, !map.IsCellHidden(cell));
        }
        std::vector<uint8_t> expected(static_cast<size_t>(pitch) * texture.y, 0x5A), got = expected;
        FmRefRender(map, expected.data(), pitch, CKyRect(0, 0, texture.x, texture.y));
        CLockedSurface surface(got.data(), CKyRect(0, 0, texture.x, texture.y), texture.x, texture.y, pitch,
                               0xF800, 0x7E0, 0x1F, 0);
        map.GetTexture()->WritePixels(surface);
        ASSERT_EQ(got, expected);
    }
}

} // namespace
