/*
 * Draws two simple fonts in code and passes them through a temporary file to LoadTextFont, so
 * tests need no font files of their own.
 */
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include "Interface/CTextFontList.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace kytest {

CTextFontWriter MakeFixtureFont(const FixtureFontSpec& spec) {
    CTextFontWriter writer;
    writer.SetName(spec.name);
    writer.SetMetrics(spec.ascent, spec.descent);
    const int32_t height = spec.ascent + spec.descent;
    for (int c = ' '; c <= '~'; ++c) {
        CTextFontWriter::CGlyph& glyph = writer.AddGlyph(static_cast<uint8_t>(c), spec.advance, height);
        if (c == ' ') continue;
        // For an advance of 6 this inks columns 1 to 4, leaving a blank column on both sides so
        // neighbouring characters do not touch.
        for (int32_t x = 1; x < spec.advance - 1; ++x)
            CTextFontWriter::SetInk(glyph, x, spec.ascent - 1);
        for (int32_t y = 1; y < spec.ascent; ++y)
            CTextFontWriter::SetInk(glyph, 1, y);
    }
    return writer;
}

namespace {

bool RegisterOne(const FixtureFontSpec& spec) {
    // Fonts are read whole at load, so the file is only needed for that moment.
    const std::string path = "/tmp/ky_fixture_font_" + std::to_string(getpid()) + "_" + spec.name + ".mft";
    if (!MakeFixtureFont(spec).Write(path.c_str())) return false;
    const bool loaded = LoadTextFont(path.c_str()).IsValid();
    std::remove(path.c_str());
    return loaded;
}

} // namespace

bool RegisterFixtureFonts() {
    // A failure is remembered too, and is not retried.
    static const bool registered = RegisterOne(kFixtureNormal) && RegisterOne(kFixtureBig);
    return registered;
}

} // namespace kytest
