#pragma once
// A small 16-bit source picture of the flat map (a ground tile or an object icon), in the display's
// pixel format, rows top to bottom without padding.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class IFlatMapImage {
public:
    virtual ~IFlatMapImage() = default;
    virtual CKyPoint GetSize() const = 0;
    // The first pixel; null for an empty picture.
    virtual const uint16_t* GetPixels() const = 0;
    // Bytes per row: always width x 2.
    virtual int32_t GetPitch() const = 0;
};
