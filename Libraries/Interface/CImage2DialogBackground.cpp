/*
 * Builds a dialog frame out of reusable strips. Each strip shades its edges with one or two steps
 * of Lighten30 or Darken30 from a base colour, and its kind decides which horizontal edges it
 * gets. The strips depend only on the dialog's width; the height matters just for GetSize and for
 * where Draw places them.
 */
#include "Interface/CImage2DialogBackground.h"

#include "Display2/CLockedSurface.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/SurfaceLines.h"

#include <memory>

namespace {

constexpr int32_t kStripHeight = 32;
constexpr uint32_t kDialogBase = 0x6B787B;
constexpr uint32_t kDialogBand = 0xC5DEE6;
constexpr int32_t kDialogBandHeight = 18;

} // namespace

CBackgroundSurface::CBackgroundSurface(int32_t width, LKind kind)
    : CKyImage2Surface16(width, kStripHeight, 1, 255), m_kind(kind) {}

void CBackgroundSurface::WritePixels(CLockedSurface& surface) {
    surface.SetTransparentColor(CLockedSurface::kNoColor);
    const uint32_t light1 = Lighten30(kDialogBase);
    const uint32_t light2 = Lighten30(light1);
    const uint32_t dark1 = Darken30(kDialogBase);
    const uint32_t dark2 = Darken30(dark1);
    const CKyPoint size = SurfaceSize(surface);
    const int32_t w = size.x;
    const int32_t h = size.y;
    surface.FillRect(surface.ConvertColor(kDialogBase), surface.GetArea());
    if (m_kind == kTop) {
        // The band goes down before the edge lines, which then run over its ends and its top rows.
        surface.FillRect(surface.ConvertColor(kDialogBand), CKyRect(0, 0, w, kDialogBandHeight));
        SurfaceHLine(surface, 0, kDialogBandHeight, w, surface.ConvertColor(Darken30(kDialogBand)));
    }
    // The side lines take the full strip height, so they join up from one strip to the next.
    SurfaceVLine(surface, 0, 0, h, surface.ConvertColor(light2));
    SurfaceVLine(surface, 1, 0, h, surface.ConvertColor(light1));
    SurfaceVLine(surface, w - 2, 0, h, surface.ConvertColor(dark1));
    SurfaceVLine(surface, w - 1, 0, h, surface.ConvertColor(dark2));
    if (m_kind == kTop) {
        // Each row starts and ends one pixel further in than the one outside it, so the light and
        // dark edges meet in stepped corners: row 0 leaves x = 0 and x = w - 1 to the side lines.
        SurfaceHLine(surface, 1, 0, w - 2, surface.ConvertColor(light2));
        SurfaceHLine(surface, 2, 1, w - 4, surface.ConvertColor(light1));
    }
    if (m_kind == kBottom) {
        SurfaceHLine(surface, 2, h - 2, w - 4, surface.ConvertColor(dark1));
        SurfaceHLine(surface, 1, h - 1, w - 2, surface.ConvertColor(dark2));
    }
    SetDirty(false);
}

struct CImage2DialogBackground::Private {
    std::unique_ptr<CBackgroundSurface> strips[3];
    int32_t width;
    int32_t height;
};

CImage2DialogBackground::CImage2DialogBackground(int32_t width, int32_t height) : m_d(new Private) {
    m_d->strips[0] = std::make_unique<CBackgroundSurface>(width, CBackgroundSurface::kTop);
    m_d->strips[1] = std::make_unique<CBackgroundSurface>(width, CBackgroundSurface::kMiddle);
    m_d->strips[2] = std::make_unique<CBackgroundSurface>(width, CBackgroundSurface::kBottom);
    m_d->width = width;
    m_d->height = height;
}

CImage2DialogBackground::~CImage2DialogBackground() {
    delete m_d;
}

CKyPoint* CImage2DialogBackground::GetSize(CKyPoint* size) {
    if (size) *size = CKyPoint(m_d->width, m_d->height);
    return size;
}

void CImage2DialogBackground::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint*,
                                   const CKyPoint*, const CKyRect* clip) {
    const CKyPoint at = position ? *position : CKyPoint();
    const auto strip = [&](CBackgroundSurface& s, int32_t y) {
        const CKyPoint place(at.x, at.y + y);
        s.Draw(target, &place, nullptr, nullptr, clip);
    };
    strip(*m_d->strips[0], 0);
    // The division rounds down and the bottom strip covers the remainder. For a height of 100 the
    // middle strip is drawn at 32 and 64, and the bottom one at 68, over the last 28 rows of the
    // one before. It must therefore be drawn last.
    for (int32_t k = 1; k < m_d->height / kStripHeight; ++k)
        strip(*m_d->strips[1], kStripHeight * k);
    strip(*m_d->strips[2], m_d->height - kStripHeight);
}

void CImage2DialogBackground::Refresh() {
    for (auto& s : m_d->strips)
        if (s) s->Refresh();
}
