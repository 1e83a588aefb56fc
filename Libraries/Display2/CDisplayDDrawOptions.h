#pragma once
// The options of the software display: the back surface's format (RGB565 or RGB555, the formats
// the window can show) and the bytes of "video memory" that opaque textures may take before they go
// to system memory.
#include "Display2/CColorConversion.h"

#include <cstdint>

struct CDisplayDDrawOptions {
    CColorConversion::LFormat backFormat = CColorConversion::RGB565;
    int64_t videoMemoryBytes = int64_t{64} << 20;
};
