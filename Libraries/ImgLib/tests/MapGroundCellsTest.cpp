#include "ImgLib/Iso/GroundLayerSet.h"
#include "ImgLib/Iso/MapGroundCells.h"
#include "ImgLib/Iso/MapTileNames.h"

#include "Display2/CLockedSurface.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/GroundBorderTiles.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "ImgLibTestHelpers.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/IsoEngine.h"
#include "KyPack/CNamedRecordDb.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Slot = CGroundLayerSet::Slot;

// The sample world with its scenario "S001SC0000" (48 x 48, MAP_SEED 61234) and the sample's ground
// pictures, made once for the suite; every test makes its own iso engine over the scenario's map.
class MapGroundTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite() {
        WorldSuite::SetUpTestSuite();
        if (!WorldLoaded()) return;
        s_scenario = s_world->SampleScenario().release();
        s_pictures = new Pictures;
        const std::string imgs = s_pictures->dir / "Imgs";
        if (!WriteSampleImgs(imgs, {"G000RR0000"}, "", s_pictures->error)) return;
        s_pictures->tilePack.reset(CNamedRecordDb::Open((imgs + "/Ground.ff").c_str()));
        s_pictures->borderPack.reset(CNamedRecordDb::Open((imgs + "/GrBorder.ff").c_str()));
        if (!s_pictures->tilePack || !s_pictures->borderPack ||
            !CreateGroundTiles(CGroundTilesFilter(false), *s_pictures->tilePack, nullptr,
                               s_pictures->tiles) ||
            !GroundBorderTiles::Load(*s_pictures->borderPack, nullptr, s_pictures->borders)) {
            s_pictures->error = "the packs do not load";
            return;
        }
        s_pictures->images =
            std::make_unique<GroundImageSet>(s_pictures->tiles.get(), s_pictures->borders.get());
    }
    static void TearDownTestSuite() {
        delete s_pictures;
        s_pictures = nullptr;
        delete s_scenario;
        s_scenario = nullptr;
        WorldSuite::TearDownTestSuite();
    }

protected:
    // The tiles are converted to the display format current when they load: RGB565 for the suite.
    struct Pictures {
        imglibtest::Rgb565Format format;
        kytest::TempDir dir;
        std::unique_ptr<CNamedRecordDb> tilePack, borderPack;
        std::unique_ptr<CGroundTiles> tiles;
        std::unique_ptr<GroundBorderTiles> borders;
        std::unique_ptr<GroundImageSet> images;
        std::string error;
    };

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        ASSERT_NE(s_scenario, nullptr);
        ASSERT_TRUE(s_pictures && s_pictures->images)
            << "the sample ground pictures: " << (s_pictures ? s_pictures->error : "");
    }
    void TearDown() override {
        DestroyGroundLayerSet();
        IsoEngineDestroy();
    }

    static const GroundImageSet& Images() { return *s_pictures->images; }
    static const CNorvastMap* Map() { return GetNorvastMap(s_scenario); }

    // The iso engine for the scenario's map with its indexer, and the layer set in it.
    void MakeEngine() {
        ASSERT_TRUE(IsoEngineCreate(Map()->GetSide(), new CNorIsoGroundIndexer(s_scenario)));
        ASSERT_TRUE(CreateGroundLayerSet(Images()));
    }
    static CIsoEngineGround* Ground() {
        refcount_ptr<CIsoEngine> engine;
        IsoEngineAcquire(engine);
        return engine ? engine->GetGround() : nullptr;
    }
    static int32_t LayerAt(const CKyPoint& cell) { return Ground()->GetCell(cell).layer; }
    static bool FogAt(const CKyPoint& cell) { return Ground()->GetCell(cell).fog != 0; }
    static int32_t Layer(Slot slot) { return (*GetGroundLayerSet())[slot]; }

    static inline CNorvastScenarioMap* s_scenario = nullptr;
    static inline Pictures* s_pictures = nullptr;
};

// The 64 x 32 cell box at the tile's top-left corner, as a tile paints it.
std::vector<uint16_t> TileBox(IIsoGround2& tile) {
    std::vector<uint16_t> box(64 * 32, 0);
    CLockedSurface surface(box.data(), CKyRect(0, 0, 64, 32), 64, 32, 128, 0xF800, 0x07E0, 0x001F, 0);
    tile.Draw(surface, {0, 0}, {0, 0}, CKyRect(0, 0, 64, 32), nullptr, nullptr);
    return box;
}

