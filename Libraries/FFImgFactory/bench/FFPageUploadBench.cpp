// Uploading a page of an image pack (the page picture's Load into the 8-bit staging pixels, then
// their conversion to 16 bits) against decoding the same PNG with the PNG reader alone (bar: at most 1.5
// times, the two timed in turns).
#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "FFImgFactory/CFFContents.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "FFImgFactory/FFImg.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"
#include "TestSupport/KyBenchRatio.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Room for 16 x 16 pictures of 64 a side, so the 256 pictures of PrepareUpload fill the page
// exactly.
constexpr int32_t kBenchPage = 1024;

// Shared by both measurements. Members go in reverse order, so the contents are destroyed before
// the pack they read from.
struct UploadBench {
    std::string path = "/tmp/bench_ffpageupload_" + std::to_string(getpid()) + ".ff";
    std::unique_ptr<CNamedRecordDb> db;
    std::unique_ptr<CFFContents> contents;
    FFPageDescRef desc;
    uint32_t pageId = 0;
    std::vector<uint8_t> png;
    std::vector<uint8_t> pixels8 = std::vector<uint8_t>(kBenchPage * kBenchPage);
    std::vector<uint16_t> pixels16 = std::vector<uint16_t>(kBenchPage * kBenchPage);
    ~UploadBench() { std::remove(path.c_str()); }
};
// Null until PrepareUpload has built and read the page; both measured functions use it unchecked.
UploadBench* g_upload = nullptr;

// One page filled with 64 x 64 pictures of stripes and holes, as packed art looks.
bool PrepareUpload() {
    // Static, because the benchmarks use it through g_upload long after this function has
    // returned.
    static UploadBench bench;
    CFFPackWriter writer;
    // Pieces as large as the pictures, so that each picture stays in one piece.
    writer.SetLimits(kBenchPage, 64);
    std::vector<uint8_t> palette(1024);
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<uint8_t>(i);
        palette[4 * i + 1] = static_cast<uint8_t>(i * 3);
        palette[4 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    writer.SetImageFormat(palette.data(), 0, 255);
    std::vector<uint8_t> picture(64 * 64);
    // Numbers from 1000 to 1255 all have four digits, so the byte order of the names is also their
    // number order.
    for (int n = 0; n < 256; ++n) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int dx = x - 32, dy = y - 32;
                // Pixels more than 30 from the centre (30 * 30 = 900) get index 0, the transparent
                // one; the stripes use 1 to 200 and so never make a hole by chance.
                picture[y * 64 + x] =
                    dx * dx + dy * dy > 900 ? 0 : static_cast<uint8_t>(1 + (x / 3 + y / 5 + n) % 200);
            }
        if (!writer.AddImage("P" + std::to_string(1000 + n), 64, 64, picture.data(), 64)) return false;
    }
    if (!writer.Write(bench.path.c_str())) return false;
    bench.db.reset(CNamedRecordDb::Open(bench.path.c_str()));
    if (!bench.db) return false;
    bench.contents = std::make_unique<CFFContents>(bench.db.get());
    if (!bench.contents->Init(true) || bench.contents->GetImageNames().empty()) return false;
    bench.desc = bench.contents->GetPageDesc(0, false);
    bench.pageId = bench.contents->GetPageId(0);
    // The pixel buffers and the staging surface are laid out for the full page, so a page of
    // another size cannot be measured.
    if (!bench.desc || bench.desc->width != kBenchPage || bench.desc->height != kBenchPage) return false;
    // The PNG is fetched once here, so the baseline decodes from memory and its time holds no file
    // access.
    bench.png.resize(bench.db->GetRecordSizeByKey(bench.pageId));
    const int fd = bench.db->OpenRecordFileByKey(bench.pageId);
    const bool read =
        fd >= 0 && ::read(fd, bench.png.data(), bench.png.size()) == static_cast<ssize_t>(bench.png.size());
    // Closed after a short read as well; the result is returned afterwards.
    if (fd >= 0) close(fd);
    g_upload = &bench;
    return read;
}

// The PNG decoded by the reader alone; false when it fails.
bool DecodePng(IKyPng& png) {
    // Decodes into the same 8-bit buffer that UploadPage stages in, with the page width as pitch.
    const bool read = png.Read8(g_upload->png.data(), static_cast<uint32_t>(g_upload->png.size()),
                                g_upload->pixels8.data(), kBenchPage, kBenchPage);
    benchmark::DoNotOptimize(g_upload->pixels8.data());
    return read;
}

// The page's picture loaded into the 8-bit staging pixels and converted to 16 bits.
void UploadPage(FFImg& page) {
    // The staging surface is only a view of pixels8, so the conversion can read straight from that
    // buffer once Load has filled it. The target pitch is in bytes, two for each 16-bit pixel.
    const CColorConversion::IImpl& convert = CColorConversion::Get(CColorConversion::RGB565);
    const CKyRect rect(0, 0, kBenchPage, kBenchPage);
    CLockedSurface staging(g_upload->pixels8.data(), rect, kBenchPage, kBenchPage, kBenchPage,
                           g_upload->desc->palette);
    page.Load(staging);
    convert.Palette8ToPixels(g_upload->pixels8.data(), kBenchPage, staging.GetPalette(),
                             g_upload->pixels16.data(), kBenchPage * 2, rect);
    benchmark::DoNotOptimize(g_upload->pixels16.data());
}

void BM_DecodePng(benchmark::State& state) {
    // One reader serves all rounds, which keeps its creation out of the timing.
    const std::unique_ptr<IKyPng> png = KyPngCreate();
    for (auto _ : state)
        if (!DecodePng(*png)) state.SkipWithError("decode failed");
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_UploadPage(benchmark::State& state) {
    FFImg page(g_upload->db.get(), g_upload->pageId, g_upload->desc);
    for (auto _ : state)
        UploadPage(page);
}
BENCHMARK(BM_UploadPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Must come before anything that reads g_upload, the picture built below included.
    if (!PrepareUpload()) {
        std::fprintf(stderr, "FFPageUpload: the page could not be prepared\n");
        return 1;
    }
    // Shared pointers, so that the lambdas registered below keep the picture and the reader alive
    // for as long as they are held.
    auto page = std::make_shared<FFImg>(g_upload->db.get(), g_upload->pageId, g_upload->desc);
    std::shared_ptr<IKyPng> png = KyPngCreate();
    // DecodePng reports success as a bool while UploadPage returns nothing, hence the wrapper
    // around the measured side alone.
    kytest::RegisterInTurns("BM_UploadPage", "BM_DecodePng",
                            {.measured = kytest::Always([page] { UploadPage(*page); }),
                             .baseline = [png] { return DecodePng(*png); }});
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintBar("BM_UploadPage", "BM_DecodePng", 1.5);
    benchmark::Shutdown();
    return 0;
}
