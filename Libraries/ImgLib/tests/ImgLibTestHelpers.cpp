/*
 * Makes what the image tests run on: PNG bytes whose pixels follow a known formula, record packs,
 * picture packs, and the fixture steps that set up a recording renderer and open a library. Odd
 * PNGs are written properly first and then patched in the header, with the checksum renewed. In a
 * picture pack each image gets a height of its own, and that height is how PictureName later tells
 * which one a loader returned.
 */
#include "ImgLibTestHelpers.h"

#include "Display2/CColorConversion.h"
#include "Display2/CRendererImpl.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "ImgLib/CImageLibrary.h"
#include "KyPng/IKyPng.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"

#include "TestSupport/KyPngBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace imglibtest {

namespace {

// Height of the first picture in a pack. WritePicturePack counts up from it and PictureName
// subtracts it, so both must use the same value.
constexpr int32_t kPicturePackHeight = 24;

} // namespace

namespace {

// The IHDR chunk starts right after the 8-byte signature: length, type, 13 data bytes, CRC.
constexpr size_t kIhdrData = 16;

// The checksum covers the 4 type bytes and the 13 data bytes, 17 from offset 12, and is stored at
// 16 + 13 = 29. It has to be renewed after any change to the header, or a reader may refuse the
// file for that alone.
void HelperFixIhdrCrc(Bytes& png) {
    kytest::PngPut32(png, kIhdrData + 13, kytest::PngChunkCrc(png.data() + 12, 17));
}

// A fill of 0 or more paints the whole picture with that index. A negative one gives the pattern,
// where (2, 1) with seed 0 is (2 + 3) % 4 = 1.
Bytes HelperIndices(int32_t w, int32_t h, int32_t seed, int32_t fill) {
    Bytes pixels(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>(fill >= 0 ? fill : (x + y * 3 + seed) % 4);
    return pixels;
}

Bytes HelperFinish(Bytes buffer, uint32_t size) {
    buffer.resize(size);
    return buffer;
}

} // namespace

std::vector<std::string> NameList(const KyList<b_s>& names) {
    std::vector<std::string> out;
    for (const b_s& name : names)
        out.push_back(name.str());
    return out;
}

Bytes PngPalette() {
    Bytes palette(768);
    for (int i = 0; i < 256; ++i) {
        // The products wrap at 256: entry 7 gets 7 * 40 = 280, stored as 24.
        palette[3 * i] = static_cast<uint8_t>(i * 40);
        palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<uint8_t>(i * 7);
    }
    palette[3] = 255;
    palette[4] = 0;
    palette[5] = 255;
    return palette;
}

Bytes PalettePng(int32_t w, int32_t h, int32_t seed, int32_t fill) {
    const Bytes pixels = HelperIndices(w, h, seed, fill);
    const Bytes palette = PngPalette();
    // Room for pixels that do not compress, plus header and palette. The size variable carries
    // this capacity into the writer and the written length out, and HelperFinish cuts the buffer
    // to it.
    Bytes buffer(pixels.size() * 2 + 4096);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    EXPECT_TRUE(KyPngCreate()->Write8(buffer.data(), &size, pixels.data(), w, h, w, palette.data()));
    return HelperFinish(std::move(buffer), size);
}

Bytes RgbPng(int32_t w, int32_t h) {
    Bytes pixels(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 5);
            p[1] = static_cast<uint8_t>(y * 9);
            p[2] = static_cast<uint8_t>((x + y) * 3);
        }
    Bytes buffer(pixels.size() * 2 + 4096);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    EXPECT_TRUE(KyPngCreate()->WriteRGB(buffer.data(), &size, pixels.data(), w, h, w * 3));
    return HelperFinish(std::move(buffer), size);
}

Bytes GreyPng(int32_t w, int32_t h) {
    Bytes png = PalettePng(w, h);
    // Width and height take 4 bytes each and the bit depth one, which puts the colour type at
    // offset 9 of the data.
    png[kIhdrData + 9] = 0; // colour type grey
    HelperFixIhdrCrc(png);
    // A grey picture has no palette chunk.
    for (size_t at = 8; at + 12 <= png.size();) {
        // A chunk takes 12 bytes besides its data: length, type and checksum. From offset 8 the
        // walk steps over the 13-byte header chunk to 8 + 25 = 33.
        const uint32_t length = kytest::PngGet32(png, at);
        if (std::memcmp(&png[at + 4], "PLTE", 4) == 0) {
            png.erase(png.begin() + static_cast<ptrdiff_t>(at),
                      png.begin() + static_cast<ptrdiff_t>(at + 12 + length));
            break;
        }
        at += 12 + length;
    }
    return png;
}

