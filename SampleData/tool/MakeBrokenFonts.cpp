// MakeBrokenFonts <folder>: writes the broken bitmap fonts of the sample data, each breaking one
// thing of "base.mft", a small font that loads: "bad-magic.mft" (the first byte changed),
// "version-3.mft", "pitch-below-width.mft" (a glyph 9 pixels wide with rows of one byte) and
// "cut-in-glyph.mft" (the file ends inside the bits of its last glyph).
#include "Interface/CTextFontWriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Two glyphs: 'A' 9 x 10 with a diagonal, 'B' 4 x 10 full.
CTextFontWriter BfBase() {
    CTextFontWriter writer;
    writer.SetName("Broken");
    writer.SetMetrics(8, 2);
    CTextFontWriter::CGlyph& a = writer.AddGlyph('A', 9, 10);
    for (int32_t i = 0; i < 9; ++i)
        CTextFontWriter::SetInk(a, i, i);
    CTextFontWriter::CGlyph& b = writer.AddGlyph('B', 4, 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 4; ++x)
            CTextFontWriter::SetInk(b, x, y);
    return writer;
}

bool BfWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const std::vector<uint8_t> base = BfBase().GetBytes();

    std::vector<uint8_t> badMagic = base;
    badMagic[0] = 'X';

    CTextFontWriter version = BfBase();
    version.SetVersion(3);

    CTextFontWriter pitch = BfBase();
    CTextFontWriter::CGlyph narrow;
    narrow.width = 9;
    narrow.height = 10;
    narrow.pitch = 1;
    narrow.bits.assign(10, 0xFF);
    pitch.SetGlyph('A', narrow);

    // 'B' is the last glyph: its 10 bytes of bits end the file.
    std::vector<uint8_t> cut(base.begin(), base.end() - 5);

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } fonts[] = {{"base.mft", base},
                 {"bad-magic.mft", badMagic},
                 {"version-3.mft", version.GetBytes()},
                 {"pitch-below-width.mft", pitch.GetBytes()},
                 {"cut-in-glyph.mft", cut}};
    for (const auto& f : fonts) {
        if (!BfWrite(folder + f.name, f.bytes)) {
            std::fprintf(stderr, "MakeBrokenFonts: cannot write %s%s\n", folder.c_str(), f.name);
            return 1;
        }
    }
    std::printf("broken fonts written to %s\n", argv[1]);
    return 0;
}
