/*
 * Runs an image's WritePixels over a plain vector of RGB565 pixels, so that tests can compare
 * single pixels, a hex dump or a hash.
 */
#include "InterfPaintHelpers.h"

#include "Display2/CLockedSurface.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"

namespace kytest {

std::string PaintedImage::Hex() const {
    return HexRows16(pixels, width);
}

uint64_t PaintedImage::Hash() const {
    return HashPixels16(pixels.data(), width, height, width * 2);
}

// The surface writes straight into p.pixels, so the vector must keep its size until painting ends.
PaintedImage PaintImage(IKyTexture& image, int32_t width, int32_t height, uint16_t ground) {
    PaintedImage p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * height, ground);
    CLockedSurface surface(p.pixels.data(), CKyRect(0, 0, width, height), width, height, width * 2, 0xF800,
                           0x7E0, 0x1F, 0);
    image.WritePixels(surface);
    p.transparent = surface.GetTransparentColor();
    return p;
}

// 0xFF0000 is pure blue and gives 0x001F.
uint16_t Rgb565(uint32_t colour) {
    return static_cast<uint16_t>(((colour & 0xF8) << 8) | ((colour >> 5) & 0x7E0) | ((colour >> 19) & 0x1F));
}

} // namespace kytest
