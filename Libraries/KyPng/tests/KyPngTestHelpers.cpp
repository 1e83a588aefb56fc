/*
 * Builds small PNG files byte by byte and finds or repairs their chunks, so a test can damage a
 * known spot. BuildPng packs the rows with zlib and appends chunks through PutChunk, which adds
 * length and CRC. Chunks walks the result, FindChunk picks from that walk, and FixCrc uses the
 * offset and length found there, so a Chunk fits only the bytes it was read from.
 */
#include "KyPngTestHelpers.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace kypngtest {

namespace {

void Put32(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

uint32_t Get32(const Bytes& in, size_t at) {
    // Each byte is widened to uint32_t first, so a top byte of 0x80 or more is not shifted into
    // the sign bit of an int. The caller makes sure that four bytes exist at this place.
    return (uint32_t{in[at]} << 24) | (uint32_t{in[at + 1]} << 16) | (uint32_t{in[at + 2]} << 8) | in[at + 3];
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length field, because a PNG chunk's CRC covers the type and the data but not
    // the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

} // namespace

Bytes BuildPng(uint32_t width, uint32_t height, int depth, int colorType, const Bytes& rows,
               const Bytes& palette) {
    // Indexed by PNG colour type; 1 and 5 are not valid types and give 0.
    static const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    // Rounds up to whole bytes: 5 grey pixels of depth 1 give (5 + 7) / 8 = 1 byte.
    size_t rowBytes = (static_cast<size_t>(width) * channels[colorType] * depth + 7) / 8;
    EXPECT_EQ(rows.size(), rowBytes * height);

    Bytes raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        raw.insert(raw.end(), rows.begin() + y * rowBytes, rows.begin() + (y + 1) * rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    // compress has replaced the upper bound in packedSize with the real length, so this cuts the
    // unused tail.
    packed.resize(packedSize);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colorType), 0, 0, 0});
    PutChunk(png, "IHDR", ihdr);
    if (!palette.empty()) PutChunk(png, "PLTE", palette);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

std::vector<Chunk> Chunks(const Bytes& png) {
    std::vector<Chunk> chunks;
    size_t at = 8;
    // A chunk takes 12 bytes besides its data: length, type and CRC. A 13-byte IHDR at 8 therefore
    // puts the next chunk at 8 + 12 + 13 = 33. A length that leads past the end stops the walk.
    while (at + 12 <= png.size()) {
        uint32_t length = Get32(png, at);
        chunks.push_back({at, length, std::string(png.begin() + at + 4, png.begin() + at + 8)});
        at += 12 + size_t{length};
    }
    return chunks;
}

Chunk FindChunk(const Bytes& png, const std::string& type) {
    for (const Chunk& c : Chunks(png))
        if (c.type == type) return c;
    // Does not stop the test, so a placeholder is still returned below.
    ADD_FAILURE() << "no " << type << " chunk";
    return {8, 0, type};
}

void FixCrc(Bytes& png, const Chunk& chunk) {
    size_t start = chunk.offset + 4, end = start + 4 + chunk.length;
    uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(end - start)));
    // Writes the CRC high byte first, with shifts of 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
        png[end + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

Bytes Pattern(size_t count, uint32_t seed) {
    Bytes out(count);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after a short period.
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

Bytes SamplePalette() {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[i * 3] = static_cast<uint8_t>(i);
        p[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        // Wraps at 256: entry 40 gives 280, stored as 24. The red value alone already keeps the
        // entries distinct.
        p[i * 3 + 2] = static_cast<uint8_t>(i * 7);
    }
    return p;
}

} // namespace kypngtest
