#pragma once
// The options of the hardware-blended display: what the drawing device can do (its texture formats
// in the order it reports them, alpha comparison, colour-key transparency, the largest texture),
// taken from the window's renderer unless given (tests give fake devices), and the bytes of "video
// memory" that textures take while it lasts.
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <optional>
#include <vector>

// A texture format as a device reports it.
struct CD3DTextureFormat {
    int32_t bits = 16;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    bool rgb = true;
    bool palettised = false;
};

struct CD3DDeviceCaps {
    std::vector<CD3DTextureFormat> textureFormats;
    // Alpha can be tested "greater or equal", so transparency can come from alpha bits.
    bool alphaCompareGreaterEqual = false;
    // Textures can be keyed by colour.
    bool colorKeyTransparency = false;
    // 0 x 0 when the device's capabilities cannot be read.
    CKyPoint maxTextureSize;
};

struct CDisplayD3DOptions {
    int64_t videoMemoryBytes = int64_t{64} << 20;
    std::optional<CD3DDeviceCaps> caps;
};
