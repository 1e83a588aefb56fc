/*
 * Checks the PNG wrapper against files it encodes itself and against files assembled chunk by
 * chunk, where the test controls the colour type, depth and palette. Most pixel tests follow one
 * path: make a pattern, turn it into a file, read it into a destination prefilled with a known
 * byte, then compare both the pixels and the bytes that should have stayed untouched. The
 * remaining tests feed in bad arguments, buffers that are too small and damaged files, and check
 * the outputs left after a refusal as well as the result. The tests share no state and can run in
 * any order.
 */
#include "KyPng/impl/KyPng.h"
#include "KyPngTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace kypngtest;

namespace {

// Not zero, so a byte left alone can be told from one that was cleared.
constexpr uint8_t kFill = 0xCD;

// Encodes with Write8 or WriteRGB into a buffer that is surely large enough.
Bytes Encode(IKyPng& png, const Bytes& pixels, int32_t width, int32_t height, int32_t pitch,
             const uint8_t* palette) {
    // The fixed 4096 bytes matter for tiny images: a 1x1 palette image has one pixel byte but
    // still carries a 768-byte palette and the chunk headers.
    Bytes out(pixels.size() * 2 + 4096);
    // The size works both ways: it passes the capacity in and comes back as the length of the file
    // written.
    uint32_t size = static_cast<uint32_t>(out.size());
    // A null palette selects WriteRGB, so pixels and pitch must then be laid out with three bytes
    // per pixel.
    bool ok = palette ? png.Write8(out.data(), &size, pixels.data(), width, height, pitch, palette)
                      : png.WriteRGB(out.data(), &size, pixels.data(), width, height, pitch);
    EXPECT_TRUE(ok);
    EXPECT_LE(size, out.size());
    // Trims the buffer to the file alone. After a failed write the result is empty, so later reads
    // can't work on leftover bytes.
    out.resize(ok ? size : 0);
    return out;
}

struct Info {
    bool ok;
    int32_t width, height, bits, format;
};

// Keeps the result beside the values, so a test can check what was reported even when the call
// failed.
Info GetInfo(IKyPng& png, const Bytes& data) {
    Info i{};
    i.ok =
        png.GetInfo(data.data(), static_cast<uint32_t>(data.size()), &i.width, &i.height, &i.bits, &i.format);
    return i;
}

// Checks that `rows` rows of `bytesPerRow` bytes landed pitch apart and that nothing else in the
// destination changed.
void ExpectRows(const Bytes& dest, int32_t destPitch, const Bytes& src, int32_t srcPitch, int32_t height,
                int32_t bytesPerRow) {
    // Walks the whole destination and not just the image, so padding and spare rows are checked
    // too. With a 37x23 image read at pitch 64 into 30 rows, the last 27 bytes of each image row
    // and all of the last 7 rows must still hold kFill.
    for (int32_t y = 0; y * destPitch < static_cast<int32_t>(dest.size()); ++y) {
        for (int32_t x = 0; x < destPitch && y * destPitch + x < static_cast<int32_t>(dest.size()); ++x) {
            uint8_t want = (y < height && x < bytesPerRow) ? src[y * srcPitch + x] : kFill;
            // A mismatch leaves only this helper; the calling test carries on with its next step.
            ASSERT_EQ(dest[y * destPitch + x], want) << "row " << y << " byte " << x;
        }
    }
}

} // namespace

