// The full redraw of the sample scenario ("S001SC0000", 48 x 48) for its human player over the
// sample images: the ground and trees of every cell, every map object through its show operation,
// the fog pictures and the registry's test, against memcpy of one 800 x 600 frame of 16-bit pixels.
#include "Display2/CColorConversion.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Iso/IsoMapOps.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MapRedraw.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/KyRandom.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void RedrawBenchFail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Counts the images placed by a redraw.
class RedrawBenchCounter : public IIsoMapRecorder {
public:
    void OnIsoMapOp(const IsoMapOp& op) override {
        if (op.kind == IsoMapOp::Kind::Add) ++added;
    }
    int64_t added = 0;
};

// The sample world, its map, the sample images in an image library and the iso engine over the map.
struct RedrawWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    CNorvastID human;

    RedrawWorld() {
        const uint32_t alpha = 0;
        CColorConversion::SelectFormat(0xF800, 0x7E0, 0x1F, &alpha);
        std::string error;
        if (!game.Build("bench_redraw", error)) RedrawBenchFail("the sample game cannot be built: " + error);
        map = CSampleScenarioBuilder(CSampleScenarioBuilder::SampleContent()).Build(error);
        if (!map) RedrawBenchFail("the sample map cannot be built: " + error);
        const std::string imgs = game.Path() + "/BenchImgs";
        if (!WriteSampleImgs(imgs, {"G000RR0001", "G000RR0002", "G000RR0005"}, "", error))
            RedrawBenchFail("the sample images: " + error);
        if (!ImageLibraryCreate(imgs.c_str(), false, nullptr)) RedrawBenchFail("the image library");
        int32_t number = 1;
        for (const auto& entry : IsoLayerRegistry()) entry.second->SetValue(2 * number++);
        const CNorvastMap* grid = GetNorvastMap(map.get());
        if (!grid || !IsoEngineCreate(grid->GetSide(), new CNorIsoGroundIndexer(map.get())))
            RedrawBenchFail("the iso engine cannot be made");
        SetUpMapDisplay(false, true);
        for (iterator_omap it(map.get(), kIdTypePlayer); !it.IsEnd(); it.Next())
            if (IsHumanPlayer(*it.GetId(), map.get())) {
                human = *it.GetId();
                break;
            }
        SeedRandomModulo(1);
    }

    ~RedrawWorld() {
        TearDownMapDisplay();
        IsoEngineDestroy();
        ImageLibraryRelease();
    }
};

RedrawWorld& TheRedrawWorld() {
    static RedrawWorld world;
    return world;
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint16_t> from(static_cast<size_t>(800) * 600, 0x1234), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_RedrawMapS001(benchmark::State& state) {
    RedrawWorld& world = TheRedrawWorld();
    RedrawBenchCounter counter;
    SetIsoMapRecorder(&counter);
    for (auto _ : state) {
        counter.added = 0;
        RedrawMap(world.map.get(), &world.human);
    }
    SetIsoMapRecorder(nullptr);
    state.counters["images"] = static_cast<double>(counter.added);
}

void BM_RedrawAnimatedObjectsS001(benchmark::State& state) {
    RedrawWorld& world = TheRedrawWorld();
    RedrawMap(world.map.get(), &world.human);
    for (auto _ : state) RedrawAnimatedObjects(world.map.get(), &world.human);
}

} // namespace

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_RedrawMapS001);
BENCHMARK(BM_RedrawAnimatedObjectsS001);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheRedrawWorld();
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_MemcpyFrame", {"BM_RedrawMapS001", "BM_RedrawAnimatedObjectsS001"});
    benchmark::Shutdown();
    return 0;
}
