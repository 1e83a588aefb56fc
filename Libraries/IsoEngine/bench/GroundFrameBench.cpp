// The ground of the sample scenario ("S001SC0000", 48 x 48) over an 800 x 600 view, painted from the
// sample's ground pictures into its 8 x 6 textures: a frame with every texture painted, and a frame
// after one cell's fog changed (which repaints every texture), each against memcpy of one
// 800 x 600 frame of 16-bit pixels. The cells take their layers as the map display's set-up gives
// them: water, mountains as land "NE", else the terrain's land.
#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "GlobalData/LEnumerations.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/GroundBorderTiles.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/IsoGeometry.h"
#include "KyPack/CNamedRecordDb.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kViewWidth = 800;
constexpr int32_t kViewHeight = 600;

[[noreturn]] void BenchFail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// The sample world, its map, its ground pictures and the ground engine over the map's centre.
struct GroundWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    std::unique_ptr<CNamedRecordDb> tilePack, borderPack;
    std::unique_ptr<CGroundTiles> tiles;
    std::unique_ptr<GroundBorderTiles> borders;
    std::unique_ptr<GroundImageSet> images;
    std::unique_ptr<CIsoEngineGround> ground;
    std::vector<uint16_t> staging = std::vector<uint16_t>(128 * 128);
    CKyPoint fogCell;

    GroundWorld() {
        const uint32_t alpha = 0;
        CColorConversion::SelectFormat(0xF800, 0x7E0, 0x1F, &alpha);
        std::string error;
        if (!game.Build("bench_ground", error)) BenchFail("the sample game cannot be built: " + error);
        map = CSampleScenarioBuilder(CSampleScenarioBuilder::SampleContent()).Build(error);
        if (!map) BenchFail("the sample map cannot be built: " + error);
        const std::string imgs = game.Path() + "/BenchImgs";
        if (!WriteSampleImgs(imgs, {"G000RR0000"}, "", error)) BenchFail("the sample images: " + error);
        tilePack.reset(CNamedRecordDb::Open((imgs + "/Ground.ff").c_str()));
        borderPack.reset(CNamedRecordDb::Open((imgs + "/GrBorder.ff").c_str()));
        if (!tilePack || !borderPack ||
            !CreateGroundTiles(CGroundTilesFilter(false), *tilePack, nullptr, tiles) ||
            !GroundBorderTiles::Load(*borderPack, nullptr, borders))
            BenchFail("the sample ground packs do not load");
        images = std::make_unique<GroundImageSet>(tiles.get(), borders.get());
        const CNorvastMap* grid = GetNorvastMap(map.get());
        if (!grid) BenchFail("the sample scenario has no map");
        const int32_t n = grid->GetSide();

        auto* indexer = new CNorIsoGroundIndexer(map.get());
        const uint32_t seed = static_cast<uint32_t>(indexer->GetSeed());
        ground = std::make_unique<CIsoEngineGround>(CKyRect(0, 0, kViewWidth, kViewHeight), n, indexer, seed);
        // Layers in the set-up's order: default "BL", water, then the lands.
        const int32_t defaultLayer = ground->AddLayer(false);
        const int32_t water = ground->AddLayer(true);
        int32_t land[kTerrainSetCount] = {};
        for (int32_t set : {1, 3, 5, 2, 4})
            land[set] = ground->AddLayer(false);
        ground->SetDefaultLayer(defaultLayer);
        AddTiles(defaultLayer, 6);
        AddBorders(water, 0);
        for (int32_t set = 1; set <= 5; ++set) {
            AddTiles(land[set], set);
            AddBorders(land[set], 1);
        }
        ground->SetStillBackground(images->GetStillBackground());
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                LGroundCategory kind;
                LTerrainCategory terrain;
                const CKyPoint cell(x, y);
                int32_t layer = land[1];
                const bool hasGround = grid->GetGround(kind, cell, map.get());
                if (hasGround && kind == LGroundCategory::L_WATER)
                    layer = water;
                else if (!(hasGround && kind == LGroundCategory::L_MOUNTAIN) &&
                         grid->GetTerrain(terrain, cell, map.get()))
                    layer = terrain == LTerrainCategory::L_HU   ? land[2]
                            : terrain == LTerrainCategory::L_HE ? land[3]
                            : terrain == LTerrainCategory::L_DW ? land[4]
                            : terrain == LTerrainCategory::L_UN ? land[5]
                                                                : land[1];
                ground->SetCellLayer(cell, layer);
            }
        fogCell = {n / 2, n / 2};
        const CKyPoint centre = IsoCellToScreen(fogCell) + CKyPoint(32, 16);
        ground->FollowScroll(centre - CKyPoint(kViewWidth / 2, kViewHeight / 2));
    }

    void AddTiles(int32_t layer, int32_t set) {
        for (int32_t i = 0; i < images->TileCount(set); ++i)
            ground->AddTile(layer, images->GetTile(set, i));
    }
    void AddBorders(int32_t layer, int32_t set) {
        for (int32_t code = 1; code < 32; ++code)
            for (int32_t j = 0; code != 16 && j < images->BorderCount(set, code); ++j)
                ground->AddBorder(layer, code, images->GetBorder(set, code, j));
    }

    // What the renderer does for a frame: the ground collects and draws, the dirty textures are painted.
    int32_t Frame() {
        ground->Draw(nullptr, {0, 0}, CKyRect(0, 0, kViewWidth, kViewHeight));
        int32_t painted = 0;
        for (const auto& entry : ground->GetGrid()) {
            if (!entry.texture->NeedsUpload()) continue;
            CLockedSurface surface(staging.data(), CKyRect(0, 0, 128, 128), 128, 128, 256, 0xF800, 0x7E0,
                                   0x1F, 0);
            entry.texture->WritePixels(surface);
            ++painted;
        }
        return painted;
    }

    void MarkAllDirty() {
        for (const auto& entry : ground->GetGrid())
            entry.texture->MarkDirty();
    }
};

GroundWorld& TheGround() {
    static GroundWorld world;
    return world;
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint16_t> from(static_cast<size_t>(kViewWidth) * kViewHeight, 0x1234), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_GroundFrameAllPainted(benchmark::State& state) {
    GroundWorld& world = TheGround();
    int32_t painted = 0;
    for (auto _ : state) {
        world.MarkAllDirty();
        painted = world.Frame();
    }
    state.counters["textures"] = painted;
}

void BM_GroundFrameAfterFogChange(benchmark::State& state) {
    GroundWorld& world = TheGround();
    bool fogged = false;
    int32_t painted = 0;
    for (auto _ : state) {
        fogged = !fogged;
        world.ground->SetCellFog(world.fogCell, fogged);
        painted = world.Frame();
    }
    state.counters["textures"] = painted;
}

} // namespace

// One time unit for all three: the ratios compare the reported times as they stand.
BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_GroundFrameAllPainted);
BENCHMARK(BM_GroundFrameAfterFogChange);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheGround();
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_MemcpyFrame", {"BM_GroundFrameAllPainted", "BM_GroundFrameAfterFogChange"});
    benchmark::Shutdown();
    return 0;
}
