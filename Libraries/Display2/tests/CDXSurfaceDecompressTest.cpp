#include "Display2/CDXSurfaceDecompress.h"

#include "Display2/CColorConversion.h"
#include "Display2/CDib.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using kytest::HexRows16;

const CDisplaySurface::CMasks kStage565{0xF800, 0x7E0, 0x1F, 0};
const CDisplaySurface::CMasks kStage1555{0x7C00, 0x3E0, 0x1F, 0x8000};

// The two staging surfaces of a display, small, and a palette with a few known colours.
struct StagingPair {
    explicit StagingPair(const CDisplaySurface::CMasks& masks = kStage565)
        : s8(CDisplaySurface::Create(16, 16, 8, {})), s16(CDisplaySurface::Create(16, 16, 16, masks)) {
        entries[4 * 1 + 0] = 255; // 1 red
        entries[4 * 2 + 1] = 255; // 2 green
        palette = std::make_unique<CDisplayPalette>(entries);
    }
    // Uploads a 4 x 1 picture of the indices with the transparent index (or none).
    void Upload8(const uint8_t* indices, uint32_t transparent) {
        CDXSurfaceDecompress d(s8, s16, palette.get(), CKyPoint(4, 1), 8);
        CLockedSurface* s = d.GetSurface();
        ASSERT_NE(s, nullptr);
        s->BlitKeyed(indices, CKyRect(0, 0, 4, 1), 4, CLockedSurface::kNoColor, CKyPoint(0, 0));
        s->SetTransparentColor(transparent);
    }
    std::string Row16() const { return HexRows16(s16->GetPixels(), 4, 1, s16->GetPitch()); }
    uint32_t Key16() const {
        uint32_t low = 0, high = 0;
        return s16->GetColorKey(&low, &high) ? low : CLockedSurface::kNoColor;
    }

    refcount_ptr<CDisplaySurface> s8, s16;
    uint8_t entries[1024] = {};
    std::unique_ptr<CDisplayPalette> palette;
};

TEST(Staging, TransparentIndexBecomesMagentaKey) {
    StagingPair p;
    const uint8_t indices[4] = {0, 1, 2, 0};
    p.Upload8(indices, 0);
    EXPECT_EQ(p.Row16(), "F81F F800 07E0 F81F\n");
    EXPECT_EQ(p.Key16(), 0xF81Fu);
    uint32_t low = 0, high = 0;
    ASSERT_TRUE(p.s8->GetColorKey(&low, &high));
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0u);
    EXPECT_FALSE(p.s8->IsLocked());
    EXPECT_FALSE(p.s16->IsLocked());
}

// A visible colour that packs to magenta stays visible: the key moves to the first free value below.
TEST(Staging, VisibleMagentaKeepsItsColourUnderAMovedKey) {
    StagingPair p;
    p.entries[4 * 5 + 0] = 255;
    p.entries[4 * 5 + 1] = 3;
    p.entries[4 * 5 + 2] = 255;
    // And one that packs to the next value down, so that the key moves two steps.
    p.entries[4 * 6 + 0] = 255;
    p.entries[4 * 6 + 1] = 0;
    p.entries[4 * 6 + 2] = 240;
    p.palette = std::make_unique<CDisplayPalette>(p.entries);
    const uint8_t indices[4] = {0, 5, 6, 1};
    p.Upload8(indices, 0);
    EXPECT_EQ(p.Row16(), "F81D F81F F81E F800\n");
    EXPECT_EQ(p.Key16(), 0xF81Du);
}

TEST(Staging, UploadsWithoutKeyRemoveThePreviousOne) {
    StagingPair p;
    const uint8_t indices[4] = {0, 1, 2, 0};
    p.Upload8(indices, 0);
    ASSERT_EQ(p.Key16(), 0xF81Fu);
    p.Upload8(indices, CLockedSurface::kNoColor);
    EXPECT_EQ(p.Key16(), CLockedSurface::kNoColor);
    EXPECT_EQ(p.Row16(), "0000 F800 07E0 0000\n");

    // A 16-bit picture keeps the key its writer set, and has none when the writer set none.
    {
        CDXSurfaceDecompress d(p.s8, p.s16, nullptr, CKyPoint(2, 2), 16);
        ASSERT_NE(d.GetSurface(), nullptr);
        EXPECT_EQ(d.GetSurface()->GetKind(), CLockedSurface::Kind16);
        d.GetSurface()->SetTransparentColor(0x1234);
    }
    EXPECT_EQ(p.Key16(), 0x1234u);
    { CDXSurfaceDecompress d(p.s8, p.s16, nullptr, CKyPoint(2, 2), 16); }
    EXPECT_EQ(p.Key16(), CLockedSurface::kNoColor);
}

