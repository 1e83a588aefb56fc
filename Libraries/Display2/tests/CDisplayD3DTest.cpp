#include "Display2/impl/CDisplayD3D.h"

#include "Display2/CKyRasterizerFactoryD3D.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyMainWindow.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyTextureUpload.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using kytest::RecordingLog;

constexpr uint16_t kD3dKey = 0x7C1F; // magenta in five bits a channel
constexpr CD3DTextureFormat kD3dArgb1555{16, 0x7C00, 0x3E0, 0x1F, 0x8000};
constexpr CD3DTextureFormat kD3dArgb4444{16, 0xF00, 0xF0, 0xF, 0xF000};
constexpr CD3DTextureFormat kD3dRgb565{16, 0xF800, 0x7E0, 0x1F, 0};
constexpr CD3DTextureFormat kD3dRgb555{16, 0x7C00, 0x3E0, 0x1F, 0};

// Eight colours of five bits a channel, the key among them.
const std::vector<uint16_t> kD3dPicture = {0x7C00, kD3dKey, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210, 0x2D6B};

// A fake device with these texture formats and capabilities.
CDisplayD3DOptions D3dCaps(std::vector<CD3DTextureFormat> formats, bool alphaCompare, bool colorKey,
                           CKyPoint max = CKyPoint(1024, 1024)) {
    CDisplayD3DOptions o;
    o.caps = CD3DDeviceCaps{std::move(formats), alphaCompare, colorKey, max};
    return o;
}

// A headless main window of 800 x 600 client pixels and the hardware display over it.
class DisplayD3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = ky::MainWindow::Create("DisplayD3DTest");
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(m_window->PlaceWindowed({800, 600}));
    }

    CDisplayDeviceInfo Device() {
        CKyRasterizerFactoryD3D factory;
        CDisplayDeviceList devices;
        factory.EnumerateDevices(&devices);
        return devices.empty() ? CDisplayDeviceInfo() : devices[0];
    }

    std::unique_ptr<CDisplayD3D> Make(const CDisplayD3DOptions& options = {},
                                      std::optional<CDisplayDeviceInfo> device = {},
                                      bool virtualScreen = false, CKyPoint minimum = CKyPoint(800, 600)) {
        CKyRasterizerFactoryD3D factory(options);
        IKyRasterizer* r = factory.CreateRasterizer(&m_log, m_window.get(), device ? *device : Device(),
                                                    nullptr, minimum, 0, 0, true, false, virtualScreen);
        return std::unique_ptr<CDisplayD3D>(static_cast<CDisplayD3D*>(r));
    }

    // A texture of either display with 15-bit pixels (five bits a channel, the top bit clear) of
    // `width` columns, `key` transparent.
    static refcount_ptr<CDisplaySurface> Texture(IKyRasterizer& d, const std::vector<uint16_t>& pixels,
                                                 int32_t width, uint16_t blend, uint32_t key = kD3dKey) {
        return kytest::UploadTexture16(d, pixels, width, blend, key);
    }

    // A texture of 8-bit indices of `width` columns over a palette whose entry i is (40 i, 255 - 30 i,
    // 17 i), index 0 transparent.
    static refcount_ptr<CDisplaySurface> Texture8(IKyRasterizer& d, const std::vector<uint8_t>& indices,
                                                  int32_t width) {
        uint8_t entries[1024] = {};
        for (int i = 0; i < 256; ++i) {
            entries[4 * i] = static_cast<uint8_t>(40 * i);
            entries[4 * i + 1] = static_cast<uint8_t>(255 - 30 * i);
            entries[4 * i + 2] = static_cast<uint8_t>(17 * i);
        }
        return kytest::UploadTexture8(d, indices, width, entries, 255, 0);
    }

    static void Blit(IKyRasterizer& d, const refcount_ptr<CDisplaySurface>& t, CKyPoint at, CKyPoint size,
                     uint16_t blend, CKyPoint src = CKyPoint(0, 0)) {
        d.BlitTexture(t.get(), &src, &at, &size, blend);
    }

    // The screen's pixels of the rectangle, three bytes a pixel, rows 3 x width apart.
    static std::vector<uint8_t> Capture(IKyRasterizer& d, const CKyRect& r) {
        const int32_t pitch = 3 * r.x2;
        std::vector<uint8_t> all(static_cast<size_t>(pitch) * r.y2);
        EXPECT_TRUE(d.CaptureScreen24(all.data(), pitch, &r));
        std::vector<uint8_t> out;
        for (int32_t y = r.y1; y < r.y2; ++y)
            out.insert(out.end(), all.begin() + y * pitch + 3 * r.x1, all.begin() + y * pitch + 3 * r.x2);
        return out;
    }

    RecordingLog m_log;
    std::unique_ptr<ky::MainWindow> m_window;
};