// The seven layers are made default first, water, then the lands in the order "NE", "HE", "UN",
// "HU", "DW" (the overlay order), with "BL" the default; each gets its own pictures.
TEST_F(MapGroundTest, TheLayerSetMakesSevenLayersWithTheirTilesAndBorders) {
    ASSERT_NO_FATAL_FAILURE(MakeEngine());
    const CGroundLayerSet* set = GetGroundLayerSet();
    ASSERT_NE(set, nullptr);
    const std::array<int32_t, Slot::kCount> expected = {1, 2, 5, 3, 6, 4, 0};
    EXPECT_EQ(set->layers, expected);
    CIsoEngineGround* ground = Ground();
    // A cell off the map shows the default layer.
    EXPECT_EQ(ground->GetCell({-1, -1}).layer, Layer(Slot::Default));
    EXPECT_TRUE(ground->IsWaterLayer(Layer(Slot::Water)));

    struct Case {
        Slot slot;
        int32_t tileSet;
        int32_t borderSet;
    };
    const Case cases[] = {{Slot::Water, 0, 0},   {Slot::LandNE, 1, 1}, {Slot::LandHU, 2, 1},
                          {Slot::LandHE, 3, 1},  {Slot::LandDW, 4, 1}, {Slot::LandUN, 5, 1},
                          {Slot::Default, 6, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const int32_t layer = Layer(c.slot);
        EXPECT_EQ(ground->IsWaterLayer(layer), c.slot == Slot::Water);
        // Water has no tiles (it shows the still picture); every other layer paints one of its set.
        IIsoGround2* tile = ground->GetTileImage({0, 0}, layer);
        ASSERT_EQ(tile != nullptr, c.slot != Slot::Water);
        bool ofItsSet = !tile;
        for (int32_t i = 0; tile && i < Images().TileCount(c.tileSet); ++i) {
            std::unique_ptr<IIsoGround2> own(Images().GetTile(c.tileSet, i));
            ofItsSet = ofItsSet || (own && TileBox(*own) == TileBox(*tile));
        }
        EXPECT_TRUE(ofItsSet);
        for (int32_t code = 0; code < kBorderCodeCount; ++code) {
            const auto* borders = ground->GetBorders(layer, code);
            const size_t count = borders ? borders->size() : 0;
            const int32_t wanted =
                c.borderSet < 0 || code == 0 || code == 16 ? 0 : Images().BorderCount(c.borderSet, code);
            EXPECT_EQ(count, static_cast<size_t>(wanted)) << "code " << code;
        }
    }

    // A second set does not fit the engine's ten layers: refused, and none is kept.
    EXPECT_FALSE(CreateGroundLayerSet(Images()));
    EXPECT_EQ(GetGroundLayerSet(), nullptr);
    EXPECT_EQ(GroundLayerFor(LGroundCategory::L_PLAIN, LTerrainCategory::L_HU), -1);
}

TEST_F(MapGroundTest, WithoutAnEngineNoSetIsMade) {
    EXPECT_FALSE(CreateGroundLayerSet(Images()));
    EXPECT_EQ(GetGroundLayerSet(), nullptr);
    // The passes without an engine change nothing and do not fail.
    DrawGroundCells(Map(), s_scenario);
    DrawFog(s_scenario, kytest::Id("S001PL0001"));
}

// Water and mountains decide by the ground, every other ground by the terrain; a constant that
// names no row of its table leaves the cell on the default layer.
TEST_F(MapGroundTest, GroundLayerForChoosesByGroundThenTerrain) {
    ASSERT_NO_FATAL_FAILURE(MakeEngine());
    const LGroundCategory noGround(LGroundCategory::L_PLAIN.GetTable(), 9999);
    const LTerrainCategory noTerrain(LTerrainCategory::L_HU.GetTable(), 9999);
    struct Case {
        const char* name;
        LGroundCategory ground;
        LTerrainCategory terrain;
        Slot slot;
    };
    const Case cases[] = {
        {"plain human", LGroundCategory::L_PLAIN, LTerrainCategory::L_HU, Slot::LandHU},
        {"forest heretic", LGroundCategory::L_FOREST, LTerrainCategory::L_HE, Slot::LandHE},
        {"plain dwarf", LGroundCategory::L_PLAIN, LTerrainCategory::L_DW, Slot::LandDW},
        {"plain undead", LGroundCategory::L_PLAIN, LTerrainCategory::L_UN, Slot::LandUN},
        {"plain neutral", LGroundCategory::L_PLAIN, LTerrainCategory::L_NE, Slot::LandNE},
        {"water on human land", LGroundCategory::L_WATER, LTerrainCategory::L_HU, Slot::Water},
        {"mountain on heretic land", LGroundCategory::L_MOUNTAIN, LTerrainCategory::L_HE, Slot::LandNE},
        {"water, terrain without a row", LGroundCategory::L_WATER, noTerrain, Slot::Water},
        {"ground without a row", noGround, LTerrainCategory::L_HU, Slot::Default},
        {"unread ground", LGroundCategory(), LTerrainCategory::L_HU, Slot::Default},
        {"plain, terrain without a row", LGroundCategory::L_PLAIN, noTerrain, Slot::Default},
        {"plain, unread terrain", LGroundCategory::L_PLAIN, LTerrainCategory(), Slot::Default},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroundLayerFor(c.ground, c.terrain), Layer(c.slot)) << c.name;
}

// The ground pass over the sample scenario: the races' lands, the lake, the mountains and forests of
// each land, the neutral middle; cells off the map are not touched.
TEST_F(MapGroundTest, TheGroundPassSetsEveryCellsLayerFromTheMap) {
    ASSERT_NO_FATAL_FAILURE(MakeEngine());
    DrawGroundCells(Map(), s_scenario);
    struct Case {
        const char* name;
        CKyPoint cell;
        Slot slot;
    };
    const Case cases[] = {
        {"human land", {2, 2}, Slot::LandHU},        {"human forest", {4, 30}, Slot::LandHU},
        {"human mountain", {6, 6}, Slot::LandNE},    {"heretic land", {45, 2}, Slot::LandHE},
        {"heretic forest", {40, 8}, Slot::LandHE},   {"heretic mountain", {38, 38}, Slot::LandNE},
        {"neutral land", {24, 2}, Slot::LandNE},     {"neutral forest", {22, 38}, Slot::LandNE},
        {"the lake", {22, 20}, Slot::Water},         {"the lake's corner", {27, 25}, Slot::Water},
        {"beside the lake", {28, 25}, Slot::LandNE}, {"the last cell", {47, 47}, Slot::LandHE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerAt(c.cell), Layer(c.slot)) << c.name;

    // One cell at a time, as after a ground change; a cell off the map or no map changes nothing.
    IsoEngineSetCellGroundLayer({2, 2}, Layer(Slot::LandUN));
    DrawGroundCell({2, 2}, Map(), s_scenario);
    EXPECT_EQ(LayerAt({2, 2}), Layer(Slot::LandHU));
    for (const CKyPoint& off : {CKyPoint(-1, 0), CKyPoint(48, 3), CKyPoint(3, 48)})
        DrawGroundCell(off, Map(), s_scenario);
    DrawGroundCell({3, 3}, nullptr, s_scenario);
    DrawGroundCells(nullptr, s_scenario);
    EXPECT_EQ(LayerAt({-1, 0}), Layer(Slot::Default));

    // A cell whose block the object map lacks cannot be read: it shows the default layer.
    DrawGroundCell({2, 2}, Map(), nullptr);
    EXPECT_EQ(LayerAt({2, 2}), Layer(Slot::Default));
}

// The fog pass: the viewing player's fogged cells are hidden, its open ones shown; without a viewing
// player (the editor), or for one the map does not hold, every cell shows.
TEST_F(MapGroundTest, TheFogPassHidesTheViewingPlayersFoggedCells) {
    ASSERT_NO_FATAL_FAILURE(MakeEngine());
    struct Case {
        const char* viewer;
        CKyPoint cell;
        bool fogged;
    };
    const Case cases[] = {
        // The human player sees 0..21 x 0..29.
        {"S001PL0001", {0, 0}, false},
        {"S001PL0001", {21, 29}, false},
        {"S001PL0001", {22, 29}, true},
        {"S001PL0001", {40, 40}, true},
        // The heretic sees 26..47 x 10..47.
        {"S001PL0002", {40, 40}, false},
        {"S001PL0002", {0, 0}, true},
        {"", {40, 40}, false},
        {"", {0, 47}, false},
        {"S001PL0009", {0, 47}, false},
    };
    for (const Case& c : cases) {
        const CNorvastID viewer = *c.viewer ? kytest::Id(c.viewer) : CNorvastID();
        // Every cell starts the other way, so that the pass has to set it.
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
                IsoEngineSetCellFog({x, y}, !c.fogged);
        DrawFog(s_scenario, viewer);
        EXPECT_EQ(FogAt(c.cell), c.fogged) << c.viewer << " at " << c.cell.x << "," << c.cell.y;
    }
    DrawFog(nullptr, kytest::Id("S001PL0001"));

    // A single cell follows its fog; a cell outside the fog's grid is left as it is; no fog opens it.
    const CNorvastMapFog* fog = GetPlayerFog(s_scenario, kytest::Id("S001PL0001"));
    ASSERT_NE(fog, nullptr);
    IsoEngineSetCellFog({30, 30}, false);
    DrawFogCell({30, 30}, fog);
    EXPECT_TRUE(FogAt({30, 30}));
    DrawFogCell({48, 30}, fog);
    DrawFogCell({-1, 30}, fog);
    DrawFogCell({30, 30}, nullptr);
    EXPECT_FALSE(FogAt({30, 30}));
}

// The ground of the engine's 800 x 600 view: every texture of the grid painted and put in its place.
// Textures with nothing to paint stay black.
std::vector<uint16_t> PaintGroundView(CIsoEngineGround& ground) {
    constexpr int32_t kWidth = 800, kHeight = 600, kSide = CIsoEngineGround::kTextureSide;
    std::vector<uint16_t> frame(static_cast<size_t>(kWidth) * kHeight, 0);
    ground.Draw(nullptr, {0, 0}, CKyRect(0, 0, kWidth, kHeight));
    std::vector<uint16_t> square(static_cast<size_t>(kSide) * kSide);
    for (const CIsoEngineGround::GridEntry& entry : ground.GetGrid()) {
        if (entry.texture->IsEmpty()) continue;
        std::fill(square.begin(), square.end(), 0);
        CLockedSurface surface(square.data(), CKyRect(0, 0, kSide, kSide), kSide, kSide, kSide * 2, 0xF800,
                               0x07E0, 0x001F, 0);
        entry.texture->WritePixels(surface);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                const CKyPoint at = entry.offset + CKyPoint(x, y);
                if (at.x >= 0 && at.y >= 0 && at.x < kWidth && at.y < kHeight)
                    frame[static_cast<size_t>(at.y) * kWidth + at.x] =
                        square[static_cast<size_t>(y) * kSide + x];
            }
    }
    return frame;
}

// One map seed and the two generators it seeds give one picture: where the human player's open land
// meets the lake and the fog, the human and the neutral lands with their borders, the lake with its
// shores and the fogged cells as black diamonds. The snapshot beside the build's
// other snapshots shows it; a change of the pictures or the painting that is meant gives the new
// hash in the failure, to be put here after looking at the snapshot.
TEST_F(MapGroundTest, TheSampleGroundIsTheGoldenPicture) {
    ASSERT_NO_FATAL_FAILURE(MakeEngine());
    refcount_ptr<CIsoEngine> engine;
    IsoEngineAcquire(engine);
    ASSERT_EQ(engine->GetGround()->GetIndexer()->GetSeed(), 61234);
    IsoEngineSetStillBackground(Images().GetStillBackground());
    DrawGroundCells(Map(), s_scenario);
    DrawFog(s_scenario, kytest::Id("S001PL0001"));
    IsoEngineSetViewRect(CKyRect(0, 0, 800, 600));
    IsoEngineCenterOn({18, 22}, 0, 0);

    const std::vector<uint16_t> frame = PaintGroundView(*engine->GetGround());
    kytest::SnapshotPng16(frame.data(), 800, 600, 1600, CColorConversion::RGB565);
    EXPECT_EQ(kytest::HashPixels16(frame.data(), 800, 600, 1600), 10455357345490246991ull);
}

TEST_F(MapGroundTest, TreeNamesOnlyForForestCellsFromTerrainAndTreeNumbers) {
    const CNorvastMap* map = Map();
    int32_t forests = 0;
    std::string name;
    for (int32_t y = 0; y < map->GetSide(); ++y) {
        for (int32_t x = 0; x < map->GetSide(); ++x) {
            const CKyPoint cell(x, y);
            LGroundCategory ground;
            ASSERT_TRUE(map->GetGround(ground, cell, s_scenario));
            TreeTileName(name, cell, map, s_scenario);
            if (ground != LGroundCategory::L_FOREST) {
                EXPECT_EQ(name, "") << x << "," << y;
                continue;
            }
            ++forests;
            LTerrainCategory terrain;
            int32_t first = -1, second = -1;
            ASSERT_TRUE(map->GetTileIndex(first, cell, s_scenario));
            ASSERT_TRUE(map->GetTileVariation(second, cell, s_scenario));
            std::string code = "NE";
            if (map->GetTerrain(terrain, cell, s_scenario)) {
                for (const auto& [known, text] : {std::pair{LTerrainCategory::L_HU, "HU"},
                                                  {LTerrainCategory::L_HE, "HE"},
                                                  {LTerrainCategory::L_DW, "DW"},
                                                  {LTerrainCategory::L_UN, "UN"}})
                    if (terrain == known) code = text;
            }
            char digits[8];
            std::snprintf(digits, sizeof digits, "%02d%02d", first, second);
            EXPECT_EQ(name, code + "F" + digits) << x << "," << y;
        }
    }
    EXPECT_GT(forests, 0);

    name = "old";
    TreeTileName(name, CKyPoint(-1, 0), map, s_scenario);
    EXPECT_EQ(name, "");
    name = "old";
    TreeTileName(name, CKyPoint(0, 0), nullptr, s_scenario);
    EXPECT_EQ(name, "");
}

} // namespace
