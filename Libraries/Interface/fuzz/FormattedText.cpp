// Takes the input as marked-up text (up to 128 bytes, to its first zero) and puts it through every
// operation of the text engine, the position queries at every position, with the fixture fonts
// registered. Drawing goes into a surface that covers only the inner part of its memory, with
// rectangles inside and far beyond it: the border must stay untouched. Every position answered
// must lie inside the text.
#include "Display2/CLockedSurface.h"
#include "Interface/CFormattedTextImpl.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the loop over the positions below to at most 129 rounds.
constexpr size_t kTextFuzzMaxLength = 128;
constexpr int32_t kTextFuzzWidth = 64;
constexpr int32_t kTextFuzzHeight = 48;
constexpr uint16_t kTextFuzzGuard = 0xA5A5;

// The position of the closing zero, text + length, counts as inside, so for an empty text the only
// accepted answer is text itself.
void CheckInside(const char* p, const char* text, size_t length) {
    if (p < text || p > text + length) __builtin_trap();
}

} // namespace

// Seeds: texts that use every code.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Seeds are written only when the variable names a folder; a file that cannot be opened is
    // skipped, and fuzzing goes on either way.
    const char* folder = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (!folder) return 0;
    const char* seeds[] = {
        "ab cd\\nef\\tgh",
        "\\c255;000;000;red \\b000;255;000;\\o000;000;255;outlined\\hC;centre\\hR;right",
        "\\vB;\\fBig;big\\fNormal; \\s25;a\\tb\\mL10;margin \\mR5;right\\p20;indent words here",
        "\\vC;text\\-;\\c000;000;000;literal\tand tab\r\nline",
    };
    int n = 0;
    for (const char* seed : seeds) {
        const std::string path = std::string(folder) + "/seed" + std::to_string(n++) + ".txt";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seed, 1, std::strlen(seed), f);
            std::fclose(f);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool fonts = kytest::RegisterFixtureFonts();
    if (!fonts) __builtin_trap();
    std::string input(reinterpret_cast<const char*>(data), std::min(size, kTextFuzzMaxLength));
    // Cutting at the first zero makes the engine's end of text and `length` agree: the bytes 'a',
    // 0, 'b' give length 1. The checked pointers all refer to this string, so it must stay
    // unchanged until the end.
    const std::string owned(input.c_str()); // to the first zero
    const char* text = owned.c_str();
    const size_t length = owned.size();

    CFormattedTextImpl engine;
    engine.SetDefaultColour(0xFFFFFF);
    // The parity is that of the whole input, not of the cut text, so bytes after a zero can still
    // switch the outline.
    engine.SetOutlineAll(size % 2 == 1);

    std::vector<uint16_t> pixels(static_cast<size_t>(kTextFuzzWidth) * kTextFuzzHeight, kTextFuzzGuard);
    // Leaves a border of 3 columns at each side and 2 rows above and below: x runs from 3 to 60
    // and y from 2 to 45, as the far edges are exclusive.
    const CKyRect area(3, 2, kTextFuzzWidth - 3, kTextFuzzHeight - 2);
    for (int32_t y = area.y1; y < area.y2; ++y)
        for (int32_t x = area.x1; x < area.x2; ++x)
            pixels[static_cast<size_t>(y) * kTextFuzzWidth + x] = 0;
    CLockedSurface surface(pixels.data(), area, kTextFuzzWidth, kTextFuzzHeight, kTextFuzzWidth * 2, 0xF800,
                           0x07E0, 0x001F, 0);
    // The first rectangle starts at 0,0 and so overlaps the border, the second reaches far beyond
    // the memory, the third is a single pixel and the last is empty.
    const CKyRect rects[] = {CKyRect(0, 0, 40, 30), CKyRect(5, 5, 100000, 100000), CKyRect(0, 0, 1, 1),
                             CKyRect(0, 0, 0, 0)};
    CKyPoint out;
    for (const CKyRect& rect : rects) {
        engine.DrawText(out, &surface, text, rect, false);
        engine.DrawText(out, &surface, text, rect, true);
    }
    for (int32_t y = 0; y < kTextFuzzHeight; ++y)
        for (int32_t x = 0; x < kTextFuzzWidth; ++x)
            if (!(x >= area.x1 && x < area.x2 && y >= area.y1 && y < area.y2) &&
                pixels[static_cast<size_t>(y) * kTextFuzzWidth + x] != kTextFuzzGuard)
                __builtin_trap();

    std::vector<const char*> list;
    const CKyRect layout(0, 0, 40, 100);
    engine.GetLineStarts(list, text, layout);
    for (size_t i = 0; i < list.size(); ++i) {
        CheckInside(list[i], text, length);
        // Line starts may repeat but must not go backwards.
        if (i > 0 && list[i] < list[i - 1]) __builtin_trap();
    }
    engine.GetWordEnds(list, text);
    for (const char* p : list)
        CheckInside(p, text, length);
    // The end of the text is a position too, hence <= and one round even for an empty text.
    for (size_t i = 0; i <= length; ++i) {
        const char* position = text + i;
        engine.GetCaretPos(out, text, position, layout);
        CheckInside(engine.GetCharAbove(text, position, layout), text, length);
        CheckInside(engine.GetCharBelow(text, position, layout), text, length);
        engine.GetHeightAt(text, position);
        engine.GetWordEndsIn(list, text, position, text + length);
        for (const char* p : list)
            CheckInside(p, text, length);
    }
    engine.Measure(out, text);
    // The width must be at least 1 even when the text is empty, while a height of 0 is accepted.
    if (engine.GetWidth(text) < 1 || engine.GetHeight(text, 30) < 0) __builtin_trap();
    std::vector<uint32_t> colours;
    engine.CollectColours(text, colours);
    engine.CollectBackColours(text, colours);
    engine.CollectOutlineColours(text, colours);
    CheckInside(engine.SkipMarkup(text), text, length);

    // The writer's codes around the text read back as codes.
    IFormatString* writer = engine.GetFormatString();
    b_s marked;
    // The colour varies with the length: 2 characters give 0x020406, and the longest text, 128,
    // gives 0x810180, which still fits in 24 bits.
    writer->AddColour(marked, static_cast<uint32_t>(length * 0x010203), text);
    // The fuzzed text serves as the font name. From here on the source text lies in `marked`
    // itself, so the writer is also run with its input and output sharing one string.
    writer->AddFont(marked, text, marked.c_str());
    // Texts shorter than 5 characters give a negative margin.
    writer->AddMargin(marked, length % 2 == 0, static_cast<int32_t>(length) - 5, marked.c_str());
    writer->AddTabs(marked, 2, marked.c_str());
    engine.DrawText(out, &surface, marked.c_str(), rects[1], false);
    return 0;
}
