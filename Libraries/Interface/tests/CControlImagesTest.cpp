/*
 * Paints the images that controls are made of and checks their pixels, sizes, transparency and
 * draw calls. Images that draw themselves are painted through ControlPaint and compared with
 * 16-bit values made by ControlPixel; pixels left transparent hold the key colour. The view
 * classes are checked through an image that notes its calls, and the dialog background through a
 * renderer that records where strips are placed. The fixture sets the RGB565 format for as long as
 * a test runs, which the painted results depend on.
 */
#include "Display2/CLockedSurface.h"
#include "Interface/CImage2ButtonSelfDrawn.h"
#include "Interface/CImage2DialogBackground.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CImage2Views.h"
#include "InterfPaintHelpers.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kytest::PaintedImage;

PaintedImage ControlPaint(IKyTexture& image, int32_t width, int32_t height) {
    return kytest::PaintImage(image, width, height);
}

// RGB565 keeps 5, 6 and 5 bits of the channels, so colours that differ only in the dropped low
// bits compare as equal here.
uint16_t ControlPixel(uint32_t colour) {
    return kytest::Rgb565(colour);
}

// The pixel value that marks transparent places. It is computed during static initialisation,
// before a fixture exists, so it cannot depend on the fixture's converter.
const uint16_t kControlKey = ControlPixel(0xFF00FF);

class ControlImageTest : public ::testing::Test {
protected:
    // Declared first, so the pixel format is set before the presentation is created and is given
    // up after the presentation has gone.
    kytest::ConverterScope m_converter{CColorConversion::RGB565};
    kytest::RecordingPresentation m_presentation;
};

// The step is 30 percent of the channel, rounded down. For 0xB0, which is 176, it is 52: up to 228
// (0xE4) and down to 124 (0x7C). A channel of 1 has a step of 0 and stays as it is.
TEST(ControlColours, LightenAndDarkenByThirtyPercentPerChannel) {
    const struct {
        uint32_t in, lighter, darker;
    } cases[] = {
        {0x98A9B0, 0xC5DBE4, 0x6B777C},   // the button face: no channel saturates
        {0x0000C8, 0x0000FF, 0x00008C},   // 200 + 60 clamps at 255
        {0x000001, 0x000001, 0x000001},   // 1 - 0
        {0xAB6B787B, 0x8B9C9F, 0x4B5457}, // the top byte is dropped
        {0xFFFFFF, 0xFFFFFF, 0xB3B3B3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lighten30(c.in), c.lighter) << std::hex << c.in;
        EXPECT_EQ(Darken30(c.in), c.darker) << std::hex << c.in;
    }
}

TEST(ControlViews, ForwardToTheViewedImageAndOwnOnlyAShare) {
    // Must be declared before the noting image below: that image writes a last note when it is
    // destroyed, and the vector has to be alive then.
    std::vector<std::string> journal;
    CImage2DupWeak none(nullptr);
    // Starts at a value other than zero, so that a size really written as 0,0 can be told from one
    // left untouched.
    CKyPoint size(9, 9);
    EXPECT_EQ(*none.GetSize(&size), CKyPoint(0, 0));
    EXPECT_EQ(none.GetFrameCount(), 1u);
    EXPECT_EQ(none.GetFrame(), 0u);
    none.Draw(nullptr, nullptr, nullptr, nullptr, nullptr);
    // The braces matter: with round brackets this line would declare a function instead of a
    // variable.
    CImage2RefCount empty{refcount_ptr<IKyImage2>()};
    EXPECT_EQ(*empty.GetSize(&size), CKyPoint(0, 0));
    EXPECT_EQ(empty.GetFrameCount(), 1u);

    kytest::NotingImage image(&journal, "img", CKyPoint(5, 6));
    {
        // The view goes out of scope before the journal is compared. The draw is the only entry,
        // with its arguments passed on unchanged, so the view did not delete the image it pointed
        // to.
        CImage2DupWeak view(&image);
        EXPECT_EQ(*view.GetSize(&size), CKyPoint(5, 6));
        const CKyPoint at(1, 2), from(3, 4), part(2, 2);
        const CKyRect clip(0, 0, 10, 10);
        view.Draw(nullptr, &at, &from, &part, &clip);
    }
    EXPECT_EQ(journal, std::vector<std::string>{"img at 1,2 from 3,4 size 2,2 clip 0,0,10,10"});

    refcount_ptr<IKyImage2> shared(new kytest::NotingImage(&journal, "shared", CKyPoint(1, 1)));
    auto* view = new CImage2RefCount(shared);
    // From here on the view holds the last share. The image must still draw, and must be deleted
    // together with the view, which the order of the two notes shows.
    shared.reset();
    journal.clear();
    const CKyPoint origin(0, 0);
    view->Draw(nullptr, &origin, nullptr, nullptr, nullptr);
    delete view;
    EXPECT_EQ(journal, (std::vector<std::string>{"shared at 0,0", "shared deleted"}));
}