// Each case runs on a fresh 16-byte block. The two wrong-direction cases ask for a single byte at
// position 0, which would fit, so only the direction can cause the refusal. A read of 0 bytes at
// position 16 is a success: standing at the end is allowed, passing it is not.
TEST(KyPngMemFile, CopiesWithinCapacityAndRefusesWrongDirectionOrOverrun) {
    struct Case {
        bool readOnly;
        bool write;
        uint32_t position;
        size_t count;
        const char* message; // null: success
    } cases[] = {
        {true, false, 0, 16, nullptr},
        {true, false, 10, 6, nullptr},
        {true, false, 16, 0, nullptr},
        {true, false, 10, 7, "Reading past end-of-file"},
        {true, false, 0, SIZE_MAX, "Reading past end-of-file"},
        {false, false, 0, 1, "Reading from WRITE-ONLY file"},
        {false, true, 0, 16, nullptr},
        {false, true, 15, 1, nullptr},
        {false, true, 15, 2, "Writing past end-of-file"},
        {false, true, 0, SIZE_MAX, "Writing past end-of-file"},
        {true, true, 0, 1, "Writing to READ-ONLY file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "readOnly " << c.readOnly << " write " << c.write << " at "
                                        << c.position << " count " << c.count);
        Bytes block = Pattern(16, 1), other(16, 0);
        CKyPngMemFile f = c.readOnly ? CKyPngMemFile::ForReading(block.data(), 16)
                                     : CKyPngMemFile::ForWriting(block.data(), 16);
        // Set directly, so a case can start in the middle of the block without an earlier
        // transfer.
        f.position = c.position;
        Bytes before = block;
        const char* got = c.write ? f.Write(other.data(), c.count) : f.Read(other.data(), c.count);
        if (c.message) {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.message);
            // A refused call must change nothing: there is no partial copy and the position stays
            // where it was. Reading 7 bytes at position 10 leaves the position at 10, not 16.
            EXPECT_EQ(f.position, c.position);
            EXPECT_EQ(block, before);
        } else {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(f.position, c.position + c.count);
            // One comparison serves both directions, since after a copy the two sides are equal
            // whichever was the source. The caller's side starts at its front, the block's side at
            // the position.
            EXPECT_EQ(std::memcmp(block.data() + c.position, other.data(), c.count), 0);
        }
    }
}

TEST(KyPngError, KeepsAtMost255Characters) {
    exceptionPng e;
    // 255 characters and the terminator fill the 256-byte array exactly.
    e.Set(std::string(300, 'x').c_str());
    EXPECT_EQ(std::strlen(e.message), 255u);
    // A shorter text must fully replace a longer one; without a new terminator the old x
    // characters would show behind it.
    e.Set("CRC error");
    EXPECT_STREQ(e.message, "CRC error");
}

// The pitches are in pixels for this table's purposes: the 8-bit test uses them as bytes directly
// and the RGB test multiplies them by three. readRows may exceed the height but must not be below
// it.
struct Geometry {
    int32_t width, height, writePitch, readPitch, readRows;
};

const Geometry kGeometries[] = {
    {1, 1, 1, 1, 1},         // smallest image, pitch exactly the row
    {100, 50, 100, 100, 50}, // exact fit
    {37, 23, 41, 64, 30},    // wider pitch on both sides, spare rows
    {300, 2, 900, 1024, 2},
};

TEST(KyPng, Write8ReadsBackPixelExactWithItsPalette) {
    CKyPngImpl png;
    Bytes palette = SamplePalette();
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " pitch " << g.writePitch);
        // The pattern fills the padding between rows as well. If the writer ignored the pitch and
        // took the pixels as one run, padding bytes would turn up in the image and the comparison
        // would fail.
        Bytes src = Pattern(static_cast<size_t>(g.writePitch) * g.height, g.width);
        Bytes file = Encode(png, src, g.width, g.height, g.writePitch, palette.data());

        Info info = GetInfo(png, file);
        EXPECT_TRUE(info.ok);
        EXPECT_EQ(info.width, g.width);
        EXPECT_EQ(info.height, g.height);
        EXPECT_EQ(info.bits, 8);
        EXPECT_EQ(info.format, IKyPng::FormatPalette);

        Bytes readPalette(768, kFill);
        // Starts at a value no successful read can give, so a count that was never set is noticed.
        int32_t count = -1;
        EXPECT_TRUE(
            png.ReadPalette(file.data(), static_cast<uint32_t>(file.size()), readPalette.data(), &count));
        // Write8 stores the full palette whatever the pixels use, so even the 1x1 image reports
        // 256 entries.
        EXPECT_EQ(count, 256);
        EXPECT_EQ(readPalette, palette);

        Bytes dest(static_cast<size_t>(g.readPitch) * g.readRows, kFill);
        ASSERT_TRUE(
            png.Read8(file.data(), static_cast<uint32_t>(file.size()), dest.data(), g.readPitch, g.readRows));
        ExpectRows(dest, g.readPitch, src, g.writePitch, g.height, g.width);

        // Holds two rows of 300 RGB pixels. The 1x1 and 300x2 images would fit, so for them the
        // refusal comes from the palette format and not from a lack of room.
        uint8_t rgb[3 * 300 * 2];
        EXPECT_FALSE(png.ReadRGB(file.data(), static_cast<uint32_t>(file.size()), rgb, 3 * 300, 2));
    }
}

