#include "ImgLib/Iso/CFogImage.h"
#include "ImgLib/Iso/FogVisibilityRegistry.h"
#include "ImgLib/Iso/MapTileNames.h"

#include "ImgLibFakeImage.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorvastMapFog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using imglibtest::FakeImage;

CNorvastMapFog MakeFog(bool fogged) {
    return CNorvastMapFog(CNorvastID(), 48, fogged);
}

TEST(FogTileNames, TextPadsEachNumberToTwoDigits) {
    const struct {
        int32_t a, b;
        const char* name;
    } cases[] = {{0, 3, "FOG0003"}, {54, 0, "FOG5400"}, {9, 10, "FOG0910"}, {81, 4, "FOG8104"}};
    for (const auto& c : cases) {
        std::string name = "old";
        FogTileText(name, c.a, c.b);
        EXPECT_EQ(name, c.name);
    }
}

TEST(FogTileNames, UniformFogPicksAllFiveVariantsAndIsolatedCellIsTileOne) {
    CNorvastMapFog fog = MakeFog(true);
    SeedRandomModulo(7);
    std::set<std::string> seen;
    std::string name;
    for (int i = 0; i < 200; ++i) {
        FogTileName(name, CKyPoint(10, 10), fog);
        seen.insert(name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"FOG0000", "FOG0001", "FOG0002", "FOG0003", "FOG0004"}));

    // The same seed gives the same variants.
    SeedRandomModulo(7);
    std::string first, again;
    FogTileName(first, CKyPoint(10, 10), fog);
    SeedRandomModulo(7);
    FogTileName(again, CKyPoint(10, 10), fog);
    EXPECT_EQ(first, again);

    // A fogged cell among open ones, and an open cell among fogged ones, match no neighbour.
    CNorvastMapFog open = MakeFog(false);
    ASSERT_TRUE(open.SetFogCell(true, CKyPoint(20, 20)));
    FogTileName(name, CKyPoint(20, 20), open);
    EXPECT_EQ(name, "FOG0100");
    ASSERT_TRUE(fog.SetFogCell(false, CKyPoint(5, 5)));
    FogTileName(name, CKyPoint(5, 5), fog);
    EXPECT_EQ(name, "FOG0100");
}

TEST(FogTileNames, CornerOfTheGridCountsOutsideAsMatching) {
    // Outside the grid matches, so a uniform corner cell is plain fog; a cell off the grid is
    // pattern 0.
    CNorvastMapFog fog = MakeFog(true);
    EXPECT_EQ(FogPattern(CKyPoint(0, 0), fog), 0);
    EXPECT_EQ(FogPattern(CKyPoint(-1, 3), fog), 0);
    EXPECT_EQ(FogPattern(CKyPoint(48, 48), fog), 0);
}

TEST(FogTileNames, BorderPicturesGoRoundTheGrid) {
    CNorvastMapFog fog = MakeFog(true);
    const struct {
        CKyPoint cell;
        const char* name; // empty: no border picture
    } cases[] = {{{0, 0}, "FOG8200"},   {{10, 0}, "FOG8300"},  {{47, 0}, "FOG8400"}, {{47, 10}, "FOG8500"},
                 {{47, 47}, "FOG8600"}, {{10, 47}, "FOG8700"}, {{0, 47}, "FOG8800"}, {{0, 10}, "FOG8900"},
                 {{10, 10}, ""},        {{1, 46}, ""}};
    for (const auto& c : cases) {
        std::string name = "old";
        EXPECT_EQ(FogBorderTileName(name, c.cell, fog), *c.name != 0) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(name, c.name) << c.cell.x << "," << c.cell.y;
    }
}

// A registry and a 1 x 1 element at (10, 10) with a 64-pixel-high picture: it covers cells 8 to 11.
class FogImageTest : public ::testing::Test {
protected:
    CFogImage* MakeImage(const CNorvastMapFog* fog, const CKyPoint& cell = {10, 10}, int32_t height = 64,
                         const char* name = "img") {
        return new CFogImage(new FakeImage(64, height, 3, &log, name), registry, fog, cell, CKyPoint(1, 1));
    }

    refcount_ptr<FogVisibilityRegistry> registry{new FogVisibilityRegistry};
    std::vector<std::string> log;
};

TEST_F(FogImageTest, CoveredCellsFollowPictureHeightAndSize) {
    CNorvastMapFog fog = MakeFog(true);
    const struct {
        CKyPoint cell, size;
        int32_t height;
        CKyRect cells;
    } cases[] = {
        {{10, 10}, {1, 1}, 64, {8, 8, 12, 12}},
        {{10, 10}, {1, 1}, 96, {8, 8, 12, 12}}, // three rows of 32 pixels reach no further
        {{10, 10}, {1, 1}, 97, {7, 7, 12, 12}}, // four reach one more
        {{10, 10}, {1, 1}, 0, {9, 9, 12, 12}},  // no height: one cell up and left
        {{10, 10}, {2, 2}, 64, {8, 8, 12, 12}}, // even size: one less past the anchor
        {{10, 10}, {3, 3}, 64, {8, 8, 13, 13}},
        {{0, 47}, {1, 1}, 64, {0, 45, 2, 48}}, // clipped to the grid
    };
    for (const auto& c : cases) {
        CFogImage image(new FakeImage(64, c.height, 1), registry, &fog, c.cell, c.size);
        CKyRect cells;
        ASSERT_TRUE(registry->GetCells(&image, cells));
        EXPECT_EQ(cells, c.cells) << c.cell.x << "," << c.cell.y << " h " << c.height;
    }
}

