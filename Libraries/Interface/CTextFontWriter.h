#pragma once
// Writes a font in the format CTextFont reads, for the font converter and test fixtures. It writes
// what it is given: a glyph or header that the loader refuses can be made on purpose.
#include "KyBase/b_s.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CTextFontWriter {
public:
    struct CGlyph {
        int32_t width = 0;
        int32_t height = 0;
        int32_t extra = 0;
        int32_t pitch = 0;
        std::vector<uint8_t> bits; // height x pitch bytes
    };

    void SetName(const char* name) { m_name = name; }
    void SetMetrics(int32_t ascent, int32_t descent, int32_t extra = 0);
    void SetVersion(int32_t version) { m_version = version; }
    // A glyph with the smallest pitch, ceil(width / 8), and no ink.
    CGlyph& AddGlyph(uint8_t c, int32_t width, int32_t height);
    // A glyph as given.
    void SetGlyph(uint8_t c, CGlyph glyph) { m_glyphs[c] = std::move(glyph); }
    void RemoveGlyph(uint8_t c) { m_glyphs[c].reset(); }
    // Sets one ink pixel, inside the cell, of a glyph made by AddGlyph.
    static void SetInk(CGlyph& glyph, int32_t x, int32_t y);

    std::vector<uint8_t> GetBytes() const;
    // False when the file cannot be written whole.
    bool Write(const char* path) const;

private:
    b_s m_name;
    int32_t m_version = 2;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    int32_t m_extra = 0;
    std::array<std::optional<CGlyph>, 256> m_glyphs;
};
