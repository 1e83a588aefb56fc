/*
 * These tests check, pixel by pixel, how the ground engine paints its 128 x 128 textures, and
 * which of them it moves, draws and repaints. The fixture builds a small map in the engine and
 * mirrors its layers and fog in plain arrays, from which a second, simpler calculation predicts
 * the colour of a world pixel. Frames go through a recording renderer, and textures are uploaded
 * only after EndFrame, from the list of draws it kept. Other tests paint a texture straight into a
 * buffer prefilled with 0x5555, so that a pixel left unpainted can be told from a painted one.
 */
#include "Display2/CLockedSurface.h"
#include "GroundTestFixture.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/IsoGeometry.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using groundtest::BlockIndexer;
using groundtest::FixturePixel;
using groundtest::PixelBorder;
using groundtest::SolidBackground;
using groundtest::SolidTile;
using groundtest::TileCall;

namespace {

constexpr uint32_t kDefaultColor = 0x808080;
constexpr uint32_t kLandA = 0x0000FF;
constexpr uint32_t kLandB = 0x00FF00;
constexpr uint32_t kShore = 0xFF0000;
// The numbers are also the stacking order: a cell takes borders from neighbours of a higher layer.
// Water lies below both lands, so the shore is drawn in the water cell and not in the land beside
// it.
constexpr int32_t kWaterLayer = 1, kLayerA = 2, kLayerB = 3;

// Mask shapes by neighbour: a side covers its quarter of the box (side 7 top left, 1 top right,
// 3 bottom right, 5 bottom left), a corner a band at its vertex (0 top, 2 right, 4 bottom, 6 left).
bool TextureSideCovers(int32_t side, int32_t lx, int32_t ly) {
    const bool left = lx < 32, top = ly < 16;
    switch (side) {
    case 7:
        return left && top;
    case 1:
        return !left && top;
    case 3:
        return !left && !top;
    // Stands for side 5; callers pass only the odd numbers 1, 3, 5 and 7.
    default:
        return left && !top;
    }
}

bool TextureCornerCovers(int32_t corner, int32_t lx, int32_t ly) {
    switch (corner) {
    case 0:
        return ly < 8;
    case 2:
        return lx >= 48;
    case 4:
        return ly >= 24;
    // Stands for corner 6; callers pass only the even numbers 0, 2, 4 and 6.
    default:
        return lx < 16;
    }
}

// The mask of a border code: sides from the edge code's bits, corners from the corner code's. Land
// masks cover only every other pixel, so that the shore drawn under them shows.
std::vector<uint32_t> TextureMask(int32_t code, uint32_t on, uint32_t off, bool checkered) {
    std::vector<uint32_t> mask(2048, off);
    // Bit 0 of an edge code is the top left side, then the sides follow clockwise. Code 2 has only
    // bit 1 set, so it covers side 1, the top right quarter.
    static const int32_t kSideOfBit[4] = {7, 1, 3, 5};
    for (int32_t ly = 0; ly < 32; ++ly)
        for (int32_t lx = 0; lx < 64; ++lx)
            for (int32_t bit = 0; bit < 4; ++bit) {
                // Codes below 16 are edges, the rest corners with 16 added. Code 20 leaves 4, so
                // bit 2 is set and the band lies at corner 2 * 2 = 4, the bottom vertex.
                const bool set = code < 16 ? (code >> bit) & 1 : ((code - 16) >> bit) & 1;
                if (!set || (checkered && (lx + ly) % 2)) continue;
                if (code < 16 ? TextureSideCovers(kSideOfBit[bit], lx, ly)
                              : TextureCornerCovers(2 * bit, lx, ly))
                    mask[static_cast<size_t>(ly) * 64 + lx] = on;
            }
    return mask;
}

// The same shapes read straight from the flagged neighbours, without border codes.
bool TexturePatternCovers(const bool flags[8], int32_t lx, int32_t ly) {
    for (int32_t side = 1; side < 8; side += 2)
        if (flags[side] && TextureSideCovers(side, lx, ly)) return true;
    for (int32_t corner = 0; corner < 8; corner += 2)
        if (flags[corner] && !flags[(corner + 1) % 8] && !flags[(corner + 7) % 8] &&
            TextureCornerCovers(corner, lx, ly))
            return true;
    return false;
}

// A 6 x 6 map: land A with patches of land B, a lake of three water cells and a fogged corner; every
// point off the map has the default layer. Cells (2, 2) and (1, 4) take an edge and a corner of one
// layer, so that the two masks merge.
class GroundTextureFixture : public testing::Test {
protected:
    static constexpr int32_t kSize = 6;

