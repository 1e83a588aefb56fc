/*
 * Paints a button face for one fixed state into a 16-bit surface. The constructors only store the
 * state with the caption markup or the arrow direction, and mark the image dirty. WritePixels does
 * the drawing: it fills the face, adds the caption or arrow, lays the bevel over the edges and
 * then clears the mark.
 */
#include "Interface/CImage2ButtonSelfDrawn.h"

#include "Display2/CLockedSurface.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CImage2Text.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"
#include "Interface/SurfaceLines.h"
#include "KyBase/CLinePoints.h"

namespace {

constexpr uint32_t kButtonFace = 0x98A9B0;
constexpr uint32_t kButtonSmallFill = 0x00FF00;
constexpr int32_t kButtonMinSide = 12;

// Makes an even count odd.
int32_t ButtonOdd(int32_t n) {
    // An odd number of base points has a middle one to stand opposite the arrow's apex. With x1 =
    // 0 and x2 = 32, the base gets 18 made odd, 19 points from 6 to 24, and the apex sits at 15.
    return n % 2 == 0 ? n + 1 : n;
}

} // namespace

// The state is copied here, so later changes to the caller's variable do not reach this face. A
// null pointer counts as 0, which is kNormal.
CImage2ButtonSelfDrawn::CImage2ButtonSelfDrawn(const char* text, const int32_t* state, int32_t width,
                                               int32_t height)
    : CKyImage2Surface16(width, height, 1, 255), m_arrow(false), m_state(state ? *state : 0) {
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    IFormatString* format = engine ? engine->GetFormatString() : nullptr;
    if (format) {
        // Each writer appends one code to the text it is given.
        b_s step;
        // m_markup and step take turns as output and input, so no writer reads the string it is
        // filling. The order must keep alternating if a code is added, and the last result must
        // end up in m_markup.
        format->AddColour(m_markup, 0x000000, "");
        format->AddBackColour(step, kButtonFace, m_markup.c_str());
        format->AddHAlign(m_markup, 1, step.c_str());
        format->AddVAlign(step, 1, m_markup.c_str());
        format->Concat(m_markup, step.c_str(), text ? text : "");
    } else {
        m_markup = text ? text : "";
    }
    SetDirty(true);
}

CImage2ButtonSelfDrawn::CImage2ButtonSelfDrawn(int32_t direction, const int32_t* state, int32_t width,
                                               int32_t height)
    : CKyImage2Surface16(width, height, 1, 255), m_arrow(true), m_state(state ? *state : 0),
      m_direction(direction) {
    SetDirty(true);
}

void CImage2ButtonSelfDrawn::WritePixels(CLockedSurface& surface) {
    const CKyPoint size = SurfaceSize(surface);
    if (size.x < kButtonMinSide || size.y < kButtonMinSide) {
        surface.FillRect(surface.ConvertColor(kButtonSmallFill), surface.GetArea());
        // The bevel, which sets the transparent key, is not reached on this path, so the small
        // face is made opaque here.
        surface.SetTransparentColor(CLockedSurface::kNoColor);
        return;
    }
    const CKyRect& area = surface.GetArea();
    surface.FillRect(surface.ConvertColor(kButtonFace), area);
    if (m_arrow) {
        DrawArrow(surface, area);
    } else {
        CKyRect textArea = area;
        if (m_state == kPressed) {
            // Only the top left corner moves. The caption is centred in what remains, so 4 pixels
            // here shift it by about 2, in step with the arrow's shift when pressed.
            textArea.x1 += 4;
            textArea.y1 += 4;
        }
        CImage2Text::Paint(surface, m_markup.c_str(), textArea, CKyPoint(1, 1), false);
    }
    // Drawn after the contents so that its lines cover anything that reaches the edge. It also
    // sets the surface's transparent colour.
    DrawBevel(surface);
    SetDirty(false);
}

