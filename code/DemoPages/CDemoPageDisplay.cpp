/*
 * Draws a test card that shows how the display blends textures: three background bands with one
 * sample picture per blending kind over them, each with a caption. All textures are painted and
 * loaded first, and only when every one exists does the frame begin, so a failure returns false
 * without leaving a frame open. Colours are packed for the display's own 16-bit format, found from
 * its pixel masks. The blend value of a sample is used when its texture is created, when it is
 * loaded and again when it is drawn.
 */
#include "DemoPages/CDemoPageDisplay.h"

#include "Display2/CColorConversion.h"
#include "SampleData/SampleLetters/CSampleLetters.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DemoSampleKind {
    uint16_t blend;
    bool stipple;
    const char* label;
};

// The second and third kinds share blend 128 and differ only in the stipple flag, so they show the
// same mix done in two ways.
const DemoSampleKind kDemoKinds[CDemoPageDisplay::kSampleCount] = {
    {255, false, "OPAQUE KEYED"}, {128, false, "128 MIXED"},    {128, true, "128 STIPPLED"},
    {300, false, "300 ADD"},      {400, false, "400 SUBTRACT"},
};

// A texture of the display with its pixels written by `paint` into the staging surface; `key`, when
// not kNoColor, becomes its colour key.
refcount_ptr<CDisplaySurface> DemoTexture(IKyRasterizer& display, int32_t width, int32_t height,
                                          uint16_t blend, uint32_t key,
                                          const std::function<void(CLockedSurface&)>& paint) {
    const CKyPoint size(width, height);
    const int32_t hint = 0;
    refcount_ptr<CDisplaySurface> texture;
    display.CreateTextureSurface(&texture, &size, &hint, blend, false);
    // Each failure gives a null texture, which Draw checks once for all textures before it starts
    // the frame.
    if (!texture) return texture;
    IKyRasterizer::SurfaceDecomp* raw = nullptr;
    display.CreateDecompressor(&raw, nullptr, &size, 16);
    std::unique_ptr<IKyRasterizer::SurfaceDecomp> staging(raw);
    CLockedSurface* surface = staging ? staging->GetSurface() : nullptr;
    if (!surface) return {};
    paint(*surface);
    // The key is handed over as it is, so a background passes kNoColor here and has no transparent
    // colour.
    surface->SetTransparentColor(key);
    // The staging surface is released after painting and before the load, which is given only the
    // texture, the rectangle and the blend.
    staging.reset();
    const CKyRect rect(0, 0, width, height);
    if (!display.LoadTextureSurface(texture.get(), &rect, blend)) return {};
    return texture;
}

} // namespace

