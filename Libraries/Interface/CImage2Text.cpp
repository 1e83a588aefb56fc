/*
 * Turns a marked-up string into pixels of a 16-bit texture. The setters store their value and set
 * the change mark; painting waits until WritePixels is called with a locked surface, which passes
 * the stored state to the static Paint and then clears the mark. Paint uses nothing but its
 * arguments and the text engine, so it also serves surfaces that belong to no CImage2Text.
 */
#include "Interface/CImage2Text.h"

#include "Display2/CLockedSurface.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/IFormattedText.h"
#include "Interface/SurfaceLines.h"

#include <algorithm>
#include <vector>

CImage2Text::CImage2Text(int32_t width, int32_t height)
    : CKyImage2Surface16(width, height, 1, 255), m_area(0, 0, width, height) {}

void CImage2Text::SetText(const char* text) {
    m_text = text ? text : "";
    SetDirty(true);
}

const char* CImage2Text::GetText() const {
    return m_text.c_str();
}

void CImage2Text::SetBorder(bool border) {
    m_border = border;
    SetDirty(true);
}

void CImage2Text::SetMargins(const CKyPoint& margins) {
    if (margins.x < 0 || margins.x > 8 || margins.y < 0 || margins.y > 8) return;
    m_margins = margins;
    SetDirty(true);
}

void CImage2Text::SetTextArea(const CKyRect& area) {
    if (area.x1 < 0 || area.x1 >= area.x2 || area.y1 < 0 || area.y1 >= area.y2) return;
    CKyPoint size;
    GetSize(&size);
    m_area = CKyRect(area.x1, area.y1, std::min(area.x2, size.x), std::min(area.y2, size.y));
    SetDirty(true);
}

void CImage2Text::WritePixels(CLockedSurface& surface) {
    Paint(surface, m_text.c_str(), m_area, m_margins, m_border);
    SetDirty(false);
}

void CImage2Text::Paint(CLockedSurface& surface, const char* text, const CKyRect& area,
                        const CKyPoint& margins, bool border) {
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    std::vector<uint32_t> colours, backColours;
    if (engine) {
        engine->CollectColours(text, colours);
        engine->CollectBackColours(text, backColours);
    }
    // Without an engine both lists stay empty, and the area is then simply keyed out.
    const uint16_t borderPixel = colours.empty() ? 0 : surface.ConvertColor(colours.front());
    uint16_t fill;
    uint32_t transparent;
    if (!backColours.empty()) {
        fill = surface.ConvertColor(backColours.front());
        transparent = CLockedSurface::kNoColor;
    } else {
        // The text floats over what lies beneath.
        fill = surface.ConvertColor(kControlKeyColour);
        transparent = fill;
    }
    surface.FillRect(fill, area);
    surface.SetTransparentColor(transparent);
    // Margins come off both sides: 0 to 100 with margin 4 leaves 4 to 96. A side of 16 with margin
    // 8 leaves nothing, so no text is drawn.
    const CKyRect inner(area.x1 + margins.x, area.y1 + margins.y, area.x2 - margins.x, area.y2 - margins.y);
    if (engine && inner.x1 < inner.x2 && inner.y1 < inner.y2) {
        CKyPoint end;
        engine->DrawText(end, &surface, text, inner, true);
    }
    // The far sides are exclusive, so x2 = 100 puts the frame in column 99. It is painted last,
    // over the text.
    if (border) SurfaceFrame(surface, area.x1, area.y1, area.x2 - 1, area.y2 - 1, borderPixel);
}
