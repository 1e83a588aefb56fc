// Reads the input as a font file. A font that loads measures every character and draws all 256 of
// them, outlined, into a small surface: once with the pen inside the memory, once with a pen far
// beyond it clipped to the memory. Nothing may be written outside the memory's inner area.
#include "Interface/CTextFont.h"
#include "Interface/CTextFontWriter.h"
#include "TestSupport/KyFuzzScratch.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFontFuzzWidth = 40;
constexpr int32_t kFontFuzzHeight = 24;
constexpr uint16_t kFontFuzzGuard = 0x5A5A;

} // namespace

// Seeds: the fixture fonts, and a small font with a wide glyph and a pitch wider than it needs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (!folder) return 0;
    kytest::MakeFixtureFont(kytest::kFixtureNormal).Write((std::string(folder) + "/normal.mft").c_str());
    kytest::MakeFixtureFont(kytest::kFixtureBig).Write((std::string(folder) + "/big.mft").c_str());
    CTextFontWriter small;
    small.SetName("S");
    small.SetMetrics(3, 1);
    CTextFontWriter::CGlyph& wide = small.AddGlyph('w', 12, 4);
    for (int32_t x = 0; x < 12; ++x)
        CTextFontWriter::SetInk(wide, x, x % 4);
    CTextFontWriter::CGlyph padded;
    padded.width = 3;
    padded.height = 2;
    padded.pitch = 3;
    padded.bits = {0xE0, 0, 0, 0xA0, 0, 0};
    small.SetGlyph(0, padded);
    small.Write((std::string(folder) + "/small.mft").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kytest::FuzzScratchFile scratch("MftFontLoad", ".mft");
    if (!scratch.Write(data, size)) return 0;
    CTextFont font;
    const bool loaded = font.Load(scratch.Path().c_str());
    CTextFont fromMemory;
    if (fromMemory.LoadFromMemory(data, size) != loaded) __builtin_trap();
    if (!loaded) return 0;

    char all[256];
    for (int c = 0; c < 255; ++c)
        all[c] = static_cast<char>(c + 1);
    all[255] = '\0';
    CKyPoint out;
    font.Measure(out, all, -1);
    for (int c = 0; c < 256; ++c) {
        const char one = static_cast<char>(c);
        font.Measure(out, &one, 1);
    }

    // The memory has a guard border of 2 pixels that no drawing may touch.
    std::vector<uint16_t> pixels(static_cast<size_t>(kFontFuzzWidth) * kFontFuzzHeight, kFontFuzzGuard);
    const CKyRect inner(2, 2, kFontFuzzWidth - 2, kFontFuzzHeight - 2);
    for (int32_t y = inner.y1; y < inner.y2; ++y)
        for (int32_t x = inner.x1; x < inner.x2; ++x)
            pixels[static_cast<size_t>(y) * kFontFuzzWidth + x] = 0;
    const int32_t pitch = kFontFuzzWidth * 2;
    for (int row = 0; row < 16; ++row) {
        char line[17] = {};
        for (int i = 0; i < 16; ++i)
            line[i] = static_cast<char>(row * 16 + i);
        // Character 0 ends a string: the first row is drawn from character 1 with a length.
        const char* text = row == 0 ? line + 1 : line;
        font.DrawText(out, pixels.data(), pitch, inner, inner, row % 2 == 0, 1, 2, true, text, 16);
        font.DrawTextClipped(out, pixels.data(), pitch,
                             CKyRect(inner.x1 + row, inner.y1 + row, 100000, 100000), inner, inner, false, 3,
                             4, row % 3 == 0, text, -1);
    }
    for (int32_t y = 0; y < kFontFuzzHeight; ++y)
        for (int32_t x = 0; x < kFontFuzzWidth; ++x)
            if (!(x >= inner.x1 && x < inner.x2 && y >= inner.y1 && y < inner.y2) &&
                pixels[static_cast<size_t>(y) * kFontFuzzWidth + x] != kFontFuzzGuard)
                __builtin_trap();
    return 0;
}
