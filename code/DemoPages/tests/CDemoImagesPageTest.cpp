/*
 * Checks the images page pixel by pixel: it is drawn by the real renderer onto a recording
 * display, and the screen is compared with the sample pictures the packs were written from. The
 * fixture writes the packs into a temporary folder and tears the managers down in a fixed order.
 * DemoImagesMismatches redraws a sample picture in memory, passes its colours through the display
 * format and counts the differing pixels. The second test covers a folder without packs.
 */
#include "DemoPages/CDemoImagesPage.h"

#include "Display2/CColorConversion.h"
#include "Display2/CRendererImpl.h"
#include "ImgLib/CImageLibrary.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The page over the real renderer on a recording display of 800 x 600 (RGB565).
class DemoImagesPageTest : public kytest::KernelTest {
protected:
    // The presentation manager is made before the packs are written. A fatal assertion in here
    // makes the test framework skip the test body, so the tests can take both for granted.
    void SetUp() override {
        KernelTest::SetUp();
        Place();
        CRendererCreateInfo info;
        info.device.name = "Recording device";
        info.device.windowed = true;
        ASSERT_TRUE(CreatePresentationManager(&m_log, std::make_unique<kytest::RecordingRasterizerFactory>(),
                                              manager, info));
        std::string error;
        ASSERT_TRUE(WriteSampleImgs(m_dir.Path() + "/Imgs", {"G000RR0001"}, "", error)) << error;
    }
    // Runs after the test body, when its local page is already destroyed. The image library goes
    // first, then the presentation manager, then the kernel, the reverse of the order in which
    // they came up.
    void TearDown() override {
        ImageLibraryRelease();
        ReleasePresentationManager();
        KernelTest::TearDown();
    }

    // The screen as 24-bit blue, green, red, top row first.
    std::vector<uint8_t> Screen() {
        // A row is 800 * 3 = 2400 bytes with no padding, which is the layout DemoImagesMismatches
        // indexes.
        std::vector<uint8_t> pixels(800 * 3 * 600);
        const CKyRect rect(0, 0, 800, 600);
        EXPECT_TRUE(GetPresentationManager()->GetRenderer()->CopyScreen(pixels.data(), 800 * 3, &rect));
        return pixels;
    }

    // The presentation manager is given the address of this log. As a fixture member it lives
    // until after TearDown has released the manager.
    kytest::RecordingLog m_log;
    kytest::ConverterScope m_converter{CColorConversion::RGB565};
    kytest::TempDir m_dir;
};

// How many pixels of the picture on the screen at `at` differ from the sample picture `name` (read
// mirrored when asked) through the display format; transparent pixels are skipped unless `opaque`.
int DemoImagesMismatches(const std::vector<uint8_t>& screen, const CKyPoint& at, const CKyPoint& size,
                         const std::string& name, bool mirrored, bool opaque) {
    // The sample is drawn at the size the page's image reports, so both pictures have the same
    // pixel grid.
    const SamplePicture picture = DrawSamplePicture(name, size.x, size.y);
    const uint8_t* palette = SampleImgsPalette();
    int mismatches = 0;
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x) {
            // A mirrored picture is read from the right end of the row: at a width of 10, screen
            // column 0 reads sample column 9 and column 9 reads 0.
            const uint8_t index =
                picture.pixels[static_cast<size_t>(y) * size.x + (mirrored ? size.x - 1 - x : x)];
            // Index 0 is the transparent one, and the screen shows there whatever lay below. An
            // opaque picture such as a terrain tile draws it too, so there it is compared.
            if (index == 0 && !opaque) continue;
            uint8_t r, g, b;
            // A palette entry takes 4 bytes, with red, green and blue first. Packing and unpacking
            // drops the same low bits the 16-bit screen loses; comparing the raw palette colour
            // would report mismatches that are just rounding.
            CColorConversion::UnpackRGB(
                CColorConversion::PackRGB(palette[4 * index], palette[4 * index + 1], palette[4 * index + 2]),
                r, g, b);
            // For a picture at (10, 2) its first pixel lies at byte (2 * 800 + 10) * 3 = 4830. The
            // screen stores blue first, hence p[0] against b and p[2] against r.
            const uint8_t* p = &screen[(static_cast<size_t>(at.y + y) * 800 + at.x + x) * 3];
            if (p[0] != b || p[1] != g || p[2] != r) ++mismatches;
        }
    return mismatches;
}

