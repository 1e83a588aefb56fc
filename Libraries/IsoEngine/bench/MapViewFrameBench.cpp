// A settled frame of the map view's ground at 800 x 600 through the renderer and the software
// display (ground, borders and fog, every texture already painted and resident): BeginFrame, the
// ground's textures drawn, EndFrame, against memcpy of one 800 x 600 frame of 16-bit pixels (bar:
// at most eight times, the two timed in turns). The sample scenario ("S001SC0000") is held to the bar; the
// large one
// ("S003SC0000") is printed beside it. The window system's part of showing the frame is left out.
// The same for the whole settled view, its ground under the map objects of a full redraw for the
// human player (objects, trees, fog pictures, clouds), over the sample object pictures: bar also
// eight times for S001, S003 printed.
#include "Display2/CColorConversion.h"
#include "Display2/CKyPresentationManager.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/CRendererImpl.h"
#include "Display2/IKyRasterizer.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/GroundBorderTiles.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "ImgLib/Iso/GroundLayerSet.h"
#include "ImgLib/Iso/MapGroundCells.h"
#include "Display2/C2DEngine.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MapRedraw.h"
#include "IsoEngine/CIsoLayer.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/IsoEngine.h"
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"
#include "KyPack/CNamedRecordDb.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBenchRatio.h"
#include "TestSupport/KyDisplayTestSupport/KyUnshownDisplay.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMapViewWidth = 800;
constexpr int32_t kMapViewHeight = 600;

[[noreturn]] void MapViewFail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// The presentation with the software display, the sample's ground packs, and for each scenario its
// map and the ground engine over the map's centre.
struct MapViewWorld {
    CKyModule module{"MapViewFrameBench"};
    refcount_ptr<CUIManager> ui;
    refcount_ptr<CKyPresentationManager> pm;
    kytest::UnshownDisplay* display = nullptr;
    CSampleGameFolder game;
    std::unique_ptr<CNamedRecordDb> tilePack, borderPack;
    std::unique_ptr<CGroundTiles> tiles;
    std::unique_ptr<GroundBorderTiles> borders;
    std::unique_ptr<GroundImageSet> images;
    std::unique_ptr<CNorvastScenarioMap> map;
    refcount_ptr<CIsoEngine> engine;
    const char* scenario = nullptr;
    bool whole = false;   // the open view is the whole map display
    bool library = false; // the image library over the object pictures is open

    MapViewWorld() {
        // The ground pictures load in the display's 16-bit format.
        const uint32_t alpha = 0;
        CColorConversion::SelectFormat(0xF800, 0x7E0, 0x1F, &alpha);
        std::string error;
        if (!game.Build("bench_mapview", error)) MapViewFail("the sample game cannot be built: " + error);
        const std::string imgs = game.Path() + "/BenchImgs";
        if (!WriteSampleImgs(imgs, {"G000RR0000"}, "", error)) MapViewFail("the sample images: " + error);
        tilePack.reset(CNamedRecordDb::Open((imgs + "/Ground.ff").c_str()));
        borderPack.reset(CNamedRecordDb::Open((imgs + "/GrBorder.ff").c_str()));
        if (!tilePack || !borderPack) MapViewFail("the sample ground packs do not open");
        if (!CreateGroundTiles(CGroundTilesFilter(false), *tilePack, nullptr, tiles))
            MapViewFail("the sample ground tiles do not load");
        if (!GroundBorderTiles::Load(*borderPack, nullptr, borders))
            MapViewFail("the sample ground borders do not load");
        images = std::make_unique<GroundImageSet>(tiles.get(), borders.get());
        setenv("KY_HEADLESS", "1", 1);
        auto* kernel = new CKyUIKernelSimple("MapViewFrameBench", &module, 103, KY_IDC_ARROW);
        if (!CUIManager::Create(new CKyUIControllerSimple, kernel)) MapViewFail("no UI manager");
        ui = CUIManager::GetRef();
        const CKyPoint size(kMapViewWidth, kMapViewHeight);
        if (!ui->PlaceWindow(&size)) MapViewFail("the window cannot be placed");
        CKyRasterizerFactoryDDraw probe;
        CDisplayDeviceList devices;
        probe.EnumerateDevices(&devices);
        if (devices.empty()) MapViewFail("no display device");
        CRendererCreateInfo info;
        info.device = devices[0];
        info.minimumSize = size;
        info.optionB = true;
        auto factory = std::make_unique<kytest::UnshownDisplayFactory>();
        kytest::UnshownDisplayFactory* made = factory.get();
        if (!CreatePresentationManager(nullptr, std::move(factory), ui, info) || !made->made)
            MapViewFail("the presentation cannot be made");
        display = made->made;
        display->shown = false;
        pm = GetPresentationManager();
        int32_t red = 0, green = 0, blue = 0, alphaMask = 0;
        display->GetPixelMasks(&red, &green, &blue, &alphaMask);
        if (red != 0xF800 || green != 0x7E0 || blue != 0x1F) MapViewFail("the display is not in RGB565");
    }

