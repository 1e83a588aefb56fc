// Laying out and drawing a page of 40 marked-up lines (fonts, colours, alignment, tabs, outline)
// into an 800 x 600 16-bit surface through the text engine, against drawing the same glyph bitmaps
// at positions computed beforehand (bar: at most 3 times, the two timed in turns). The last line gives the
// ratio.
#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "Interface/CFormattedTextImpl.h"
#include "Interface/CTextToken.h"
#include "TestSupport/KyBenchRatio.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds one glyph's top-left corner in surface pixels and its colour already in the surface's
// format, so drawing it needs neither layout nor conversion. The glyph is the font's own and is
// only pointed to.
struct PlacedGlyph {
    const CTextGlyph* glyph;
    int32_t x;
    int32_t y;
    uint16_t colour;
};

struct TextBenchWorld {
    CFormattedTextImpl engine;
    std::string page;
    std::vector<uint16_t> pixels;
    std::unique_ptr<CLockedSurface> surface;
    std::vector<PlacedGlyph> placed;

    void Prepare() {
        const uint32_t noAlpha = 0;
        // Without the fonts or the pixel format the timings would mean nothing, so the run aborts
        // instead of printing a ratio.
        if (!kytest::RegisterFixtureFonts() || !CColorConversion::SelectFormat(0xF800, 0x7E0, 0x1F, &noAlpha))
            std::abort();
        // Line n opens with entry n % 8, so each of the eight openings serves five of the 40
        // lines.
        const char* styles[] = {"",       "\\c255;200;000;",       "\\fBig;",
                                "\\hC;",  "\\o000;000;128;",       "\\hR;",
                                "\\s30;", "\\c000;255;064;\\fBig;"};
        for (int line = 0; line < 40; ++line) {
            page += styles[line % 8];
            page += "Line " + std::to_string(line) + " of the text page:\\tthe quick brown fox jumps\\tover";
            // Openings 1 and 7 set the text colour, so their lines also put it back; font and
            // alignment are reset after each line.
            page += line % 8 == 1 || line % 8 == 7 ? "\\c000;000;000;\\fNormal;\\hL;" : "\\fNormal;\\hL;";
            page += "\\n";
        }
        pixels.assign(800 * 600, 0);
        // The surface draws straight into the vector's memory, which therefore must not be resized
        // afterwards. The pitch is in bytes: 800 pixels of 2 bytes make 1600.
        surface = std::make_unique<CLockedSurface>(pixels.data(), CKyRect(0, 0, 800, 600), 800, 600, 1600,
                                                   0xF800, 0x7E0, 0x1F, 0);
        // Each glyph's place, from the caret before its character.
        const CKyRect rect(0, 0, 800, 600);
        const CTextElements elements = engine.BuildElements(page.c_str());
        for (const CTextElement& element : elements.list) {
            if (element.IsTab() || element.IsLineBreak() || !element.font.IsValid()) continue;
            const uint16_t colour = surface->ConvertColor(element.colour);
            for (int32_t k = 0; k < element.text.length(); ++k) {
                const CTextGlyph* glyph = element.font->GetGlyph(static_cast<uint8_t>(element.text[k]));
                if (!glyph) continue;
                CKyPoint caret;
                engine.GetCaretPos(caret, page.c_str(), element.source + k, rect);
                // The caret's y is taken as the bottom of the glyph's box: with a caret at y 20
                // and a font 12 high, the top row is 8.
                placed.push_back({glyph, caret.x, caret.y - element.font->GetHeight(), colour});
            }
        }
        // An empty list would leave the baseline with no work and make the ratio meaningless.
        if (placed.empty()) std::abort();
    }
};

TextBenchWorld g_textBench;

void DrawPrecomputedGlyphs() {
    uint16_t* pixels = g_textBench.pixels.data();
    for (const PlacedGlyph& p : g_textBench.placed) {
        const CTextGlyph& g = *p.glyph;
        // Clips at the right and bottom edges only, so the stored positions must not be negative.
        // A glyph 10 wide at x 795 draws its first 5 columns.
        for (int32_t y = 0; y < g.height && p.y + y < 600; ++y)
            for (int32_t x = 0; x < g.width && p.x + x < 800; ++x)
                if (g.IsInk(x, y)) pixels[(p.y + y) * 800 + p.x + x] = p.colour;
    }
    // Makes the compiler treat the pixel writes as seen, so it cannot drop them.
    benchmark::ClobberMemory();
}

void LayoutAndDrawPage() {
    CKyPoint end;
    g_textBench.engine.DrawText(end, g_textBench.surface.get(), g_textBench.page.c_str(),
                                CKyRect(0, 0, 800, 600), false);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
}

void BM_PrecomputedGlyphs(benchmark::State& state) {
    for (auto _ : state)
        DrawPrecomputedGlyphs();
}
BENCHMARK(BM_PrecomputedGlyphs);

void BM_LayoutAndDrawPage(benchmark::State& state) {
    for (auto _ : state)
        LayoutAndDrawPage();
}
BENCHMARK(BM_LayoutAndDrawPage);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Has to come before any benchmark runs, since both timed functions read the world it fills.
    g_textBench.Prepare();
    kytest::RegisterInTurns(
        "BM_LayoutAndDrawPage", "BM_PrecomputedGlyphs",
        {.measured = kytest::Always(LayoutAndDrawPage), .baseline = kytest::Always(DrawPrecomputedGlyphs)});
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only prints the comparison; main itself returns 0 whatever the ratio.
    reporter.PrintBar("BM_LayoutAndDrawPage", "BM_PrecomputedGlyphs", 3.0);
    benchmark::Shutdown();
    return 0;
}
