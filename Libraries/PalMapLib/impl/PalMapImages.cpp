/*
 * Fills a flat map with its mark and ground pictures from the pack file PalMap.ff. For each name
 * the loader reads the record, decodes its PNG into a bitmap and hands that to the flat map, marks
 * first and ground tiles after them. The first picture that fails ends the load with false; what
 * was added before it stays in the flat map, so a caller must treat that map as incomplete.
 */
#include "PalMapLib/PalMap.h"

#include "Display2/CFlatMap.h"
#include "Display2/CFlatMapImageBitmap.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The whole record, or as much of it as the file gives; empty when it cannot be read at all.
std::vector<uint8_t> PalMapReadRecord(const CNamedRecordDb& db, const std::string& name) {
    std::vector<uint8_t> bytes(db.GetRecordSize(name.c_str()));
    const int fd = db.OpenRecordFile(name.c_str());
    if (fd == CNamedRecordDb::kInvalidFile) return {};
    size_t done = 0;
    // read() may return fewer bytes than asked for, so the loop goes on from done until the record
    // is full.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            ::close(fd);
            return {};
        }
        // A file that ends early keeps the bytes it gave; the resize below cuts off the unread
        // rest.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

// One picture of the pack: an 8-bit palette PNG or a 24-bit RGB PNG; null for anything else.
std::unique_ptr<IFlatMapImage> PalMapDecode(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    std::unique_ptr<IKyPng> png = KyPngCreate();
    const auto size = static_cast<uint32_t>(bytes.size());
    int32_t width = 0, height = 0, bits = 0, format = 0;
    if (!png->GetInfo(bytes.data(), size, &width, &height, &bits, &format) || width <= 0 || height <= 0)
        return nullptr;
    const CKyPoint dim(width, height);
    const auto pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bits == 8 && format == IKyPng::FormatPalette) {
        uint8_t rgb[768];
        int32_t count = 0;
        if (!png->ReadPalette(bytes.data(), size, rgb, &count)) return nullptr;
        // Palette entries grow from three bytes to four: entry 2 moves from rgb[6..8] to
        // palette[8..10], and palette[11] stays 0.
        uint8_t palette[1024] = {};
        for (int i = 0; i < 256; ++i) {
            palette[4 * i] = rgb[3 * i];
            palette[4 * i + 1] = rgb[3 * i + 1];
            palette[4 * i + 2] = rgb[3 * i + 2];
        }
        std::vector<uint8_t> indices(pixelCount);
        if (!png->Read8(bytes.data(), size, indices.data(), width, height)) return nullptr;
        return std::make_unique<CFlatMapImageBitmap8>(indices.data(), width, dim, palette);
    }
    if (bits == 24 && format == IKyPng::FormatRGB) {
        std::vector<uint8_t> pixels(pixelCount * 3);
        if (!png->ReadRGB(bytes.data(), size, pixels.data(), width * 3, height)) return nullptr;
        // Red and blue trade places: the bytes 70, 130, 230 become 230, 130, 70.
        for (size_t i = 0; i < pixelCount; ++i)
            std::swap(pixels[3 * i], pixels[3 * i + 2]);
        return std::make_unique<CFlatMapImageBitmap24>(pixels.data(), width * 3, dim);
    }
    return nullptr;
}

std::unique_ptr<IFlatMapImage> LoadPalMapImage(const CNamedRecordDb& db, const char* name) {
    return PalMapDecode(PalMapReadRecord(db, std::string(name) + ".png"));
}

} // namespace

bool LoadPalMapImages(CFlatMap& flatMap, const char* folder, std::vector<int32_t>& icons) {
    if (!folder) return false;
    std::string path = folder;
    // "maps" gives "maps/PalMap.ff"; an empty folder gets no slash and so names a file in the
    // current directory.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += "PalMap.ff";
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    if (!db) return false;
    for (int32_t mark = 0; mark < kPalMapMarkCount; ++mark) {
        std::unique_ptr<IFlatMapImage> image = LoadPalMapImage(*db, PalMapMarkName(mark));
        if (!image) return false;
        // Marks load in order from 0, so an icons vector that comes in empty ends with icons[mark]
        // holding that mark's image index.
        icons.push_back(flatMap.AddObjectImage(image.release()));
    }
    for (int32_t tile = 0; tile < kPalMapGroundCount; ++tile) {
        std::unique_ptr<IFlatMapImage> image = LoadPalMapImage(*db, PalMapGroundName(tile));
        if (!image) return false;
        flatMap.AddGroundImage(image.release());
    }
    return true;
}