    // The engine over a scenario's map, centred, with a band of fog across the view; one frame
    // paints and uploads every texture, so the measured frames find them settled.
    void Open(const char* name, const CSampleScenarioContent& content) {
        if (scenario && !whole && std::strcmp(scenario, name) == 0) return;
        Close();
        std::string error;
        map = CSampleScenarioBuilder(content).Build(error);
        if (!map) MapViewFail(std::string("the scenario cannot be built: ") + error);
        const CNorvastMap* grid = GetNorvastMap(map.get());
        if (!grid) MapViewFail("the scenario has no map");
        const int32_t n = grid->GetSide();
        if (!IsoEngineCreate(n, new CNorIsoGroundIndexer(map.get())) || !CreateGroundLayerSet(*images))
            MapViewFail("the iso engine or its ground layers cannot be made");
        IsoEngineAcquire(engine);
        IsoEngineSetStillBackground(images->GetStillBackground());
        DrawGroundCells(grid, map.get());
        IsoEngineSetViewRect(CKyRect(0, 0, kMapViewWidth, kMapViewHeight));
        IsoEngineCenterOn({n / 2, n / 2}, 0, 0);
        for (int32_t k = -3; k <= 3; ++k)
            IsoEngineSetCellFog({n / 2 + k, n / 2 - 4}, true);
        scenario = name;
        Frame();
    }

    // The whole map display over a scenario's map, as a game starts it, with the full redraw for
    // the first human player (none: no fog), centred; two frames paint and upload everything.
    void OpenWhole(const char* name, const CSampleScenarioContent& content) {
        if (scenario && whole && std::strcmp(scenario, name) == 0) return;
        Close();
        std::string error;
        if (!library) {
            const std::string imgs = game.Path() + "/BenchObjectImgs";
            if (!WriteSampleImgs(imgs, {"G000RR0001", "G000RR0002", "G000RR0003", "G000RR0005"}, "", error))
                MapViewFail("the sample object images: " + error);
            if (!ImageLibraryCreate(imgs.c_str(), false, nullptr))
                MapViewFail("the image library does not open");
            int32_t number = 1;
            for (const auto& entry : IsoLayerRegistry())
                entry.second->SetValue(2 * number++);
            library = true;
        }
        map = CSampleScenarioBuilder(content).Build(error);
        if (!map) MapViewFail(std::string("the scenario cannot be built: ") + error);
        const CNorvastMap* grid = GetNorvastMap(map.get());
        if (!grid) MapViewFail("the scenario has no map");
        const int32_t n = grid->GetSide();
        if (!IsoEngineCreate(n, new CNorIsoGroundIndexer(map.get())) || !SetUpMapDisplay(false, true))
            MapViewFail("the iso engine or the map display cannot be made");
        IsoEngineAcquire(engine);
        CNorvastID human;
        for (iterator_omap it(map.get(), kIdTypePlayer); !it.IsEnd(); it.Next())
            if (IsHumanPlayer(*it.GetId(), map.get())) {
                human = *it.GetId();
                break;
            }
        SeedRandomModulo(1);
        RedrawMap(map.get(), human.IsEmpty() ? nullptr : &human);
        IsoEngineSetViewRect(CKyRect(0, 0, kMapViewWidth, kMapViewHeight));
        IsoEngineCenterOn({n / 2, n / 2}, 0, 0);
        scenario = name;
        whole = true;
        Frame();
        Frame();
    }

    void Close() {
        if (!scenario) return;
        if (whole) {
            TearDownMapDisplay();
            GroundImageSet::Release();
        } else {
            DestroyGroundLayerSet();
        }
        engine = {};
        IsoEngineDestroy();
        map.reset();
        scenario = nullptr;
        whole = false;
    }

