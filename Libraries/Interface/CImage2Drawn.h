#pragma once
// Control images drawn by program into a 16-bit texture whenever their change mark is set: a plain
// coloured rectangle (the edit box caret), a one-pixel outline on a transparent ground, and the
// outlined box behind texts. Colours are 0xBBGGRR values as CLockedSurface::ConvertColor takes them;
// the key colour 0xFF00FF is the transparent one.
#include "Display2/CKyImage2Surface16.h"

#include <cstdint>

inline constexpr uint32_t kControlKeyColour = 0xFF00FF;

// Each of the three low bytes b raised to min(255, b + b * 30 / 100); the top byte dropped.
uint32_t Lighten30(uint32_t colour);
// Each of the three low bytes b lowered to b - b * 30 / 100; the top byte dropped.
uint32_t Darken30(uint32_t colour);

class CImage2Fill : public CKyImage2Surface16 {
public:
    // At least 8 x 8; the colour starts black.
    CImage2Fill(int32_t width, int32_t height);
    void SetColor(const uint32_t& colour);
    // The requested rectangle in the colour, the rest of a larger texture transparent.
    void WritePixels(CLockedSurface& surface) override;

private:
    uint32_t m_colour = 0;
    int32_t m_width;
    int32_t m_height;
};

class CImage2Outline : public CKyImage2Surface16 {
public:
    // A texture of at least 8 x 8 with blend kind `alpha`; the frame has the size given.
    CImage2Outline(const CKyPoint& size, const uint32_t& colour, int32_t alpha);
    // The frame on a transparent ground; nothing but ground for a size with a zero side.
    void WritePixels(CLockedSurface& surface) override;

private:
    uint32_t m_colour;
    CKyPoint m_size;
};

class CImage2TextBackground : public CKyImage2Surface16 {
public:
    // (width + 4) x (height + 4), each at least 8; light and dark blue grounds.
    CImage2TextBackground(int32_t width, int32_t height, bool light);
    // The box filled and outlined in 0x485154.
    void WritePixels(CLockedSurface& surface) override;

private:
    uint32_t m_fill;
    int32_t m_width;
    int32_t m_height;
};
