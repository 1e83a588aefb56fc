/*
 * Builds, holds, flips and saves a bitmap whose header is kept as raw little-endian bytes.
 * Create24 prepares a new header and zeroed pixels on the side, then hands both to Attach, which
 * lets go of the old bitmap. Size, depth and stride are decoded from the header at each call, so
 * FlipVertical and WriteBmp rely on the header matching the pixel memory. Pixels may be owned or
 * merely borrowed, and only owned ones are freed.
 */
#include "Display2/CDib.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

void DibPut16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void DibPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets in the 40-byte bitmap header.
constexpr int kDibSize = 0, kDibWidth = 4, kDibHeight = 8, kDibPlanes = 12, kDibBitCount = 14;

} // namespace

CDib::CDib() : m_header(new uint8_t[kHeaderBlockSize]()) {}

CDib::~CDib() {
    Release();
}

// Bytes are widened to unsigned before shifting, so the top one cannot run into a sign bit; the
// final cast brings negative values back, as F0 FF FF FF gives -16.
int32_t CDib::HeaderField(int offset) const {
    const uint8_t* p = m_header.get() + offset;
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

uint16_t CDib::HeaderWord(int offset) const {
    const uint8_t* p = m_header.get() + offset;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool CDib::Create24(int32_t width, int32_t height, bool bottomUp) {
    if (width <= 0 || height <= 0) return false;
    // Rounds a row up to four bytes: width 5 needs 15 bytes, and 18 with its low two bits cleared
    // gives 16.
    const int64_t stride = (int64_t{width} * 3 + 3) & ~int64_t{3};
    const int64_t bytes = stride * height;
    if (bytes > INT32_MAX) return false;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]());
    if (!pixels) return false;
    uint8_t header[kHeaderBlockSize] = {};
    DibPut32(header + kDibSize, 40);
    DibPut32(header + kDibWidth, static_cast<uint32_t>(width));
    // The header is kept with a positive height; the row order is kept apart.
    DibPut32(header + kDibHeight, static_cast<uint32_t>(height));
    DibPut16(header + kDibPlanes, 1);
    DibPut16(header + kDibBitCount, 24);
    // Taken before the call because arguments are evaluated in no fixed order, and `pixels` is
    // null once moved from.
    uint8_t* raw = pixels.get();
    Attach(header, raw, std::move(pixels), bottomUp);
    return true;
}

void CDib::Attach(const uint8_t* header, uint8_t* pixels, std::unique_ptr<uint8_t[]> owned, bool bottomUp) {
    // Must come before the copy, since Release zeroes the header block. A null header then leaves
    // those zeros, or the present header if no pixels were held.
    if (m_pixels) Release();
    if (header) std::memcpy(m_header.get(), header, kHeaderBlockSize);
    m_pixels = pixels;
    m_owned = std::move(owned);
    m_bottomUp = bottomUp;
}

void CDib::Release() {
    std::memset(m_header.get(), 0, kHeaderBlockSize);
    m_pixels = nullptr;
    m_owned.reset();
}

void CDib::GetSize(int32_t* width, int32_t* height) const {
    const int32_t h = HeaderField(kDibHeight);
    if (width) *width = HeaderField(kDibWidth);
    if (height) *height = h < 0 ? -h : h;
}

int32_t CDib::GetBitsPerPixel() const {
    return HeaderWord(kDibBitCount);
}

int32_t CDib::GetStride() const {
    return static_cast<int32_t>((int64_t{GetBitsPerPixel() / 8} * HeaderField(kDibWidth) + 3) & ~int64_t{3});
}

void CDib::FlipVertical() {
    int32_t width, height;
    GetSize(&width, &height);
    if (!m_pixels || height < 2) return;
    const int64_t stride = GetStride();
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    // Five rows swap 0 with 4 and 1 with 3, and the middle one stays. Only pixels move: the header
    // and m_bottomUp keep their values.
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = m_pixels + stride * i;
        uint8_t* b = m_pixels + stride * (height - 1 - i);
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
}

bool CDib::WriteBmp(const std::string& path) const {
    if (path.empty()) return false;
    int32_t width, height;
    GetSize(&width, &height);
    const int32_t bits = GetBitsPerPixel();
    const bool palette = bits < 16;
    const uint32_t pixelBytes = static_cast<uint32_t>(int64_t{GetStride()} * height);
    uint8_t fileHeader[14];
    DibPut16(fileHeader, 0x4D42);
    DibPut32(fileHeader + 2, pixelBytes + 54 + (palette ? 1024 : 0));
    DibPut16(fileHeader + 6, 0);
    DibPut16(fileHeader + 8, 0);
    DibPut32(fileHeader + 10, palette ? 1078 : 54);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(fileHeader, 1, sizeof fileHeader, f) == sizeof fileHeader;
    // 40 header bytes plus 256 four-byte entries make 1064; with the 14-byte file header the
    // pixels start at 1078, or at 54 without a palette.
    const size_t headerBytes = palette ? 1064 : 40;
    ok = ok && std::fwrite(m_header.get(), 1, headerBytes, f) == headerBytes;
    if (pixelBytes) ok = ok && m_pixels && std::fwrite(m_pixels, 1, pixelBytes, f) == pixelBytes;
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may only be written then.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

CDib24::CDib24() {
    Create24(16, 16, true);
}