TEST_F(ControlImageTest, OutlinesAreOnePixelFramesOnATransparentGround) {
    // An outline is held in a texture of at least 8 x 8, so 4 x 4 becomes 8 x 8. GetSize reports
    // the texture, not the frame drawn in it.
    const struct {
        CKyPoint size;
        int32_t width, height;
    } cases[] = {{{0, 5}, 8, 8}, {{20, 10}, 20, 10}, {{4, 4}, 8, 8}};
    const uint32_t red = 0x0000FF;
    for (const auto& c : cases) {
        CImage2Outline outline(c.size, red, 128);
        const PaintedImage p = ControlPaint(outline, c.width, c.height);
        std::vector<uint16_t> expected(static_cast<size_t>(c.width) * c.height, kControlKey);
        // A zero in either direction means no frame at all: for 0 x 5 the whole 8 x 8 texture
        // stays transparent.
        if (c.size.x && c.size.y)
            for (int y = 0; y < c.size.y; ++y)
                for (int x = 0; x < c.size.x; ++x)
                    if (x == 0 || y == 0 || x == c.size.x - 1 || y == c.size.y - 1)
                        expected[static_cast<size_t>(y) * c.width + x] = ControlPixel(red);
        EXPECT_EQ(p.Hex(), kytest::HexRows16(expected, c.width)) << c.size.x << "x" << c.size.y;
        EXPECT_EQ(p.transparent, kControlKey);
        // Painting clears the mark, so an unchanged image is not painted again.
        EXPECT_FALSE(outline.NeedsUpload());
        CKyPoint size;
        EXPECT_EQ(*outline.GetSize(&size), CKyPoint(c.width, c.height));
    }
}

TEST_F(ControlImageTest, FillAndTextBackground) {
    // A 3 x 2 fill in an 8 x 8 texture: the rest is transparent; a SetColor redraws.
    CImage2Fill fill(3, 2);
    fill.SetColor(0x00FF00);
    PaintedImage p = ControlPaint(fill, 8, 8);
    EXPECT_EQ(p.transparent, kControlKey);
    // The last pixel inside the 3 x 2 fill; the two points below lie one step beyond it to the
    // right and downwards.
    EXPECT_EQ(p.At(2, 1), ControlPixel(0x00FF00));
    EXPECT_EQ(p.At(3, 1), kControlKey);
    EXPECT_EQ(p.At(2, 2), kControlKey);
    EXPECT_FALSE(fill.NeedsUpload());
    fill.SetColor(0x0000FF);
    EXPECT_TRUE(fill.NeedsUpload());
    // Of the full size, nothing is made transparent.
    CImage2Fill whole(8, 9);
    // No colour was set, so the whole image is black: 72 zero pixels for 8 x 9.
    p = ControlPaint(whole, 8, 9);
    EXPECT_EQ(p.transparent, CLockedSurface::kNoColor);
    EXPECT_EQ(p.Hex(), kytest::HexRows16(std::vector<uint16_t>(72, 0), 8));

    // (0, 0) makes an 8 x 8 box: 4 + 0 raised to 8.
    const struct {
        bool light;
        uint32_t fill;
    } grounds[] = {{true, 0xC1DCEA}, {false, 0xC5DCE6}};
    for (const auto& g : grounds) {
        CImage2TextBackground box(0, 0, g.light);
        CKyPoint size;
        EXPECT_EQ(*box.GetSize(&size), CKyPoint(8, 8));
        p = ControlPaint(box, 8, 8);
        // Starts as a full square of the border colour; the loop then lays the ground over columns
        // and rows 1 to 6, which leaves a border one pixel wide.
        std::vector<uint16_t> expected(64, ControlPixel(0x485154));
        for (int y = 1; y < 7; ++y)
            for (int x = 1; x < 7; ++x)
                expected[static_cast<size_t>(y) * 8 + x] = ControlPixel(g.fill);
        EXPECT_EQ(p.Hex(), kytest::HexRows16(expected, 8)) << g.light;
        EXPECT_EQ(p.transparent, CLockedSurface::kNoColor);
    }
}