void CImage2ButtonSelfDrawn::DrawArrow(CLockedSurface& surface, const CKyRect& r) {
    const uint16_t black = surface.ConvertColor(0x000000);
    const int32_t bw = ButtonOdd((r.x2 - r.x1) - 14);
    const int32_t bh = ButtonOdd((r.y2 - r.y1) - 14);
    const int32_t shift = m_state == kPressed ? 2 : 0;
    const int32_t left = r.x1 + 6 + shift;
    const int32_t right = r.x2 - 8 + shift;
    const int32_t top = r.y1 + 6 + shift;
    const int32_t bottom = r.y2 - 8 + shift;
    // When the width is odd the base stops one pixel short of right, and rounding down keeps the
    // apex over its middle: for x2 = 33, the base runs from 6 to 24 and the apex is at 15.
    const int32_t midX = (left + right) / 2;
    const int32_t midY = (top + bottom) / 2;
    // The apex, the first point of the base, the step along the base and the number of its points.
    struct {
        CKyPoint apex, base, step;
        int32_t count;
    } shape;
    if (m_direction == kUp || m_direction == kUpToEnd)
        shape = {{midX, top}, {left, bottom}, {1, 0}, bw};
    else if (m_direction == kDown || m_direction == kDownToEnd)
        shape = {{midX, bottom}, {left, top}, {1, 0}, bw};
    else if (m_direction == kLeft)
        shape = {{left, midY}, {right, top}, {0, 1}, bh};
    else if (m_direction == kRight)
        shape = {{right, midY}, {left, top}, {0, 1}, bh};
    else
        return;
    CKyPoint& base = shape.base;
    if (m_direction == kUpToEnd || m_direction == kDownToEnd) {
        // The bar takes the row of the base, and the base then moves two rows towards the apex,
        // leaving one free row between bar and arrow.
        SurfaceHLine(surface, base.x, base.y, bw, black);
        base.y += m_direction == kUpToEnd ? -2 : 2;
    }
    refcount_ptr<CLineArray> array(new CStlLineArray);
    // Fills the triangle as a fan, with one line from the apex to each point of the base. Pixels
    // near the apex are written many times, which does no harm in a single colour.
    for (int32_t i = 0; i < shape.count; ++i) {
        const CKyPoint end(base.x + shape.step.x * i, base.y + shape.step.y * i);
        const CLinePoints line(shape.apex, end, array);
        for (int32_t k = line.FirstIndex(); k <= line.LastIndex(); ++k) {
            const CKyPoint p = line.Point(k);
            SurfacePixel(surface, p.x, p.y, black);
        }
    }
}

void CImage2ButtonSelfDrawn::DrawBevel(CLockedSurface& surface) {
    const CKyPoint size = SurfaceSize(surface);
    const int32_t w = size.x;
    const int32_t h = size.y;
    const uint16_t face = surface.ConvertColor(kButtonFace);
    const uint16_t light = surface.ConvertColor(Lighten30(kButtonFace));
    const uint16_t dark = surface.ConvertColor(Darken30(kButtonFace));
    const uint16_t black = 0;
    const uint16_t key = surface.ConvertColor(kControlKeyColour);
    surface.SetTransparentColor(key);
    // top outer, left outer, right outer, right inner, bottom outer, bottom inner, frame
    uint16_t c[7] = {black, black, black, black, black, black, black};
    switch (m_state) {
    case kNormal:
        // The frame takes the transparent key, so the outermost ring of a normal button does not
        // show. The other known states paint that ring too, black or in the face colour.
        c[0] = light, c[1] = light, c[2] = black, c[3] = dark, c[4] = black, c[5] = dark, c[6] = key;
        break;
    case kOver:
        c[0] = light, c[1] = light, c[2] = black, c[3] = dark, c[4] = black, c[5] = dark, c[6] = black;
        break;
    case kPressed:
        c[0] = dark, c[1] = dark, c[2] = black, c[3] = dark, c[4] = black, c[5] = dark, c[6] = black;
        break;
    case kDisabled:
        // With all seven lines in the face colour the bevel disappears and the button looks flat.
        for (uint16_t& v : c)
            v = face;
        break;
    default:
        break;
    }
    // The order settles the shared pixels. The top line runs to x = w - 2, where the right outer
    // line then covers its end, and the right inner line runs one row into the bottom outer line,
    // which is drawn after it.
    SurfaceHLine(surface, 1, 1, w - 2, c[0]);
    SurfaceVLine(surface, 1, 1, h - 2, c[1]);
    SurfaceVLine(surface, w - 2, 1, h - 2, c[2]);
    SurfaceVLine(surface, w - 3, 2, h - 3, c[3]);
    SurfaceHLine(surface, 1, h - 2, w - 2, c[4]);
    SurfaceHLine(surface, 2, h - 3, w - 4, c[5]);
    SurfaceFrame(surface, 0, 0, w - 1, h - 1, c[6]);
}
