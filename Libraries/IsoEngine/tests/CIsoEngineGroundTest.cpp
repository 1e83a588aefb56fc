/*
 * Pins down how the ground covers its view with 128-pixel textures, how many layers and pictures
 * it accepts, and which border codes a cell gets where it meets a higher layer. The transition
 * tests follow one path: add layers, set cell layers, call RebuildTransitions, then read the slots
 * from the cell record. GroundBorderCodes is also tested alone, and the codes expected there
 * reappear in those slots. The texture tests count creations and releases through a recording
 * renderer.
 */
#include "GroundTestFixture.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"

#include <gtest/gtest.h>

using groundtest::BlockIndexer;
using groundtest::PixelBorder;
using groundtest::SolidTile;

namespace {

// Each dimension is the view's size divided by 128, rounded up, plus one. For 800 x 600 that is 7
// + 1 columns and 5 + 1 rows; 768 x 512 divides evenly into 6 x 4 and still gives 7 x 5. An empty
// view keeps one texture, and the view's origin plays no part in the count.
TEST(IsoEngineGround, ViewSizeGivesTheTextureGrid) {
    struct Case {
        CKyRect view;
        int32_t columns, rows;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, 8, 6}, // 6 x 128 + 32 wide, 4 x 128 + 88 high
        {{0, 0, 768, 512}, 7, 5}, // whole multiples still get one spare
        {{100, 50, 101, 51}, 2, 2},
        {{0, 0, 0, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        kytest::RecordingPresentation presentation;
        auto& renderer = presentation.Renderer();
        CIsoEngineGround ground(c.view, 10, new BlockIndexer);
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(ground.GetGridColumns(), c.columns);
        EXPECT_EQ(ground.GetGridRows(), c.rows);
        ASSERT_EQ(renderer.textures.size(), static_cast<size_t>(c.columns * c.rows));
        for (const auto& [id, texture] : renderer.textures) {
            EXPECT_EQ(texture.size, CKyPoint(128, 128));
            EXPECT_EQ(texture.hint, 1);
            EXPECT_EQ(texture.blend, 255);
        }
        // Grid order is row by row on the 128 lattice.
        const auto& grid = ground.GetGrid();
        // The last entry is the bottom right texture, at (896, 640) for the 8 x 6 grid. Positions
        // start at 0 and do not include the view's own offset.
        EXPECT_EQ(grid.back().texture->GetPosition(), CKyPoint(128 * (c.columns - 1), 128 * (c.rows - 1)));
    }
}

TEST(IsoEngineGround, NewViewRectReleasesEveryTextureAndBuildsTheGridAgain) {
    kytest::RecordingPresentation presentation;
    auto& renderer = presentation.Renderer();
    {
        CIsoEngineGround ground({0, 0, 800, 600}, 10, new BlockIndexer);
        ground.SetViewRect({0, 0, 200, 100});
        // 48 is the whole old 8 x 6 grid, so no texture is reused even though the new view needs
        // fewer. The 200 x 100 view needs 3 x 2, and those six go when the inner scope destroys
        // the ground.
        EXPECT_EQ(renderer.released.size(), 48u);
        EXPECT_EQ(ground.GetGridColumns() * ground.GetGridRows(), 6);
        EXPECT_EQ(renderer.textures.size(), 6u);
    }
    EXPECT_TRUE(renderer.textures.empty());
}

TEST(IsoEngineGround, TexturesGoBackToTheirRendererAfterThePresentationIsLetGo) {
    std::unique_ptr<CIsoEngineGround> ground;
    // This points into the renderer, which outlives the presentation only through the ground's
    // hold on it. Do not read it after ground.reset().
    std::vector<uint32_t>* released = nullptr;
    {
        kytest::RecordingPresentation presentation;
        ground = std::make_unique<CIsoEngineGround>(CKyRect(0, 0, 800, 600), 10, new BlockIndexer);
        released = &presentation.Renderer().released;
    }
    // The ground keeps the renderer alive until its textures are released.
    EXPECT_TRUE(released->empty());
    ground->SetViewRect({0, 0, 100, 100});
    EXPECT_EQ(released->size(), 48u);
    ground.reset();
}

TEST(IsoEngineGround, LayersTilesAndBordersHaveTheirLimits) {
    // Declared before the ground because the pictures are given its address and some of them stay
    // with the ground until the end of the test.
    int deleted = 0;
    CIsoEngineGround ground({0, 0, 800, 600}, 4, new BlockIndexer);
    EXPECT_FALSE(ground.AddTile(0, new SolidTile(0, 0, nullptr, &deleted)));
    // AddLayer returns the new layer's index, 0 to 9, or -1 once ten exist. Only index 1 is made a
    // water layer here.
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(ground.AddLayer(i == 1), i);
    EXPECT_EQ(ground.AddLayer(false), -1);
    EXPECT_TRUE(ground.IsWaterLayer(1));
    EXPECT_FALSE(ground.IsWaterLayer(2));

    const auto border = [&] { return new PixelBorder(std::vector<uint32_t>(2048, 0), true, &deleted); };
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(ground.AddBorder(9, 31, border()));
    EXPECT_FALSE(ground.AddBorder(9, 31, border())) << "a fourth image";
    EXPECT_FALSE(ground.AddBorder(9, 32, border()));
    EXPECT_FALSE(ground.AddBorder(9, -1, border()));
    EXPECT_FALSE(ground.AddBorder(10, 1, border())) << "an eleventh layer";
    EXPECT_FALSE(ground.AddTile(10, new SolidTile(0, 0, nullptr, &deleted)));
    EXPECT_TRUE(ground.AddTile(9, new SolidTile(0, 0, nullptr, &deleted)));
    // The six are the tile offered before any layer existed, the fourth image for code 31, codes
    // 32 and -1, and the border and tile for layer 10. A caller therefore gives up its picture
    // even when the call returns false.
    EXPECT_EQ(deleted, 6) << "refused pictures are destroyed";
    EXPECT_EQ(ground.GetBorders(9, 31)->size(), 3u);
}

TEST(IsoEngineGround, BorderCodesOfNeighbourPatterns) {
    // Flags go round the cell: odd indices are sides, even ones corners. Sides 7, 1, 3, 5 add 1,
    // 2, 4, 8 to the edge code; corners 0, 2, 4, 6 add the same bits to the corner code, plus 16
    // if any corner remains. A corner next to a flagged side is dropped: in {3, 7, 0} the sides
    // give 4 + 1 = 5 and corner 0 disappears beside side 7. Corner codes thus run from 17 to 31
    // and never clash with edge codes.
    struct Case {
        std::vector<int32_t> flagged;
        int32_t edge, corner;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 15, 0},
        {{7}, 1, 0},
        {{1}, 2, 0},
        {{3}, 4, 0},
        {{5}, 8, 0},
        {{0}, 0, 17},
        {{2}, 0, 18},
        {{4}, 0, 20},
        {{6}, 0, 24},
        {{0, 2, 4, 6}, 0, 31},
        {{1, 2}, 2, 0},  // a side covers its corners
        {{1, 4}, 2, 20}, // a corner apart from the side stays a corner
        {{3, 7, 0}, 5, 0},
    };
    for (const Case& c : cases) {
        bool flags[8] = {};
        for (int32_t i : c.flagged)
            flags[i] = true;
        // Starting from -1 shows that a result of 0 was really written.
        int32_t edge = -1, corner = -1;
        GroundBorderCodes(flags, &edge, &corner);
        SCOPED_TRACE(testing::PrintToString(c.flagged));
        EXPECT_EQ(edge, c.edge);
        EXPECT_EQ(corner, c.corner);
    }
}

// A 5 x 5 map of layer 2 (layer 0 for the water cases) with the centre cell's neighbours set per case.
TEST(IsoEngineGround, TransitionsOfTheCentreCell) {
    // Offsets map to flag indices clockwise from (-1, -1) as 0, so (1, 0) is 3 and (-1, 0) is 7.
    // The third and fifth slot values are the variants, which are not compared.
    struct Case {
        const char* name;
        int32_t own;
        std::vector<std::pair<CKyPoint, int32_t>> neighbours;
        std::vector<GroundTransitionSlot> slots; // layer, edge, -, corner
        bool outline;
        int32_t outlineEdge, outlineCorner;
    };
    // Each higher land layer gets its own slot, in ascending layer order whatever the neighbour
    // order. The outline of a water cell merges them: layer 3 at (1, 0) gives edge 4, layer 4 at
    // (-1, -1) gives corner 17, and the one outline carries both.
    const Case cases[] = {
        {"eight higher",
         2,
         {{{-1, -1}, 3},
          {{0, -1}, 3},
          {{1, -1}, 3},
          {{1, 0}, 3},
          {{1, 1}, 3},
          {{0, 1}, 3},
          {{-1, 1}, 3},
          {{-1, 0}, 3}},
         {{3, 15, 0, 0, 0}},
         false,
         0,
         0},
        {"only (1, 1)", 2, {{{1, 1}, 3}}, {{3, 0, 0, 20, 0}}, false, 0, 0},
        {"(0, -1) and (1, -1)", 2, {{{0, -1}, 3}, {{1, -1}, 3}}, {{3, 2, 0, 0, 0}}, false, 0, 0},
        {"lower neighbours paint nothing", 3, {}, {}, false, 0, 0},
        {"two higher layers, sorted",
         2,
         {{{-1, 0}, 4}, {{1, 0}, 3}},
         {{3, 4, 0, 0, 0}, {4, 1, 0, 0, 0}},
         false,
         0,
         0},
        {"a higher water layer is skipped", 0, {{{1, 0}, 1}}, {}, false, 0, 0},
        {"water gets its shore outline",
         1,
         {{{1, 0}, 3}, {{-1, -1}, 4}},
         {{3, 4, 0, 0, 0}, {4, 0, 0, 17, 0}},
         true,
         4,
         17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIsoEngineGround ground({0, 0, 800, 600}, 5, new BlockIndexer, 7);
        // Layers come first, since SetCellLayer ignores an index that has no layer yet.
        for (int32_t i = 0; i < 5; ++i)
            ground.AddLayer(i == 1);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x)
                ground.SetCellLayer({x, y}, c.own <= 1 ? 0 : 2);
        // The centre is set after the fill, which would otherwise overwrite it.
        ground.SetCellLayer({2, 2}, c.own);
        for (const auto& [offset, layer] : c.neighbours)
            ground.SetCellLayer(CKyPoint(2, 2) + offset, layer);
        ground.RebuildTransitions();
        const GroundCellRecord& cell = ground.GetCell({2, 2});
        ASSERT_EQ(cell.slotCount, static_cast<int32_t>(c.slots.size()));
        for (size_t i = 0; i < c.slots.size(); ++i) {
            EXPECT_EQ(cell.slots[i].layer, c.slots[i].layer);
            EXPECT_EQ(cell.slots[i].edgeCode, c.slots[i].edgeCode);
            EXPECT_EQ(cell.slots[i].cornerCode, c.slots[i].cornerCode);
        }
        EXPECT_EQ(cell.outlineFlag != 0, c.outline);
        if (c.outline) {
            EXPECT_EQ(cell.outline.layer, c.own);
            EXPECT_EQ(cell.outline.edgeCode, c.outlineEdge);
            EXPECT_EQ(cell.outline.cornerCode, c.outlineCorner);
        }
    }
}

TEST(IsoEngineGround, CornerCellsSeeNoNeighboursOffTheMap) {
    CIsoEngineGround ground({0, 0, 800, 600}, 3, new BlockIndexer);
    ground.AddLayer(false);
    ground.AddLayer(false);
    ground.SetCellLayer({1, 0}, 1);
    ground.RebuildTransitions();
    const GroundCellRecord& corner = ground.GetCell({0, 0});
    ASSERT_EQ(corner.slotCount, 1);
    // (1, 0) is side 3 of the corner cell, hence edge code 4. In the other direction the neighbour
    // is lower, so (1, 0) gets no slot.
    EXPECT_EQ(corner.slots[0].edgeCode, 4);
    EXPECT_EQ(ground.GetCell({1, 0}).slotCount, 0);
}

TEST(IsoEngineGround, CellChangesOutsideTheMapOrLayersAreIgnored) {
    CIsoEngineGround ground({0, 0, 800, 600}, 4, new BlockIndexer);
    ground.AddLayer(false);
    ground.AddLayer(false);
    // The default layer applies to the record returned for cells off the map. Cells on the map
    // keep layer 0, as (1, 1) shows below.
    ground.SetDefaultLayer(1);
    ground.SetCellLayer({1, 1}, 2);
    ground.SetCellLayer({1, 1}, -1);
    ground.SetCellLayer({4, 0}, 1);
    ground.SetCellFog({-1, 0}, true);
    EXPECT_EQ(ground.GetCell({1, 1}).layer, 0);
    EXPECT_EQ(ground.GetCell({4, 0}).layer, 1) << "off the map: the outside record";
    // Off-map cells read the outside record, so a write with bad coordinates must not reach it.
    EXPECT_EQ(ground.GetCell({-1, 0}).fog, 0);
    EXPECT_EQ(ground.GetCell({1000000, -1000000}).layer, 1);

    // A change marks every texture dirty.
    for (const auto& entry : ground.GetGrid())
        entry.texture->Collect();
    // Collecting first leaves this one fog change as the cause of the uploads expected below.
    ground.SetCellFog({2, 2}, true);
    for (const auto& entry : ground.GetGrid())
        EXPECT_TRUE(entry.texture->NeedsUpload());
    EXPECT_EQ(ground.GetCell({2, 2}).fog, 1);
}

TEST(IsoEngineGround, VariantsFollowTheSeedOnly) {
    const auto variants = [](uint32_t seed) {
        CIsoEngineGround ground({0, 0, 800, 600}, 8, new BlockIndexer, seed);
        std::vector<int32_t> out;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                for (const GroundTransitionSlot& slot : ground.GetCell({x, y}).slots) {
                    // Variants are already chosen when the ground is built, while the codes stay
                    // at -1 because no transitions have been rebuilt.
                    EXPECT_EQ(slot.edgeCode, -1);
                    out.push_back(slot.edgeVariant);
                    out.push_back(slot.cornerVariant);
                }
        return out;
    };
    const auto first = variants(42);
    EXPECT_EQ(first, variants(42));
    EXPECT_NE(first, variants(43));
    // Three variants, 0 to 2, match the three images a border code can hold.
    for (int32_t v : first)
        EXPECT_TRUE(v >= 0 && v <= 2);
    EXPECT_NE(std::count(first.begin(), first.end(), 0), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), 2), 0);
}

} // namespace
