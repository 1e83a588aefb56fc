// The minimap of the large sample scenario ("S003SC0000", 144 x 144): its flat map rendered whole
// into its 576 x 288 texture (ground, marks and fog), against memcpy of the same 16-bit pixels (bar: at most
// 20 times, the two timed in turns); and, for comparison, the model filled again from the scenario (every
// cell's ground and every object's mark), as a full map redraw does.
#include "Display2/CColorConversion.h"
#include "Display2/CFlatMap.h"
#include "Display2/CLockedSurface.h"
#include "PalMapLib/PalMap.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleImgs/SamplePalMap.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorScenarioObject.h"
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

[[noreturn]] void PalMapBenchFail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

struct PalMapWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    refcount_ptr<CPalMapData> palMap;
    CKyPoint textureSize;
    std::vector<uint16_t> pixels;

    PalMapWorld() {
        const uint32_t alpha = 0;
        CColorConversion::SelectFormat(0xF800, 0x7E0, 0x1F, &alpha);
        std::string error;
        if (!game.Build("bench_palmap", error)) PalMapBenchFail("the sample game cannot be built: " + error);
        map = CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error);
        if (!map) PalMapBenchFail("the large sample scenario cannot be built: " + error);
        if (!WriteSamplePalMap(game.Path() + "/PalMap.ff", SamplePalMapRecords(), error))
            PalMapBenchFail("the minimap pack: " + error);
        const CNorvastMap* grid = GetNorvastMap(map.get());
        if (!grid || !PalMapCreate(grid->GetSide(), game.Path().c_str()))
            PalMapBenchFail("the minimap cannot be made");
        palMap = GetIsoViewHolder();
        Fill();
        // A quarter of the map unexplored, as early in a game.
        for (int32_t y = 0; y < grid->GetSide() / 2; ++y)
            for (int32_t x = 0; x < grid->GetSide() / 2; ++x)
                PalMapSetCellFog(CKyPoint(x, y), true);
        textureSize = palMap->GetFlatMap()->GetTextureSize();
        pixels.resize(static_cast<size_t>(textureSize.x) * textureSize.y);
    }

    ~PalMapWorld() {
        palMap = {};
        PalMapReset();
    }

    // The model from the scenario: ground of every cell, then the marks of every kind of object.
    void Fill() {
        const CNorvastMap* grid = GetNorvastMap(map.get());
        PalMapClear();
        for (int32_t x = 0; x < grid->GetSide(); ++x)
            for (int32_t y = 0; y < grid->GetSide(); ++y)
                PalMapSetCellGround(CKyPoint(x, y), grid, map.get());
        for (int type : {kIdTypeFortification, kIdTypeStack, kIdTypeCrystal, kIdTypeRuin, kIdTypeLandmark})
            for (iterator_omap it(map.get(), type); !it.IsEnd(); it.Next())
                PalMapUpdateObject(it.GetObject(), nullptr, map.get(), true);
        if (const CNorMountains* mountains = GetMountains(map.get()))
            for (const auto& piece : mountains->GetPieces())
                PalMapUpdateMountain(piece.second, true);
    }

    void Render() {
        CLockedSurface surface(pixels.data(), CKyRect(0, 0, textureSize.x, textureSize.y), textureSize.x,
                               textureSize.y, textureSize.x * 2, 0xF800, 0x7E0, 0x1F, 0);
        palMap->GetFlatMap()->GetTexture()->WritePixels(surface);
    }
};

PalMapWorld& ThePalMap() {
    static PalMapWorld world;
    return world;
}

// The minimap's texture of 16-bit pixels copied.
struct MemcpyPalMapTexture {
    std::vector<uint16_t> from, to;
    MemcpyPalMapTexture() {
        const CKyPoint size = ThePalMap().textureSize;
        from.assign(static_cast<size_t>(size.x) * size.y, 0x1234);
        to.resize(from.size());
    }
    void operator()() {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
};

void PalMapRender() {
    PalMapWorld& world = ThePalMap();
    world.Render();
    benchmark::DoNotOptimize(world.pixels.data());
    benchmark::ClobberMemory();
}

void BM_MemcpyPalMapTexture(benchmark::State& state) {
    MemcpyPalMapTexture copy;
    for (auto _ : state)
        copy();
}

void BM_PalMapRender(benchmark::State& state) {
    for (auto _ : state)
        PalMapRender();
    state.counters["marks"] =
        static_cast<double>(ThePalMap().palMap->GetFlatMap()->GetObjectsInDrawOrder().size());
}

void BM_PalMapFillFromScenario(benchmark::State& state) {
    PalMapWorld& world = ThePalMap();
    for (auto _ : state)
        world.Fill();
}

} // namespace

BENCHMARK(BM_MemcpyPalMapTexture);
BENCHMARK(BM_PalMapRender);
BENCHMARK(BM_PalMapFillFromScenario);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ThePalMap();
    kytest::RegisterInTurns(
        "BM_PalMapRender", "BM_MemcpyPalMapTexture",
        {.measured = kytest::Always(PalMapRender), .baseline = kytest::Always(MemcpyPalMapTexture{})});
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintBar("BM_PalMapRender", "BM_MemcpyPalMapTexture", 20);
    reporter.PrintRatio("BM_PalMapFillFromScenario", "BM_MemcpyPalMapTexture");
    benchmark::Shutdown();
    return 0;
}
