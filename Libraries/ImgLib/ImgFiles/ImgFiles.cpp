/*
 * Turns PNG records into pixel buffers. Both public loaders go through one routine that reads the
 * record into memory, checks the header and then picks a decoder by colour format and mode.
 * Palette and RGB pictures take separate routes to 16-bit pixels, and the mixed mode leaves
 * palette and grey values undecoded. Each stage stops the load with false when it fails.
 */
#include "ImgLib/ImgFiles/ImgFiles.h"

#include "Display2/CColorConversion.h"
#include "KyBase/RawBuffer.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"

#include <cerrno>
#include <strings.h>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Pixels16 refuses grey pictures and converts palette ones; Mixed hands both back as raw bytes.
// RGB is converted in either mode.
enum class ImgFilesMode { Pixels16, Mixed };

// Reads the whole record; false when it is missing or shorter than the database says.
bool ImgFilesReadRecord(const CNamedRecordDb& db, const char* name, std::unique_ptr<uint8_t[]>& data,
                        uint32_t& size) {
    const int fd = db.OpenRecordFile(name);
    if (fd == CNamedRecordDb::kInvalidFile) return false;
    size = db.GetRecordSize(name);
    // An empty record counts as a failure. From here on errors only clear `ok`, so the file is
    // closed on every path.
    bool ok = size > 0;
    if (ok) {
        data.reset(new (std::nothrow) uint8_t[size]);
        ok = data != nullptr;
    }
    uint32_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::read(fd, data.get() + done, size - done);
        // A read may be interrupted or return fewer bytes than asked, so the loop goes on from
        // `done`. A result of 0 before `size` is reached means the record is cut short.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    ::close(fd);
    return ok;
}

bool ImgFilesPalettedTo16(IKyPng& png, const uint8_t* data, uint32_t size, const CKyPoint& dim,
                          RawBuffer& out) {
    uint8_t rgb[768];
    int32_t count = 0;
    if (!png.ReadPalette(data, size, rgb, &count)) return false;
    uint8_t palette[1024];
    // Widens the 3-byte palette entries to the 4-byte ones handed to the converter: entry 2 moves
    // from bytes 6..8 to 8..10, with byte 11 zero.
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = rgb[3 * i];
        palette[4 * i + 1] = rgb[3 * i + 1];
        palette[4 * i + 2] = rgb[3 * i + 2];
        palette[4 * i + 3] = 0;
    }
    RawBuffer indices(dim.x * dim.y);
    if (!indices.Data() || !png.Read8(data, size, indices.Data(), dim.x, dim.y)) return false;
    if (!out.Resize(dim.x * dim.y * 2, false)) return false;
    CColorConversion::Palette8ToPixels(indices.Data(), dim.x, palette, out.Data(), dim.x * 2,
                                       CKyRect(0, 0, dim.x, dim.y));
    return true;
}

bool ImgFilesRgbTo16(IKyPng& png, const uint8_t* data, uint32_t size, const CKyPoint& dim, RawBuffer& out) {
    RawBuffer rgb(dim.x * 3 * dim.y);
    if (!rgb.Data() || !png.ReadRGB(data, size, rgb.Data(), dim.x * 3, dim.y)) return false;
    // The decoder delivers red first and the converter below takes blue first, so without this
    // swap the two colours would trade places.
    CColorConversion::SwapRedBlue24Any(rgb.Data(), dim.x * 3, dim);
    if (!out.Resize(dim.x * dim.y * 2, false)) return false;
    CColorConversion::BGR24ToPixels(rgb.Data(), dim.x * 3, out.Data(), dim.x * 2,
                                    CKyRect(0, 0, dim.x, dim.y));
    return true;
}

bool ImgFilesLoadPng(ImgFilesMode mode, RawBuffer& pixels, CKyPoint& size, bool* is8Bit,
                     const CNamedRecordDb& db, const char* name) {
    if (!name) return false;
    std::unique_ptr<uint8_t[]> data;
    uint32_t length = 0;
    if (!ImgFilesReadRecord(db, name, data, length)) return false;
    std::unique_ptr<IKyPng> png = KyPngCreate();
    int32_t width = 0, height = 0, bits = 0, format = 0;
    if (!png || !png->GetInfo(data.get(), length, &width, &height, &bits, &format)) return false;
    size = CKyPoint(width, height);
    // Must precede the decoders, which allocate from these sides. At the limit an RGB buffer takes
    // 4096 * 4096 * 3 = 50331648 bytes, which still fits 32-bit arithmetic. The caller's `size` is
    // already written when this fails.
    if (width < 1 || height < 1 || width > kImageRecordMaxSide || height > kImageRecordMaxSide) return false;
    // Without a converter of the display format there are no 16-bit pixels to make.
    const bool canConvert = CColorConversion::Current != nullptr;
    switch (format) {
    case IKyPng::FormatPalette:
        if (mode == ImgFilesMode::Mixed) break;
        return canConvert && ImgFilesPalettedTo16(*png, data.get(), length, size, pixels);
    case IKyPng::FormatGrey:
        if (mode == ImgFilesMode::Mixed) break;
        return false;
    case IKyPng::FormatRGB:
        if (is8Bit) *is8Bit = false;
        return canConvert && ImgFilesRgbTo16(*png, data.get(), length, size, pixels);
    default:
        return false;
    }
    // Palette or grey in the mixed mode: the raw bytes.
    *is8Bit = true;
    return pixels.Resize(width * height, false) &&
           png->Read8(data.get(), length, pixels.Data(), width, height);
}

} // namespace

bool LoadImageRecord16(RawBuffer& pixels, CKyPoint& size, const void* /*context*/, const CNamedRecordDb& db,
                       const char* name) {
    return ImgFilesLoadPng(ImgFilesMode::Pixels16, pixels, size, nullptr, db, name);
}

bool LoadImageRecord(RawBuffer& pixels, CKyPoint& size, bool& is8Bit, const void* /*context*/,
                     const CNamedRecordDb& db, const char* name) {
    return ImgFilesLoadPng(ImgFilesMode::Mixed, pixels, size, &is8Bit, db, name);
}

bool IsPngRecordName(const char* name, b_s* base) {
    if (!name) return false;
    const char* start = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    // Searching from `start` keeps dots in folder names out: "a.png/b" has no extension, while
    // "x/A.B.png" has the base name "A.B".
    const char* dot = std::strrchr(start, '.');
    if (!dot || strcasecmp(dot, ".PNG") != 0) return false;
    if (base) base->assign(start, static_cast<size_t>(dot - start));
    return true;
}