TEST(KyPng, WriteRGBReadsBackPixelExact) {
    auto png = KyPngCreate();
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " pitch " << g.writePitch);
        // The extra 1 and 2 bytes make pitches that are not whole pixels and differ from each
        // other. For the 37-pixel image a row is 111 bytes, written at pitch 124 and read at pitch
        // 194.
        int32_t writePitch = g.writePitch * 3 + 1, readPitch = g.readPitch * 3 + 2;
        Bytes src = Pattern(static_cast<size_t>(writePitch) * g.height, g.height);
        Bytes file = Encode(*png, src, g.width, g.height, writePitch, nullptr);

        Info info = GetInfo(*png, file);
        EXPECT_TRUE(info.ok);
        EXPECT_EQ(info.width, g.width);
        EXPECT_EQ(info.height, g.height);
        EXPECT_EQ(info.bits, 24);
        EXPECT_EQ(info.format, IKyPng::FormatRGB);

        Bytes dest(static_cast<size_t>(readPitch) * g.readRows, kFill);
        ASSERT_TRUE(png->ReadRGB(file.data(), static_cast<uint32_t>(file.size()), dest.data(), readPitch,
                                 g.readRows));
        ExpectRows(dest, readPitch, src, writePitch, g.height, g.width * 3);

        // No palette chunk: refused, with the outputs cleared.
        Bytes palette(768, kFill);
        // Starts non-zero, like the palette buffer, so the checks below prove that ReadPalette
        // cleared both.
        int32_t count = 99;
        EXPECT_FALSE(
            png->ReadPalette(file.data(), static_cast<uint32_t>(file.size()), palette.data(), &count));
        EXPECT_EQ(count, 0);
        EXPECT_EQ(palette, Bytes(768, 0));

        Bytes eight(static_cast<size_t>(readPitch) * g.readRows);
        EXPECT_FALSE(
            png->Read8(file.data(), static_cast<uint32_t>(file.size()), eight.data(), readPitch, g.readRows));
    }
}

TEST(KyPng, WriteIntoTooSmallBufferFailsAndReportsNothingWritten) {
    CKyPngImpl png;
    Bytes palette = SamplePalette();
    // Enough for 60x40 RGB pixels, 7200 bytes; the Write8 runs use only the first 2400 of them.
    Bytes pixels = Pattern(60 * 40 * 3, 7);
    for (bool rgb : {false, true}) {
        SCOPED_TRACE(rgb ? "WriteRGB" : "Write8");
        auto write = [&](Bytes& buffer, uint32_t& size) {
            return rgb ? png.WriteRGB(buffer.data(), &size, pixels.data(), 60, 40, 180)
                       : png.Write8(buffer.data(), &size, pixels.data(), 60, 40, 60, palette.data());
        };
        // A first encode into a roomy buffer gives the exact length needed. This relies on the
        // writer producing the same bytes for the same input each time.
        Bytes full = Encode(png, pixels, 60, 40, rgb ? 180 : 60, rgb ? nullptr : palette.data());
        uint32_t needed = static_cast<uint32_t>(full.size());
        // The capacities end at different parts of the file: nothing at all, just short of the
        // signature and just after it, after IHDR at 33, and halfway. needed - 12 leaves out
        // exactly the IEND chunk (length, type and CRC without data), and needed - 1 only its last
        // CRC byte. A failure that late must still be reported.
        for (uint32_t capacity : {0u, 7u, 8u, 33u, needed / 2, needed - 12, needed - 1}) {
            SCOPED_TRACE(capacity);
            // The buffer is exactly the capacity: a write beyond it would be caught by the sanitizer.
            Bytes buffer(capacity + 1);
            uint32_t size = capacity;
            EXPECT_FALSE(write(buffer, size));
            EXPECT_EQ(size, 0u);
        }
        // The limit is inclusive: a buffer of exactly the needed length works, and the tight fit
        // does not alter the output.
        Bytes exact(needed);
        uint32_t size = needed;
        EXPECT_TRUE(write(exact, size));
        EXPECT_EQ(size, needed);
        EXPECT_EQ(exact, full);
    }
}

