/*
 * Turns pixel buffers into forms a test can compare or look at: a 64-bit hash, hex text or a PNG.
 * Rows are reached through the pitch, so padding after the last pixel never enters a result. Both
 * snapshot functions first pack the pixels into red, green, blue rows, then share one writer that
 * names the PNG after the running test. Apart from that, a scope object swaps the global current
 * colour converter and puts the former one back.
 */
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"

#include "KyPng/IKyPng.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kytest {

namespace {

// Widening before the multiplication keeps the offset of a far row from overflowing int.
const uint8_t* GoldenRow(const void* pixels, int pitch, int y) {
    return static_cast<const uint8_t*>(pixels) + static_cast<int64_t>(pitch) * y;
}

} // namespace

uint64_t HashPixels16(const void* pixels, int width, int height, int pitch) {
    // Each byte is mixed in by XOR and then a multiplication, so byte order counts. The dimensions
    // are not mixed in: the same 16 bytes hash alike as 4 x 2 or 2 x 4.
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = GoldenRow(pixels, pitch, y);
        for (int i = 0; i < 2 * width; ++i)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

std::string HexRows16(const void* pixels, int width, int height, int pitch) {
    std::string text;
    char cell[8];
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = GoldenRow(pixels, pitch, y);
        for (int x = 0; x < width; ++x) {
            uint16_t p;
            // Copied because a row need not be aligned for uint16_t; the value is read in the
            // machine's byte order.
            std::memcpy(&p, row + 2 * x, 2);
            std::snprintf(cell, sizeof cell, x ? " %04X" : "%04X", p);
            text += cell;
        }
        text += '\n';
    }
    return text;
}

std::string HexRows16(const std::vector<uint16_t>& pixels, int width) {
    // An incomplete last row is dropped: 10 pixels at width 4 give 2 rows. Width 0 gives empty
    // text instead of a division by zero.
    const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
    return HexRows16(pixels.data(), width, height, width * 2);
}

std::string HexRowsBgr24(const void* pixels, int width, int height, int pitch) {
    std::string text;
    char cell[8];
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = GoldenRow(pixels, pitch, y);
        for (int x = 0; x < width; ++x) {
            // The longest cell, a space and six digits, fills the 8 bytes exactly with its
            // terminator.
            std::snprintf(cell, sizeof cell, x ? " %02X%02X%02X" : "%02X%02X%02X", row[3 * x + 2],
                          row[3 * x + 1], row[3 * x]);
            text += cell;
        }
        text += '\n';
    }
    return text;
}

namespace {

// Writes rows of red, green, blue bytes, width x 3 bytes a row, as the running test's snapshot.
std::string GoldenWriteSnapshot(const std::vector<uint8_t>& rgb, int width, int height) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return {};
    std::string suite = info->test_suite_name();
    std::string name = info->name();
    // Parameterized tests carry slashes in their names, which would otherwise become subfolders:
    // "A/B" and "C/0" give A_B/C_0.png.
    for (std::string* s : {&suite, &name})
        for (char& c : *s)
            if (c == '/') c = '_';
    const std::string folder = BinaryDir() + "/snapshots/" + suite;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // `size` goes in as the buffer's capacity and comes back as the PNG's length, to which the
    // buffer is then cut.
    std::vector<uint8_t> png(rgb.size() + 65536);
    uint32_t size = static_cast<uint32_t>(png.size());
    if (!KyPngCreate()->WriteRGB(png.data(), &size, rgb.data(), width, height, width * 3)) return {};
    png.resize(size);
    const std::string path = folder + "/" + name + ".png";
    WriteBytes(path, png);
    return path;
}

} // namespace

std::string SnapshotPng16(const void* pixels, int width, int height, int pitch,
                          CColorConversion::LFormat format) {
    if (!pixels || width <= 0 || height <= 0) return {};
    uint32_t red, green, blue, alpha;
    CColorConversion::GetMasks(format, &red, &green, &blue, &alpha);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    CColorConversion::PixelsToBGR24Any(pixels, pitch, red, green, blue, alpha, rgb.data(), width * 3,
                                       CKyRect(0, 0, width, height));
    // The conversion leaves blue first, while the writer takes red first.
    CColorConversion::SwapRedBlue24Any(rgb.data(), width * 3, CKyPoint(width, height));
    return GoldenWriteSnapshot(rgb, width, height);
}

std::string SnapshotPngBgr24(const void* pixels, int width, int height, int pitch) {
    if (!pixels || width <= 0 || height <= 0) return {};
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = GoldenRow(pixels, pitch, y);
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    return GoldenWriteSnapshot(rgb, width, height);
}

// Scopes must end in reverse order of their start, since each restores the converter it found.
ConverterScope::ConverterScope(CColorConversion::LFormat format) : m_previous(CColorConversion::Current) {
    CColorConversion::Current = &CColorConversion::Get(format);
}

ConverterScope::~ConverterScope() {
    CColorConversion::Current = m_previous;
}

} // namespace kytest
