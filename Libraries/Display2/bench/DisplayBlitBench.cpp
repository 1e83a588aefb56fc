// The software display's hot paths against memcpy of the same bytes in the same run: a colour-keyed
// blit of a full 800 x 600 screen through BlitTexture (bar: at most twice the memcpy, the two timed in
// turns), the 50 % mix of the same texture, and the conversion of an 8-bit 1152 x 1152 picture through its
// palette (against memcpy of the 16-bit bytes it writes). The last lines give the ratios.
#include "Display2/CColorConversion.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/impl/CDisplayDDraw.h"
#include "PlatformWindow/KyMainWindow.h"

#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Everything the benchmarks share, filled once by Prepare before the first of them runs. Members
// are destroyed in reverse order, so the surfaces go before the display that made them, and the
// display before its window.
struct BlitBenchWorld {
    std::unique_ptr<ky::MainWindow> window;
    std::unique_ptr<IKyRasterizer> display;
    refcount_ptr<CDisplaySurface> opaque, half;
    std::vector<uint16_t> screenFrom, screenTo;
    std::vector<uint8_t> indices;
    std::vector<uint16_t> converted;
    // 256 entries of four bytes.
    uint8_t palette[1024] = {};

    // A texture whose every eighth pixel is the key, the rest a noise of colours.
    refcount_ptr<CDisplaySurface> Texture(uint16_t blend) {
        const CKyPoint size(800, 600);
        const int32_t hint = 0;
        refcount_ptr<CDisplaySurface> t;
        display->CreateTextureSurface(&t, &size, &hint, blend, false);
        IKyRasterizer::SurfaceDecomp* raw = nullptr;
        display->CreateDecompressor(&raw, nullptr, &size, 16);
        std::unique_ptr<IKyRasterizer::SurfaceDecomp> staging(raw);
        CLockedSurface* s = staging->GetSurface();
        // The fixed seed gives both textures the same pixels in every run, so they differ only in
        // their blend value.
        std::mt19937 rng(5);
        std::vector<uint16_t> pixels(800 * 600);
        // The mask 0xF7DE clears the lowest bit of each 5-6-5 channel, while the key 0xF81F has
        // the lowest red and blue bits set. Noise can therefore never equal the key, and exactly
        // 60,000 of the 480,000 pixels are transparent.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 8 == 3 ? 0xF81F : static_cast<uint16_t>(rng() & 0xF7DE);
        s->BlitKeyed(pixels.data(), CKyRect(0, 0, 800, 600), 1600, CLockedSurface::kNoColor, {0, 0});
        s->SetTransparentColor(0xF81F);
        // Released ahead of the end of its scope, so that no staging object is alive while the
        // texture is loaded below.
        staging.reset();
        const CKyRect rect(0, 0, 800, 600);
        display->LoadTextureSurface(t.get(), &rect, blend);
        return t;
    }

    void Prepare() {
        setenv("KY_HEADLESS", "1", 1);
        window = ky::MainWindow::Create("DisplayBlitBench");
        // A failed step aborts, as a ratio taken from a half-built world would mean nothing.
        if (!window || !window->PlaceWindowed({800, 600})) std::abort();
        CKyRasterizerFactoryDDraw factory;
        CDisplayDeviceList devices;
        factory.EnumerateDevices(&devices);
        if (devices.empty()) std::abort();
        display.reset(factory.CreateRasterizer(nullptr, window.get(), devices[0], nullptr, CKyPoint(800, 600),
                                               0, 0, true, false, false));
        const uint32_t noAlpha = 0;
        // Selects 5-6-5 pixels without alpha, the layout that the key and the noise mask in
        // Texture are written for.
        if (!display || !CColorConversion::SelectFormat(0xF800, 0x7E0, 0x1F, &noAlpha)) std::abort();
        opaque = Texture(255);
        half = Texture(128);
        if (!opaque || !half) std::abort();
        // Filling both buffers also touches their memory, so the timed copies do not pay for its
        // first use.
        screenFrom.assign(800 * 600, 0x1234);
        screenTo.assign(800 * 600, 0);
        std::mt19937 rng(9);
        indices.resize(1152 * 1152);
        for (uint8_t& i : indices)
            i = static_cast<uint8_t>(rng());
        for (uint8_t& p : palette)
            p = static_cast<uint8_t>(rng());
        converted.assign(1152 * 1152, 0);
        // This frame stays open through all the benchmarks until main calls EndFrame, so neither
        // call is part of a measured time.
        display->BeginFrame();
    }
};