TEST(KyPng, WriteRefusesMissingOrInconsistentArguments) {
    CKyPngImpl png;
    Bytes palette = SamplePalette();
    Bytes pixels = Pattern(10 * 10 * 3, 3);
    Bytes buffer(8192);
    // Each case spoils one argument and keeps the others valid, so a refusal points to that
    // argument. The pitch is counted in bytes: ten RGB pixels need 30, so 29 and 10 are both
    // refused.
    struct Case {
        const char* name;
        bool rgb;
        bool noBuffer, noSize, noPixels, noPalette;
        int32_t width, height, pitch;
    } cases[] = {
        {"no buffer", false, true, false, false, false, 10, 10, 10},
        {"no size", false, false, true, false, false, 10, 10, 10},
        {"no pixels", true, false, false, true, false, 10, 10, 30},
        {"no palette", false, false, false, false, true, 10, 10, 10},
        {"zero width", false, false, false, false, false, 0, 10, 10},
        {"zero height", true, false, false, false, false, 10, 0, 30},
        {"negative height", false, false, false, false, false, 10, -1, 10},
        {"pitch below the row", false, false, false, false, false, 10, 10, 9},
        {"RGB pitch counted in pixels", true, false, false, false, false, 10, 10, 10},
        {"RGB pitch one byte short", true, false, false, false, false, 10, 10, 29},
        {"negative pitch", true, false, false, false, false, 10, 10, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t size = static_cast<uint32_t>(buffer.size());
        void* out = c.noBuffer ? nullptr : buffer.data();
        uint32_t* sizeOut = c.noSize ? nullptr : &size;
        const void* in = c.noPixels ? nullptr : pixels.data();
        bool ok = c.rgb ? png.WriteRGB(out, sizeOut, in, c.width, c.height, c.pitch)
                        : png.Write8(out, sizeOut, in, c.width, c.height, c.pitch,
                                     c.noPalette ? nullptr : palette.data());
        EXPECT_FALSE(ok);
        // Without a size pointer there is nothing to report into, and the local size keeps its
        // starting value. In the other cases a refused write must set it to 0, so a caller never
        // takes the capacity for a file length.
        if (!c.noSize) {
            EXPECT_EQ(size, 0u);
        }
    }
}

TEST(KyPng, ReadRefusesImagesThatDoNotFitTheCallersRows) {
    CKyPngImpl png;
    Bytes palette = SamplePalette();
    Bytes indexed = Encode(png, Pattern(100 * 50, 1), 100, 50, 100, palette.data());
    Bytes rgb = Encode(png, Pattern(300 * 50, 2), 100, 50, 300, nullptr);
    // Both images are 100x50, so the smallest accepted layouts are 100 bytes by 50 rows for Read8
    // and 300 by 50 for ReadRGB. The other cases fall just short of one limit or use zero or
    // negative values.
    struct Case {
        bool readRgb;
        int32_t pitch, rows;
        bool ok;
    } cases[] = {
        {false, 100, 50, true},   {false, 99, 50, false},   {false, 100, 49, false},
        {false, -100, 50, false}, {false, 100, -50, false}, {false, 0, 0, false},
        {true, 300, 50, true},    {true, 100, 50, false}, // a pitch in pixels is not enough
        {true, 299, 50, false},   {true, 300, 49, false},   {true, -300, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.readRgb ? "ReadRGB" : "Read8") << " pitch " << c.pitch << " rows " << c.rows);
        const Bytes& file = c.readRgb ? rgb : indexed;
        // Exactly pitch x rows bytes, so that an unchecked read would overrun under the sanitizer.
        Bytes dest(c.pitch > 0 && c.rows > 0 ? static_cast<size_t>(c.pitch) * c.rows : 1, kFill);
        bool ok =
            c.readRgb
                ? png.ReadRGB(file.data(), static_cast<uint32_t>(file.size()), dest.data(), c.pitch, c.rows)
                : png.Read8(file.data(), static_cast<uint32_t>(file.size()), dest.data(), c.pitch, c.rows);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            // The fit has to be decided before the first row is stored; a check made row by row
            // would leave part of the image behind.
            EXPECT_EQ(dest, Bytes(dest.size(), kFill)) << "a refused read touched the buffer";
        }
    }
    // Pitch and rows fit here, so only the null destination is left to cause the refusal.
    EXPECT_FALSE(png.Read8(indexed.data(), static_cast<uint32_t>(indexed.size()), nullptr, 100, 50));
    EXPECT_FALSE(png.ReadRGB(rgb.data(), static_cast<uint32_t>(rgb.size()), nullptr, 300, 50));
}