    // The ground, and for the whole view the placed images over it.
    void Frame() {
        IKyRenderer2* renderer = pm->GetRenderer();
        const CKyRect area(0, 0, kMapViewWidth, kMapViewHeight);
        renderer->BeginFrame();
        engine->GetGround()->Draw(renderer, {0, 0}, area);
        if (whole) engine->Get2DEngine()->Draw(renderer, area);
        renderer->EndFrame();
    }

    // Textures painted during the measured frames (none when settled).
    int32_t Dirty() const {
        int32_t dirty = 0;
        for (const auto& entry : engine->GetGround()->GetGrid())
            dirty += entry.texture->NeedsUpload() ? 1 : 0;
        return dirty;
    }

    void Release() {
        Close();
        if (library) ImageLibraryRelease();
        library = false;
        pm = {};
        ReleasePresentationManager();
        ui = {};
        CUIManager::Shutdown();
    }
};

MapViewWorld* g_mapView = nullptr;

// One 800 x 600 frame of 16-bit pixels copied.
struct MemcpyMapViewFrame {
    std::vector<uint16_t> from =
        std::vector<uint16_t>(static_cast<size_t>(kMapViewWidth) * kMapViewHeight, 0x1234);
    std::vector<uint16_t> to = std::vector<uint16_t>(from.size());
    void operator()() {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
};

void BM_MemcpyMapViewFrame(benchmark::State& state) {
    MemcpyMapViewFrame copy;
    for (auto _ : state)
        copy();
}

// A bar's frames against the memcpy, timed in turns; `open` opens the view before any of them.
void RegisterFramesInTurns(const char* measured, std::function<void()> open) {
    kytest::RegisterInTurns(measured, "BM_MemcpyMapViewFrame",
                            {.measured =
                                 [] {
                                     g_mapView->Frame();
                                     benchmark::ClobberMemory();
                                     return true;
                                 },
                             .baseline = kytest::Always(MemcpyMapViewFrame{}),
                             .prepare = kytest::Always(open)});
}

void MapViewSettledFrames(benchmark::State& state, const char* name, const CSampleScenarioContent& content) {
    g_mapView->Open(name, content);
    for (auto _ : state) {
        g_mapView->Frame();
        benchmark::ClobberMemory();
    }
    state.counters["dirty"] = g_mapView->Dirty();
}

void BM_MapViewFrameS001(benchmark::State& state) {
    MapViewSettledFrames(state, "S001", CSampleScenarioBuilder::SampleContent());
}

void BM_MapViewFrameS003(benchmark::State& state) {
    MapViewSettledFrames(state, "S003", CSampleScenarioBuilder::LargeContent());
}

void WholeMapViewSettledFrames(benchmark::State& state, const char* name,
                               const CSampleScenarioContent& content) {
    g_mapView->OpenWhole(name, content);
    for (auto _ : state) {
        g_mapView->Frame();
        benchmark::ClobberMemory();
    }
    state.counters["dirty"] = g_mapView->Dirty();
}

void BM_WholeMapViewFrameS001(benchmark::State& state) {
    WholeMapViewSettledFrames(state, "S001", CSampleScenarioBuilder::SampleContent());
}

void BM_WholeMapViewFrameS003(benchmark::State& state) {
    WholeMapViewSettledFrames(state, "S003", CSampleScenarioBuilder::LargeContent());
}

} // namespace

BENCHMARK(BM_MemcpyMapViewFrame);
BENCHMARK(BM_MapViewFrameS001);
BENCHMARK(BM_MapViewFrameS003);
BENCHMARK(BM_WholeMapViewFrameS001);
BENCHMARK(BM_WholeMapViewFrameS003);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_mapView = new MapViewWorld;
    RegisterFramesInTurns("BM_MapViewFrameS001",
                          [] { g_mapView->Open("S001", CSampleScenarioBuilder::SampleContent()); });
    RegisterFramesInTurns("BM_WholeMapViewFrameS001",
                          [] { g_mapView->OpenWhole("S001", CSampleScenarioBuilder::SampleContent()); });
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintBar("BM_MapViewFrameS001", "BM_MemcpyMapViewFrame", 8.0);
    reporter.PrintRatio("BM_MapViewFrameS003", "BM_MemcpyMapViewFrame");
    reporter.PrintBar("BM_WholeMapViewFrameS001", "BM_MemcpyMapViewFrame", 8.0);
    reporter.PrintRatio("BM_WholeMapViewFrameS003", "BM_MemcpyMapViewFrame");
    g_mapView->Release();
    delete g_mapView;
    benchmark::Shutdown();
    return 0;
}
