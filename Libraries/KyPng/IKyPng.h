#pragma once
// Reads and writes PNG images held in memory. Reading tells an image's size and format, copies its
// palette and copies its pixels into the caller's rows; writing makes an 8-bit palette or a 24-bit
// RGB image in the caller's buffer. Only 8 bits per pixel (palette index or grey) and 24 bits per
// pixel (red, green, blue) are read or written; nothing is converted. Every operation answers false
// on bad data or a buffer too small, and throws nothing.
#include <cstdint>
#include <memory>

class IKyPng {
public:
    // The format codes GetInfo answers, one per PNG colour type.
    enum Format : int32_t {
        FormatGrey = 0,      // colour type 0
        FormatGreyAlpha = 1, // colour type 4
        FormatPalette = 2,   // colour type 3
        FormatRGB = 3,       // colour type 2
        FormatRGBA = 4,      // colour type 6
    };

    // Width and height in pixels, the colour bits per pixel without alpha (bit depth, times 3 for
    // RGB and RGBA) and the format. The outputs are set to 0, 0, 0 and FormatRGB first.
    virtual bool GetInfo(const void* data, uint32_t size, int32_t* width, int32_t* height, int32_t* bits,
                         int32_t* format) = 0;
    // Clears the 768-byte palette (256 red-green-blue entries) and the count, then copies the
    // image's palette chunk; false when it has none.
    virtual bool ReadPalette(const void* data, uint32_t size, uint8_t* palette, int32_t* count) = 0;
    // An 8-bit palette or grey image, one byte per pixel; row i lands at pixels + i * pitch. False
    // when the image is wider than pitch bytes, higher than rows rows, or of another kind.
    virtual bool Read8(const void* data, uint32_t size, void* pixels, int32_t pitch, int32_t rows) = 0;
    // An 8-bit RGB image, three bytes per pixel in red, green, blue order; pitch must hold 3 x width.
    virtual bool ReadRGB(const void* data, uint32_t size, void* pixels, int32_t pitch, int32_t rows) = 0;
    // Writes an 8-bit palette image with all 256 entries of `palette` (768 bytes) into `buffer`,
    // whose capacity is *size on entry; *size is the number of bytes written on return (0 on failure).
    virtual bool Write8(void* buffer, uint32_t* size, const void* pixels, int32_t width, int32_t height,
                        int32_t pitch, const uint8_t* palette) = 0;
    // The same for a 24-bit RGB image, without a palette chunk.
    virtual bool WriteRGB(void* buffer, uint32_t* size, const void* pixels, int32_t width, int32_t height,
                          int32_t pitch) = 0;
    virtual ~IKyPng() = default;
};

// A new PNG wrapper; deleting it through the pointer destroys it.
std::unique_ptr<IKyPng> KyPngCreate();