BlitBenchWorld g_blitBench;

// The baseline copies 800 x 600 pixels of two bytes, 960,000 bytes. The two calls after the copy
// keep the compiler from dropping it as unused.
void MemcpyScreen() {
    std::memcpy(g_blitBench.screenTo.data(), g_blitBench.screenFrom.data(), 800 * 600 * 2);
    benchmark::DoNotOptimize(g_blitBench.screenTo.data());
    benchmark::ClobberMemory();
}

// One origin serves as both points, so the whole texture covers the whole screen.
void KeyedBlitScreen() {
    const CKyPoint origin(0, 0), size(800, 600);
    g_blitBench.display->BlitTexture(g_blitBench.opaque.get(), &origin, &origin, &size, 255);
    benchmark::ClobberMemory();
}

void BM_MemcpyScreen(benchmark::State& state) {
    for (auto _ : state)
        MemcpyScreen();
}
BENCHMARK(BM_MemcpyScreen);

void BM_KeyedBlitScreen(benchmark::State& state) {
    for (auto _ : state)
        KeyedBlitScreen();
}
BENCHMARK(BM_KeyedBlitScreen);

// Uses the texture made with blend 128 and passes the same value to the blit; 128 of 255 is about
// one half.
void BM_HalfMixScreen(benchmark::State& state) {
    const CKyPoint origin(0, 0), size(800, 600);
    for (auto _ : state) {
        g_blitBench.display->BlitTexture(g_blitBench.half.get(), &origin, &origin, &size, 128);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HalfMixScreen);

void BM_MemcpyPalettePicture(benchmark::State& state) {
    // Made outside the loop, so its allocation and filling are not timed.
    std::vector<uint16_t> from(1152 * 1152, 7);
    for (auto _ : state) {
        std::memcpy(g_blitBench.converted.data(), from.data(), 1152 * 1152 * 2);
        benchmark::DoNotOptimize(g_blitBench.converted.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPalettePicture);

void BM_Palette8ToPixels(benchmark::State& state) {
    for (auto _ : state) {
        // The row lengths are in bytes: 1152 for one-byte indices, 2304 for the two-byte pixels
        // written.
        CColorConversion::Palette8ToPixels(g_blitBench.indices.data(), 1152, g_blitBench.palette,
                                           g_blitBench.converted.data(), 2304, CKyRect(0, 0, 1152, 1152));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Palette8ToPixels);

} // namespace

int main(int argc, char** argv) {
    // Takes the library's own options out of argv; whatever is left is unknown and ends the
    // program before a window is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_blitBench.Prepare();
    // Timing the two in turns lets a change in the machine's speed during the run fall on both
    // sides of the ratio.
    kytest::RegisterInTurns(
        "BM_KeyedBlitScreen", "BM_MemcpyScreen",
        {.measured = kytest::Always(KeyedBlitScreen), .baseline = kytest::Always(MemcpyScreen)});
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With a memcpy of 0.1 ms, the keyed blit may take up to 0.2 ms. The ratios need the results
    // gathered by the run above, and main returns 0 whatever they are.
    reporter.PrintBar("BM_KeyedBlitScreen", "BM_MemcpyScreen", 2.0);
    reporter.PrintRatio("BM_HalfMixScreen", "BM_MemcpyScreen");
    reporter.PrintRatio("BM_Palette8ToPixels", "BM_MemcpyPalettePicture");
    // Closes the frame that Prepare opened.
    g_blitBench.display->EndFrame();
    benchmark::Shutdown();
    return 0;
}
