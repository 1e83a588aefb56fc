/*
 * Exercises the DirectDraw display from creation through the factory to texture memory, blits of
 * each blend kind, surface locks, full screen, and the way from back surface to window and bitmap
 * file. Fixture tests get their own window and recording log, and build a display with the options
 * under test. Drawing runs in one order: upload a texture, BeginFrame, BlitTexture, EndFrame, with
 * results read straight from the back surface as 16-bit words. Refusals are judged by a null or
 * false result and by how many lines the log gained, so an extra or missing line fails a test too.
 * The last suite repeats presenting and capturing for RGB565 and RGB555.
 */
#include "Display2/impl/CDisplayDDraw.h"

#include "Display2/CDib.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/KyDisplayError.h"
#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyMainWindow.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyTextureUpload.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using kytest::HexRows16;
using kytest::RecordingLog;

// Two rows of four RGB565 pixels. The second pixel of the first row and the third of the second
// row equal the key. The black pixel in the second row looks the same on a black back surface
// whether it is drawn or skipped.
const std::vector<uint16_t> kDdTexture = {0xF800, 0xF81F, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xF81F, 0x8410};
// Full red and blue with no green in RGB565, the colour that blits must leave out.
constexpr uint16_t kDdKey = 0xF81F;

// A headless main window of 800 x 600 client pixels and a software display over it.
class DisplayDDrawTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use m_window without
    // checking it.
    void SetUp() override {
        m_window = ky::MainWindow::Create("DisplayDDrawTest");
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(m_window->PlaceWindowed({800, 600}));
    }

    // Builds a display on the first enumerated device and hands ownership to the caller. The
    // result is null when there is no device or creation fails, so callers assert on it first. The
    // factory and the device list are locals, and the display outlives them.
    std::unique_ptr<CDisplayDDraw> Make(const CDisplayDDrawOptions& options = {}, bool software = true,
                                        bool stipple = false) {
        CKyRasterizerFactoryDDraw factory(options);
        CDisplayDeviceList devices;
        factory.EnumerateDevices(&devices);
        if (devices.empty()) return nullptr;
        // The null mode asks for a windowed display; FullScreenModes passes a mode in its place.
        // The size matches the client area set in SetUp.
        IKyRasterizer* r = factory.CreateRasterizer(&m_log, m_window.get(), devices[0], nullptr,
                                                    CKyPoint(800, 600), 0, 0, software, stipple, false);
        // The cast keeps a null pointer null, so a refused creation reaches the caller as an empty
        // unique_ptr.
        return std::unique_ptr<CDisplayDDraw>(static_cast<CDisplayDDraw*>(r));
    }

    // A texture of the blend kind with 16-bit pixels of `width` columns, uploaded through the staging
    // surface with `key` as its transparent colour.
    refcount_ptr<CDisplaySurface> Texture(CDisplayDDraw& d, const std::vector<uint16_t>& pixels,
                                          int32_t width, uint16_t blend, uint32_t key = kDdKey) {
        return kytest::UploadTexture16(d, pixels, width, blend, key);
    }

    // Formats a w by h block of the back surface as hex words, one text line per row. The pitch
    // counts bytes and a pixel takes two, so (10, 10) starts at 10 * pitch + 20.
    static std::string Back(CDisplayDDraw& d, int x, int y, int w, int h) {
        CDisplaySurface* b = d.GetBackSurface();
        return HexRows16(b->GetPixels() + int64_t{b->GetPitch()} * y + 2 * x, w, h, b->GetPitch());
    }

    // The display gets pointers to the log and the window. Tests hold displays in locals, which
    // are destroyed before these members.
    RecordingLog m_log;
    std::unique_ptr<ky::MainWindow> m_window;
    kytest::ConverterScope m_converter{CColorConversion::RGB565};
};