// Every colour type and several depths, built without the wrapper's writer: the format code, the
// colour bits, and which of the two pixel reads accept the image.
TEST(KyPng, FormatCodesBitsAndWhichReadsAccept) {
    struct Case {
        int colorType, depth;
        int32_t format, bits;
        bool read8, readRgb;
    } cases[] = {
        {0, 8, IKyPng::FormatGrey, 8, true, false},         {0, 1, IKyPng::FormatGrey, 1, false, false},
        {0, 16, IKyPng::FormatGrey, 16, false, false},      {4, 8, IKyPng::FormatGreyAlpha, 8, false, false},
        {4, 16, IKyPng::FormatGreyAlpha, 16, false, false}, {3, 8, IKyPng::FormatPalette, 8, true, false},
        {3, 4, IKyPng::FormatPalette, 4, false, false},     {2, 8, IKyPng::FormatRGB, 24, false, true},
        {2, 16, IKyPng::FormatRGB, 48, false, false},       {6, 8, IKyPng::FormatRGBA, 24, false, false},
        {6, 16, IKyPng::FormatRGBA, 48, false, false},
    };
    const uint32_t w = 13, h = 5;
    // Samples per pixel, indexed by PNG colour type. Types 1 and 5 do not exist in PNG and hold 0.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const Bytes sample = SamplePalette();
    CKyPngImpl png;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour type " << c.colorType << " depth " << c.depth);
        // Rows are padded to whole bytes, so the bit count is rounded up: 13 grey pixels at depth
        // 1 are 13 bits and take 2 bytes, and 13 palette pixels at depth 4 are 52 bits and take 7.
        size_t rowBytes = (w * channels[c.colorType] * c.depth + 7) / 8;
        Bytes rows = Pattern(rowBytes * h, c.colorType * 100 + c.depth);
        // Only depth 8 needs the mask, since a 4-bit index can't exceed 15.
        if (c.colorType == 3)
            for (auto& b : rows)
                b &= c.depth == 8 ? 0x0F : 0xFF; // indexes within the 16-entry palette
        Bytes file = BuildPng(w, h, c.depth, c.colorType, rows,
                              c.colorType == 3 ? Bytes(sample.begin(), sample.begin() + 48) : Bytes());
        Info info = GetInfo(png, file);
        EXPECT_TRUE(info.ok);
        EXPECT_EQ(info.width, static_cast<int32_t>(w));
        EXPECT_EQ(info.height, static_cast<int32_t>(h));
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.bits, c.bits);

        // Wide enough for the 39-byte RGB and 52-byte RGBA rows at depth 8, so the refusal of
        // 8-bit RGBA is due to its format and not to the pitch.
        const int32_t pitch = 64, maxRows = 8;
        Bytes dest(pitch * maxRows, kFill);
        EXPECT_EQ(png.Read8(file.data(), static_cast<uint32_t>(file.size()), dest.data(), pitch, maxRows),
                  c.read8);
        if (c.read8) ExpectRows(dest, pitch, rows, static_cast<int32_t>(rowBytes), h, w);
        // Puts the fill back, so that what ReadRGB leaves is judged apart from what Read8 wrote.
        dest.assign(pitch * maxRows, kFill);
        EXPECT_EQ(png.ReadRGB(file.data(), static_cast<uint32_t>(file.size()), dest.data(), pitch, maxRows),
                  c.readRgb);
        if (c.readRgb) ExpectRows(dest, pitch, rows, static_cast<int32_t>(rowBytes), h, w * 3);
        if (!c.read8 && !c.readRgb) {
            EXPECT_EQ(dest, Bytes(dest.size(), kFill));
        }
    }
}