struct D3dFormatCase {
    const char* name;
    CDisplayD3DOptions options;
    // The chosen masks and kind; no kind when the device cannot be made.
    CDisplaySurface::CMasks masks;
    std::optional<int32_t> kind;
};

class DisplayD3DFormats : public DisplayD3DTest, public ::testing::WithParamInterface<D3dFormatCase> {};

// The texture format from the device's list: among 16-bit RGB formats, the alpha format with the
// fewest alpha bits (the earlier on a tie) when alpha can be compared, else the last one without
// alpha when colours can be keyed, else none.
TEST_P(DisplayD3DFormats, TextureFormatFromTheDeviceList) {
    std::unique_ptr<CDisplayD3D> d = Make(GetParam().options);
    if (!GetParam().kind) {
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(m_log.Count("No valid texture format found"), 1);
        return;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetTextureFormatKind(), *GetParam().kind);
    int32_t r, g, b, a;
    d->GetPixelMasks(&r, &g, &b, &a);
    const CDisplaySurface::CMasks& m = GetParam().masks;
    EXPECT_EQ(std::vector<uint32_t>({uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a)}),
              std::vector<uint32_t>({m.red, m.green, m.blue, m.alpha}));
    EXPECT_EQ(m_log.Count("No valid texture format found"), 0);
}

