#pragma once
// An image whose picture is a marked-up text, laid out by the text engine into its own texture each
// time the text or a layout setting changes (never per frame). Its size is fixed at construction:
// a caller that needs another size makes a new image.
#include "Display2/CKyImage2Surface16.h"
#include "KyBase/b_s.h"

#include <cstdint>

class CImage2Text : public CKyImage2Surface16 {
public:
    CImage2Text(int32_t width, int32_t height);

    // Null is the empty text.
    void SetText(const char* text);
    const char* GetText() const;
    void SetBorder(bool border);
    bool HasBorder() const { return m_border; }
    // Ignored unless both lie in 0..8.
    void SetMargins(const CKyPoint& margins);
    const CKyPoint& GetMargins() const { return m_margins; }
    // Ignored unless 0 <= x1 < x2 and 0 <= y1 < y2; the far sides are cut to the image's size.
    void SetTextArea(const CKyRect& area);
    const CKyRect& GetTextArea() const { return m_area; }

    void WritePixels(CLockedSurface& surface) override;

    // Paints a text into `area` of a locked 16-bit surface: the area filled with the text's first
    // back colour, or with the key colour made transparent when it has none; the lines that fit
    // whole inside the area less the margins; with `border`, a one-pixel frame round the area in the
    // text's first colour (pixel 0 without one). Self-drawn buttons paint their captions with it.
    static void Paint(CLockedSurface& surface, const char* text, const CKyRect& area, const CKyPoint& margins,
                      bool border);

private:
    b_s m_text;
    CKyPoint m_margins;
    bool m_border = false;
    CKyRect m_area;
};
