#pragma once
// Flat map pictures converted once, at construction, from 24-bit blue-green-red pixels or from
// 8-bit palette indices into the current 16-bit format; never changed afterwards. A negative size
// or a null source gives an empty picture.
#include "Display2/IFlatMapImage.h"

#include <vector>

class CFlatMapImageBitmap : public IFlatMapImage {
public:
    CKyPoint GetSize() const override { return m_size; }
    const uint16_t* GetPixels() const override { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    int32_t GetPitch() const override { return m_size.x * 2; }

protected:
    CFlatMapImageBitmap(const void* source, int32_t sourcePitch, const CKyPoint& size, int32_t bytesPerPixel);
    std::vector<uint16_t>& Pixels() { return m_pixels; }

private:
    CKyPoint m_size;
    std::vector<uint16_t> m_pixels;
};

class CFlatMapImageBitmap24 : public CFlatMapImageBitmap {
public:
    CFlatMapImageBitmap24(const void* bgr, int32_t pitch, const CKyPoint& size);
};

class CFlatMapImageBitmap8 : public CFlatMapImageBitmap {
public:
    // `palette`: 256 entries of red, green, blue and a spare byte.
    CFlatMapImageBitmap8(const void* indices, int32_t pitch, const CKyPoint& size, const uint8_t* palette);
};
