// FrameBench's frame on the hardware-blended display, against memcpy of one frame's 16-bit bytes in
// the same run: 800 x 600 covered with colour-keyed 64 x 32 tiles (eight textures) through the
// renderer's DrawTexture and EndFrame, which replays the batch as blended copies and shows the frame
// (the window's renderer may draw only when it shows, so the two are measured together). Printed
// without a bar: headless, the window's renderer is the display system's software one.
#include "Display2/CKyRasterizerFactoryD3D.h"
#include "Display2/CLockedSurface.h"
#include "Display2/CRendererImpl.h"
#include "Display2/IKyTexture.h"
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"
#include "KyKernel/CUIManager.h"

#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// A 64 x 32 tile of noise whose every eighth pixel is the key, as FrameBench's, in five bits a
// channel (the hardware display's textures have one alpha bit).
class D3DBenchTile : public IKyTexture {
public:
    explicit D3DBenchTile(unsigned seed) : m_seed(seed) {}
    void WritePixels(CLockedSurface& surface) override {
        std::mt19937 rng(m_seed);
        std::vector<uint16_t> pixels(64 * 32);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 8 == 3 ? kKey : static_cast<uint16_t>(rng() & 0x7BDE);
        surface.BlitKeyed(pixels.data(), CKyRect(0, 0, 64, 32), 128, CLockedSurface::kNoColor, {0, 0});
        surface.SetTransparentColor(kKey);
    }
    bool NeedsUpload() override { return false; }

    static constexpr uint16_t kKey = 0x7C1F;

private:
    unsigned m_seed;
};

struct D3DFrameBenchWorld {
    CKyModule module{"DisplayD3DFrameBench"};
    refcount_ptr<CUIManager> manager;
    std::vector<std::unique_ptr<D3DBenchTile>> owners;
    std::vector<CKyTextureHandle> tiles;
    std::vector<uint16_t> frameFrom, frameTo;
    IKyRenderer2* renderer = nullptr;

    void Prepare() {
        setenv("KY_HEADLESS", "1", 1);
        auto* kernel = new CKyUIKernelSimple("DisplayD3DFrameBench", &module, 103, KY_IDC_ARROW);
        if (!kernel->GetWindow() || !CUIManager::Create(new CKyUIControllerSimple, kernel)) std::abort();
        manager = CUIManager::GetRef();
        const CKyPoint screen(800, 600);
        if (!manager->PlaceWindow(&screen)) std::abort();
        CKyRasterizerFactoryD3D factory;
        CDisplayDeviceList devices;
        factory.EnumerateDevices(&devices);
        if (devices.empty()) std::abort();
        CRendererCreateInfo info;
        info.device = devices[0];
        if (!CreatePresentationManager(nullptr, std::make_unique<CKyRasterizerFactoryD3D>(), manager, info))
            std::abort();
        renderer = GetPresentationManager()->GetRenderer();
        IKyTexturer2* texturer = GetPresentationManager()->GetTexturer();
        const CKyPoint size(64, 32);
        for (unsigned i = 0; i < 8; ++i) {
            owners.push_back(std::make_unique<D3DBenchTile>(i + 1));
            tiles.push_back(texturer->CreateTexture(owners.back().get(), &size, 0, 255));
            if (tiles.back().IsEmpty()) std::abort();
        }
        frameFrom.assign(800 * 600, 0x1234);
        frameTo.assign(800 * 600, 0);
        // The first frame uploads the tiles.
        Frame();
    }

    void Frame() {
        renderer->BeginFrame();
        int i = 0;
        for (int32_t y = 0; y < 600; y += 32)
            for (int32_t x = 0; x < 800; x += 64) {
                const CKyPoint at(x, y);
                renderer->DrawTexture(tiles[i++ % tiles.size()], &at, nullptr, nullptr, nullptr);
            }
        renderer->EndFrame();
    }

    void Release() {
        IKyTexturer2* texturer = GetPresentationManager()->GetTexturer();
        for (CKyTextureHandle& t : tiles)
            texturer->ReleaseTexture(t);
        ReleasePresentationManager();
        manager.reset();
        CUIManager::Shutdown();
    }
};

D3DFrameBenchWorld g_d3dFrameBench;

void BM_MemcpyFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(g_d3dFrameBench.frameTo.data(), g_d3dFrameBench.frameFrom.data(), 800 * 600 * 2);
        benchmark::DoNotOptimize(g_d3dFrameBench.frameTo.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

void BM_HardwareDisplayTileFrame(benchmark::State& state) {
    for (auto _ : state)
        g_d3dFrameBench.Frame();
}
BENCHMARK(BM_HardwareDisplayTileFrame);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_d3dFrameBench.Prepare();
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_HardwareDisplayTileFrame", "BM_MemcpyFrame");
    g_d3dFrameBench.Release();
    benchmark::Shutdown();
    return 0;
}