    // Also called by hand for each case of the water test, so it builds a new ground each time.
    // The arrays need no clearing, because each call writes the same layers and fog into them.
    void SetUp() override {
        // The view of 512 x 320 takes 5 x 4 textures of 128 pixels, one column and one row more
        // than cover it, so that a scroll within a texture leaves no gap.
        m_ground = std::make_unique<CIsoEngineGround>(CKyRect(0, 0, 512, 320), kSize,
                                                      new BlockIndexer(&m_reshuffles));
        const uint32_t colors[4] = {kDefaultColor, 0, kLandA, kLandB};
        for (int32_t layer = 0; layer < 4; ++layer) {
            m_ground->AddLayer(layer == kWaterLayer);
            // Water gets no tile: it shows a still picture, the key colour or black, as the later
            // tests choose.
            if (layer != kWaterLayer) m_ground->AddTile(layer, new SolidTile(colors[layer]));
        }
        for (int32_t code = 1; code < 32; ++code) {
            // Code 16 is a corner code without any corner, so there is no picture to add; code 0,
            // an edge code without a side, is left out by starting at 1.
            if (code == 16) continue;
            // Land A carries 8-bit masks, land B 16-bit masks with the marker, water shore drawings.
            m_ground->AddBorder(kLayerA, code, new PixelBorder(TextureMask(code, 255, 0, true), true));
            m_ground->AddBorder(
                kLayerB, code,
                new PixelBorder(TextureMask(code, groundtest::kMarker, groundtest::kKey, true), false));
            // The shore is not checkered, so it fills the odd pixels that the land masks leave
            // open above it.
            m_ground->AddBorder(kWaterLayer, code,
                                new PixelBorder(TextureMask(code, kShore, groundtest::kKey, false), false));
        }
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                SetLayer({x, y}, kLayerA);
        for (CKyPoint cell : {CKyPoint(2, 1), CKyPoint(3, 1), CKyPoint(4, 1), CKyPoint(3, 3), CKyPoint(4, 4)})
            SetLayer(cell, kLayerB);
        // Cell (1, 4) has water at its lower right and lower left sides, which leaves open water
        // in the middle of its lower half.
        for (CKyPoint cell : {CKyPoint(1, 4), CKyPoint(2, 4), CKyPoint(1, 5)})
            SetLayer(cell, kWaterLayer);
        // Of these four only (0, 0) ends up hidden: its other neighbours are off the map and count
        // as fogged. (1, 0) touches the open cell (2, 0) and stays visible.
        for (CKyPoint cell : {CKyPoint(0, 0), CKyPoint(1, 0), CKyPoint(0, 1), CKyPoint(1, 1)})
            SetFog(cell);
    }

    // Writes the engine and the mirror together. Expected reads layers only from the mirror, so a
    // cell set in the engine alone would make the two pictures differ.
    void SetLayer(const CKyPoint& cell, int32_t layer) {
        m_ground->SetCellLayer(cell, layer);
        m_layers[cell.x + kSize * cell.y] = layer;
    }
    void SetFog(const CKyPoint& cell) {
        m_ground->SetCellFog(cell, true);
        m_fog[cell.x + kSize * cell.y] = true;
    }
    static bool OnMap(const CKyPoint& c) { return c.x >= 0 && c.y >= 0 && c.x < kSize && c.y < kSize; }
    // Off the map the layer is 0, the engine's default layer here.
    int32_t LayerOf(const CKyPoint& c) const { return OnMap(c) ? m_layers[c.x + kSize * c.y] : 0; }
    // Off the map counts as fogged; otherwise a cell on the map's edge could not be hidden.
    bool FogOf(const CKyPoint& c) const { return OnMap(c) ? m_fog[c.x + kSize * c.y] : true; }