TEST_F(ControlImageTest, DialogBackgroundStripsAndTheirPlaces) {
    const uint32_t base = 0x6B787B, light1 = 0x8B9C9F, light2 = 0xB4CACE, dark1 = 0x4B5457, dark2 = 0x353B3D;
    const uint32_t band = 0xC5DEE6, bandLine = 0x8A9CA1;
    // Several pins sit where edges meet and fix which one wins. In the top strip the right column
    // covers the top row at 39,0, and the left column covers the line under the band at 0,18. In
    // the bottom strip the left column keeps the corner at 0,31, while the bottom row begins at
    // 1,31.
    const struct {
        CBackgroundSurface::LKind kind;
        std::vector<std::pair<CKyPoint, uint32_t>> pins;
    } strips[] = {
        {CBackgroundSurface::kTop,
         {{{0, 0}, light2},
          {{1, 0}, light2},
          {{38, 0}, light2},
          {{39, 0}, dark2},
          {{1, 1}, light1},
          {{2, 1}, light1},
          {{37, 1}, light1},
          {{38, 1}, dark1},
          {{5, 5}, band},
          {{5, 17}, band},
          {{5, 18}, bandLine},
          {{0, 18}, light2},
          {{5, 19}, base},
          {{5, 31}, base},
          {{39, 31}, dark2}}},
        {CBackgroundSurface::kMiddle,
         {{{5, 0}, base},
          {{0, 5}, light2},
          {{1, 5}, light1},
          {{38, 5}, dark1},
          {{39, 31}, dark2},
          {{5, 31}, base}}},
        {CBackgroundSurface::kBottom,
         {{{5, 0}, base},
          {{5, 29}, base},
          {{5, 30}, dark1},
          {{1, 30}, light1},
          {{2, 30}, dark1},
          {{37, 30}, dark1},
          {{38, 30}, dark1},
          {{5, 31}, dark2},
          {{0, 31}, light2},
          {{1, 31}, dark2},
          {{38, 31}, dark2}}},
    };
    for (const auto& s : strips) {
        CBackgroundSurface strip(40, s.kind);
        const PaintedImage p = ControlPaint(strip, 40, 32);
        EXPECT_EQ(p.transparent, CLockedSurface::kNoColor);
        for (const auto& [at, colour] : s.pins)
            EXPECT_EQ(p.At(at.x, at.y), ControlPixel(colour)) << s.kind << " at " << at.x << "," << at.y;
    }

    kytest::RecordingRenderer& r = m_presentation.Renderer();
    // Strips are 32 high and start at y 10. The last one is aligned with the lower edge: for
    // height 100 it stands at 10 + 100 - 32 = 78. Middle strips are placed only where 32 whole
    // rows fit, so height 100 has them at 42 and 74, and height 40 has none. The bottom strip is
    // drawn last and covers whatever it overlaps.
    const struct {
        int32_t height;
        std::vector<int32_t> tops;
    } places[] = {{100, {10, 42, 74, 78}}, {40, {10, 18}}, {64, {10, 42, 42}}};
    const CKyRect clip(0, 0, 300, 300);
    for (const auto& c : places) {
        CImage2DialogBackground dialog(40, c.height);
        CKyPoint size;
        EXPECT_EQ(*dialog.GetSize(&size), CKyPoint(40, c.height));
        // The renderer is shared by the cases, so the draws of the previous one are dropped first.
        r.draws.clear();
        r.BeginFrame();
        // The source offset and part size are passed to show that they have no effect: the
        // recorded draws start at 0,0 and cover 40 x 32.
        const CKyPoint at(5, 10), ignored(7, 7);
        dialog.Draw(&r, &at, &ignored, &ignored, &clip);
        r.EndFrame();
        std::vector<int32_t> tops;
        for (const auto& d : r.draws) {
            EXPECT_EQ(d.position.x, 5);
            EXPECT_EQ(d.srcOffset, CKyPoint(0, 0));
            EXPECT_EQ(d.size, CKyPoint(40, 32));
            EXPECT_EQ(d.clip, clip);
            tops.push_back(d.position.y);
        }
        EXPECT_EQ(tops, c.tops) << c.height;
    }
}