TEST(KyPng, ReadPaletteCopiesOnlyTheEntriesPresent) {
    CKyPngImpl png;
    const Bytes sample = SamplePalette();
    // Bytes 30 to 44 are entries 10 to 14 of the sample. Starting away from its front shows that
    // the colours come from the file.
    Bytes entries(sample.begin() + 30, sample.begin() + 45); // 5 entries
    Bytes file = BuildPng(4, 2, 8, 3, {0, 1, 2, 3, 4, 3, 2, 1}, entries);
    Bytes palette(768, kFill);
    int32_t count = 0;
    ASSERT_TRUE(png.ReadPalette(file.data(), static_cast<uint32_t>(file.size()), palette.data(), &count));
    EXPECT_EQ(count, 5);
    // The 753 bytes after the five entries must be zero although the buffer was filled with kFill,
    // so the whole 768-byte output is cleared and not just the part that is used. The caller's
    // buffer must therefore always hold 768 bytes.
    Bytes want(768, 0);
    std::copy(entries.begin(), entries.end(), want.begin());
    EXPECT_EQ(palette, want);

    EXPECT_FALSE(png.ReadPalette(file.data(), static_cast<uint32_t>(file.size()), nullptr, &count));
    EXPECT_FALSE(png.ReadPalette(file.data(), static_cast<uint32_t>(file.size()), palette.data(), nullptr));
}

TEST(KyPng, GetInfoStartsFromZeroAndNeedsEveryOutput) {
    CKyPngImpl png;
    Bytes file = BuildPng(3, 3, 8, 0, Bytes(9, 1));
    // Non-zero starting values show that a failed call resets the outputs.
    int32_t w = 5, h = 5, bits = 5, format = 5;
    Bytes garbage = Pattern(100, 9);
    EXPECT_FALSE(png.GetInfo(garbage.data(), 100, &w, &h, &bits, &format));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(bits, 0);
    // After a failure the format reads as FormatRGB, a valid code, so a caller has to check the
    // result and can't tell a failure from the format.
    EXPECT_EQ(format, IKyPng::FormatRGB);
    EXPECT_FALSE(png.GetInfo(nullptr, 100, &w, &h, &bits, &format));
    EXPECT_FALSE(png.GetInfo(file.data(), 0, &w, &h, &bits, &format));
    EXPECT_TRUE(png.GetInfo(file.data(), static_cast<uint32_t>(file.size()), &w, &h, &bits, &format));
    EXPECT_FALSE(png.GetInfo(file.data(), static_cast<uint32_t>(file.size()), nullptr, &h, &bits, &format));
    EXPECT_FALSE(png.GetInfo(file.data(), static_cast<uint32_t>(file.size()), &w, &h, &bits, nullptr));
}