TEST_F(DisplayDDrawTest, CreationAndConstantAnswers) {
    std::unique_ptr<CDisplayDDraw> d = Make();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(m_log.lines.empty());
    // rfind with position 0 matches only at the start of the line, so this is a prefix test; the
    // device name that follows depends on the machine.
    EXPECT_EQ(m_log.lines[0].rfind("Display2 - Using DirectDraw display device \"", 0), 0u) << m_log.lines[0];
    EXPECT_NE(m_log.lines[0].find("\" (hardware)"), std::string::npos);
    CKyPoint p;
    EXPECT_EQ(*d->GetScreenSize(&p), CKyPoint(800, 600));
    EXPECT_EQ(*d->GetMaxTextureSize(&p), CKyPoint(1152, 1152));
    int32_t r, g, b, a;
    d->GetPixelMasks(&r, &g, &b, &a);
    EXPECT_EQ(r, 0xF800);
    EXPECT_EQ(g, 0x7E0);
    EXPECT_EQ(b, 0x1F);
    EXPECT_EQ(a, 0);
    EXPECT_FALSE(d->IsVirtualScreen());
    EXPECT_FALSE(d->HasHardwareBlending());
    EXPECT_FALSE(d->IsFullScreen());
    // An arbitrary number is accepted: the answer does not depend on the argument being a known
    // device.
    EXPECT_TRUE(d->CheckDevice(12345));
    // Mode changes: none asked is fine, a window cannot change its mode.
    EXPECT_TRUE(d->SetMode(nullptr));
    EXPECT_TRUE(d->IsModeSupported(nullptr));
    CDisplayMode mode;
    // The windowed display still reports a 16-bit mode, yet SetMode refuses even that same mode
    // below, because only a null mode is acceptable in a window.
    d->GetMode(&mode);
    EXPECT_EQ(mode.bits, 16);
    EXPECT_FALSE(d->SetMode(&mode));
    // One side is 479, under both minimums (640 and 480) that DevicesAndModes demands of listed
    // modes.
    const CDisplayMode narrow{479, 640, 16};
    EXPECT_FALSE(d->IsModeSupported(&narrow));

    CDisplayDDrawOptions o555;
    o555.backFormat = CColorConversion::RGB555;
    std::unique_ptr<CDisplayDDraw> d555 = Make(o555);
    ASSERT_NE(d555, nullptr);
    // Red tells the formats apart: five bits from bit 10 give 0x7C00 in RGB555, against 0xF800
    // from bit 11 in RGB565. The blue mask would be 0x1F in both.
    d555->GetPixelMasks(&r, &g, &b, &a);
    EXPECT_EQ(r, 0x7C00);

    // No window, or a window on a device that cannot draw windowed.
    CKyRasterizerFactoryDDraw factory;
    CDisplayDeviceInfo device;
    EXPECT_EQ(factory.CreateRasterizer(&m_log, nullptr, device, nullptr, {}, 0, 0, true, false, false),
              nullptr);
    // With no mode given the display would have to be windowed, which this device now rules out.
    device.windowed = false;
    EXPECT_EQ(factory.CreateRasterizer(&m_log, m_window.get(), device, nullptr, {}, 0, 0, true, false, false),
              nullptr);
    const CDisplayMode missing{300, 200, 16};
    const size_t before = m_log.lines.size();
    // Passing a mode takes the full screen path, so the device's lack of windowed drawing is no
    // obstacle and the unlisted mode itself is what gets refused and logged.
    EXPECT_EQ(
        factory.CreateRasterizer(&m_log, m_window.get(), device, &missing, {}, 60, 0, true, false, false),
        nullptr);
    EXPECT_EQ(m_log.Count("INVALIDMODE"), 1);
    EXPECT_GT(m_log.lines.size(), before);
}

TEST_F(DisplayDDrawTest, DevicesAndModes) {
    CKyRasterizerFactoryDDraw factory;
    EXPECT_TRUE(factory.IsDirectDraw7Available());
    CDisplayDeviceList devices;
    factory.EnumerateDevices(&devices);
    ASSERT_FALSE(devices.empty());
    EXPECT_TRUE(devices[0].driver.empty()); // the primary display
    // Starts at 1 because only the primary display, checked above, has an empty driver name.
    for (size_t i = 1; i < devices.size(); ++i)
        EXPECT_FALSE(devices[i].driver.empty());
    CDisplayModeList modes;
    // An empty list passes this test; FullScreenModes is the one that insists on at least one
    // mode.
    factory.EnumerateModes(&modes, devices[0]);
    for (const CDisplayMode& m : modes) {
        EXPECT_GE(m.width, 640);
        EXPECT_GE(m.height, 480);
        EXPECT_EQ(m.bits, 16);
    }
}