TEST_F(ControlImageTest, SelfDrawnButtonUnderTwelvePixelsIsPlainGreenAndStaysMarked) {
    const int32_t state = 0;
    // One pixel under the limit of twelve, first in width and then in height; either one is
    // enough. 0x07E0 is full green in RGB565.
    const CKyPoint sizes[] = {{11, 40}, {40, 11}};
    for (const CKyPoint& s : sizes) {
        CImage2ButtonSelfDrawn button(CImage2ButtonSelfDrawn::kUp, &state, s.x, s.y);
        const PaintedImage p = ControlPaint(button, s.x, s.y);
        EXPECT_EQ(p.Hex(),
                  kytest::HexRows16(std::vector<uint16_t>(static_cast<size_t>(s.x) * s.y, 0x07E0), s.x));
        EXPECT_EQ(p.transparent, CLockedSurface::kNoColor);
        // Unlike a face of normal size, this one keeps its mark after painting.
        EXPECT_TRUE(button.NeedsUpload());
    }
}

TEST_F(ControlImageTest, SelfDrawnButtonBevelByState) {
    const uint32_t face = 0x98A9B0, light = 0xC5DBE4, dark = 0x6B777C, black = 0;
    const uint16_t keyPixel = kControlKey;
    // Pinned: frame (0, 0), top outer (5, 1), left outer (1, 5), right outer (38, 5), right inner
    // (37, 5), bottom outer (5, 18), bottom inner (5, 17) of a 40 x 20 face.
    const CKyPoint pins[] = {{0, 0}, {5, 1}, {1, 5}, {38, 5}, {37, 5}, {5, 18}, {5, 17}};
    // State 0 has a transparent frame; the other states do not. State 2 turns the light edges
    // dark, which makes the face look pushed in, and state 3 is flat. A number outside the known
    // states, here 9, gives a black face.
    const struct {
        int32_t state;
        uint32_t colours[7];
        bool keyFrame;
        uint64_t hash;
    } cases[] = {
        {0, {0, light, light, black, dark, black, dark}, true, 0x3a40d20f1ed90bb1ull},
        {1, {black, light, light, black, dark, black, dark}, false, 0x4c5e09f789dac7a9ull},
        {2, {black, dark, dark, black, dark, black, dark}, false, 0x006a6b13a3909ae7ull},
        {3, {face, face, face, face, face, face, face}, false, 0xf9ff27a00b983643ull},
        {9, {black, black, black, black, black, black, black}, false, 0xbe63501a91719547ull},
    };
    for (const auto& c : cases) {
        CImage2ButtonSelfDrawn button(CImage2ButtonSelfDrawn::kRight, &c.state, 40, 20);
        const PaintedImage p = ControlPaint(button, 40, 20);
        EXPECT_EQ(p.transparent, kControlKey);
        EXPECT_FALSE(button.NeedsUpload());
        for (size_t i = 0; i < 7; ++i) {
            // With a transparent frame the first colour of the row is not used; the key pixel is
            // expected in its place.
            const uint16_t want = i == 0 && c.keyFrame ? keyPixel : ControlPixel(c.colours[i]);
            EXPECT_EQ(p.At(pins[i].x, pins[i].y), want) << "state " << c.state << " pin " << i;
        }
        // The whole face, arrow included, as first drawn and looked at.
        EXPECT_EQ(p.Hash(), c.hash) << "state " << c.state;
    }
}

