#pragma once
// What a drawn image writes into a locked RGB565 surface of its texture's size, for the tests of the
// control and text images.
#include "Display2/IKyTexture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kytest {

struct PaintedImage {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    uint32_t transparent = 0;

    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    std::string Hex() const;
    uint64_t Hash() const;
};

// The surface starts filled with `ground`, so that what the image leaves alone shows.
PaintedImage PaintImage(IKyTexture& image, int32_t width, int32_t height, uint16_t ground = 0x1234);

// The RGB565 pixel of a 0xBBGGRR colour.
uint16_t Rgb565(uint32_t colour);

} // namespace kytest