// Textures: sizes outside 1 to 1152 are refused without a line; opaque textures take the budget and,
// once it is spent, fail silently in video memory only or land in system memory otherwise.
TEST_F(DisplayDDrawTest, TextureSurfacesAndTheVideoBudget) {
    CDisplayDDrawOptions options;
    // A row of 16 pixels at 2 bytes is 32 bytes, so one texture takes 16 * 32 = 512 bytes and the
    // budget of 1024 holds exactly two.
    options.videoMemoryBytes = 2 * 16 * 32; // two 16 x 16 textures (pitch 32)
    std::unique_ptr<CDisplayDDraw> d = Make(options);
    ASSERT_NE(d, nullptr);
    // Compared again after all the refusals below, to show that running out of budget and bad
    // sizes are both silent.
    const size_t lines = m_log.lines.size();
    const int32_t hint = 1;
    refcount_ptr<CDisplaySurface> t;
    // Each size breaks the range on one side only: one past the maximum, zero, or negative.
    for (const CKyPoint size : {CKyPoint(1153, 10), CKyPoint(0, 5), CKyPoint(10, 1153), CKyPoint(5, -1)}) {
        // The last two arguments are the blend kind and whether the texture must be in video
        // memory.
        d->CreateTextureSurface(&t, &size, &hint, 255, false);
        EXPECT_FALSE(t) << size.x << "x" << size.y;
    }
    const CKyPoint size(16, 16);
    refcount_ptr<CDisplaySurface> a, b, c, s, half;
    d->CreateTextureSurface(&a, &size, &hint, 255, true);
    d->CreateTextureSurface(&b, &size, &hint, 255, true);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->IsInLocalVideoMemory());
    EXPECT_TRUE(b->IsInLocalVideoMemory());
    // The first two textures used all 1024 bytes, and the video-only flag forbids the fallback, so
    // the pointer stays empty.
    d->CreateTextureSurface(&c, &size, &hint, 255, true);
    EXPECT_FALSE(c);
    // The same request without the flag succeeds in system memory.
    d->CreateTextureSurface(&s, &size, &hint, 255, false);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->IsInLocalVideoMemory());
    // A translucent texture goes to system memory even with the video-only flag set, so a spent
    // budget does not stop it.
    d->CreateTextureSurface(&half, &size, &hint, 128, true);
    ASSERT_TRUE(half);
    EXPECT_FALSE(half->IsInLocalVideoMemory());
    EXPECT_EQ(m_log.lines.size(), lines);
    // A released texture gives its bytes back.
    a = {};
    // Releasing the first texture freed 512 bytes, just enough for this one.
    d->CreateTextureSurface(&c, &size, &hint, 255, true);
    EXPECT_TRUE(c && c->IsInLocalVideoMemory());
    // Counts b and c at 512 bytes each; the two system memory textures add nothing.
    EXPECT_EQ(d->GetBudget().GetUsed(), 2 * 16 * 32);
}

// One row of the table below: the two creation switches, the blend value for upload and blit, and
// the block expected on a black back surface.
struct DdBlendCase {
    const char* name;
    bool software, stipple;
    uint16_t blend;
    const char* expected;
};