TEST_F(ControlImageTest, SelfDrawnArrows) {
    const uint16_t face = ControlPixel(0x98A9B0), black = 0;
    // A 40 x 20 face: bw 27, bh 7; left 6, right 32, top 6, bottom 12 (2 more each when pressed).
    const struct {
        // Black points lie on the tips and corners of the arrow, face points just outside it, so
        // an arrow one pixel too large fails as surely as one too small. The width counts both
        // ends: 32 - 6 + 1 = 27, with the tip at 6 + 13 = 19. Pressed, the tip moves from 19,6 to
        // 21,8, and its old place must show the face again.
        int32_t direction, state;
        std::vector<CKyPoint> black, face;
    } cases[] = {
        {CImage2ButtonSelfDrawn::kUp,
         0,
         {{19, 6}, {6, 12}, {32, 12}, {19, 12}},
         {{19, 5}, {5, 12}, {33, 12}, {19, 13}}},
        {CImage2ButtonSelfDrawn::kUp, 2, {{21, 8}, {8, 14}, {34, 14}}, {{21, 7}, {7, 14}, {35, 14}, {19, 6}}},
        // The bar on the base row, the triangle's base 2 rows nearer the apex.
        {CImage2ButtonSelfDrawn::kUpToEnd,
         0,
         {{6, 12}, {32, 12}, {6, 10}, {19, 6}},
         {{6, 11}, {32, 11}, {5, 10}}},
        {CImage2ButtonSelfDrawn::kDown, 0, {{19, 12}, {6, 6}, {32, 6}}, {{19, 13}, {5, 6}, {33, 6}}},
        {CImage2ButtonSelfDrawn::kDownToEnd, 0, {{6, 6}, {32, 6}, {6, 8}, {19, 12}}, {{6, 7}, {32, 7}}},
        {CImage2ButtonSelfDrawn::kLeft, 0, {{6, 9}, {32, 6}, {32, 12}}, {{5, 9}, {32, 13}, {33, 6}}},
        {CImage2ButtonSelfDrawn::kRight, 0, {{32, 9}, {6, 6}, {6, 12}}, {{33, 9}, {6, 13}, {6, 5}}},
    };
    for (const auto& c : cases) {
        CImage2ButtonSelfDrawn button(c.direction, &c.state, 40, 20);
        const PaintedImage p = ControlPaint(button, 40, 20);
        for (const CKyPoint& at : c.black)
            EXPECT_EQ(p.At(at.x, at.y), black)
                << c.direction << "/" << c.state << " at " << at.x << "," << at.y;
        for (const CKyPoint& at : c.face)
            EXPECT_EQ(p.At(at.x, at.y), face)
                << c.direction << "/" << c.state << " at " << at.x << "," << at.y;
    }
}

// The box round the pixels of one value inside r; empty when there are none.
CKyRect ControlInkBox(const PaintedImage& p, uint16_t pixel, const CKyRect& r) {
    // Begins inside out, with the left edge at the right and the top at the bottom, so the first
    // match sets all four sides. Within columns 2 to 37 a single match at x 10 gives 10 to 11,
    // since the far edge is exclusive. Without a match the box stays inside out and counts as
    // empty.
    CKyRect box(r.x2, r.y2, r.x1, r.y1);
    for (int y = r.y1; y < r.y2; ++y)
        for (int x = r.x1; x < r.x2; ++x)
            if (p.At(x, y) == pixel)
                box = CKyRect(std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x + 1),
                              std::max(box.y2, y + 1));
    return box;
}

TEST_F(ControlImageTest, SelfDrawnCaptionIsCentredOnTheFaceAndShiftedWhenPressed) {
    // The captions are drawn with these fonts, so the test stops if they cannot be registered.
    ASSERT_TRUE(kytest::RegisterFixtureFonts());
    const int32_t normal = 0, pressed = 2;
    // The markup lists the channels from the low byte upwards, so the face colour 0x98A9B0 appears
    // as 176;169;152.
    CImage2ButtonSelfDrawn up("ab", &normal, 40, 20);
    // Black text on a ground of the face colour, centred both ways.
    EXPECT_EQ(std::string(up.GetMarkup()).rfind("\\c000;000;000;\\b176;169;152;", 0), 0u) << up.GetMarkup();
    const PaintedImage a = ControlPaint(up, 40, 20);
    CImage2ButtonSelfDrawn down("ab", &pressed, 40, 20);
    const PaintedImage b = ControlPaint(down, 40, 20);
    // Inside the bevel: the face (no key: the caption's ground is opaque) and the ink.
    const CKyRect inside(2, 2, 37, 17);
    EXPECT_EQ(ControlInkBox(a, kControlKey, inside).IsEmpty(), true);
    // The black outer edges of the bevel are at column 38 and row 18, outside the examined
    // rectangle, so the black pixels found here belong to the text.
    const CKyRect inkUp = ControlInkBox(a, 0, inside);
    const CKyRect inkDown = ControlInkBox(b, 0, inside);
    ASSERT_FALSE(inkUp.IsEmpty());
    ASSERT_FALSE(inkDown.IsEmpty());
    EXPECT_EQ(inkDown.Width(), inkUp.Width());
    // The middle of the 40 pixel face is 20; the ink may be up to 3 pixels off. For the pressed
    // face just the direction of the shift, right and down, is checked, with the ink width
    // unchanged.
    EXPECT_NEAR((inkUp.x1 + inkUp.x2) / 2.0, 20, 3.0);
    EXPECT_GT(inkDown.x1, inkUp.x1);
    EXPECT_GT(inkDown.y1, inkUp.y1);
}

} // namespace