const CD3DTextureFormat kD3dWide{32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
const CD3DTextureFormat kD3dPalette{16, 0, 0, 0, 0, false, true};

INSTANTIATE_TEST_SUITE_P(
    Devices, DisplayD3DFormats,
    ::testing::Values(
        D3dFormatCase{"FewestAlphaBits",
                      D3dCaps({kD3dArgb4444, kD3dArgb1555}, true, true),
                      {0x7C00, 0x3E0, 0x1F, 0x8000},
                      0},
        D3dFormatCase{"EarlierOnATie",
                      D3dCaps({kD3dWide, kD3dArgb1555, {16, 0x1F, 0x3E0, 0x7C00, 0x8000}}, true, false),
                      {0x7C00, 0x3E0, 0x1F, 0x8000},
                      0},
        D3dFormatCase{"LastWithoutAlpha",
                      D3dCaps({kD3dRgb565, kD3dPalette, kD3dRgb555}, true, true),
                      {0x7C00, 0x3E0, 0x1F, 0},
                      1},
        D3dFormatCase{
            "NoAlphaCompare", D3dCaps({kD3dArgb1555, kD3dRgb565}, false, true), {0xF800, 0x7E0, 0x1F, 0}, 1},
        D3dFormatCase{"NoColourKey", D3dCaps({kD3dRgb565}, true, false), {}, std::nullopt},
        D3dFormatCase{"OnlyWideFormats", D3dCaps({kD3dWide}, true, true), {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayD3DTest, CreationDevicesAndModes) {
    CKyRasterizerFactoryD3D factory;
    EXPECT_TRUE(factory.IsDirectDraw7Available());
    CDisplayDeviceList devices;
    factory.EnumerateDevices(&devices);
    ASSERT_FALSE(devices.empty());
    EXPECT_TRUE(devices[0].windowed);
    EXPECT_TRUE(devices[0].driver.empty());
    // Headless, the renderer is software: it serves the primary display only.
    EXPECT_FALSE(devices[0].hardware);
    EXPECT_EQ(devices.size(), 1u);
    CDisplayModeList modes;
    factory.EnumerateModes(&modes, devices[0]);
    ASSERT_FALSE(modes.empty());
    ASSERT_EQ(modes.size() % 3, 0u);
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].bits, 16 + 8 * int32_t(i % 3));
        EXPECT_EQ(modes[i].width, modes[i - i % 3].width);
        EXPECT_GE(modes[i].width, 640);
        EXPECT_GE(modes[i].height, 480);
    }

    std::unique_ptr<CDisplayD3D> d = Make();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(m_log.lines.empty());
    EXPECT_EQ(m_log.lines[0], "Display2 - Using Direct3D display device \"" +
                                  std::string(devices[0].name.c_str()) + "\" (software)");
    CKyPoint p;
    EXPECT_EQ(*d->GetScreenSize(&p), CKyPoint(800, 600));
    int32_t r, g, b, a;
    d->GetPixelMasks(&r, &g, &b, &a);
    EXPECT_EQ(std::vector<int32_t>({r, g, b, a}), std::vector<int32_t>({0x7C00, 0x3E0, 0x1F, 0x8000}));
    EXPECT_TRUE(d->HasHardwareBlending());
    EXPECT_FALSE(d->IsVirtualScreen());
    EXPECT_FALSE(d->IsFullScreen());
    EXPECT_TRUE(d->CheckDevice(7));
    EXPECT_TRUE(d->SetMode(nullptr));
    CDisplayMode mode;
    d->GetMode(&mode);
    EXPECT_FALSE(d->SetMode(&mode)); // a window keeps its mode
    EXPECT_TRUE(d->IsModeSupported(&modes[1]));
    const CDisplayMode narrow{479, 640, 16};
    EXPECT_FALSE(d->IsModeSupported(&narrow));

    // The largest texture: the device's, or 256 x 256 when it cannot be read.
    EXPECT_EQ(*Make(D3dCaps({kD3dArgb1555}, true, false, CKyPoint(512, 256)))->GetMaxTextureSize(&p),
              CKyPoint(512, 256));
    EXPECT_EQ(*Make(D3dCaps({kD3dArgb1555}, true, false, CKyPoint()))->GetMaxTextureSize(&p),
              CKyPoint(256, 256));
    refcount_ptr<CDisplaySurface> t;
    const CKyPoint tooWide(257, 1), none(0, 5);
    const size_t lines = m_log.lines.size();
    std::unique_ptr<CDisplayD3D> small = Make(D3dCaps({kD3dArgb1555}, true, false, CKyPoint()));
    for (const CKyPoint& size : {tooWide, none}) {
        small->CreateTextureSurface(&t, &size, nullptr, 255, false);
        EXPECT_FALSE(t);
    }
    EXPECT_EQ(m_log.lines.size(), lines + 1); // only the creation line

    // No window, or a window on a device that cannot draw windowed.
    CDisplayDeviceInfo device;
    EXPECT_EQ(factory.CreateRasterizer(&m_log, nullptr, device, nullptr, {}, 0, 0, true, false, false),
              nullptr);
    EXPECT_EQ(factory.CreateRasterizer(&m_log, m_window.get(), device, nullptr, {}, 0, 0, true, false, false),
              nullptr);
}

struct D3dSizeCase {
    bool pow2, square;
    CKyPoint real;
};

// Sides rounded up to powers of two and made square as the device asks; a quad draws exactly the
// source asked for, whatever the real size.
TEST_F(DisplayD3DTest, TextureSidesFollowTheDeviceRecord) {
    for (const D3dSizeCase& c : {D3dSizeCase{false, false, {100, 30}}, D3dSizeCase{true, false, {128, 32}},
                                 D3dSizeCase{false, true, {100, 100}}, D3dSizeCase{true, true, {128, 128}}}) {
        SCOPED_TRACE(testing::Message() << c.pow2 << c.square);
        CDisplayDeviceInfo device = Device();
        device.powerOfTwoTextures = c.pow2;
        device.squareTextures = c.square;
        std::unique_ptr<CDisplayD3D> d = Make({}, device);
        ASSERT_NE(d, nullptr);
        refcount_ptr<CDisplaySurface> t = Texture(*d, std::vector<uint16_t>(100 * 30, 0x7FFF), 100, 255);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetSize(), c.real);
        d->BeginFrame();
        Blit(*d, t, {10, 10}, {100, 30}, 255);
        d->EndFrame();
        const std::vector<uint8_t> shot = Capture(*d, CKyRect(0, 0, 140, 60));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 140; ++x) {
                const bool inside = x >= 10 && x < 110 && y >= 10 && y < 40;
                ASSERT_EQ(shot[3 * (y * 140 + x)], inside ? 0xFF : 0) << x << "," << y;
            }
    }
}