// One texture drawn at (10, 10) by each way of drawing; the key never shows.
TEST_F(DisplayDDrawTest, BlitTextureByBlendKind) {
    // The half mix halves each channel over black, rounding down: 8410 has channels 16, 32, 16,
    // which become 8, 16, 8, or 4208. The stipple keeps source colours unmixed but only where x +
    // y is odd: 001F at (3, 0) and FFFF at (0, 1) survive, while F800 at (0, 0) is dropped.
    const DdBlendCase cases[] = {
        {"opaque", true, false, 255, "F800 0000 07E0 001F\nFFFF 0000 0000 8410\n"},
        {"translucent with software blending off", false, false, 128,
         "F800 0000 07E0 001F\nFFFF 0000 0000 8410\n"},
        {"half mix", true, false, 128, "7800 0000 03E0 000F\n7BEF 0000 0000 4208\n"},
        {"stipple", true, true, 128, "0000 0000 0000 001F\nFFFF 0000 0000 0000\n"},
        {"nothing", true, false, 0, "0000 0000 0000 0000\n0000 0000 0000 0000\n"},
    };
    for (const DdBlendCase& c : cases) {
        // The switches are fixed at creation, so each case needs its own display. The texture is
        // declared after it and is therefore released first.
        std::unique_ptr<CDisplayDDraw> d = Make({}, c.software, c.stipple);
        ASSERT_NE(d, nullptr);
        // Blend 0 is a way of drawing, not of storing: that case uploads an opaque texture and
        // passes 0 only to the blit.
        refcount_ptr<CDisplaySurface> t = Texture(*d, kDdTexture, 4, c.blend == 0 ? 255 : c.blend);
        ASSERT_TRUE(t) << c.name;
        d->BeginFrame();
        const CKyPoint src(0, 0), at(10, 10), size(4, 2);
        d->BlitTexture(t.get(), &src, &at, &size, c.blend);
        EXPECT_EQ(Back(*d, 10, 10, 4, 2), c.expected) << c.name;
        d->EndFrame();
    }
}

TEST_F(DisplayDDrawTest, AdditiveAndSubtractiveSaturate) {
    std::unique_ptr<CDisplayDDraw> d = Make();
    ASSERT_NE(d, nullptr);
    refcount_ptr<CDisplaySurface> add = Texture(*d, kDdTexture, 4, 300);
    refcount_ptr<CDisplaySurface> sub = Texture(*d, kDdTexture, 4, 400);
    refcount_ptr<CDisplaySurface> white = Texture(*d, std::vector<uint16_t>(8, 0xFFFF), 4, 255);
    d->BeginFrame();
    const CKyPoint src(0, 0), at(0, 0), size(4, 2);
    d->BlitTexture(add.get(), &src, &at, &size, 300);
    // The second pass forces the clamp. For 8410 red goes 16 + 16 = 32 and stops at 31, green 32 +
    // 32 = 64 stops at 63, giving FFFF; F800 stays F800 instead of carrying into another channel.
    d->BlitTexture(add.get(), &src, &at, &size, 300);
    EXPECT_EQ(Back(*d, 0, 0, 4, 2), "F800 0000 07E0 001F\nFFFF 0000 0000 FFFF\n");
    const CKyPoint below(0, 2);
    d->BlitTexture(white.get(), &src, &below, &size, 255);
    // Subtracts per channel from white: F800 leaves 07FF, and 8410 leaves 31 - 16, 63 - 32, 31 -
    // 16, which is 7BEF. Key pixels leave the white untouched.
    d->BlitTexture(sub.get(), &src, &below, &size, 400);
    EXPECT_EQ(Back(*d, 0, 2, 4, 2), "07FF FFFF F81F FFE0\n0000 FFFF FFFF 7BEF\n");
    d->EndFrame();
}

// Translucent blits keep the back surface locked for the next ones; an opaque blit and the end of
// the frame release it.
TEST_F(DisplayDDrawTest, LocksLastAcrossTranslucentBlitsOnly) {
    std::unique_ptr<CDisplayDDraw> d = Make();
    ASSERT_NE(d, nullptr);
    refcount_ptr<CDisplaySurface> half = Texture(*d, kDdTexture, 4, 128);
    refcount_ptr<CDisplaySurface> opaque = Texture(*d, kDdTexture, 4, 255);
    const CKyPoint src(0, 0), at(0, 0), size(4, 2);
    d->BeginFrame();
    d->BlitTexture(half.get(), &src, &at, &size, 128);
    EXPECT_TRUE(d->GetBackSurface()->IsLocked());
    EXPECT_TRUE(half->IsLocked());
    // Repeats the blit while both surfaces are still locked; the display must reuse its own locks
    // rather than fail to take them again. The zero count at the end confirms that.
    d->BlitTexture(half.get(), &src, &at, &size, 128);
    d->BlitTexture(opaque.get(), &src, &at, &size, 255);
    EXPECT_FALSE(d->GetBackSurface()->IsLocked());
    EXPECT_FALSE(half->IsLocked());
    // Takes the locks again so that EndFrame has something to release.
    d->BlitTexture(half.get(), &src, &at, &size, 128);
    d->EndFrame();
    EXPECT_FALSE(d->GetBackSurface()->IsLocked());
    EXPECT_EQ(m_log.Count("Could not perform alpha blend"), 0);
}

