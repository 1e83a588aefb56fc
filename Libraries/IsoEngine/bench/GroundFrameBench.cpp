// The ground of the sample scenario ("S001SC0000", 48 x 48) over an 800 x 600 view, painted from the
// sample's ground pictures into its 8 x 6 textures: a frame with every texture painted, and a frame
// after one cell's fog changed (which repaints every texture), each against memcpy of one
// 800 x 600 frame of 16-bit pixels. The cells take their layers from the map display's ground layer
// set.
#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/GroundBorderTiles.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "ImgLib/Iso/GroundLayerSet.h"
#include "ImgLib/Iso/MapGroundCells.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/IsoEngine.h"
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
    refcount_ptr<CIsoEngine> engine;
    CIsoEngineGround* ground = nullptr;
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
        if (!IsoEngineCreate(n, new CNorIsoGroundIndexer(map.get())) || !CreateGroundLayerSet(*images))
            BenchFail("the iso engine or its ground layers cannot be made");
        IsoEngineAcquire(engine);
        ground = engine->GetGround();
        IsoEngineSetStillBackground(images->GetStillBackground());
        DrawGroundCells(grid, map.get());
        IsoEngineSetViewRect(CKyRect(0, 0, kViewWidth, kViewHeight));
        fogCell = {n / 2, n / 2};
        IsoEngineCenterOn(fogCell, 0, 0);
    }

    ~GroundWorld() {
        DestroyGroundLayerSet();
        engine = {};
        IsoEngineDestroy();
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
