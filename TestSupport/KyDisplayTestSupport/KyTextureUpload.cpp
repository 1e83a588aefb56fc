/*
 * Turns plain pixel arrays into loaded display textures. Both public functions work out the height
 * from the array length and pass a pixel-copying callback to one shared routine. That routine
 * creates the texture, lets the callback fill a staging surface, and then loads the texture.
 */
#include "TestSupport/KyDisplayTestSupport/KyTextureUpload.h"

#include "Display2/CLockedSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace kytest {

namespace {

// Makes the surface, has `write` fill the staging surface, and loads the texture from it.
refcount_ptr<CDisplaySurface> UploadTexture(IKyRasterizer& display, const CKyPoint& size,
                                            CDisplayPalette* palette, int32_t bits, uint16_t blend,
                                            uint32_t key, const std::function<void(CLockedSurface&)>& write) {
    const int32_t hint = 0;
    refcount_ptr<CDisplaySurface> t;
    display.CreateTextureSurface(&t, &size, &hint, blend, false);
    if (!t) return t;
    IKyRasterizer::SurfaceDecomp* raw = nullptr;
    display.CreateDecompressor(&raw, palette, &size, bits);
    std::unique_ptr<IKyRasterizer::SurfaceDecomp> staging(raw);
    CLockedSurface* s = staging->GetSurface();
    // Returning here also frees the decompressor, which the unique_ptr already owns.
    if (!s) return {};
    write(*s);
    s->SetTransparentColor(key);
    // The staging object has to be gone before the load, which is not handed it: the display finds
    // the staged pixels itself.
    staging.reset();
    const CKyRect rect(0, 0, size.x, size.y);
    // A refused load marks the test as failed but still returns the texture, so a non-null result
    // does not prove that it was filled.
    EXPECT_TRUE(display.LoadTextureSurface(t.get(), &rect, blend));
    return t;
}

} // namespace

refcount_ptr<CDisplaySurface> UploadTexture16(IKyRasterizer& display, const std::vector<uint16_t>& pixels,
                                              int32_t width, uint16_t blend, uint32_t key) {
    // Whole rows count: 12 pixels at width 4 give height 3, and 14 also give 3. The width must not
    // be zero.
    const CKyPoint size(width, static_cast<int32_t>(pixels.size()) / width);
    return UploadTexture(display, size, nullptr, 16, blend, key, [&](CLockedSurface& s) {
        // The source pitch is in bytes, two per pixel. Copying without a key brings pixels of the
        // key colour across too; the key is set on the surface afterwards.
        s.BlitKeyed(pixels.data(), CKyRect(0, 0, size.x, size.y), width * 2, CLockedSurface::kNoColor,
                    {0, 0});
    });
}

refcount_ptr<CDisplaySurface> UploadTexture8(IKyRasterizer& display, const std::vector<uint8_t>& indices,
                                             int32_t width, const uint8_t* palette, uint16_t blend,
                                             uint32_t key) {
    refcount_ptr<CDisplayPalette> p;
    display.CreatePalette(&p, palette);
    const CKyPoint size(width, static_cast<int32_t>(indices.size()) / width);
    return UploadTexture(display, size, p.get(), 8, blend, key, [&](CLockedSurface& s) {
        // Rows are copied singly because the surface's pitch can differ from the width of the
        // packed source.
        for (int32_t y = 0; y < size.y; ++y)
            std::memcpy(static_cast<uint8_t*>(s.GetPixels()) + int64_t{s.GetPitch()} * y, &indices[y * width],
                        width);
    });
}

} // namespace kytest