// A rectangle that leaves either surface is refused with the error line and writes nothing.
TEST_F(DisplayDDrawTest, RectanglesOutsideASurfaceAreRefused) {
    std::unique_ptr<CDisplayDDraw> d = Make();
    ASSERT_NE(d, nullptr);
    refcount_ptr<CDisplaySurface> t = Texture(*d, kDdTexture, 4, 255);
    // The far edges count too: 599 + 2 passes 600, 797 + 4 passes 800, and 1 + 4 passes the
    // texture's 4 columns. In the last case x + width does not fit in 32 bits, so a wrapped sum
    // must not slip through as a small number.
    const struct {
        const char* name;
        CKyPoint src, at, size;
    } cases[] = {
        {"screen left", {0, 0}, {-1, 0}, {4, 2}},      {"screen bottom", {0, 0}, {0, 599}, {4, 2}},
        {"screen right", {0, 0}, {797, 0}, {4, 2}},    {"texture right", {1, 0}, {0, 0}, {4, 2}},
        {"texture top", {0, -1}, {0, 0}, {4, 2}},      {"no width", {0, 0}, {0, 0}, {0, 2}},
        {"far away", {0, 0}, {2147483647, 0}, {4, 2}},
    };
    d->BeginFrame();
    for (const auto& c : cases) {
        const size_t before = m_log.lines.size();
        d->BlitTexture(t.get(), &c.src, &c.at, &c.size, 255);
        ASSERT_EQ(m_log.lines.size(), before + 1) << c.name;
        // Matches up to the source path only, since the line number after it shifts with edits to
        // that file.
        EXPECT_EQ(m_log.lines.back().rfind("INVALIDRECT Libraries/Display2/impl/CDisplayDDraw.cpp ", 0), 0u)
            << m_log.lines.back();
    }
    CDisplaySurface* back = d->GetBackSurface();
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(back->GetPixels()[int64_t{back->GetPitch()} * y + 2 * x], 0) << x << "," << y;
    d->EndFrame();
    // Loading a rectangle beyond the staging surface or larger than the texture is refused too.
    const CKyRect beyond(1150, 0, 1154, 2), larger(0, 0, 5, 2);
    EXPECT_FALSE(d->LoadTextureSurface(t.get(), &beyond, 255));
    EXPECT_FALSE(d->LoadTextureSurface(t.get(), &larger, 255));
    // Seven refused blits and two refused loads.
    EXPECT_EQ(m_log.Count("INVALIDRECT"), 9);
}

// Full screen takes a listed mode (with the refresh rate, then with 0) and may switch to another mode
// of the same depth; a mode of another depth is refused and changes nothing.
TEST_F(DisplayDDrawTest, FullScreenModes) {
    CKyRasterizerFactoryDDraw factory;
    CDisplayDeviceList devices;
    factory.EnumerateDevices(&devices);
    ASSERT_FALSE(devices.empty());
    CDisplayModeList modes;
    factory.EnumerateModes(&modes, devices[0]);
    ASSERT_FALSE(modes.empty());
    const CDisplayMode mode = modes[0];
    // No display offers 1 hertz: the mode is taken with the driver's rate.
    std::unique_ptr<IKyRasterizer> d(
        factory.CreateRasterizer(&m_log, m_window.get(), devices[0], &mode, {}, 1, 0, true, false, false));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsFullScreen());
    EXPECT_TRUE(m_window->IsFullScreen());
    CKyPoint size;
    // The size passed at creation was empty, so the screen size must come from the mode.
    EXPECT_EQ(*d->GetScreenSize(&size), CKyPoint(mode.width, mode.height));
    CDisplayMode current;
    EXPECT_EQ(*d->GetMode(&current), mode);
    EXPECT_TRUE(d->IsModeSupported(&mode));
    const CDisplayMode deeper{mode.height, mode.width, 32};
    EXPECT_FALSE(d->IsModeSupported(&deeper));
    EXPECT_FALSE(d->SetMode(&deeper));
    // Asking for the current mode again succeeds after the refusal above, and the size stays the
    // same.
    EXPECT_TRUE(d->SetMode(&mode));
    EXPECT_EQ(*d->GetScreenSize(&size), CKyPoint(mode.width, mode.height));
    d->BeginFrame();
    d->EndFrame();
    d->ShowDesktop();
    EXPECT_EQ(m_log.Count("PRESENTFAILED"), 0);
}