TEST_F(FogImageTest, FullyFoggedDrawsNothingButAnswersSizeAndFrames) {
    CNorvastMapFog fog = MakeFog(true);
    // One open cell just outside the covered rectangle changes nothing.
    ASSERT_TRUE(fog.SetFogCell(false, CKyPoint(12, 12)));
    ASSERT_TRUE(fog.SetFogCell(false, CKyPoint(7, 10)));
    std::unique_ptr<CFogImage> image(MakeImage(&fog));
    const CKyPoint at(5, 6);
    image->Draw(nullptr, &at, nullptr, nullptr, nullptr);
    EXPECT_TRUE(log.empty());
    CKyPoint size;
    image->GetSize(&size);
    EXPECT_EQ(size, CKyPoint(64, 64));
    EXPECT_EQ(image->GetFrameCount(), 3u);
    image->SetFrame(2);
    EXPECT_EQ(image->GetFrame(), 2u);
    image->StartAnimation();
    EXPECT_EQ(log, std::vector<std::string>{"img start"});
}

TEST_F(FogImageTest, AnyOpenCellOfTheSixteenShowsTheImage) {
    for (const CKyPoint& open : {CKyPoint(8, 8), CKyPoint(11, 11), CKyPoint(8, 11), CKyPoint(11, 8)}) {
        CNorvastMapFog fog = MakeFog(true);
        ASSERT_TRUE(fog.SetFogCell(false, open));
        std::unique_ptr<CFogImage> image(MakeImage(&fog));
        log.clear();
        const CKyPoint at(5, 6);
        image->Draw(nullptr, &at, nullptr, nullptr, nullptr);
        EXPECT_EQ(log, std::vector<std::string>{"img draw 5,6"}) << open.x << "," << open.y;
    }
}

TEST_F(FogImageTest, RevealingOneCellUpdatesExactlyTheImagesCoveringIt) {
    CNorvastMapFog fog = MakeFog(true);
    std::unique_ptr<CFogImage> near(MakeImage(&fog, {10, 10}));   // cells 8..11
    std::unique_ptr<CFogImage> beside(MakeImage(&fog, {13, 10})); // cells 11..14
    std::unique_ptr<CFogImage> far(MakeImage(&fog, {30, 30}));    // cells 28..31
    std::unique_ptr<CFogImage> plain(
        new CFogImage(new FakeImage(8, 8, 1), registry, nullptr, {20, 20}, {1, 1}));
    EXPECT_FALSE(near->IsVisible());
    EXPECT_FALSE(beside->IsVisible());
    EXPECT_TRUE(plain->IsVisible());

    // Opened without telling the registry: nothing changes until the recompute.
    ASSERT_TRUE(fog.SetFogCell(false, CKyPoint(9, 9)));
    ASSERT_TRUE(fog.SetFogCell(false, CKyPoint(30, 30)));
    EXPECT_FALSE(near->IsVisible());

    const std::vector<CKyPoint> none;
    registry->Recompute(&fog, &none);
    registry->Recompute(nullptr, nullptr);
    EXPECT_FALSE(near->IsVisible());

    const std::vector<CKyPoint> changed = {CKyPoint(9, 9)};
    registry->Recompute(&fog, &changed);
    EXPECT_TRUE(near->IsVisible());
    EXPECT_FALSE(beside->IsVisible());
    EXPECT_FALSE(far->IsVisible()); // its cell opened, but it was not in the list
    EXPECT_TRUE(plain->IsVisible());

    // Fogging again and a full recompute: only the image over the open cell (30, 30) shows; one
    // registered without a fog stays visible.
    ASSERT_TRUE(fog.SetFogCell(true, CKyPoint(9, 9)));
    registry->Recompute(&fog, nullptr);
    EXPECT_FALSE(near->IsVisible());
    EXPECT_TRUE(far->IsVisible());
    EXPECT_TRUE(plain->IsVisible());
}

TEST_F(FogImageTest, WithoutViewingPlayerEverythingShowsAndImagesLeaveTheRegistry) {
    int destroyed = 0;
    auto* image =
        new CFogImage(new FakeImage(64, 64, 1, &log, "img", &destroyed), registry, nullptr, {10, 10}, {1, 1});
    const CKyPoint at(1, 2);
    image->Draw(nullptr, &at, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"img draw 1,2"});
    CKyRect cells(1, 1, 1, 1);
    ASSERT_TRUE(registry->GetCells(image, cells));
    EXPECT_TRUE(cells.IsEmpty());

    // The image keeps the registry alive after its holder lets go, and unregisters on destruction.
    FogVisibilityRegistry* raw = registry.get();
    registry = refcount_ptr<FogVisibilityRegistry>();
    EXPECT_FALSE(raw->GetCells(nullptr, cells));
    EXPECT_TRUE(raw->GetCells(image, cells));
    delete image;
    EXPECT_EQ(destroyed, 1);
}

} // namespace
