/*
 * Makes test data for the image packs and writes it to disk. Palette and Picture compute colours
 * and indexed pixels from their arguments alone, so a test can pack a picture and later build the
 * same one as its expected result, while Reassemble goes the other way, from a packed page back to
 * an image. The remaining helpers assemble raw index bytes and containers by hand, which allows
 * packs with faulty contents.
 */
#include "FFImgFactory/tests/FFPackTestHelpers.h"

#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"
#include "PlatformBase/KyByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace fftest {

std::vector<uint8_t> Palette() {
    std::vector<uint8_t> palette(1024);
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<uint8_t>(i);
        // Red rises as green falls, so no two entries are alike. Blue wraps at 256: entry 37 gives
        // 259, stored as 3. The fourth byte stays 0.
        palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
        palette[4 * i + 2] = static_cast<uint8_t>(i * 7);
    }
    return palette;
}

Bytes Picture(int32_t width, int32_t height, uint32_t seed, int32_t cell) {
    Bytes pixels(static_cast<size_t>(width) * height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Cells along a diagonal share a number, and every third diagonal stays 0, the
            // transparent index. With seed 1 and cell 4, (0, 0) has c = 1 and gets 1 + 37 = 38,
            // while (8, 0) has c = 3 and stays 0. Coloured pixels lie between 1 and 250.
            const uint32_t c = static_cast<uint32_t>(x / cell + y / cell) + seed;
            if (c % 3 != 0)
                pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(1 + (c * 37 + x + y) % 250);
        }
    return pixels;
}

// Source and target rows have different strides, the page's width and the part's. Each rectangle
// must lie inside both, as nothing is checked here.
Bytes Reassemble(const FFPackPage& page, const FFPagePart& part) {
    Bytes pixels(static_cast<size_t>(part.width) * part.height, page.desc.transparent);
    for (const FFPieceRect& r : part.pieces)
        for (int32_t y = 0; y < r.height; ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(r.imageY + y) * part.width + r.imageX,
                        page.pixels.data() + static_cast<size_t>(r.pageY + y) * page.desc.width + r.pageX,
                        r.width);
    return pixels;
}

Bytes PageDescBytes(const FFPageDesc& desc) {
    Bytes out;
    desc.Encode(out);
    return out;
}

// The container is closed on return, so the caller can open it by path straight away.
void WriteRecords(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& records) {
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    for (const auto& [name, bytes] : records)
        ASSERT_TRUE(db->AddRecord(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()))) << name;
}

// Matches a name to its key through the data offset both lead to. Key 0 is skipped, which leaves 0
// free to mean that no key was found.
uint32_t RecordKey(const CNamedRecordDb& db, const char* name) {
    KyVector<uint32_t> keys;
    db.GetDb().GetKeys(keys);
    for (uint32_t key : keys) {
        uint32_t at = 0;
        if (key != 0 && db.GetDb().GetDataOffset(key, at) && at == db.GetRecordOffset(name)) return key;
    }
    return 0;
}

void PutU32(Bytes& bytes, uint32_t value) {
    uint8_t b[4];
    ky::PutLe32(b, value);
    bytes.insert(bytes.end(), b, b + 4);
}

// Appends one entry, 17 bytes for a name of four letters. The caller writes the number of entries
// before the first one.
void PutIndexEntry(Bytes& index, uint32_t id, const std::string& name, uint32_t offset, uint32_t length) {
    PutU32(index, id);
    index.insert(index.end(), name.begin(), name.end());
    index.push_back(0);
    PutU32(index, offset);
    PutU32(index, length);
}

Bytes PalettePng(int32_t width, int32_t height, const Bytes& pixels) {
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i);
    uint32_t size = static_cast<uint32_t>(pixels.size() * 2 + 4096);
    Bytes png(size);
    // The size goes in as the buffer's capacity and comes back as the length written, hence the
    // resize. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(KyPngCreate()->Write8(png.data(), &size, pixels.data(), width, height, width, rgb));
    png.resize(size);
    return png;
}

} // namespace fftest
