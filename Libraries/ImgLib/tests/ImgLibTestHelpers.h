#pragma once
// Fixtures of the image library's tests: PNG pictures made with the engine's writer (grey ones and
// ones that claim another size by rewriting the header), packs of named PNG records written to a
// folder, and the RGB565 display format made current for a test's life.
#include "Display2/CColorConversion.h"
#include "Display2/IKyImage2.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"
#include "KyPack/CNamedRecordDb.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace imglibtest {

using Bytes = std::vector<uint8_t>;

// An 8-bit palette PNG of w x h pixels, pixel (x, y) = index (x + y * 3 + seed) % 4 unless `fill`
// is given; palette entry i = (i * 40, 255 - i, i * 7), entry 1 = (255, 0, 255).
Bytes PalettePng(int32_t w, int32_t h, int32_t seed = 0, int32_t fill = -1);
// The palette PalettePng writes, 768 bytes.
Bytes PngPalette();
// A 24-bit RGB PNG, pixel (x, y) = (x * 5, y * 9, (x + y) * 3) mod 256.
Bytes RgbPng(int32_t w, int32_t h);
// An 8-bit grey PNG: the palette PNG's indices as grey levels.
Bytes GreyPng(int32_t w, int32_t h);
// The PNG with its header claiming another size (the pixel data stay as they were).
Bytes WithClaimedSize(Bytes png, uint32_t w, uint32_t h);

// The texts of a list of names, in its order.
std::vector<std::string> NameList(const KyList<b_s>& names);

using Records = std::vector<std::pair<std::string, Bytes>>;
// Writes a named-record pack with the records, in that order, and opens it; null (with a test
// failure) when it cannot be written.
std::unique_ptr<CNamedRecordDb> MakePack(const std::string& path, const Records& records);

// An image pack of stills, each drawn with its name in the sample palette, 40 wide and 24 + its
// index in `images` high, and animations of them (name, frame names), written to `path`; false
// when it cannot be.
using PackAnimations = std::vector<std::pair<std::string, std::vector<std::string>>>;
bool WritePicturePack(const std::string& path, const std::vector<std::string>& images,
                      const PackAnimations& animations = {});

// The name of a WritePicturePack picture told by its height: "" for null, "?" for a height of no
// name of `images`.
std::string PictureName(const std::vector<std::string>& images, IKyImage2* image);

// A pack of WritePicturePack by its file name in the images folder.
struct PicturePack {
    const char* file;
    std::vector<std::string> images;
    PackAnimations animations;
};

// Makes RGB565 the current display format and puts the previous one back at destruction.
class Rgb565Format {
public:
    Rgb565Format();
    ~Rgb565Format();

private:
    const CColorConversion::IImpl* m_previous;
};

// A test over the real renderer on a recording display in a placed 800 x 600 window, so that
// pictures register their page textures; RGB565 is the display format. Tear-down drops the image
// library before the renderer.
class RendererTest : public kytest::KernelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    kytest::RecordingLog m_log;
    std::unique_ptr<Rgb565Format> m_format;
};

// A renderer test over an image library of the sample images (with the pictures of the race
// identifiers G000RR0001, G000RR0002 and G000RR0005) in which some packs are replaced.
class PackLibraryTest : public RendererTest {
protected:
    // Writes the images folder with the packs over the sample's and opens the library on it.
    void OpenLibrary(const std::vector<PicturePack>& packs);

    kytest::TempDir m_imgs;
};

} // namespace imglibtest