// A translucent blit whose source cannot be locked is skipped with its line.
TEST_F(DisplayDDrawTest, TranslucentBlitWithoutLockIsSkipped) {
    std::unique_ptr<CDisplayDDraw> d = Make();
    ASSERT_NE(d, nullptr);
    refcount_ptr<CDisplaySurface> half = Texture(*d, kDdTexture, 4, 128);
    // Holding the lock here makes the display's own attempt fail. In
    // LocksLastAcrossTranslucentBlitsOnly the display itself held the lock, so a repeated blit
    // went through.
    ASSERT_TRUE(half->Lock());
    const CKyPoint src(0, 0), at(0, 0), size(4, 2);
    d->BeginFrame();
    d->BlitTexture(half.get(), &src, &at, &size, 128);
    EXPECT_EQ(m_log.Count("Could not perform alpha blend (probably could not lock surfaces)"), 1);
    EXPECT_EQ(Back(*d, 0, 0, 4, 1), "0000 0000 0000 0000\n");
    d->EndFrame();
    // The test gives back the lock it took; EndFrame is not relied on for it.
    half->Unlock();
}

// A line is the error name, file, line number and detail, separated by spaces. Without a detail
// the separator remains, hence the trailing space in the second line. A null log is accepted and
// writes nothing, which leaves two lines from three calls.
TEST(DisplayError, LineFormatAndUnknownCodes) {
    RecordingLog log;
    ReportDisplayError(&log, KYDISP_SURFACEBUSY, "file.cpp", 42, "W:1 H:2 HINT:0");
    ReportDisplayError(&log, 12345, "file.cpp", 7);
    ReportDisplayError(nullptr, KYDISP_SURFACEBUSY, "file.cpp", 42);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "SURFACEBUSY file.cpp 42 W:1 H:2 HINT:0");
    EXPECT_EQ(log.lines[1], "Unknown error file.cpp 7 ");
    EXPECT_STREQ(GetDisplayErrorName(-1), "Unknown error");
    EXPECT_STREQ(GetDisplayErrorName(KYDISP_INVALIDRECT), "INVALIDRECT");
}

// The name becomes the suffix of the test's name through the lambda at the end.
struct DdFormatCase {
    const char* name;
    CColorConversion::LFormat format;
};

class DisplayDDrawFormats : public DisplayDDrawTest, public ::testing::WithParamInterface<DdFormatCase> {};

