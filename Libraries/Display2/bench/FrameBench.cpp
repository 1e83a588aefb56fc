// A whole frame of the software display through the renderer against memcpy of one frame's bytes in
// the same run: BeginFrame, 800 x 600 covered with colour-keyed 64 x 32 tiles (eight textures)
// through DrawTexture, and EndFrame, which prepares the textures and replays the batch on the
// display (bar: at most three times the memcpy, the two timed in turns). The window system's part, showing
// the finished picture in the main window, is measured apart: the same frame shown, its ratio printed.
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/CLockedSurface.h"
#include "Display2/CRendererImpl.h"
#include "Display2/impl/CDisplayDDraw.h"
#include "Display2/IKyTexture.h"
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"

#include "TestSupport/KyBenchRatio.h"
#include "TestSupport/KyDisplayTestSupport/KyUnshownDisplay.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// A 64 x 32 tile of noise whose every eighth pixel is the key.
class FrameBenchTile : public IKyTexture {
public:
    explicit FrameBenchTile(unsigned seed) : m_seed(seed) {}
    void WritePixels(CLockedSurface& surface) override {
        std::mt19937 rng(m_seed);
        std::vector<uint16_t> pixels(64 * 32);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 8 == 3 ? 0xF81F : static_cast<uint16_t>(rng() & 0xF7DE);
        surface.BlitKeyed(pixels.data(), CKyRect(0, 0, 64, 32), 128, CLockedSurface::kNoColor, {0, 0});
        surface.SetTransparentColor(0xF81F);
    }
    bool NeedsUpload() override { return false; }

private:
    unsigned m_seed;
};

struct FrameBenchWorld {
    CKyModule module{"FrameBench"};
    refcount_ptr<CUIManager> ui;
    refcount_ptr<CKyPresentationManager> pm;
    std::vector<std::unique_ptr<FrameBenchTile>> owners;
    std::vector<CKyTextureHandle> tiles;
    std::vector<uint16_t> screenFrom, screenTo;
    kytest::UnshownDisplay* display = nullptr;

    void Prepare() {
        setenv("KY_HEADLESS", "1", 1);
        auto* kernel = new CKyUIKernelSimple("FrameBench", &module, 103, KY_IDC_ARROW);
        if (!CUIManager::Create(new CKyUIControllerSimple, kernel)) std::abort();
        ui = CUIManager::GetRef();
        const CKyPoint size(800, 600);
        if (!ui->PlaceWindow(&size)) std::abort();
        CKyRasterizerFactoryDDraw probe;
        CDisplayDeviceList devices;
        probe.EnumerateDevices(&devices);
        if (devices.empty()) std::abort();
        CRendererCreateInfo info;
        info.device = devices[0];
        info.minimumSize = size;
        info.optionB = true;
        auto factory = std::make_unique<kytest::UnshownDisplayFactory>();
        kytest::UnshownDisplayFactory* made = factory.get();
        if (!CreatePresentationManager(nullptr, std::move(factory), ui, info) || !made->made) std::abort();
        display = made->made;
        pm = GetPresentationManager();
        IKyTexturer2* texturer = pm->GetTexturer();
        const CKyPoint tileSize(64, 32);
        for (unsigned i = 0; i < 8; ++i) {
            owners.push_back(std::make_unique<FrameBenchTile>(i + 1));
            tiles.push_back(texturer->CreateTexture(owners.back().get(), &tileSize, 0, 255));
            if (tiles.back().IsEmpty()) std::abort();
        }
        screenFrom.assign(800 * 600, 0x1234);
        screenTo.assign(800 * 600, 0);
        // The first frame makes and uploads the surfaces; the measured ones find them resident.
        Frame();
    }

    void Frame() {
        IKyRenderer2* r = pm->GetRenderer();
        r->BeginFrame();
        size_t n = 0;
        for (int32_t y = 0; y < 600; y += 32)
            for (int32_t x = 0; x < 800; x += 64) {
                const CKyPoint at(x, y);
                r->DrawTexture(tiles[n++ % tiles.size()], &at, nullptr, nullptr, nullptr);
            }
        r->EndFrame();
    }

    void Release() {
        tiles.clear();
        pm = {};
        ReleasePresentationManager();
        ui = {};
        CUIManager::Shutdown();
    }
};

FrameBenchWorld g_frameBench;

void MemcpyFrame() {
    std::memcpy(g_frameBench.screenTo.data(), g_frameBench.screenFrom.data(), 800 * 600 * 2);
    benchmark::DoNotOptimize(g_frameBench.screenTo.data());
    benchmark::ClobberMemory();
}

// A frame not shown in the main window.
void TiledFrame() {
    g_frameBench.display->shown = false;
    g_frameBench.Frame();
    benchmark::ClobberMemory();
    g_frameBench.display->shown = true;
}

void BM_MemcpyFrame(benchmark::State& state) {
    for (auto _ : state)
        MemcpyFrame();
}
BENCHMARK(BM_MemcpyFrame);

void BM_TiledFrame(benchmark::State& state) {
    for (auto _ : state)
        TiledFrame();
}
BENCHMARK(BM_TiledFrame);

void BM_TiledFrameShown(benchmark::State& state) {
    for (auto _ : state) {
        g_frameBench.Frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TiledFrameShown);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_frameBench.Prepare();
    kytest::RegisterInTurns(
        "BM_TiledFrame", "BM_MemcpyFrame",
        {.measured = kytest::Always(TiledFrame), .baseline = kytest::Always(MemcpyFrame)});
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintBar("BM_TiledFrame", "BM_MemcpyFrame", 3.0);
    reporter.PrintRatio("BM_TiledFrameShown", "BM_MemcpyFrame");
    g_frameBench.Release();
    benchmark::Shutdown();
    return 0;
}
