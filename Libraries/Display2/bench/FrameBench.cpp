// A whole frame of the software display through the renderer against memcpy of one frame's bytes in
// the same run: BeginFrame, 800 x 600 covered with colour-keyed 64 x 32 tiles (eight textures)
// through DrawTexture, and EndFrame, which prepares the textures and replays the batch on the
// display (bar: at most three times the memcpy). The window system's part, showing the finished
// picture in the main window, is measured apart: the same frame shown, its ratio printed.
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/CLockedSurface.h"
#include "Display2/CRendererImpl.h"
#include "Display2/impl/CDisplayDDraw.h"
#include "Display2/IKyTexture.h"
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"

#include "TestSupport/KyBenchRatio.h"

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

// The software display with the window's part of EndFrame left out, for measuring the frame alone:
// everything else goes to the display itself. Opaque and keyed blits hold no lock across calls, so
// there is nothing for its EndFrame to release.
class FrameBenchUnshown : public IKyRasterizer {
public:
    explicit FrameBenchUnshown(IKyRasterizer* display) : m_d(display) {}
    bool IsModeSupported(const CDisplayMode* mode) override { return m_d->IsModeSupported(mode); }
    bool SetMode(const CDisplayMode* mode) override { return m_d->SetMode(mode); }
    CDisplayMode* GetMode(CDisplayMode* out) override { return m_d->GetMode(out); }
    void GetDeviceInfo(CDisplayDeviceInfo* out) override { m_d->GetDeviceInfo(out); }
    CKyPoint* GetScreenSize(CKyPoint* out) override { return m_d->GetScreenSize(out); }
    void BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) override {
        m_d->BeginVirtualScreen(rect, offset);
    }
    void EndVirtualScreen() override { m_d->EndVirtualScreen(); }
    bool IsVirtualScreen() override { return m_d->IsVirtualScreen(); }
    bool IsFullScreen() override { return m_d->IsFullScreen(); }
    void ShowDesktop() override { m_d->ShowDesktop(); }
    void BeginFrame() override { m_d->BeginFrame(); }
    void EndFrame() override { shown ? m_d->EndFrame() : void(); }
    void SetSoftwareBlending(bool on) override { m_d->SetSoftwareBlending(on); }
    void SetStippleBlending(bool on) override { m_d->SetStippleBlending(on); }
    bool HasHardwareBlending() override { return m_d->HasHardwareBlending(); }
    void BlitTexture(CDisplaySurface* texture, const CKyPoint* srcPos, const CKyPoint* screenPos,
                     const CKyPoint* size, uint16_t blend) override {
        m_d->BlitTexture(texture, srcPos, screenPos, size, blend);
    }
    CKyPoint* GetMaxTextureSize(CKyPoint* out) override { return m_d->GetMaxTextureSize(out); }
    SurfaceDecomp* CreateDecompressor(SurfaceDecomp** out, CDisplayPalette* palette, const CKyPoint* size,
                                      int32_t bits) override {
        return m_d->CreateDecompressor(out, palette, size, bits);
    }
    void CreateTextureSurface(refcount_ptr<CDisplaySurface>* out, const CKyPoint* size, const int32_t* hint,
                              uint16_t blend, bool videoMemoryOnly) override {
        m_d->CreateTextureSurface(out, size, hint, blend, videoMemoryOnly);
    }
    void EvictTextures() override { m_d->EvictTextures(); }
    void GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) override {
        m_d->GetPixelMasks(red, green, blue, alpha);
    }
    void CreatePalette(refcount_ptr<CDisplayPalette>* out, const uint8_t* entries) override {
        m_d->CreatePalette(out, entries);
    }
    bool LoadTextureSurface(CDisplaySurface* texture, const CKyRect* rect, uint16_t blend) override {
        return m_d->LoadTextureSurface(texture, rect, blend);
    }
    bool CaptureScreen24(void* buffer, int32_t pitch, const CKyRect* rect) override {
        return m_d->CaptureScreen24(buffer, pitch, rect);
    }
    bool CheckDevice(int32_t value) override { return m_d->CheckDevice(value); }

    // Whether EndFrame shows the frame in the window.
    bool shown = true;

private:
    std::unique_ptr<IKyRasterizer> m_d;
};

class FrameBenchFactory : public IKyRasterizerFactory {
public:
    IKyRasterizer* CreateRasterizer(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                                    const CDisplayMode* mode, const CKyPoint& minimumSize,
                                    int32_t refreshRate, uint8_t optionA, bool optionB, bool optionC,
                                    bool optionD) override {
        IKyRasterizer* d = m_software.CreateRasterizer(log, window, device, mode, minimumSize, refreshRate,
                                                       optionA, optionB, optionC, optionD);
        made = d ? new FrameBenchUnshown(d) : nullptr;
        return made;
    }
    bool IsDirectDraw7Available() override { return true; }

    FrameBenchUnshown* made = nullptr;

private:
    CKyRasterizerFactoryDDraw m_software;
};

struct FrameBenchWorld {
    CKyModule module{"FrameBench"};
    refcount_ptr<CUIManager> ui;
    refcount_ptr<CKyPresentationManager> pm;
    std::vector<std::unique_ptr<FrameBenchTile>> owners;
    std::vector<CKyTextureHandle> tiles;
    std::vector<uint16_t> screenFrom, screenTo;
    FrameBenchUnshown* display = nullptr;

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
        auto factory = std::make_unique<FrameBenchFactory>();
        FrameBenchFactory* made = factory.get();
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

void BM_MemcpyFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(g_frameBench.screenTo.data(), g_frameBench.screenFrom.data(), 800 * 600 * 2);
        benchmark::DoNotOptimize(g_frameBench.screenTo.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

void BM_TiledFrame(benchmark::State& state) {
    g_frameBench.display->shown = false;
    for (auto _ : state) {
        g_frameBench.Frame();
        benchmark::ClobberMemory();
    }
    g_frameBench.display->shown = true;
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
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TiledFrame", "BM_MemcpyFrame", 3.0);
    reporter.PrintRatio("BM_TiledFrameShown", "BM_MemcpyFrame");
    g_frameBench.Release();
    benchmark::Shutdown();
    return 0;
}
