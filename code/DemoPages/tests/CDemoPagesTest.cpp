/*
 * Draws the display page through the DirectDraw rasterizer into an 800 x 600 window and checks the
 * resulting pixels. DemoPageFrame sets up converter, window and display for one back format, and
 * reads a frame back as 16-bit pixels. The tests compare that frame with a stored hash and with
 * what the window presents, look at the effect of software blending, and cover page names and
 * screenshots.
 */
#include "DemoPages/CDemoPages.h"

#include "DemoPages/CDemoPageDisplay.h"
#include "Display2/CColorConversion.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyMainWindow.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The display page drawn headless on an 800 x 600 window with a back surface of the format.
class DemoPageFrame {
public:
    // A constructor cannot report failure by value, so each early return leaves m_display null.
    // Every test therefore asserts Display() before it draws or reads pixels.
    DemoPageFrame(CColorConversion::LFormat format, bool softwareBlending)
        : m_converter(format), m_format(format) {
        m_window = ky::MainWindow::Create("CDemoPagesTest");
        if (!m_window || !m_window->PlaceWindowed({800, 600})) return;
        CDisplayDDrawOptions options;
        options.backFormat = format;
        CKyRasterizerFactoryDDraw factory(options);
        CDisplayDeviceList devices;
        factory.EnumerateDevices(&devices);
        if (devices.empty()) return;
        m_display.reset(factory.CreateRasterizer(nullptr, m_window.get(), devices[0], nullptr,
                                                 CKyPoint(800, 600), 0, 0, softwareBlending, false, false));
    }
    IKyRasterizer* Display() { return m_display.get(); }
    // The frame's 16-bit pixels, read back through the 24-bit capture (which widens without loss).
    std::vector<uint16_t> Pixels() {
        // The strides are in bytes: 800 * 3 = 2400 for the capture and 800 * 2 = 1600 for the
        // 16-bit pixels.
        std::vector<uint8_t> bgr(2400 * 600);
        const CKyRect screen(0, 0, 800, 600);
        EXPECT_TRUE(m_display->CaptureScreen24(bgr.data(), 2400, &screen));
        std::vector<uint16_t> pixels(800 * 600);
        CColorConversion::Get(m_format).BGR24ToPixels(bgr.data(), 2400, pixels.data(), 1600, screen);
        return pixels;
    }

private:
    // Members are destroyed in reverse order: the display goes before the window it was created
    // on, and the converter scope ends last.
    kytest::ConverterScope m_converter;
    CColorConversion::LFormat m_format;
    std::unique_ptr<ky::MainWindow> m_window;
    std::unique_ptr<IKyRasterizer> m_display;
};

// The hash covers the whole 16-bit frame, so any change to what the page draws changes it for both
// formats. `white` is the format's brightest pixel: 0xFFFF uses 16 bits for RGB565, 0x7FFF uses 15
// for RGB555.
struct DemoGoldenCase {
    const char* name;
    CColorConversion::LFormat format;
    uint64_t hash;
    uint16_t white;
};

class DemoDisplayPage : public ::testing::TestWithParam<DemoGoldenCase> {};