// Full screen takes a listed mode at any of the three depths and may switch to another size of the
// same depth; another depth is refused and changes nothing.
TEST_F(DisplayD3DTest, FullScreenModes) {
    CKyRasterizerFactoryD3D factory;
    const CDisplayDeviceInfo device = Device();
    CDisplayModeList modes;
    factory.EnumerateModes(&modes, device);
    ASSERT_GE(modes.size(), 3u);
    const CDisplayMode mode = modes[2]; // 32 bits
    // No display offers 1 hertz: the mode is taken with the driver's rate.
    std::unique_ptr<IKyRasterizer> d(
        factory.CreateRasterizer(&m_log, m_window.get(), device, &mode, {}, 1, 0, true, false, false));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsFullScreen());
    EXPECT_TRUE(m_window->IsFullScreen());
    CKyPoint size;
    EXPECT_EQ(*d->GetScreenSize(&size), CKyPoint(mode.width, mode.height));
    CDisplayMode current;
    EXPECT_EQ(*d->GetMode(&current), mode);
    EXPECT_FALSE(d->SetMode(&modes[0]));
    EXPECT_EQ(*d->GetMode(&current), mode);
    EXPECT_TRUE(d->SetMode(&mode));
    const CDisplayMode unlisted{333, 444, 32};
    EXPECT_FALSE(d->SetMode(&unlisted));
    refcount_ptr<CDisplaySurface> t = Texture(*d, kD3dPicture, 4, 255);
    d->BeginFrame();
    Blit(*d, t, {0, 0}, {4, 2}, 255);
    d->EndFrame();
    EXPECT_EQ(Capture(*d, CKyRect(0, 0, 1, 1)), std::vector<uint8_t>({0, 0, 0xFF}));
    d->ShowDesktop();
    EXPECT_EQ(m_log.Count("PRESENTFAILED"), 0);
    const CDisplayMode missing{300, 200, 16};
    EXPECT_EQ(
        factory.CreateRasterizer(&m_log, m_window.get(), device, &missing, {}, 0, 0, true, false, false),
        nullptr);
    EXPECT_EQ(m_log.Count("INVALIDMODE"), 1);
}