bool CDemoPageDisplay::Draw(IKyRasterizer& display) {
    CKyPoint screen;
    display.GetScreenSize(&screen);
    int32_t r, g, b, a;
    display.GetPixelMasks(&r, &g, &b, &a);
    CColorConversion::LFormat format;
    // The bands are laid out for 800 x 600, so a smaller screen is refused, as is a pixel format
    // the colour conversion does not know.
    if (screen.x < 800 || screen.y < 600 ||
        !CColorConversion::FindFormat(static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                                      static_cast<uint32_t>(b), static_cast<uint32_t>(a), &format))
        return false;
    const CColorConversion::IImpl& conv = CColorConversion::Get(format);
    const auto pack = [&conv](int red, int green, int blue) {
        return conv.PackRGB(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                            static_cast<uint8_t>(blue));
    };
    // Magenta serves as the transparent colour of samples and captions. The bars contain the same
    // magenta but stay opaque, because they are made with kNoColor.
    const uint16_t key = pack(255, 0, 255);

    // The background: a smooth grey ramp, eight colour bars, a ramp of sixteen steps.
    const auto ramp = DemoTexture(display, 800, 120, 255, CLockedSurface::kNoColor, [&](CLockedSurface& s) {
        for (int32_t x = 0; x < 800; ++x) {
            // Dividing by 799, the last column, makes the ramp reach both ends: x = 0 gives 0, x =
            // 400 gives 127 and x = 799 gives 255.
            const int grey = x * 255 / 799;
            s.FillRect(pack(grey, grey, grey), CKyRect(x, 0, x + 1, 120));
        }
    });
    const auto bars = DemoTexture(display, 800, 330, 255, CLockedSurface::kNoColor, [&](CLockedSurface& s) {
        // Dark to bright, so that the additive and subtractive samples lie over colours they change.
        const int colours[8][3] = {{0, 0, 0},   {0, 0, 255},   {255, 0, 0},   {255, 0, 255},
                                   {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255}};
        for (int i = 0; i < 8; ++i)
            s.FillRect(pack(colours[i][0], colours[i][1], colours[i][2]),
                       CKyRect(100 * i, 0, 100 * i + 100, 330));
        CSampleLetters::Draw(s, 400 - CSampleLetters::TextWidth("DISPLAY TEST CARD", 2) / 2, 16,
                             "DISPLAY TEST CARD", pack(0, 0, 0), 2);
    });
    const auto steps = DemoTexture(display, 800, 150, 255, CLockedSurface::kNoColor, [&](CLockedSurface& s) {
        for (int i = 0; i < 16; ++i) {
            // 15 * 17 is 255, so the sixteen steps run evenly from white at the left to exactly
            // black at the right.
            const int grey = 255 - i * 17;
            s.FillRect(pack(grey, grey, grey), CKyRect(50 * i, 0, 50 * i + 50, 150));
        }
    });
    // One picture for every kind: a disc shading from orange to blue with a white ring and a dark
    // stripe, on the colour key.
    std::vector<refcount_ptr<CDisplaySurface>> samples, labels;
    for (const DemoSampleKind& kind : kDemoKinds) {
        samples.push_back(
            DemoTexture(display, kSampleSide, kSampleSide, kind.blend, key, [&](CLockedSurface& s) {
                // Everything starts as the key colour; pixels outside the disc are skipped below
                // and so remain transparent.
                s.FillRect(key, s.GetArea());
                for (int32_t y = 0; y < kSampleSide; ++y)
                    for (int32_t x = 0; x < kSampleSide; ++x) {
                        // Distances from the centre (63.5, 63.5) in half pixels, in integers.
                        const int32_t dx = 2 * x - 127, dy = 2 * y - 127, d2 = dx * dx + dy * dy;
                        // Doubled distances mean a limit of 120 is a radius of 60 pixels. The
                        // corner (0, 0) has d2 = 2 * 127 * 127 = 32258, above 14400, and keeps the
                        // key.
                        if (d2 > 120 * 120) continue;
                        uint16_t p = pack(255 - 2 * x, 128, 2 * x);
                        // The ring covers radii from 54 to 60 pixels: at (63, 5) d2 is 1 + 13689 =
                        // 13690, between 11664 and 14400, so the pixel is white.
                        if (d2 > 108 * 108) p = pack(255, 255, 255);
                        // Tested last, so the diagonal stripe also cuts through the ring.
                        if (std::abs(x - y) < 6) p = pack(40, 40, 40);
                        s.FillRect(p, CKyRect(x, y, x + 1, y + 1));
                    }
            }));
        // One extra column, because the caption is drawn twice: a black copy shifted by one pixel
        // right and down as a shadow, then the white text over it.
        const int32_t width = CSampleLetters::TextWidth(kind.label, 2) + 1;
        labels.push_back(DemoTexture(display, width, 15, 255, key, [&](CLockedSurface& s) {
            s.FillRect(key, s.GetArea());
            CSampleLetters::Draw(s, 1, 1, kind.label, pack(0, 0, 0), 2);
            CSampleLetters::Draw(s, 0, 0, kind.label, pack(255, 255, 255), 2);
        }));
    }
    for (size_t i = 0; i < samples.size(); ++i)
        if (!samples[i] || !labels[i]) return false;
    if (!ramp || !bars || !steps) return false;

    display.BeginFrame();
    const CKyPoint origin(0, 0);
    const auto blit = [&](const refcount_ptr<CDisplaySurface>& t, int32_t x, int32_t y, uint16_t blend) {
        const CKyPoint at(x, y), size = t->GetSize();
        display.BlitTexture(t.get(), &origin, &at, &size, blend);
    };
    // The bands are 120, 330 and 150 high and together fill the 600 lines. They are drawn first,
    // so that the samples have something to blend with.
    blit(ramp, 0, 0, 255);
    blit(bars, 0, 120, 255);
    blit(steps, 0, 450, 255);
    for (int32_t i = 0; i < kSampleCount; ++i) {
        // Stippling is a state of the display rather than of one blit, so it is switched off again
        // before the caption and the next sample are drawn.
        if (kDemoKinds[i].stipple) display.SetStippleBlending(true);
        blit(samples[i], SampleLeft(i), kSampleTop, kDemoKinds[i].blend);
        if (kDemoKinds[i].stipple) display.SetStippleBlending(false);
        // Centres the caption under its sample, 12 pixels below it; a caption 28 pixels narrower
        // than the sample starts 14 pixels further right.
        blit(labels[i], SampleLeft(i) + (kSampleSide - labels[i]->GetWidth()) / 2,
             kSampleTop + kSampleSide + 12, 255);
    }
    display.EndFrame();
    return true;
}