// The frame shown in the window is the back surface, widened by the back format, at sample points;
// and its capture, flipped and written, is a 1440054-byte bitmap of the same pixels.
TEST_P(DisplayDDrawFormats, PresentAndCaptureShowTheBackSurface) {
    CDisplayDDrawOptions options;
    options.backFormat = GetParam().format;
    // Lies inside the fixture's RGB565 scope and ends before it. It is set before the display and
    // texture are made, so they work under the tested format.
    kytest::ConverterScope conv(GetParam().format);
    std::unique_ptr<CDisplayDDraw> d = Make(options);
    ASSERT_NE(d, nullptr);
    const CColorConversion::IImpl& c = CColorConversion::Get(GetParam().format);
    std::vector<uint16_t> ramp(64 * 64);
    // Red rises with x and green with y, up to 4 * 63 = 252, so a shifted or swapped pixel changes
    // colour. Blue stays at 200.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ramp[y * 64 + x] = c.PackRGB(static_cast<uint8_t>(4 * x), static_cast<uint8_t>(4 * y), 200);
    // No key here: every ramp pixel has to be drawn.
    refcount_ptr<CDisplaySurface> t = Texture(*d, ramp, 64, 255, CLockedSurface::kNoColor);
    ASSERT_TRUE(t);
    d->BeginFrame();
    const CKyPoint src(0, 0), size(64, 64);
    // The tiles run down the diagonal without overlapping; the last covers 700 to 763 by 490 to
    // 553, inside the screen.
    for (int i = 0; i < 8; ++i) {
        const CKyPoint at(100 * i, 70 * i);
        d->BlitTexture(t.get(), &src, &at, &size, 255);
    }
    d->EndFrame();
    CDisplaySurface* back = d->GetBackSurface();
    const auto backPixel = [&](int x, int y) {
        uint16_t p;
        std::memcpy(&p, back->GetPixels() + int64_t{back->GetPitch()} * y + 2 * x, 2);
        return p;
    };
    // The first 32 points cycle through the tiles with varying offsets: i = 9 falls in tile 1 at
    // offset (53, 5), which is screen (153, 75).
    for (int i = 0; i < 40; ++i) {
        // Inside the eight tiles, and between them.
        const int x = i < 32 ? 100 * (i % 8) + (i * 13) % 64 : (i * 97) % 800;
        const int y = i < 32 ? 70 * (i % 8) + (i * 29) % 64 : (i * 61) % 600;
        uint8_t r, g, b;
        c.UnpackRGB(backPixel(x, y), r, g, b);
        uint32_t shown = 0;
        ASSERT_TRUE(ky::ReadPresentedPixel(x, y, &shown));
        // The window may widen by replicating the high bits into the low ones: compare the top bits.
        const uint32_t mask = GetParam().format == CColorConversion::RGB565 ? 0xF8FCF8 : 0xF8F8F8;
        EXPECT_EQ(shown & mask, (uint32_t{r} << 16 | uint32_t{g} << 8 | b) & mask) << x << "," << y;
    }
    kytest::SnapshotPng16(back->GetPixels(), 800, 600, back->GetPitch(), GetParam().format);

    // A row of 800 pixels at 3 bytes needs 2400, so a stride of 2399 must be refused. The 0xAB
    // fill shows that nothing was written before the refusal.
    std::vector<uint8_t> buffer(2400 * 600, 0xAB);
    const CKyRect screen(0, 0, 800, 600);
    EXPECT_FALSE(d->CaptureScreen24(buffer.data(), 2399, &screen));
    EXPECT_EQ(buffer, std::vector<uint8_t>(2400 * 600, 0xAB));
    CDib24 dib;
    ASSERT_TRUE(dib.Create24(800, 600, true));
    ASSERT_TRUE(d->CaptureScreen24(dib.GetPixels(), dib.GetStride(), &screen));
    // The capture puts the top row first, while the bitmap file stores the bottom row first.
    dib.FlipVertical();
    kytest::TempDir dir;
    ASSERT_TRUE(dib.WriteBmp(dir / "shot.bmp"));
    const std::vector<uint8_t> file = kytest::ReadBytes(dir / "shot.bmp");
    // 54 bytes of headers plus 2400 * 600 = 1440000 bytes of pixels; 2400 is a multiple of 4, so
    // rows need no padding.
    ASSERT_EQ(file.size(), 1440054u);
    // The file's last row is the screen's top row.
    for (int x = 0; x < 64; x += 7) {
        uint8_t r, g, b;
        c.UnpackRGB(backPixel(x, 0), r, g, b);
        // Skips the headers and 599 rows: x = 7 gives 54 + 1437600 + 21 = 1437675. Pixels are
        // stored blue, green, red, and the capture must match UnpackRGB exactly, with no mask as
        // for the window.
        const size_t at = 54 + size_t{2400} * 599 + 3 * x;
        EXPECT_EQ(file[at], b);
        EXPECT_EQ(file[at + 1], g);
        EXPECT_EQ(file[at + 2], r);
    }
}

INSTANTIATE_TEST_SUITE_P(BackFormats, DisplayDDrawFormats,
                         ::testing::Values(DdFormatCase{"RGB565", CColorConversion::RGB565},
                                           DdFormatCase{"RGB555", CColorConversion::RGB555}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
