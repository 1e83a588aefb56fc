#pragma once
// A bitmap font read from an "mft" file: a name, ascent and descent, and up to 256 one-bit glyphs,
// one per byte value. It measures strings and draws them into 16-bit pixel memory.
#include "KyBase/KyGeometry.h"
#include "KyBase/b_s.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One glyph: a cell of width x height pixels (the width is also the advance), `pitch` bytes a row,
// rows from the top, the leftmost pixel in the high bit; a set bit is ink.
struct CTextGlyph {
    int32_t width = 0;
    int32_t height = 0;
    int32_t extra = 0; // kept from the file, not used
    int32_t pitch = 0;
    std::vector<uint8_t> bits;

    bool IsInk(int32_t x, int32_t y) const {
        return (bits[static_cast<size_t>(y) * pitch + x / 8] >> (7 - x % 8)) & 1;
    }
};

class CTextFont {
public:
    // The file's first bytes and the one version read.
    static constexpr uint8_t kMagic[4] = {'M', 'F', 'T', 0};
    static constexpr int32_t kVersion = 2;
    // Metrics beyond these are refused: no screen font comes near them, and they bound what a broken
    // file can make the loader allocate.
    static constexpr int32_t kMaxGlyphSize = 1024;  // width, height, ascent, descent
    static constexpr int32_t kMaxGlyphPitch = 1024; // bytes a row

    CTextFont() = default;
    CTextFont(const CTextFont&) = delete;
    CTextFont& operator=(const CTextFont&) = delete;

    // Reads the file whole. False (the font left empty) when it cannot be opened or read, or its
    // magic, version, a size or a record is wrong or runs past the end of the data.
    bool Load(const char* path);
    // The same from bytes in memory.
    bool LoadFromMemory(const uint8_t* data, size_t size);

    const b_s& GetName() const { return m_name; }
    int32_t GetAscent() const { return m_ascent; }
    int32_t GetDescent() const { return m_descent; }
    int32_t GetExtra() const { return m_extra; }
    int32_t GetHeight() const { return m_ascent + m_descent; }
    // Null where the character has no glyph.
    const CTextGlyph* GetGlyph(uint8_t c) const { return m_glyphs[c].get(); }

    // out = (sum of the glyph widths, line height); length -1 runs to the terminating zero, and a
    // zero ends the string before its length too. Characters without glyph add nothing.
    CKyPoint& Measure(CKyPoint& out, const char* text, int32_t length) const;

    // Draws the text into 16-bit pixels from the pen's (x1, y1) (top of the line), clipping glyphs to
    // the pen rectangle. With `outline`, ink also sets its four neighbours to `outlineColour` unless
    // they hold `colour`, inside `outlineClip`. With `wholeLinesOnly` a line the pen cannot hold
    // whole is not drawn. out = (pen x after the last character, y1 + line height); (0, 0) for a pen
    // out of order or negative, (x1, y1) for a line not drawn whole. The caller's rectangles must lie
    // inside the memory.
    CKyPoint& DrawText(CKyPoint& out, void* pixels, int32_t pitch, const CKyRect& pen,
                       const CKyRect& outlineClip, bool wholeLinesOnly, uint16_t colour,
                       uint16_t outlineColour, bool outline, const char* text, int32_t length) const;
    // DrawText with glyphs clipped to `clip` as well as to the pen: the pen may reach beyond the
    // memory, the clip may not.
    CKyPoint& DrawTextClipped(CKyPoint& out, void* pixels, int32_t pitch, const CKyRect& pen,
                              const CKyRect& clip, const CKyRect& outlineClip, bool wholeLinesOnly,
                              uint16_t colour, uint16_t outlineColour, bool outline, const char* text,
                              int32_t length) const;

private:
    void Clear();
    void DrawGlyph(const CTextGlyph& glyph, void* pixels, int32_t pitch, int32_t x, int32_t y,
                   const CKyRect& clip, const CKyRect& outlineClip, uint16_t colour, uint16_t outlineColour,
                   bool outline) const;

    b_s m_name;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    int32_t m_extra = 0;
    std::array<std::unique_ptr<CTextGlyph>, 256> m_glyphs;
};