// A frame without quads begins no scene: the picture of the frame before stays.
TEST_F(DisplayD3DTest, AFrameWithoutDrawsBeginsNoScene) {
    std::unique_ptr<CDisplayD3D> d = Make();
    ASSERT_NE(d, nullptr);
    refcount_ptr<CDisplaySurface> t = Texture(*d, kD3dPicture, 4, 255);
    d->BeginFrame();
    Blit(*d, t, {0, 0}, {4, 2}, 255);
    EXPECT_TRUE(d->IsSceneBegun());
    d->EndFrame();
    const std::vector<uint8_t> first = Capture(*d, CKyRect(0, 0, 4, 2));
    d->BeginFrame();
    Blit(*d, t, {0, 0}, {4, 2}, 0); // draws nothing
    EXPECT_FALSE(d->IsSceneBegun());
    EXPECT_EQ(d->GetQuadCount(), 0);
    d->EndFrame();
    EXPECT_EQ(Capture(*d, CKyRect(0, 0, 4, 2)), first);
    // The next drawn frame starts from black.
    d->BeginFrame();
    Blit(*d, t, {2, 0}, {2, 2}, 255, {2, 0});
    d->EndFrame();
    const std::vector<uint8_t> second = Capture(*d, CKyRect(0, 0, 2, 2));
    EXPECT_EQ(second, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(m_log.Count("PRESENTFAILED"), 0);
}

// Opaque and keyed draws give the software display's picture in the top five bits of every channel,
// on an alpha device and on a colour-key device, and after the device copies were evicted.
TEST_F(DisplayD3DTest, OpaqueAndKeyedDrawsMatchTheSoftwareDisplay) {
    CDisplayDDrawOptions o555;
    o555.backFormat = CColorConversion::RGB555;
    kytest::ConverterScope conv(CColorConversion::RGB555);
    std::vector<uint16_t> ramp(16 * 8);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint16_t>((i * 2731) & 0x7FFF);
    const auto scene = [&](IKyRasterizer& d, bool evict) {
        refcount_ptr<CDisplaySurface> back = Texture(d, ramp, 16, 255, CLockedSurface::kNoColor);
        refcount_ptr<CDisplaySurface> keyed = Texture(d, kD3dPicture, 4, 255);
        refcount_ptr<CDisplaySurface> indexed = Texture8(d, {1, 0, 2, 3, 0, 4, 5, 6, 7, 0, 0, 8}, 6);
        if (evict) d.EvictTextures();
        d.BeginFrame();
        Blit(d, back, {0, 0}, {16, 8}, 255);
        Blit(d, keyed, {2, 1}, {4, 2}, 255);
        Blit(d, keyed, {9, 5}, {3, 2}, 255, {1, 0});
        Blit(d, back, {20, 0}, {5, 3}, 255, {3, 2});
        Blit(d, indexed, {24, 4}, {6, 2}, 255);
        d.EndFrame();
        std::vector<uint8_t> shot = Capture(d, CKyRect(0, 0, 32, 8));
        for (uint8_t& c : shot)
            c &= 0xF8;
        return shot;
    };
    std::unique_ptr<IKyRasterizer> soft(CKyRasterizerFactoryDDraw(o555).CreateRasterizer(
        &m_log, m_window.get(), Device(), nullptr, {}, 0, 0, true, false, false));
    ASSERT_NE(soft, nullptr);
    const std::vector<uint8_t> expected = scene(*soft, false);
    soft.reset();
    for (const CDisplayD3DOptions& options :
         {CDisplayD3DOptions(), D3dCaps({kD3dArgb1555}, true, false), D3dCaps({kD3dRgb555}, false, true)})
        for (bool evict : {false, true}) {
            std::unique_ptr<CDisplayD3D> d = Make(options);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(kytest::HexRowsBgr24(scene(*d, evict).data(), 32, 8, 96),
                      kytest::HexRowsBgr24(expected.data(), 32, 8, 96))
                << d->GetTextureFormatKind() << evict;
        }
    EXPECT_EQ(m_log.Count("PRESENTFAILED"), 0);
}

// Translucent, additive and subtractive pixels as the device blends them over an opaque picture,
// recorded headless; transparent pixels leave the picture alone. A snapshot of the three goes to
// <build>/snapshots/DisplayD3DTest/.
TEST_F(DisplayD3DTest, BlendedPixelsEqualTheirGoldens) {
    std::unique_ptr<CDisplayD3D> d = Make();
    ASSERT_NE(d, nullptr);
    const std::vector<uint16_t> under = {0x4210, 0x4210, 0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x7C00, 0x001F};
    refcount_ptr<CDisplaySurface> back = Texture(*d, under, 4, 255, CLockedSurface::kNoColor);
    const uint16_t kinds[] = {128, 300, 400, 64};
    refcount_ptr<CDisplaySurface> over[4];
    for (int i = 0; i < 4; ++i)
        over[i] = Texture(*d, kD3dPicture, 4, kinds[i]);
    d->BeginFrame();
    for (int i = 0; i < 4; ++i) {
        Blit(*d, back, {4 * i, 0}, {4, 2}, 255);
        Blit(*d, over[i], {4 * i, 0}, {4, 2}, kinds[i]);
    }
    d->EndFrame();
    const std::vector<uint8_t> shot = Capture(*d, CKyRect(0, 0, 16, 2));
    // The snapshot shows each pixel as a square of 16 x 16.
    std::vector<uint8_t> large(256 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                large[3 * (y * 256 + x) + c] = shot[3 * ((y / 16) * 16 + x / 16) + c];
    EXPECT_FALSE(kytest::SnapshotPngBgr24(large.data(), 256, 32, 768).empty());
    // Per block: the picture's red, key, green and blue over grey, grey, white and white; its white,
    // black, grey and dark grey over black, black, red and blue.
    EXPECT_EQ(kytest::HexRowsBgr24(shot.data(), 16, 2, 48),
              // 128: halfway
              "C14141 838383 7FFF7F 7F7FFF "
              // 300: added
              "FF8383 838383 FFFFFF FFFFFF "
              // 400: screen x (1 - picture)
              "008383 838383 FF00FF FFFF00 "
              // 64: a quarter
              "A26262 838383 BFFFBF BFBFFF\n"
              "808080 000000 C04141 2D2DAC "
              "FFFFFF 000000 FF8383 5A5AFF "
              "000000 000000 7B0000 0000A4 "
              "404040 000000 DF2020 1616D5\n");
}

// With option D and a smaller minimum size, the frame's quads go into the virtual screen, shown
// stretched to the screen's height; a region is taken only before the first quad and when it fits.
TEST_F(DisplayD3DTest, VirtualScreenIsStretchedOntoTheScreen) {
    std::unique_ptr<CDisplayD3D> d = Make({}, {}, true, CKyPoint(400, 300));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsVirtualScreen());
    EXPECT_FALSE(Make({}, {}, true, CKyPoint(800, 600))->IsVirtualScreen());
    refcount_ptr<CDisplaySurface> t = Texture(*d, std::vector<uint16_t>(40 * 40, 0x7C00), 40, 255);
    const CKyRect region(50, 0, 450, 300), tooLarge(0, 0, 401, 300);
    const CKyPoint target(0, 0);
    d->BeginFrame();
    d->BeginVirtualScreen(&tooLarge, &target);
    Blit(*d, t, {0, 0}, {1, 1}, 0); // draws nothing, begins no scene
    d->BeginVirtualScreen(&region, &target);
    Blit(*d, t, {150, 100}, {40, 40}, 255);
    d->BeginVirtualScreen(&region, &target); // once a frame
    d->EndFrame();
    const std::vector<uint8_t> shot = Capture(*d, CKyRect(0, 0, 800, 600));
    const auto red = [&](int x, int y) { return shot[3 * (y * 800 + x) + 2]; };
    // (150, 100) is (100, 100) in the region, (200, 200) on the screen; 40 pixels become 80.
    EXPECT_EQ(red(240, 240), 0xFF);
    EXPECT_EQ(red(205, 205), 0xFF);
    EXPECT_EQ(red(275, 275), 0xFF);
    EXPECT_EQ(red(190, 240), 0);
    EXPECT_EQ(red(290, 240), 0);
    EXPECT_EQ(red(100, 100), 0);

    // A narrower region keeps its proportions at the target position; the whole texture fills the
    // whole screen, wherever the target.
    struct Case {
        CKyRect region;
        CKyPoint target;
        ky::Rect red;
    };
    for (const Case& c : {Case{CKyRect(0, 0, 200, 300), CKyPoint(100, 0), {100, 0, 180, 80}},
                          Case{CKyRect(0, 0, 400, 300), CKyPoint(100, 0), {0, 0, 80, 80}}}) {
        d->BeginFrame();
        d->BeginVirtualScreen(&c.region, &c.target);
        Blit(*d, t, {0, 0}, {40, 40}, 255);
        d->EndFrame();
        const std::vector<uint8_t> s = Capture(*d, CKyRect(0, 0, 800, 600));
        const auto at = [&](int x, int y) { return s[3 * (y * 800 + x) + 2]; };
        EXPECT_EQ(at(c.red.left + 2, c.red.top + 2), 0xFF) << c.target.x;
        EXPECT_EQ(at(c.red.right - 3, c.red.bottom - 3), 0xFF);
        EXPECT_EQ(at(c.red.right + 3, c.red.top + 2), 0);
        EXPECT_EQ(at(c.red.left + 2, c.red.bottom + 3), 0);
        if (c.red.left > 0) {
            EXPECT_EQ(at(c.red.left - 3, c.red.top + 2), 0);
        }
    }

    // After the first quad the region is refused: the quad lands on the screen unscaled.
    d->BeginFrame();
    Blit(*d, t, {150, 100}, {40, 40}, 255);
    d->BeginVirtualScreen(&region, &target);
    Blit(*d, t, {300, 300}, {40, 40}, 255);
    d->EndFrame();
    const std::vector<uint8_t> plain = Capture(*d, CKyRect(0, 0, 800, 600));
    EXPECT_EQ(plain[3 * (320 * 800 + 320) + 2], 0xFF);
    EXPECT_EQ(plain[3 * (120 * 800 + 170) + 2], 0xFF);
    EXPECT_EQ(m_log.Count("PRESENTFAILED"), 0);
}

// Quads count and move the depth, which stops short of 1; the capture refuses rectangles outside
// the screen and short pitches; the frame is what the window shows.
TEST_F(DisplayD3DTest, QuadsCaptureAndPresent) {
    std::unique_ptr<CDisplayD3D> d = Make();
    ASSERT_NE(d, nullptr);
    refcount_ptr<CDisplaySurface> t = Texture(*d, kD3dPicture, 4, 255);
    d->BeginFrame();
    for (int i = 0; i < 6000; ++i)
        Blit(*d, t, {i % 796, 4 * (i / 796)}, {4, 2}, 255);
    EXPECT_EQ(d->GetQuadCount(), 6000);
    EXPECT_FLOAT_EQ(d->GetDepth(), 0.999f);
    d->EndFrame();
    uint32_t shown = 0;
    ASSERT_TRUE(ky::ReadPresentedPixel(0, 0, &shown));
    EXPECT_EQ(shown & 0xF8F8F8, 0xF80000u);

    std::vector<uint8_t> buffer(2400 * 600, 0xAB);
    for (const CKyRect& r : {CKyRect(0, 0, 801, 600), CKyRect(0, 0, 800, 601), CKyRect(-1, 0, 4, 4)})
        EXPECT_FALSE(d->Capture24(buffer.data(), 2400, r));
    EXPECT_FALSE(d->Capture24(buffer.data(), 2399, CKyRect(0, 0, 800, 600)));
    EXPECT_EQ(buffer, std::vector<uint8_t>(2400 * 600, 0xAB));
    EXPECT_TRUE(d->Capture24(buffer.data(), 2400, CKyRect(0, 0, 800, 600)));
    EXPECT_EQ(buffer[2] & 0xF8, 0xF8); // red, five bits widened
}

// Textures take the video-memory budget while it lasts and are still made, and still drawn, after.
TEST_F(DisplayD3DTest, TexturesOutsideTheBudgetStillDraw) {
    CDisplayD3DOptions options;
    options.videoMemoryBytes = 3 * 64 * 64 * 2;
    std::unique_ptr<CDisplayD3D> d = Make(options);
    ASSERT_NE(d, nullptr);
    std::vector<refcount_ptr<CDisplaySurface>> textures;
    for (int i = 0; i < 4; ++i)
        textures.push_back(Texture(*d, std::vector<uint16_t>(64 * 64, 0x03E0), 64, 255));
    EXPECT_EQ(d->GetBudget().GetUsed(), options.videoMemoryBytes);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(textures[i]->IsInLocalVideoMemory(), i < 3);
    d->BeginFrame();
    Blit(*d, textures[3], {0, 0}, {64, 64}, 255);
    d->EndFrame();
    EXPECT_EQ(Capture(*d, CKyRect(63, 63, 64, 64)), std::vector<uint8_t>({0, 0xFF, 0}));
    textures.clear();
    EXPECT_EQ(d->GetBudget().GetUsed(), 0);
}

// The main window destroyed under the display: its textures go with the window's renderer, and the
// display draws, loads and captures nothing after, without touching what has gone.
TEST_F(DisplayD3DTest, TheWindowDestroyedUnderTheDisplay) {
    std::unique_ptr<CDisplayD3D> d = Make();
    ASSERT_NE(d, nullptr);
    refcount_ptr<CDisplaySurface> t = Texture(*d, kD3dPicture, 4, 255);
    ASSERT_TRUE(m_window->Destroy());
    d->BeginFrame();
    Blit(*d, t, {0, 0}, {4, 2}, 255);
    d->EndFrame();
    EXPECT_GE(m_log.Count("PRESENTFAILED"), 1);
    std::vector<uint8_t> buffer(12);
    EXPECT_FALSE(d->Capture24(buffer.data(), 12, CKyRect(0, 0, 4, 1)));
    refcount_ptr<CDisplaySurface> later;
    const CKyPoint size(4, 2);
    d->CreateTextureSurface(&later, &size, nullptr, 255, false);
    const CKyRect rect(0, 0, 4, 2);
    EXPECT_FALSE(d->LoadTextureSurface(later.get(), &rect, 255));
    d.reset();
    t = {};
    m_window.reset();
}

} // namespace