TEST_F(DemoImagesPageTest, StillsMirrorsFramesAndTilesAsDrawnByTheSample) {
    std::string error;
    std::unique_ptr<CDemoImagesPage> page = CDemoImagesPage::Create(m_dir.Path() + "/Imgs", error);
    ASSERT_TRUE(page) << error;
    // 17 stills with their mirrors, 3 frames, the image of several pieces and its mirror, the first
    // tile of each of the 7 terrain sets.
    ASSERT_EQ(page->GetPictures().size(), 34u + 3 + 2 + 7);
    // A picture past the right or bottom edge ends the test here, before the comparison below
    // would read beyond the screen buffer.
    for (const CDemoImagesPage::Placed& p : page->GetPictures()) {
        CKyPoint size;
        p.image->GetSize(&size);
        ASSERT_LE(p.position.y + size.y, 600) << p.what;
        ASSERT_LE(p.position.x + size.x, 800) << p.what;
    }
    // The screen is read once, after the second of two frames, so the comparison sees what a
    // repeated drawing leaves behind.
    page->DrawFrame(*GetPresentationManager()->GetRenderer());
    page->DrawFrame(*GetPresentationManager()->GetRenderer());
    const std::vector<uint8_t> screen = Screen();

    struct Expected {
        std::string name;
        bool mirrored;
        bool opaque;
    };
    // The key is the text the page gives a picture in `what`; the value names the sample picture
    // to compare with and how to read it. The two tiles are the opaque entries.
    const std::map<std::string, Expected> expected = {
        {"THIEF", {"THIEF", false, false}},
        {"THIEF mirrored", {"THIEF", true, false}},
        {"ICONS mirrored", {"ICONS", true, false}},
        {"ISOANIMANIM frame 0", {"ISOANIMF0", false, false}},
        {"ISOANIMANIM frame 1", {"ISOANIMF1", false, false}},
        {"ISOANIMANIM frame 2", {"ISOANIMF2", false, false}},
        {"ISOCMONBIG", {"ISOCMONBIG", false, false}},
        {"ISOCMONBIG mirrored", {"ISOCMONBIG", true, false}},
        {"tile NE_00", {"NE_00", false, true}},
        {"tile WA_00", {"WA_00", false, true}},
    };
    // Pictures without an entry are skipped, so a renamed one would go unnoticed. The count
    // catches that: with 10 entries and one label changed, it ends at 9 and the last check fails.
    size_t checked = 0;
    for (const CDemoImagesPage::Placed& p : page->GetPictures()) {
        const auto it = expected.find(p.what);
        if (it == expected.end()) continue;
        ++checked;
        CKyPoint size;
        p.image->GetSize(&size);
        EXPECT_EQ(DemoImagesMismatches(screen, p.position, size, it->second.name, it->second.mirrored,
                                       it->second.opaque),
                  0)
            << p.what << " at " << p.position.x << "," << p.position.y;
    }
    EXPECT_EQ(checked, expected.size());
}

// The error must name the full path of the pack that did not open. Acquiring the library
// afterwards has to give an empty pointer, which shows that the failed Create left none installed.
TEST_F(DemoImagesPageTest, AMissingPackIsNamedAndNoLibraryStays) {
    std::string error;
    EXPECT_FALSE(CDemoImagesPage::Create(m_dir.Path() + "/Missing", error));
    EXPECT_EQ(error, "the pack " + m_dir.Path() + "/Missing/Thief.ff does not open");
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    EXPECT_FALSE(library);
}

} // namespace
