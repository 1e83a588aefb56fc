#pragma once
// Golden-image checks of 16-bit pictures: a hash of the rows without the pitch's padding (for large
// pictures), the rows as hex text (for small exact ones), and a PNG snapshot in
// <build>/snapshots/<suite>/<case>.png for a person to look at.
#include "Display2/CColorConversion.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kytest {

// FNV-1a over the 2 x width bytes of each row, rows `pitch` bytes apart.
uint64_t HashPixels16(const void* pixels, int width, int height, int pitch);
// One line per row, pixels as four hex digits separated by spaces: "F800 07E0\n001F FFFF\n".
std::string HexRows16(const void* pixels, int width, int height, int pitch);
// The rows of a buffer of width x height pixels without padding, for building expectations.
std::string HexRows16(const std::vector<uint16_t>& pixels, int width);
// Writes the picture, widened by the converter of `format`, to <build>/snapshots/<suite>/<case>.png
// for the running test; answers the path, empty when it could not be written.
std::string SnapshotPng16(const void* pixels, int width, int height, int pitch,
                          CColorConversion::LFormat format);

// One line per row, 24-bit blue-green-red pixels as six hex digits of red, green, blue: "FF0000 00FF00\n".
std::string HexRowsBgr24(const void* pixels, int width, int height, int pitch);
// The same snapshot of 24-bit blue-green-red pixels.
std::string SnapshotPngBgr24(const void* pixels, int width, int height, int pitch);

// Makes a format current for the life of the scope and puts the previous converter back afterwards.
class ConverterScope {
public:
    explicit ConverterScope(CColorConversion::LFormat format);
    ~ConverterScope();
    ConverterScope(const ConverterScope&) = delete;
    ConverterScope& operator=(const ConverterScope&) = delete;

private:
    const CColorConversion::IImpl* m_previous;
};

} // namespace kytest