// No surface to write into when the size leaves the staging surface, the bits are neither 8 nor 16,
// or the staging surface is locked elsewhere; the keys then stay as they were.
TEST(Staging, DecompressorRefusals) {
    StagingPair p;
    p.s16->SetColorKey(7, 7);
    const struct {
        const char* name;
        CKyPoint size;
        int32_t bits;
    } cases[] = {{"wider than staging", {17, 4}, 16}, {"no height", {4, 0}, 8}, {"24 bits", {4, 4}, 24}};
    for (const auto& c : cases) {
        CDXSurfaceDecompress d(p.s8, p.s16, nullptr, c.size, c.bits);
        EXPECT_EQ(d.GetSurface(), nullptr) << c.name;
    }
    ASSERT_TRUE(p.s16->Lock());
    {
        CDXSurfaceDecompress d(p.s8, p.s16, nullptr, CKyPoint(4, 4), 16);
        EXPECT_EQ(d.GetSurface(), nullptr);
    }
    EXPECT_TRUE(p.s16->IsLocked());
    p.s16->Unlock();
    EXPECT_EQ(p.Key16(), 7u);
    // An 8-bit writer cannot set a key above 255.
    {
        CDXSurfaceDecompress d(p.s8, p.s16, nullptr, CKyPoint(4, 1), 8);
        d.GetSurface()->SetTransparentColor(300);
    }
    EXPECT_EQ(p.Key16(), CLockedSurface::kNoColor);
}

TEST(Staging, AlphaBitsFromKey) {
    std::vector<uint16_t> pixels = {0xFC1F, 0x7C1F, 0x0000, 0x8001};
    CLockedSurface s(pixels.data(), CKyRect(0, 0, 4, 1), 4, 1, 8, 0x7C00, 0x3E0, 0x1F, 0x8000);
    KeyToAlphaBits(s, CKyRect(0, 0, 4, 1), 0x7C1F);
    EXPECT_EQ(HexRows16(pixels, 4), "7C1F 7C1F 8000 8001\n");
    SetAlphaBits(s, CKyRect(1, 0, 9, 1));
    EXPECT_EQ(HexRows16(pixels, 4), "7C1F FC1F 8000 8001\n");
}

// The capture needs a pitch of three bytes a column; a bitmap of it, flipped and written, is what
// ImageMagick reads back as the surface's pixels widened by the masks.
TEST(Staging, CaptureToBitmapFile) {
    const CDisplaySurface::CMasks masks = kStage565;
    refcount_ptr<CDisplaySurface> back = CDisplaySurface::Create(800, 600, 16, masks);
    ASSERT_TRUE(back);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint16_t p =
                static_cast<uint16_t>((x * 31 / 799) << 11 | (y * 63 / 599) << 5 | ((x + y) & 31));
            std::memcpy(back->GetPixels() + y * back->GetPitch() + 2 * x, &p, 2);
        }
    std::vector<uint8_t> buffer(2400 * 600, 0xAB);
    EXPECT_FALSE(CaptureSurface24(back.get(), buffer.data(), 2399, CKyRect(0, 0, 800, 600)));
    EXPECT_EQ(buffer, std::vector<uint8_t>(2400 * 600, 0xAB));
    EXPECT_FALSE(CaptureSurface24(back.get(), buffer.data(), 2400, CKyRect(0, 0, 801, 600)));
    EXPECT_FALSE(CaptureSurface24(back.get(), buffer.data(), 2400, CKyRect(0, 0, 800, 601)));

    CDib24 dib;
    ASSERT_TRUE(dib.Create24(800, 600, true));
    ASSERT_TRUE(CaptureSurface24(back.get(), dib.GetPixels(), dib.GetStride(), CKyRect(0, 0, 800, 600)));
    dib.FlipVertical();
    kytest::TempDir dir;
    ASSERT_TRUE(dib.WriteBmp(dir / "shot.bmp"));
    EXPECT_EQ(kytest::ReadBytes(dir / "shot.bmp").size(), 1440054u);
    if (!kytest::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
    ASSERT_EQ(kytest::RunCommand("convert " + dir / "shot.bmp" + " -depth 8 rgb:" + dir / "shot.rgb"), 0);
    const std::vector<uint8_t> rgb = kytest::ReadBytes(dir / "shot.rgb");
    ASSERT_EQ(rgb.size(), 800u * 600 * 3);
    const CColorConversion::IImpl& conv = CColorConversion::Get(CColorConversion::RGB565);
    for (int y = 0; y < 600; y += 37)
        for (int x = 0; x < 800; x += 53) {
            uint16_t p;
            std::memcpy(&p, back->GetPixels() + y * back->GetPitch() + 2 * x, 2);
            uint8_t r, g, b;
            conv.UnpackRGB(p, r, g, b);
            const size_t at = (static_cast<size_t>(y) * 800 + x) * 3;
            ASSERT_EQ(rgb[at], r) << x << "," << y;
            ASSERT_EQ(rgb[at + 1], g) << x << "," << y;
            ASSERT_EQ(rgb[at + 2], b) << x << "," << y;
        }
}

} // namespace