    // The colour of a world pixel, worked out from the cell under it and its neighbours.
    uint16_t Expected(const CKyPoint& world) const {
        const CKyPoint cell = IsoScreenToCell(world);
        const CKyPoint local = world - IsoCellToScreen(cell);
        // A cell off the map is not hidden, whatever its neighbours: it shows the default layer.
        const bool fogged = OnMap(cell) && FogOf(cell);
        // Hidden needs fog on the cell and on all eight neighbours; a single open one keeps the
        // cell painted.
        bool hidden = fogged;
        for (const CKyPoint& offset : GroundNeighbourOffsets)
            hidden = hidden && FogOf(cell + offset);
        if (hidden) return FixturePixel(0);
        const int32_t own = LayerOf(cell);
        const uint32_t colors[4] = {kDefaultColor, 0, kLandA, kLandB};
        uint16_t pixel = FixturePixel(colors[own]);
        if (!OnMap(cell)) return pixel;
        // Layers are laid from low to high, each over the one before. A water cell starts at its
        // own number, for the shore, and goes on with lands A and B; a land A cell has only B
        // left, and a land B cell nothing.
        for (int32_t k = own == kWaterLayer ? kWaterLayer : own + 1; k < 4; ++k) {
            bool flags[8];
            bool any = false;
            for (int32_t i = 0; i < 8; ++i) {
                const CKyPoint at = cell + GroundNeighbourOffsets[i];
                // The shore follows neighbours of any higher layer, while a land's border follows
                // only neighbours of that very land. Neighbours off the map give no border.
                flags[i] = OnMap(at) && (k == kWaterLayer ? LayerOf(at) > own : LayerOf(at) == k);
                any = any || flags[i];
            }
            // Matches the holes of the land masks: where x + y within the box is odd, the pixel
            // below stays.
            const bool checkered = k != kWaterLayer && (local.x + local.y) % 2;
            if (any && !checkered && TexturePatternCovers(flags, local.x, local.y))
                pixel = FixturePixel(k == kWaterLayer ? kShore : colors[k]);
        }
        return pixel;
    }

    // Draws one frame and uploads what the renderer would: the drawn textures that need it.
    int32_t DrawAndUpload(kytest::RecordingRenderer& renderer) {
        renderer.draws.clear();
        renderer.BeginFrame();
        m_ground->Draw(&renderer, {0, 0}, CKyRect(0, 0, 800, 600));
        renderer.EndFrame();
        int32_t uploads = 0;
        for (const auto& draw : renderer.draws)
            if (renderer.textures.at(draw.id).owner->NeedsUpload()) {
                m_uploads[draw.id] = renderer.Upload(draw.id);
                ++uploads;
            }
        return uploads;
    }