// Only the header changes; the compressed pixels remain those of the real size.
Bytes WithClaimedSize(Bytes png, uint32_t w, uint32_t h) {
    kytest::PngPut32(png, kIhdrData, w);
    kytest::PngPut32(png, kIhdrData + 4, h);
    HelperFixIhdrCrc(png);
    return png;
}

std::unique_ptr<CNamedRecordDb> MakePack(const std::string& path, const Records& records) {
    if (!CNamedRecordDb::Create(path.c_str())) {
        // ADD_FAILURE rather than ASSERT, which cannot be used in a function that returns a value.
        // Callers have to check for null.
        ADD_FAILURE() << "cannot create " << path;
        return nullptr;
    }
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    if (!db) {
        ADD_FAILURE() << "cannot open " << path;
        return nullptr;
    }
    for (const auto& [name, bytes] : records)
        EXPECT_TRUE(db->AddRecord(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()))) << name;
    db.reset(); // the writer lets go of the file before it is opened for reading
    db.reset(CNamedRecordDb::Open(path.c_str()));
    EXPECT_TRUE(db) << path;
    return db;
}

// Remembers the format in force and the destructor puts it back, so nested objects must go in
// reverse order.
Rgb565Format::Rgb565Format() : m_previous(CColorConversion::Current) {
    const uint32_t noAlpha = 0;
    EXPECT_TRUE(CColorConversion::SelectFormat(0xF800, 0x07E0, 0x001F, &noAlpha));
}

Rgb565Format::~Rgb565Format() {
    CColorConversion::Current = m_previous;
}

std::string PictureName(const std::vector<std::string>& images, IKyImage2* image) {
    if (!image) return "";
    CKyPoint size;
    image->GetSize(&size);
    const size_t index = static_cast<size_t>(size.y - kPicturePackHeight);
    // A height of 26 means images[2]. A height under 24 would wrap the index to a huge number, but
    // the first test turns it away. An unknown picture gives a question mark and a null one the
    // empty string.
    return size.y >= kPicturePackHeight && index < images.size() ? images[index] : "?";
}

bool WritePicturePack(const std::string& path, const std::vector<std::string>& images,
                      const PackAnimations& animations) {
    CFFPackWriter writer;
    writer.SetImageFormat(SampleImgsPalette(), 0, 255);
    int32_t height = kPicturePackHeight;
    for (const std::string& name : images) {
        // The height grows with each image, which keeps every picture in the pack distinguishable.
        const SamplePicture p = DrawSamplePicture(name, 40, height++);
        if (!writer.AddImage(name, p.width, p.height, p.pixels.data(), p.width)) return false;
    }
    for (const auto& [name, frames] : animations)
        if (!writer.AddAnimation(name, frames)) return false;
    return writer.Write(path.c_str());
}

void PackLibraryTest::OpenLibrary(const std::vector<PicturePack>& packs) {
    std::string error;
    ASSERT_TRUE(WriteSampleImgs(m_imgs.Path(), {"G000RR0001", "G000RR0002", "G000RR0005"}, "", error))
        << error;
    // The given packs overwrite files of the complete sample, so this comes after the sample is
    // written and before the library opens them. A failed ASSERT returns only from this function,
    // and the caller has to notice it.
    for (const PicturePack& pack : packs)
        ASSERT_TRUE(WritePicturePack(m_imgs / pack.file, pack.images, pack.animations)) << pack.file;
    ASSERT_TRUE(ImageLibraryCreate(m_imgs.Path().c_str(), false, nullptr));
}

void RendererTest::SetUp() {
    KernelTest::SetUp();
    Place();
    CRendererCreateInfo info;
    info.device.name = "Recording device";
    info.device.windowed = true;
    ASSERT_TRUE(CreatePresentationManager(&m_log, std::make_unique<kytest::RecordingRasterizerFactory>(),
                                          manager, info));
    // Selected last, once the presentation manager stands, and so the first of the two to be
    // undone.
    m_format = std::make_unique<Rgb565Format>();
}

void RendererTest::TearDown() {
    // Undoes things in reverse: the library a test made goes before the format and the manager it
    // was made under. This also gives the next test its empty start.
    ImageLibraryRelease();
    m_format.reset();
    ReleasePresentationManager();
    KernelTest::TearDown();
}

} // namespace imglibtest
