// The font converter and the sample fonts: each interface font, rendered from DejaVu Sans, loads
// with its name, cells of the line height and the smallest pitch, and glyphs only where the code
// page and the font have a character; each broken font fails to load while the font it breaks loads;
// wrong arguments end with a reason and no file. Nothing here depends on the rendered pixels, which
// follow the FreeType version.
#include "Interface/CTextFontList.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string SfProgram(const std::string& name) {
    return std::string(KY_SAMPLE_PROGRAM_DIR) + "/" + name;
}

TEST(SampleFonts, InterfaceFontsLoadWithTheirNamesAndCells) {
    kytest::TempDir dir;
    const struct {
        const char* file;
        const char* name;
        const char* font;
        int pixels;
    } fonts[] = {{"small", "Small", KY_DEJAVU_SANS, 9},    {"normal", "Normal", KY_DEJAVU_SANS, 11},
                 {"medium", "Medium", KY_DEJAVU_SANS, 13}, {"large", "Large", KY_DEJAVU_SANS, 16},
                 {"vlarge", "VLarge", KY_DEJAVU_SANS, 20}, {"medbold", "MedBold", KY_DEJAVU_SANS_BOLD, 13},
                 {"menu", "Menu", KY_DEJAVU_SANS, 12}};
    int previousHeight = 0;
    for (const auto& f : fonts) {
        const std::string out = dir.Path() + "/" + f.file + ".mft";
        const std::string command =
            SfProgram("MakeFont") + " " + f.font + " " + std::to_string(f.pixels) + " " + f.name + " " + out;
        ASSERT_EQ(kytest::RunCommand(command), 0) << command;
        const CTextFontRef font = LoadTextFont(out.c_str());
        ASSERT_TRUE(font.IsValid()) << f.file;
        EXPECT_STREQ(font->GetName().c_str(), f.name);
        EXPECT_GE(font->GetHeight(), f.pixels) << f.file;
        if (f.pixels > 13) {
            EXPECT_GT(font->GetHeight(), previousHeight) << f.file;
        }
        previousHeight = font->GetHeight();
        int glyphs = 0;
        for (int c = 0; c < 256; ++c) {
            const CTextGlyph* glyph = font->GetGlyph(static_cast<uint8_t>(c));
            if (!glyph) continue;
            ++glyphs;
            EXPECT_GE(c, 32) << f.file;
            EXPECT_EQ(glyph->height, font->GetHeight()) << f.file << " " << c;
            EXPECT_EQ(glyph->pitch, (glyph->width + 7) / 8) << f.file << " " << c;
        }
        // Letters, the space and the euro sign (0x80) are there; the bytes the code page leaves
        // without a character are not.
        for (const uint8_t c : {uint8_t(' '), uint8_t('A'), uint8_t('g'), uint8_t(0x80), uint8_t(0xE9)}) {
            ASSERT_NE(font->GetGlyph(c), nullptr) << f.file << " " << int(c);
            EXPECT_GT(font->GetGlyph(c)->width, 0) << f.file << " " << int(c);
        }
        for (const uint8_t c : {uint8_t(0x81), uint8_t(0x8D), uint8_t(0x8F), uint8_t(0x90), uint8_t(0x9D)})
            EXPECT_EQ(font->GetGlyph(c), nullptr) << f.file << " " << int(c);
        EXPECT_GT(glyphs, 200) << f.file;
        // Some ink in a letter.
        const CTextGlyph& a = *font->GetGlyph('A');
        bool ink = false;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                ink = ink || a.IsInk(x, y);
        EXPECT_TRUE(ink) << f.file;
    }
}

TEST(SampleFonts, BrokenFontsFailToLoad) {
    kytest::TempDir dir;
    ASSERT_EQ(kytest::RunCommand(SfProgram("MakeBrokenFonts") + " " + dir.Path()), 0);
    EXPECT_TRUE(LoadTextFont((dir.Path() + "/base.mft").c_str()).IsValid());
    for (const char* name : {"bad-magic", "version-3", "pitch-below-width", "cut-in-glyph"}) {
        const std::string path = dir.Path() + "/" + name + ".mft";
        ASSERT_TRUE(kytest::PathExists(path)) << name;
        EXPECT_FALSE(LoadTextFont(path.c_str()).IsValid()) << name;
    }
}

TEST(SampleFonts, ConverterRefusesWrongArguments) {
    kytest::TempDir dir;
    const std::string out = dir.Path() + "/out.mft";
    const std::string notAFont = dir.Path() + "/not-a-font.ttf";
    ASSERT_EQ(kytest::RunCommand("echo nonsense > " + notAFont), 0);
    const struct {
        std::string arguments;
        int status;
        const char* reason;
    } cases[] = {
        {std::string(KY_DEJAVU_SANS) + " 11 Normal", 2, "usage:"},
        {std::string(KY_DEJAVU_SANS) + " 0 Normal " + out, 2, "pixel height"},
        {std::string(KY_DEJAVU_SANS) + " 11x Normal " + out, 2, "pixel height"},
        {notAFont + " 11 Normal " + out, 1, "not a font"},
        {dir.Path() + "/missing.ttf 11 Normal " + out, 1, "not a font"},
        {std::string(KY_DEJAVU_SANS) + " 11 Normal " + dir.Path() + "/no/such/folder/out.mft", 1,
         "cannot write"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(kytest::RunCommand(SfProgram("MakeFont") + " " + c.arguments, &text), c.status)
            << c.arguments;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.arguments << ": " << text;
        EXPECT_FALSE(kytest::PathExists(out)) << c.arguments;
    }
}

} // namespace