// One frame of the page is one exact picture per back format; the window shows it.
TEST_P(DemoDisplayPage, FrameIsTheGoldenPicture) {
    const DemoGoldenCase& c = GetParam();
    DemoPageFrame frame(c.format, true);
    ASSERT_NE(frame.Display(), nullptr);
    ASSERT_TRUE(CDemoPages::Draw("display", *frame.Display()));
    const std::vector<uint16_t> pixels = frame.Pixels();
    kytest::SnapshotPng16(pixels.data(), 800, 600, 1600, c.format);
    EXPECT_EQ(pixels[0], 0);         // the ramp starts black
    EXPECT_EQ(pixels[799], c.white); // and ends white
    EXPECT_EQ(kytest::HashPixels16(pixels.data(), 800, 600, 1600), c.hash);

    const CColorConversion::IImpl& conv = CColorConversion::Get(c.format);
    // Checks 60 scattered points of the window instead of all 480000. The steps wrap round the
    // screen: i = 1 gives (131, 71) and i = 7 gives (117, 497). As 131 and 800 share no factor, no
    // column comes up twice.
    for (int i = 0; i < 60; ++i) {
        const int x = (i * 131) % 800, y = (i * 71) % 600;
        uint8_t r, g, b;
        conv.UnpackRGB(pixels[y * 800 + x], r, g, b);
        uint32_t shown = 0;
        ASSERT_TRUE(ky::ReadPresentedPixel(x, y, &shown));
        // Compares just the bits the back format holds: 5, 6 and 5 for RGB565, and 5 for each
        // colour in RGB555. The lower bits depend on how a colour was widened to 8 bits, so they
        // are masked off on both sides.
        const uint32_t mask = c.format == CColorConversion::RGB565 ? 0xF8FCF8 : 0xF8F8F8;
        EXPECT_EQ(shown & mask, (uint32_t{r} << 16 | uint32_t{g} << 8 | b) & mask) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BackFormats, DemoDisplayPage,
    ::testing::Values(DemoGoldenCase{"RGB565", CColorConversion::RGB565, 5075765749143204867ull, 0xFFFF},
                      DemoGoldenCase{"RGB555", CColorConversion::RGB555, 16483891875528226459ull, 0x7FFF}),
    [](const auto& info) { return std::string(info.param.name); });

// With software blending off the translucent sample is drawn like the opaque one: inside its disc
// the same pixels; with it on, they differ.
TEST(DemoDisplayPageBlending, TranslucentSampleIsOpaqueWithoutSoftwareBlending) {
    // Cuts a square of 40 x 40 pixels from inside the 128 x 128 sample, clear of its edges. For
    // sample 0 it starts at x = 16 + 44 = 60, for sample 1 at 174 + 44 = 218, and for both at y =
    // 220.
    const auto disc = [](const std::vector<uint16_t>& pixels, int sample) {
        std::vector<uint16_t> square;
        const int left = CDemoPageDisplay::SampleLeft(sample) + 44, top = CDemoPageDisplay::kSampleTop + 20;
        for (int y = top; y < top + 40; ++y)
            for (int x = left; x < left + 40; ++x)
                square.push_back(pixels[y * 800 + x]);
        return square;
    };
    // Software blending is chosen when the display is created, so each round builds a new frame.
    for (const bool software : {false, true}) {
        DemoPageFrame frame(CColorConversion::RGB565, software);
        ASSERT_NE(frame.Display(), nullptr);
        ASSERT_TRUE(CDemoPages::Draw("display", *frame.Display()));
        const std::vector<uint16_t> pixels = frame.Pixels();
        // Sample 0 is the opaque one and sample 1 the 50 % mix. The squares must be equal when
        // `software` is false and unequal when it is true.
        EXPECT_EQ(disc(pixels, 0) == disc(pixels, 1), !software) << "software blending " << software;
    }
}

TEST(DemoPagesNames, UnknownPageDrawsNothing) {
    DemoPageFrame frame(CColorConversion::RGB565, true);
    ASSERT_NE(frame.Display(), nullptr);
    EXPECT_FALSE(CDemoPages::Draw("nosuchpage", *frame.Display()));
    EXPECT_EQ(CDemoPages::Names(), std::vector<std::string>{"display"});
    kytest::TempDir dir;
    ASSERT_TRUE(CDemoPages::Draw("display", *frame.Display()));
    ASSERT_TRUE(CDemoPages::SaveScreenshot(*frame.Display(), dir / "a.bmp"));
    // 800 * 600 * 3 = 1440000 bytes of pixels plus 54 bytes of bitmap headers. A row of 2400 bytes
    // is a multiple of 4 and needs no padding.
    EXPECT_EQ(kytest::ReadBytes(dir / "a.bmp").size(), 1440054u);
    // The same frame was captured a line earlier, so what fails here is writing into a folder that
    // does not exist.
    EXPECT_FALSE(CDemoPages::SaveScreenshot(*frame.Display(), dir / "no/such/folder.bmp"));
}

} // namespace