    groundtest::FixtureFormat m_format;
    // Declared before the ground so that it is destroyed after it: the textures of the ground go
    // while the presentation still exists.
    kytest::RecordingPresentation m_presentation;
    std::unique_ptr<CIsoEngineGround> m_ground;
    int32_t m_layers[kSize * kSize] = {};
    bool m_fog[kSize * kSize] = {};
    int m_reshuffles = 0;
    std::map<uint32_t, std::vector<uint16_t>> m_uploads;
};

TEST_F(GroundTextureFixture, TexturesEqualThePictureOfTheCellsPixelByPixel) {
    auto& renderer = m_presentation.Renderer();
    m_ground->FollowScroll({-256, -64});
    // All 20 textures are drawn and uploaded in the first frame; the loop below relies on it, as
    // it looks up the pixels of every texture in the grid.
    EXPECT_EQ(DrawAndUpload(renderer), 20);
    EXPECT_GT(m_reshuffles, 0);
    for (const auto& entry : m_ground->GetGrid()) {
        const CKyPoint at = entry.texture->GetPosition();
        SCOPED_TRACE(testing::Message() << "texture at " << at.x << "," << at.y);
        const std::vector<uint16_t>& pixels = m_uploads.at(entry.handle.GetId());
        int32_t wrong = 0;
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 128; ++x) {
                const uint16_t want = Expected(at + CKyPoint(x, y));
                // The count rises for each wrong pixel, but only the first three of a texture are
                // reported, so a shifted picture does not flood the log.
                if (pixels[static_cast<size_t>(y) * 128 + x] != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": "
                                  << pixels[static_cast<size_t>(y) * 128 + x] << " instead of " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
    // If both lands became the same 16-bit pixel, the border checks below would prove nothing.
    EXPECT_NE(FixturePixel(kLandA), FixturePixel(kLandB));
    printf("DBG %d %d layer %d\n", Expected(IsoCellToScreen({2, 1}) + CKyPoint(40, 8)),
           Expected(IsoCellToScreen({2, 1}) + CKyPoint(32, 16)), m_ground->GetCell({2, 1}).layer);
    // The picture holds every kind of pixel: hidden black, land, borders, the default layer off the map.
    const auto pixelAt = [&](const CKyPoint& world) {
        for (const auto& entry : m_ground->GetGrid()) {
            const CKyPoint local = world - entry.texture->GetPosition();
            if (local.x >= 0 && local.y >= 0 && local.x < 128 && local.y < 128)
                return m_uploads.at(entry.handle.GetId())[static_cast<size_t>(local.y) * 128 + local.x];
        }
        return uint16_t(0x1234);
    };
    const auto centre = [](const CKyPoint& cell) { return IsoCellToScreen(cell) + CKyPoint(32, 16); };
    EXPECT_EQ(pixelAt(centre({0, 0})), FixturePixel(0));
    EXPECT_EQ(pixelAt(centre({1, 0})), FixturePixel(kLandA)) << "fogged but not hidden";
    EXPECT_EQ(pixelAt(centre({4, 1})), FixturePixel(kLandB));
    EXPECT_EQ(pixelAt(centre({-3, -3})), FixturePixel(kDefaultColor));
    const CKyPoint merged = IsoCellToScreen({2, 2});
    // Column 40, row 8 lies in the top right quarter, and 40 + 8 = 48 is even, so the mask of B's
    // edge is set. One pixel to the right the sum is 49 and land A shows.
    EXPECT_EQ(pixelAt(merged + CKyPoint(40, 8)), FixturePixel(kLandB)) << "B's edge (0, -1) over A";
    EXPECT_EQ(pixelAt(merged + CKyPoint(41, 8)), FixturePixel(kLandA));
    // Row 28 is in the bottom band (24 and below) and 32 + 28 = 60 is even. Corner 4 counts
    // because (3, 2) and (2, 3), the sides next to it, are not land B.
    EXPECT_EQ(pixelAt(merged + CKyPoint(32, 28)), FixturePixel(kLandB)) << "B's corner (1, 1) over A";
    EXPECT_EQ(pixelAt(merged + CKyPoint(16, 20)), FixturePixel(kLandA));
    const CKyPoint lake = IsoCellToScreen({2, 4});
    EXPECT_EQ(pixelAt(lake + CKyPoint(40, 24)), FixturePixel(kLandA)) << "A's edge (1, 0) over the shore";
    EXPECT_EQ(pixelAt(lake + CKyPoint(41, 24)), FixturePixel(kShore));
    // Column 50 is in the right band (48 and beyond) and 50 + 20 is even. The sides beside this
    // corner are land A, which matters only for A's own pattern, so B's corner remains and is
    // painted last.
    EXPECT_EQ(pixelAt(lake + CKyPoint(50, 20)), FixturePixel(kLandB))
        << "B's corner (1, -1): A's sides do not cover it";
    EXPECT_EQ(pixelAt(IsoCellToScreen({1, 4}) + CKyPoint(40, 18)), FixturePixel(0))
        << "open water: black without a still picture";
}

TEST_F(GroundTextureFixture, WaterShowsTheBackgroundOrTheKeyUnderTheFace) {
    struct Case {
        const char* name;
        bool animated, still, face;
        uint32_t color;
        uint32_t transparent; // kNoColor or the key
    };
    const Case cases[] = {
        {"still picture", false, true, false, 0x123456, CLockedSurface::kNoColor},
        {"black", false, false, false, 0, CLockedSurface::kNoColor},
        {"animated", true, false, true, groundtest::kKey, groundtest::kKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<std::string> journal;
        m_ground->SetAnimatedBackground(c.animated);
        m_ground->SetStillBackground(c.still ? new SolidBackground(c.color) : nullptr);
        m_ground->SetFaceImage(c.face ? new kytest::NotingImage(&journal, "face", {128, 128}) : nullptr);
        // The texture under the lake's open water.
        const CKyPoint water = IsoCellToScreen({1, 4}) + CKyPoint(20, 16);
        // Rounds x down to a multiple of 128. The remainder of a negative number is negative in
        // C++, so 128 more is taken off: for -76 the remainder is -76, and -76 + 76 - 128 = -128.
        m_ground->FollowScroll({water.x - water.x % 128 - (water.x % 128 < 0 ? 128 : 0), 0});
        CGroundTexture* texture = nullptr;
        for (const auto& entry : m_ground->GetGrid()) {
            const CKyPoint local = water - entry.texture->GetPosition();
            if (local.x >= 0 && local.y >= 0 && local.x < 128 && local.y < 128) texture = entry.texture.get();
        }
        ASSERT_NE(texture, nullptr);
        std::vector<uint16_t> pixels(128 * 128, 0x5555);
        CLockedSurface surface(pixels.data(), CKyRect(0, 0, 128, 128), 128, 128, 256, 0xF800, 0x7E0, 0x1F, 0);
        texture->WritePixels(surface);
        const CKyPoint local = water - texture->GetPosition();
        EXPECT_EQ(pixels[static_cast<size_t>(local.y) * 128 + local.x], FixturePixel(c.color));
        // kNoColor is a marker and is compared as it is; the key is a colour and must first be
        // turned into the surface's 16-bit pixel.
        EXPECT_EQ(surface.GetTransparentColor(),
                  c.transparent == CLockedSurface::kNoColor ? c.transparent : FixturePixel(c.transparent));
        EXPECT_FALSE(texture->NeedsUpload());

        auto& renderer = m_presentation.Renderer();
        renderer.draws.clear();
        renderer.BeginFrame();
        m_ground->Draw(&renderer, {0, 0}, CKyRect(0, 0, 800, 600));
        renderer.EndFrame();
        int32_t waterTextures = 0;
        for (const auto& entry : m_ground->GetGrid())
            waterTextures += entry.texture->HasWater() ? 1 : 0;
        // The face is noted once for each texture with water, however many water cells it holds.
        EXPECT_EQ(static_cast<int32_t>(journal.size()), c.face ? waterTextures : 0);
        if (c.face) {
            ASSERT_FALSE(journal.empty());
            EXPECT_EQ(journal.front().rfind("face at ", 0), 0u) << journal.front();
        }
        // The ground owns the face image, which was given the address of this round's journal, so
        // it must go before the journal does.
        m_ground.reset();
    }
}

TEST(GroundTexture, FullyFoggedTexturesAreNeitherPaintedNorDrawn) {
    groundtest::FixtureFormat format;
    kytest::RecordingPresentation presentation;
    auto& renderer = presentation.Renderer();
    constexpr int32_t n = 24;
    // No tiles at all: hidden cells are still filled black.
    CIsoEngineGround ground({0, 0, 100, 100}, n, new BlockIndexer);
    ground.AddLayer(false);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            ground.SetCellFog({x, y}, true);
    ground.FollowScroll({-64, 256});
    const auto frame = [&] {
        renderer.draws.clear();
        renderer.BeginFrame();
        ground.Draw(&renderer, {0, 0}, CKyRect(0, 0, 800, 600));
        renderer.EndFrame();
    };
    frame();
    EXPECT_TRUE(renderer.draws.empty());
    for (const auto& entry : ground.GetGrid()) {
        EXPECT_TRUE(entry.texture->IsEmpty());
        EXPECT_FALSE(entry.texture->NeedsUpload());
    }

    // The open cell and its neighbours become visible: the textures under them are drawn.
    ground.SetCellFog({12, 12}, false);
    frame();
    EXPECT_EQ(renderer.draws.size(), 4u);
    const CKyPoint box = IsoCellToScreen({12, 12});
    CGroundTexture* texture = nullptr;
    for (const auto& entry : ground.GetGrid()) {
        const CKyPoint local = box + CKyPoint(32, 16) - entry.texture->GetPosition();
        if (local.x >= 0 && local.y >= 0 && local.x < 128 && local.y < 128) texture = entry.texture.get();
    }
    ASSERT_NE(texture, nullptr);
    std::vector<uint16_t> pixels(128 * 128, 0x5555);
    CLockedSurface surface(pixels.data(), CKyRect(0, 0, 128, 128), 128, 128, 256, 0xF800, 0x7E0, 0x1F, 0);
    texture->WritePixels(surface);
    // Does not check the range: the points asked for must lie in the texture chosen above.
    const auto at = [&](const CKyPoint& world) {
        const CKyPoint local = world - texture->GetPosition();
        return pixels[static_cast<size_t>(local.y) * 128 + local.x];
    };
    EXPECT_EQ(at(box + CKyPoint(32, 16)), 0x5555) << "visible, no tile to paint";
    // Each step of (1, 1) in cells moves 32 pixels down: +32 is the centre of (13, 13), still
    // beside the open cell, and +64 that of (14, 14), whose neighbours are all fogged.
    EXPECT_EQ(at(box + CKyPoint(32, 16 + 32)), 0x5555) << "a fogged neighbour stays visible";
    EXPECT_EQ(at(box + CKyPoint(32, 16 + 64)), FixturePixel(0)) << "two cells away: hidden";
    EXPECT_EQ(at(box + CKyPoint(32, 16 + 64 + 15)), FixturePixel(0));
}

TEST(GroundTexture, SquaresFarOffTheMapArePaintedWholeWithTheDefaultLayer) {
    groundtest::FixtureFormat format;
    CIsoEngineGround ground({0, 0, 128, 128}, 6, new BlockIndexer);
    ground.AddLayer(false);
    ground.AddLayer(false);
    ground.AddTile(0, new SolidTile(kLandA));
    ground.AddTile(1, new SolidTile(kDefaultColor));
    // Layer 1 is made the default so that the result differs from layer 0, whose tile has another
    // colour.
    ground.SetDefaultLayer(1);
    for (const CKyPoint& at : {CKyPoint(-5000, -7000), CKyPoint(9000, 3000), CKyPoint(-100000, 50000)}) {
        CGroundTexture texture(ground);
        texture.MoveTo(at);
        std::vector<uint16_t> pixels(128 * 128, 0x5555);
        CLockedSurface surface(pixels.data(), CKyRect(0, 0, 128, 128), 128, 128, 256, 0xF800, 0x7E0, 0x1F, 0);
        texture.WritePixels(surface);
        // The count must be the whole texture: a single gap between diamonds would leave a 0x5555
        // and fail.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), FixturePixel(kDefaultColor)), 128 * 128)
            << at.x << "," << at.y;
    }
}

// An edge and a corner of different kinds: the corner adds nothing to the edge's mask (and its
// bytes are never read as 16-bit pixels).
TEST(GroundTexture, EdgeAndCornerOfDifferentKindsKeepTheEdgesMask) {
    struct Case {
        const char* name;
        bool edge8;
        uint32_t edgeValue, cornerValue;
        uint32_t centre; // colour of the cell's centre
    };
    // Each corner value is the opposite of its edge's, set against unset, so a corner that got
    // into the mask would change the centre. In the first case an 8-bit 255 would turn land A into
    // land B.
    const Case cases[] = {
        {"16-bit edge of key, 8-bit corner", false, groundtest::kKey, 255, kLandA},
        {"16-bit edge of marker, 8-bit corner", false, groundtest::kMarker, 0, kLandB},
        {"8-bit edge of 0, 16-bit corner", true, 0, groundtest::kMarker, kLandA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        groundtest::FixtureFormat format;
        CIsoEngineGround ground({0, 0, 128, 128}, 3, new BlockIndexer);
        ground.AddLayer(false);
        ground.AddLayer(false);
        ground.AddTile(0, new SolidTile(kLandA));
        ground.AddTile(1, new SolidTile(kLandB));
        // Higher neighbours at (0, -1) and (1, 1): edge code 2 and corner code 20.
        ground.SetCellLayer({1, 0}, 1);
        ground.SetCellLayer({2, 2}, 1);
        // The masks have one value over the whole box, so the centre pixel alone tells which mask
        // was used. Code 2 is the top right side, and 20 = 16 + 4 the bottom corner.
        ground.AddBorder(1, 2, new PixelBorder(std::vector<uint32_t>(2048, c.edgeValue), c.edge8));
        ground.AddBorder(1, 20, new PixelBorder(std::vector<uint32_t>(2048, c.cornerValue), !c.edge8));
        const CKyPoint centre = IsoCellToScreen({1, 1}) + CKyPoint(32, 16);
        CGroundTexture texture(ground);
        // Puts the centre of cell (1, 1) at pixel (64, 64) of the texture.
        texture.MoveTo(centre - CKyPoint(64, 64));
        std::vector<uint16_t> pixels(128 * 128, 0x5555);
        CLockedSurface surface(pixels.data(), CKyRect(0, 0, 128, 128), 128, 128, 256, 0xF800, 0x7E0, 0x1F, 0);
        texture.WritePixels(surface);
        EXPECT_EQ(pixels[64 * 128 + 64], FixturePixel(c.centre));
    }
}

TEST(GroundTexture, BoxesCrossingBlockEdgesTakeTheNeighbouringBlocksTiles) {
    groundtest::FixtureFormat format;
    struct Case {
        CKyPoint source;
        std::vector<std::pair<CKyPoint, CKyPoint>> calls; // block offset, source
    };
    // A box of 64 x 32 fits in a block of 192 x 192 up to source (128, 160); one pixel further it
    // needs the next block. There the source is 192 less: 150 becomes -42 and 170 becomes -22, so
    // that tile paints the rest of the same box.
    const Case cases[] = {
        {{150, 170},
         {{{0, 0}, {150, 170}}, {{0, 1}, {150, -22}}, {{1, 0}, {-42, 170}}, {{1, 1}, {-42, -22}}}},
        {{128, 160}, {{{0, 0}, {128, 160}}}},
        {{129, 40}, {{{0, 0}, {129, 40}}, {{1, 0}, {-63, 40}}}},
        {{0, 161}, {{{0, 0}, {0, 161}}, {{0, 1}, {0, -31}}}},
    };
    std::vector<TileCall> calls;
    CIsoEngineGround ground({0, 0, 128, 128}, 4, new BlockIndexer);
    ground.AddLayer(false);
    // The variant is block x + 7 * block y, and the largest one asked for is 3 + 7 * 4 = 31, so 40
    // tiles are enough. Each tile's id equals its variant.
    for (int32_t id = 0; id < 40; ++id)
        ground.AddTile(0, new SolidTile(0xFFFFFF, id, &calls));
    CGroundTexture texture(ground);
    std::vector<uint16_t> pixels(128 * 128);
    CLockedSurface surface(pixels.data(), CKyRect(0, 0, 128, 128), 128, 128, 256, 0xF800, 0x7E0, 0x1F, 0);
    for (const Case& c : cases) {
        calls.clear();
        CGroundTexture::DrawItem item;
        item.source = c.source;
        // The box starts in block (2, 3), whose variant is 2 + 7 * 3 = 23.
        item.world = CKyPoint(192 * 2, 192 * 3) + c.source;
        item.position = {10, 20};
        texture.PaintTile(surface, item, 0, nullptr, nullptr);
        SCOPED_TRACE(testing::Message() << c.source.x << "," << c.source.y);
        ASSERT_EQ(calls.size(), c.calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            const auto& [block, source] = c.calls[i];
            EXPECT_EQ(calls[i].tile, 2 + block.x + 7 * (3 + block.y));
            EXPECT_EQ(calls[i].source, source);
            // The position is the same for each block; only the source moves, and the tile's own
            // clipping picks its part.
            EXPECT_EQ(calls[i].position, item.position);
        }
    }
}

TEST(GroundTexture, ScrollingRepaintsOnlyTheTexturesEnteringTheView) {
    kytest::RecordingPresentation presentation;
    auto& renderer = presentation.Renderer();
    CIsoEngineGround ground({0, 0, 800, 600}, 40, new BlockIndexer);
    ground.AddLayer(false);
    ground.AddTile(0, new SolidTile(kLandA));
    int32_t writes = 0;
    const auto frame = [&] {
        renderer.draws.clear();
        renderer.BeginFrame();
        ground.Draw(&renderer, {0, 0}, CKyRect(0, 0, 800, 600));
        renderer.EndFrame();
        int32_t uploads = 0;
        for (const auto& draw : renderer.draws) {
            IKyTexture* owner = renderer.textures.at(draw.id).owner;
            if (!owner->NeedsUpload()) continue;
            renderer.Upload(draw.id);
            ++uploads;
        }
        writes += uploads;
        return uploads;
    };
    ground.FollowScroll({0, 320});
    // A view of 800 x 600 takes 8 x 6 textures, all painted in the first frame.
    EXPECT_EQ(frame(), 48);
    struct Step {
        CKyPoint scroll;
        int32_t repainted;
    };
    // Textures are repainted only when the scroll has passed a whole texture: x = 96 still needs
    // none, while 128 brings in a column of 6. From y = 352 to 448 a row of 8 enters, and going
    // back from x = 256 to 224 a column of 6 enters on the left.
    const Step steps[] = {
        {{32, 320}, 0},  {{64, 320}, 0},  {{96, 320}, 0},  {{128, 320}, 6}, {{160, 320}, 0},
        {{224, 320}, 0}, {{256, 320}, 6}, {{256, 352}, 0}, {{256, 448}, 8}, {{224, 448}, 6},
    };
    for (const Step& step : steps) {
        ground.FollowScroll(step.scroll);
        SCOPED_TRACE(testing::Message() << step.scroll.x << "," << step.scroll.y);
        EXPECT_EQ(frame(), step.repainted);
        EXPECT_EQ(renderer.draws.size(), 48u);
        // Every texture is drawn at its world position less the scroll.
        for (const auto& entry : ground.GetGrid())
            EXPECT_EQ(entry.offset, entry.texture->GetPosition() - step.scroll);
    }
    // A jump with no texture left in view moves and repaints them all.
    ground.FollowScroll({5000, 320});
    EXPECT_EQ(frame(), 48);
    // After such a jump the grid starts at the scroll itself; 5000 is not a multiple of 128.
    EXPECT_EQ(ground.GetGrid().front().texture->GetPosition(), CKyPoint(5000, 320));
    // The first frame, the steps (6 + 6 + 8 + 6 = 26) and the jump.
    EXPECT_EQ(writes, 48 + 26 + 48);
}

} // namespace
