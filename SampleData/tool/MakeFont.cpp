// MakeFont <font file> <pixel height> <name> <out.mft>: renders the bytes 32 to 255, each taken as a
// Windows-1252 character (the code page of the program's texts), with FreeType in one-bit mode and
// writes them as a bitmap font named <name>. Every glyph fills a cell of the font's line height and
// of its own advance; bytes without a character, or whose character the font lacks, get no glyph.
#include "Interface/CTextFontWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Unicode of the bytes 0x80 to 0x9F in Windows-1252; 0 where the code page has no character.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t MfUnicode(uint8_t c) {
    return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
}

// 26.6 fixed point to whole pixels, rounded up for extents.
int32_t MfCeil(FT_Pos v) {
    return static_cast<int32_t>((v + 63) >> 6);
}

bool MfRender(FT_Face face, int32_t pixelHeight, const char* name, const char* out) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight))) {
        std::fprintf(stderr, "MakeFont: the font has no size of %d pixels\n", pixelHeight);
        return false;
    }
    const int32_t ascent = MfCeil(face->size->metrics.ascender);
    const int32_t descent = MfCeil(-face->size->metrics.descender);
    const int32_t height = ascent + descent;
    CTextFontWriter writer;
    writer.SetName(name);
    writer.SetMetrics(ascent, descent);
    for (int byte = 32; byte < 256; ++byte) {
        const uint8_t c = static_cast<uint8_t>(byte);
        const uint32_t code = MfUnicode(c);
        const FT_UInt index = code ? FT_Get_Char_Index(face, code) : 0;
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int32_t width = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        if (width < 0 || (bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)) continue;
        CTextFontWriter::CGlyph& glyph = writer.AddGlyph(c, width, height);
        // Ink outside the cell is cut off.
        for (int32_t row = 0; row < static_cast<int32_t>(bitmap.rows); ++row) {
            const int32_t y = ascent - slot->bitmap_top + row;
            if (y < 0 || y >= height) continue;
            const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (int32_t col = 0; col < static_cast<int32_t>(bitmap.width); ++col) {
                const int32_t x = slot->bitmap_left + col;
                if (x < 0 || x >= width || !((line[col / 8] >> (7 - col % 8)) & 1)) continue;
                CTextFontWriter::SetInk(glyph, x, y);
            }
        }
    }
    if (!writer.Write(out)) {
        std::fprintf(stderr, "MakeFont: cannot write %s\n", out);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <font file> <pixel height> <name> <out.mft>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long pixelHeight = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || pixelHeight < 1 || pixelHeight > 256) {
        std::fprintf(stderr, "MakeFont: the pixel height must be 1 to 256, not \"%s\"\n", argv[2]);
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) {
        std::fprintf(stderr, "MakeFont: FreeType does not start\n");
        return 1;
    }
    FT_Face face = nullptr;
    bool made = false;
    if (FT_New_Face(library, argv[1], 0, &face))
        std::fprintf(stderr, "MakeFont: %s is not a font FreeType reads\n", argv[1]);
    else
        made = MfRender(face, static_cast<int32_t>(pixelHeight), argv[3], argv[4]);
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (made) std::printf("%s written\n", argv[4]);
    return made ? 0 : 1;
}
