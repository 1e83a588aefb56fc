#include "Display2/CColorConversion.h"
#include "Display2/CRendererImpl.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CInterfManager.h"
#include "Interface/CListBoxDisplaySurface.h"
#include "Interface/CListBoxDisplayText.h"
#include "Interface/CListBoxInterf.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kCapBlue = 0xFF0000; // colours are 0xBBGGRR
constexpr uint32_t kCapGreen = 0x00FF00;
constexpr uint32_t kCapRed = 0x0000FF;
constexpr uint32_t kCapYellow = 0x00FFFF;
constexpr uint32_t kCapWhite = 0xFFFFFF;
constexpr uint32_t kCapGrey = 0x808080;

IKyImage2* CapFill(const CKyPoint& size, uint32_t colour) {
    auto* fill = new CImage2Fill(size.x, size.y);
    fill->SetColor(colour);
    return fill;
}

// Both kinds of list on one screen, drawn by the real renderer on a recording display of 800 x 600
// (RGB565) through the interface manager, and the screen copied out.
class ListBoxCaptureTest : public kytest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        ASSERT_TRUE(kytest::RegisterFixtureFonts());
        Place();
        CRendererCreateInfo info;
        info.device.name = "Recording device";
        info.device.windowed = true;
        ASSERT_TRUE(CreatePresentationManager(&m_log, std::make_unique<kytest::RecordingRasterizerFactory>(),
                                              manager, info));
        ASSERT_TRUE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 1));
    }
    void TearDown() override {
        if (refcount_ptr<CInterfManager> interf = GetInterfManager()) interf->ClearInterfaces();
        ReleaseInterfManager();
        ReleasePresentationManager();
        KernelTest::TearDown();
    }

    // The screen's pixel as 0xBBGGRR.
    uint32_t At(int x, int y) const {
        const uint8_t* p = &m_screen[(static_cast<size_t>(y) * 800 + x) * 3];
        return p[0] << 16 | p[1] << 8 | p[2];
    }
    // A colour as the display shows it.
    static uint32_t Shown(uint32_t colour) {
        uint8_t r, g, b;
        CColorConversion::UnpackRGB(
            CColorConversion::PackRGB(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF), r, g, b);
        return static_cast<uint32_t>(b) << 16 | g << 8 | r;
    }
    int Count(const CKyRect& r, uint32_t colour) const {
        int n = 0;
        for (int y = r.y1; y < r.y2; ++y)
            for (int x = r.x1; x < r.x2; ++x)
                n += At(x, y) == Shown(colour);
        return n;
    }

    void Capture() {
        GetPresentationManager()->PresentFrame();
        m_screen.assign(800 * 3 * 600, 0);
        const CKyRect rect(0, 0, 800, 600);
        ASSERT_TRUE(GetPresentationManager()->GetRenderer()->CopyScreen(m_screen.data(), 800 * 3, &rect));
    }

    kytest::RecordingLog m_log;
    kytest::ConverterScope m_converter{CColorConversion::RGB565};
    std::vector<uint8_t> m_screen;
};

TEST_F(ListBoxCaptureTest, TextAndPictureListsDrawTheirLines) {
    CInterface* root = new CInterfFullScreen();
    ASSERT_TRUE(GetInterfManager()->PushInterface(root));

    // Text: 3 columns of 62 x 14 cells, 4 pixels apart, over a grey background; 6 lines, line 4
    // selected, the last one too long for its cell.
    const CKyRect textArea(100, 100, 294, 132);
    auto* text = new CListBoxInterf(root, &textArea, CKyPoint(62, 14), CKyPoint(4, 4), CKyPoint(2, 2));
    root->AddChild(text);
    text->SetLineBackground(true, refcount_ptr<IKyImage2>(CapFill(CKyPoint(62, 14), kCapGreen)));
    text->SetLineBackground(false, refcount_ptr<IKyImage2>(CapFill(CKyPoint(62, 14), kCapBlue)));
    text->SetBackground(CapFill(CKyPoint(194, 32), kCapGrey));
    text->SetElementCount(6);
    text->SetSelectedIndex(4);
    auto* lines = new CListBoxDisplayText(MakeFunctorFn<CListBoxDisplayText::TextSource>(
        [](b_s& out, bool, int line) { out = line == 5 ? "abcdefghijklmnop" : "ab"; }));
    lines->SetMarkup(false, "\\c255;000;000;");
    lines->SetMarkup(true, "\\c255;255;255;");
    lines->SetEllipsis("...");
    text->SetDisplay(lines);

    // Pictures: one column of 40 x 20 cells; each line a yellow square moved right by 5 pixels a
    // line, white on the selected line.
    const CKyRect pictureArea(100, 200, 140, 260);
    auto* pictures = new CListBoxInterf(root, &pictureArea, CKyPoint(40, 20), CKyPoint(), CKyPoint());
    root->AddChild(pictures);
    pictures->SetElementCount(3);
    pictures->SetSelectedIndex(1);
    pictures->SetDisplay(new CListBoxDisplaySurface(MakeFunctorFn<CListBoxDisplaySurface::Composer>(
        [](LBoxImageList& out, const CKyRect&, int line, bool selected) {
            out.emplace_back(
                refcount_ptr<IKyImage2>(CapFill(CKyPoint(8, 8), selected ? kCapWhite : kCapYellow)),
                CKyPoint(5 * line, 4));
        })));

    Capture();
    // The background shows in the gaps; each cell shows its line background round the text.
    EXPECT_EQ(At(163, 101), Shown(kCapGrey));
    EXPECT_EQ(At(100, 100), Shown(kCapBlue));
    EXPECT_EQ(At(166, 118), Shown(kCapGreen)); // line 4: second column, second row
    EXPECT_EQ(At(100, 118), Shown(kCapBlue));
    // Red text on the normal lines, white on the selected one, each inside its cell less the inset.
    for (int line = 0; line < 6; ++line) {
        const CKyRect cell = CKyRect::FromPosSize(100 + (line % 3) * 66, 100 + (line / 3) * 18, 62, 14);
        const CKyRect inner(cell.x1 + 2, cell.y1 + 2, cell.x2 - 2, cell.y2 - 2);
        const uint32_t ink = line == 4 ? kCapWhite : kCapRed;
        EXPECT_GT(Count(inner, ink), 0) << line;
        EXPECT_EQ(Count(cell, ink), Count(inner, ink)) << line;
    }
    // The long line is cut to what fits with the ellipsis: "abcdef..." (55 pixels) ends inside the
    // cell's 58, and its ink reaches further right than a short line's.
    const auto lastInk = [&](int x1, int y1) {
        int last = -1;
        for (int x = x1; x < x1 + 62; ++x)
            for (int y = y1; y < y1 + 14; ++y)
                if (At(x, y) == Shown(kCapRed)) last = x;
        return last - x1;
    };
    EXPECT_GT(lastInk(232, 118), lastInk(232, 100) + 30);
    EXPECT_LT(lastInk(232, 118), 60);

    for (int line = 0; line < 3; ++line) {
        const uint32_t colour = line == 1 ? kCapWhite : kCapYellow;
        const CKyRect square = CKyRect::FromPosSize(100 + 5 * line, 204 + 20 * line, 8, 8);
        EXPECT_EQ(Count(square, colour), 64) << line;
    }
}

} // namespace