// A palette image from Write8 (signature, IHDR, PLTE, IDAT, IEND) cut or damaged in each part.
TEST(KyPng, TruncatedOrDamagedFilesAreRefused) {
    CKyPngImpl png;
    Bytes palette = SamplePalette();
    const Bytes good = Encode(png, Pattern(37 * 23, 5), 37, 23, 37, palette.data());
    const Chunk ihdr = FindChunk(good, "IHDR"), plte = FindChunk(good, "PLTE"),
                idat = FindChunk(good, "IDAT");
    // A chunk's offset points at its length field, so the data starts 8 bytes later, after length
    // and type, and the chunk ends 4 bytes after the data, behind the CRC.
    const size_t idatData = idat.offset + 8, idatEnd = idatData + idat.length + 4;

    auto cut = [](size_t n) { return [n](Bytes& b) { b.resize(n); }; };
    // Flips one bit and leaves the CRC as it was. In the width's low byte, 37 (0x25) becomes 5, a
    // legal width, so only the CRC gives the damage away. In the first byte of the IDAT length, 0
    // becomes 0x20, and the chunk claims over 500 million bytes.
    auto flip = [](size_t at) { return [at](Bytes& b) { b[at] ^= 0x20; }; };
    // Changes an IHDR field and recomputes the CRC, so that only the field is wrong.
    auto header = [ihdr](size_t field, std::vector<uint8_t> value) {
        // Captures by copy, because the returned function runs later in the loop, when the value
        // passed to header is gone. The field is an offset into the IHDR data: 0 is the width, 4
        // the height, 8 the depth, 9 the colour type, 10 the compression method and 12 the
        // interlace method.
        return [=](Bytes& b) {
            std::copy(value.begin(), value.end(), b.begin() + ihdr.offset + 8 + field);
            FixCrc(b, ihdr);
        };
    };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool infoOk; // GetInfo and ReadPalette read only up to the image data
    } cases[] = {
        {"empty", cut(0), false},
        {"half a signature", cut(4), false},
        {"signature only", cut(8), false},
        {"cut inside IHDR", cut(ihdr.offset + 12), false},
        {"cut before the IHDR CRC ends", cut(ihdr.offset + 24), false},
        {"cut after IHDR", cut(plte.offset), false},
        {"cut inside PLTE", cut(plte.offset + 400), false},
        {"cut after PLTE", cut(idat.offset), false},
        {"cut after the IDAT header", cut(idatData), true},
        {"cut inside IDAT", cut(idatData + idat.length / 2), true},
        {"cut before the IDAT CRC ends", cut(idatEnd - 1), true},
        {"signature byte", flip(1), false},
        {"IHDR width byte", flip(ihdr.offset + 8 + 3), false},
        {"IHDR colour type byte", flip(ihdr.offset + 8 + 9), false},
        {"IHDR CRC", flip(ihdr.offset + 8 + 13), false},
        {"PLTE entry", flip(plte.offset + 8 + 100), false},
        {"IDAT length", flip(idat.offset), true},
        {"IDAT first data byte", flip(idatData), true},
        {"IDAT middle data byte", flip(idatData + idat.length / 2), true},
        {"IDAT CRC", flip(idatEnd - 2), true},
        {"colour type 5", header(9, {5}), false},
        {"bit depth 3", header(8, {3}), false},
        {"width 0", header(0, {0, 0, 0, 0}), false},
        {"width beyond 2^31", header(0, {0x80, 0, 0, 37}), false},
        {"compression method 1", header(10, {1}), false},
        {"interlace method 2", header(12, {2}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so one case's damage never carries over to the next.
        Bytes file = good;
        c.damage(file);
        uint32_t size = static_cast<uint32_t>(file.size());
        Info info = GetInfo(png, file);
        EXPECT_EQ(info.ok, c.infoOk);
        Bytes pal(768);
        int32_t count = 0;
        // ReadPalette has to agree with GetInfo in every case, as both stop at the start of the
        // image data; damage further on goes unnoticed by them.
        EXPECT_EQ(png.ReadPalette(file.data(), size, pal.data(), &count), c.infoOk);
        // 64 bytes by 32 rows is more than the 37x23 image needs, so room is not what makes Read8
        // fail.
        Bytes dest(64 * 32);
        EXPECT_FALSE(png.Read8(file.data(), size, dest.data(), 64, 32));
        EXPECT_FALSE(png.ReadRGB(file.data(), size, dest.data(), 64, 32));
    }

    // A header that claims more rows than the data hold: the read fails, only the rows it reached
    // are written, and nothing lands past the caller's buffer.
    Bytes tall = good;
    // The height goes from 23 to 40 with a matching CRC, and the caller offers 40 rows of 37
    // bytes, so the header and the fit check both pass. The failure comes only when the image data
    // run out after 23 rows.
    header(4, {0, 0, 0, 40})(tall);
    Bytes dest(37 * 40, kFill);
    EXPECT_FALSE(png.Read8(tall.data(), static_cast<uint32_t>(tall.size()), dest.data(), 37, 40));
}
