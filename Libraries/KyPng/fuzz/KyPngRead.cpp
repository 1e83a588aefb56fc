// Runs every read operation of the PNG wrapper on arbitrary bytes. The pixel buffers follow the
// dimensions GetInfo reports, capped so that one input never needs more than a few MB.
#include "KyPng/impl/KyPng.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    constexpr int64_t kMaxBytes = 4 << 20;
    CKyPngImpl png;

    int32_t width = 0, height = 0, bits = 0, format = 0;
    bool info = png.GetInfo(data, length, &width, &height, &bits, &format);

    uint8_t palette[768];
    int32_t count = 0;
    png.ReadPalette(data, length, palette, &count);
    if (count < 0 || count > 256) __builtin_trap();

    // Without a header the reads still run, on a small buffer they must refuse to overrun.
    if (!info || width <= 0 || height <= 0) width = height = 4;
    int64_t pitchRgb = int64_t{width} * 3;
    if (pitchRgb * height > kMaxBytes) return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitchRgb * height));
    png.Read8(data, length, pixels.data(), width, height);
    png.ReadRGB(data, length, pixels.data(), static_cast<int32_t>(pitchRgb), height);
    // Too small on purpose: must be refused, never overrun.
    png.ReadRGB(data, length, pixels.data(), width, height);
    return 0;
}
