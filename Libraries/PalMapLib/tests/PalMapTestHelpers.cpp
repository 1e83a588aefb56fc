/*
 * Builds the map packs and picture variants the tests load. WritePalMapPack merges changes into
 * the sample records, while SampleRecord hands out one record's bytes, which AsGrey or AsRgb can
 * turn into another colour type. Failures go through gtest's non-fatal checks, so a helper carries
 * on and still returns after one.
 */
#include "PalMapTestHelpers.h"

#include "KyPng/IKyPng.h"

#include "TestSupport/KyPngBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace palmaptest {

void WritePalMapPack(const std::string& folder, const PackChanges& changes) {
    std::vector<SamplePalMapRecord> records;
    for (SamplePalMapRecord& r : SamplePalMapRecords()) {
        // The loop runs over the sample records, so their order is kept and a change under a name
        // no sample has adds nothing.
        auto change = changes.find(r.name);
        if (change == changes.end())
            records.push_back(std::move(r));
        else if (change->second)
            records.push_back({r.name, *change->second});
    }
    std::string error;
    EXPECT_TRUE(WriteSamplePalMap(folder + "/PalMap.ff", records, error)) << error;
}

Bytes SampleRecord(const std::string& name) {
    for (const SamplePalMapRecord& r : SamplePalMapRecords())
        if (r.name == name) return r.png;
    ADD_FAILURE() << "no sample record " << name;
    return {};
}

Bytes AsGrey(Bytes png) {
    // The header's data starts after the signature, the chunk's length and its type.
    constexpr size_t kHeader = 16;
    // Byte 9 of the header data is the colour type, and 0 means grey. The pixel data stays as it
    // is, so each palette index becomes a grey level.
    png[kHeader + 9] = 0;
    // The checksum covers the 4 type bytes and 13 data bytes, 17 from offset 12, and must match
    // the changed header.
    kytest::PngPut32(png, kHeader + 13, kytest::PngChunkCrc(png.data() + 12, 17));
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = kytest::PngGet32(png, at);
        if (std::memcmp(&png[at + 4], "PLTE", 4) == 0) {
            png.erase(png.begin() + static_cast<ptrdiff_t>(at),
                      png.begin() + static_cast<ptrdiff_t>(at + 12 + length));
            break;
        }
        // A chunk takes 12 bytes besides its data: from 8, a 13-byte header leads to 33.
        at += 12 + length;
    }
    return png;
}

Bytes AsRgb(const Bytes& png) {
    std::unique_ptr<IKyPng> codec = KyPngCreate();
    const auto size = static_cast<uint32_t>(png.size());
    int32_t w = 0, h = 0, bits = 0, format = 0;
    EXPECT_TRUE(codec->GetInfo(png.data(), size, &w, &h, &bits, &format));
    uint8_t palette[768];
    int32_t count = 0;
    EXPECT_TRUE(codec->ReadPalette(png.data(), size, palette, &count));
    Bytes indices(static_cast<size_t>(w) * h);
    EXPECT_TRUE(codec->Read8(png.data(), size, indices.data(), w, h));
    Bytes rgb(indices.size() * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        std::memcpy(&rgb[3 * i], &palette[3 * indices[i]], 3);
    Bytes out(rgb.size() + 4096);
    // Goes in as the buffer's capacity and comes back as the encoded size, to which the buffer is
    // then cut.
    uint32_t written = static_cast<uint32_t>(out.size());
    EXPECT_TRUE(codec->WriteRGB(out.data(), &written, rgb.data(), w, h, w * 3));
    out.resize(written);
    return out;
}

} // namespace palmaptest
