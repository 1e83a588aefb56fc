/*
 * Binds each of the five 16-bit layouts to one stateless instance of the conversion template and
 * lists it in a table beside its four masks. A lookup compares all four masks exactly, and the
 * matching table index doubles as the LFormat value. Selection publishes the row's instance
 * through the shared Current pointer, while Get and GetMasks read the table and leave Current
 * alone.
 */
#include "Display2/CColorConversionImpl.h"

#include "KyFile/CLogFile.h"

#include <cstdio>

namespace {

using CConvRGB565 =
    CColorConversionImpl<0xF800, 0x07E0, 0x001F, 0, 11, 5, 0, 0, 5, 6, 5, 0, 0xF7DE, 0xF7DEF7DE>;
using CConvRGB555 =
    CColorConversionImpl<0x7C00, 0x03E0, 0x001F, 0, 10, 5, 0, 0, 5, 5, 5, 0, 0x7BDE, 0x7BDE7BDE>;
using CConvARGB1555 =
    CColorConversionImpl<0x7C00, 0x03E0, 0x001F, 0x8000, 10, 5, 0, 15, 5, 5, 5, 1, 0x7BDE, 0x7BDE7BDE>;
using CConvRGB664 =
    CColorConversionImpl<0xFC00, 0x03F0, 0x000F, 0, 10, 4, 0, 0, 6, 6, 4, 0, 0xFBEE, 0xFBEEFBEE>;
using CConvRGB655 =
    CColorConversionImpl<0xFC00, 0x03E0, 0x001F, 0, 10, 5, 0, 0, 6, 5, 5, 0, 0xFBDE, 0xFBDEFBDE>;

const CConvRGB555 g_convRGB555;
const CConvARGB1555 g_convARGB1555;
const CConvRGB565 g_convRGB565;
const CConvRGB664 g_convRGB664;
const CConvRGB655 g_convRGB655;

// The masks repeat the template arguments of the instance in the same row, so both must change
// together.
struct ConvFormatRow {
    const CColorConversion::IImpl* impl;
    uint32_t red, green, blue, alpha;
};

// In the order SelectFormat tries them (the order of LFormat).
const ConvFormatRow g_convFormats[CColorConversion::FormatCount] = {
    {&g_convRGB555, 0x7C00, 0x03E0, 0x001F, 0}, {&g_convARGB1555, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {&g_convRGB565, 0xF800, 0x07E0, 0x001F, 0}, {&g_convRGB664, 0xFC00, 0x03F0, 0x000F, 0},
    {&g_convRGB655, 0xFC00, 0x03E0, 0x001F, 0},
};

} // namespace

// Alpha alone separates the first two rows: 7C00/03E0/001F finds RGB555 with alpha 0 and ARGB1555
// with 0x8000. Without a match `format` is left untouched.
bool CColorConversion::FindFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask,
                                  LFormat* format) {
    for (int i = 0; i < FormatCount; ++i) {
        const ConvFormatRow& f = g_convFormats[i];
        if (f.red == redMask && f.green == greenMask && f.blue == blueMask && f.alpha == alphaMask) {
            if (format) *format = static_cast<LFormat>(i);
            return true;
        }
    }
    return false;
}

bool CColorConversion::SelectFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                    const uint32_t* alphaMask, CLogFile* log) {
    LFormat format = RGB565;
    if (alphaMask && FindFormat(redMask, greenMask, blueMask, *alphaMask, &format)) {
        Current = g_convFormats[format].impl;
        return true;
    }
    // A failed selection also drops the previous converter, so no pixels are packed for masks that
    // no longer apply.
    Current = nullptr;
    if (log) {
        char line[128];
        // A null alpha pointer prints as 00000000, just like a real zero mask.
        std::snprintf(line, sizeof line,
                      "CColorConversion: no pixel format matches the masks R:%08X G:%08X B:%08X A:%08X",
                      redMask, greenMask, blueMask, alphaMask ? *alphaMask : 0u);
        log->Write(line);
    }
    return false;
}

const CColorConversion::IImpl& CColorConversion::Get(LFormat format) {
    // An index outside the table falls back to RGB565, so the reference is always valid.
    return *g_convFormats[format >= 0 && format < FormatCount ? format : RGB565].impl;
}

void CColorConversion::GetMasks(LFormat format, uint32_t* red, uint32_t* green, uint32_t* blue,
                                uint32_t* alpha) {
    const ConvFormatRow& f = g_convFormats[format >= 0 && format < FormatCount ? format : RGB565];
    if (red) *red = f.red;
    if (green) *green = f.green;
    if (blue) *blue = f.blue;
    if (alpha) *alpha = f.alpha;
}
