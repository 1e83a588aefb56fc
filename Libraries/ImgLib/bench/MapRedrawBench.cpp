// The map view of the sample scenario ("S001SC0000", 48 x 48) for its human player over the sample
// images, on the software display of a headless window: the full redraw (the ground and trees of
// every cell, every map object through its show operation, the fog pictures and the registry's
// test), the partial redraw, and one 800 x 600 frame of the view with its ground, objects, fog and
// clouds, each against memcpy of one 800 x 600 frame of 16-bit pixels.
#include "Display2/C2DEngine.h"
#include "Display2/CColorConversion.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/CRendererImpl.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"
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

// The sample world, its map, a presentation manager on the software display, the sample images in
// an image library and the iso engine over the map with its map display.
struct RedrawWorld {
    CKyModule module{"MapRedrawBench"};
    refcount_ptr<CUIManager> ui;
    refcount_ptr<CKyPresentationManager> pm;
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    CNorvastID human;

    RedrawWorld() {
        setenv("KY_HEADLESS", "1", 1);
        auto* kernel = new CKyUIKernelSimple("MapRedrawBench", &module, 103, KY_IDC_ARROW);
        if (!CUIManager::Create(new CKyUIControllerSimple, kernel)) RedrawBenchFail("no UI manager");
        ui = CUIManager::GetRef();
        const CKyPoint size(800, 600);
        if (!ui->PlaceWindow(&size)) RedrawBenchFail("no window");
        CKyRasterizerFactoryDDraw probe;
        CDisplayDeviceList devices;
        probe.EnumerateDevices(&devices);
        if (devices.empty()) RedrawBenchFail("no display device");
        CRendererCreateInfo info;
        info.device = devices[0];
        info.minimumSize = size;
        info.optionB = true;
        if (!CreatePresentationManager(nullptr, std::make_unique<CKyRasterizerFactoryDDraw>(), ui, info))
            RedrawBenchFail("no presentation manager");
        pm = GetPresentationManager();
        // The pictures convert to the software display's RGB565 as they load.
        const uint32_t alpha = 0;
        CColorConversion::SelectFormat(0xF800, 0x7E0, 0x1F, &alpha);
        std::string error;
        if (!game.Build("bench_redraw", error)) RedrawBenchFail("the sample game cannot be built: " + error);
        map = CSampleScenarioBuilder(CSampleScenarioBuilder::SampleContent()).Build(error);
        if (!map) RedrawBenchFail("the sample map cannot be built: " + error);
        const std::string imgs = game.Path() + "/BenchImgs";
        if (!WriteSampleImgs(imgs, {"G000RR0001", "G000RR0002", "G000RR0003", "G000RR0005"}, "", error))
            RedrawBenchFail("the sample images: " + error);
        b_s failed;
        if (!ImageLibraryCreate(imgs.c_str(), false, nullptr, &failed))
            RedrawBenchFail("the image library does not open: " + failed.str());
        int32_t number = 1;
        for (const auto& entry : IsoLayerRegistry())
            entry.second->SetValue(2 * number++);
        const CNorvastMap* grid = GetNorvastMap(map.get());
        if (!grid || !IsoEngineCreate(grid->GetSide(), new CNorIsoGroundIndexer(map.get())))
            RedrawBenchFail("the iso engine cannot be made");
        if (!SetUpMapDisplay(false, true)) RedrawBenchFail("the map display cannot be set up");
        for (iterator_omap it(map.get(), kIdTypePlayer); !it.IsEnd(); it.Next())
            if (IsHumanPlayer(*it.GetId(), map.get())) {
                human = *it.GetId();
                break;
            }
        SeedRandomModulo(1);
        IsoEngineSetViewRect(CKyRect(0, 0, 800, 600));
        IsoEngineCenterOn(CKyPoint(12, 16), 0, 0);
    }

    // One frame of the view: the ground, then the placed images over it.
    void Frame() {
        refcount_ptr<CIsoEngine> engine;
        IsoEngineAcquire(engine);
        IKyRenderer2* r = pm->GetRenderer();
        const CKyRect area(0, 0, 800, 600);
        r->BeginFrame();
        engine->GetGround()->Draw(r, CKyPoint(0, 0), area);
        engine->Get2DEngine()->Draw(r, area);
        r->EndFrame();
    }

    ~RedrawWorld() {
        TearDownMapDisplay();
        GroundImageSet::Release();
        IsoEngineDestroy();
        ImageLibraryRelease();
        pm = {};
        ReleasePresentationManager();
        ui = {};
        CUIManager::Shutdown();
    }
};

// Made on first use and released before main returns, while the kernel's statics still live.
std::unique_ptr<RedrawWorld> g_redrawWorld;

RedrawWorld& TheRedrawWorld() {
    if (!g_redrawWorld) g_redrawWorld = std::make_unique<RedrawWorld>();
    return *g_redrawWorld;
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

void BM_MapViewFrameS001(benchmark::State& state) {
    RedrawWorld& world = TheRedrawWorld();
    RedrawMap(world.map.get(), &world.human);
    // The first frame paints the ground textures and uploads the pictures; the measured ones find
    // them settled.
    world.Frame();
    world.Frame();
    for (auto _ : state)
        world.Frame();
}

void BM_RedrawAnimatedObjectsS001(benchmark::State& state) {
    RedrawWorld& world = TheRedrawWorld();
    RedrawMap(world.map.get(), &world.human);
    for (auto _ : state)
        RedrawAnimatedObjects(world.map.get(), &world.human);
}

} // namespace

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_RedrawMapS001);
BENCHMARK(BM_RedrawAnimatedObjectsS001);
BENCHMARK(BM_MapViewFrameS001);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheRedrawWorld();
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_MemcpyFrame",
                         {"BM_RedrawMapS001", "BM_RedrawAnimatedObjectsS001", "BM_MapViewFrameS001"});
    benchmark::Shutdown();
    g_redrawWorld.reset();
    return 0;
}
