/*
 * Checks the plain and the scrolling text box through the single image each one draws: its size,
 * position, clip and, in one case, its pixels. Where sizes depend on the fonts, the expected
 * values are measured with the same text formatter the fixture sets up. The scrolling tests call
 * Update by hand as ticks and read GetTextTop, which counts from the top of the area and not from
 * the top of the screen.
 */
#include "Interface/CTextBoxInterf.h"

#include "InterfPaintHelpers.h"
#include "InterfTestFixture.h"
#include "Interface/CTextFontList.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"
#include "PlatformWindow/KyTimerClock.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using kytest::InterfTest;

// The fixture fonts, and "Tiny", 3 pixels a character and lines 4 high.
class TextBoxTest : public InterfTest {
protected:
    void SetUp() override {
        InterfTest::SetUp();
        ASSERT_TRUE(kytest::RegisterFixtureFonts());
        const std::string path = m_dir / "Tiny.mft";
        ASSERT_TRUE(kytest::MakeFixtureFont({"Tiny", 3, 3, 1}).Write(path.c_str()));
        // The reference is kept in a member, so the font is held for the whole test and format
        // strings can name it.
        m_tiny = LoadTextFont(path.c_str());
        ASSERT_TRUE(m_tiny.IsValid());
    }

    // The one draw of an interface in a frame.
    kytest::RecordingRenderer::Draw DrawnOnce(CInterface& box) {
        // Old draws are dropped first, so the count of one covers this call alone. That check does
        // not stop the test, hence the empty result when nothing was drawn.
        renderer->draws.clear();
        renderer->BeginFrame();
        box.Draw(renderer);
        renderer->EndFrame();
        EXPECT_EQ(renderer->draws.size(), 1u);
        return renderer->draws.empty() ? kytest::RecordingRenderer::Draw{} : renderer->draws.front();
    }

    // Builds the format text that selects a font by name, to be put in front of a box's own text.
    static b_s Font(const char* name) {
        b_s out;
        GetFormattedText()->GetFormatString()->AddFont(out, name, "");
        return out;
    }

    kytest::TempDir m_dir;
    CTextFontRef m_tiny;
};

TEST_F(TextBoxTest, ImageIsTheAreaWidthAndAsTallAsTheTextNeeds) {
    const std::string longText = "aaaa aaaa aaaa aaaa aaaa";
    const int32_t longHeight = GetFormattedText()->GetHeight(longText.c_str(), 60);
    // Makes sure the last case really has text taller than its area of 12 pixels.
    ASSERT_GT(longHeight, 12);
    // The width comes from the area, the height from the area or the text, whichever is larger,
    // and neither goes below 8. An empty text still fills its 100 x 30 area.
    const struct {
        CKyRect area;
        b_s format;
        std::string text;
        CKyPoint image;
    } cases[] = {
        {{10, 10, 15, 15}, Font("Tiny"), "a", {8, 8}}, // 5 x 5 raised to 8 x 8
        {{10, 10, 110, 40}, {}, "", {100, 30}},
        {{10, 10, 70, 22}, {}, longText, {60, longHeight}}, // taller than the area, cut by the widget
    };
    for (const auto& c : cases) {
        CTextBoxInterf box(nullptr, &c.area);
        box.SetFormat(c.format.c_str());
        box.SetString(c.text.c_str());
        const auto d = DrawnOnce(box);
        EXPECT_EQ(d.size, c.image) << c.text;
        EXPECT_EQ(d.position, CKyPoint(c.area.x1, c.area.y1));
        // The clip stays the area itself, which is what cuts off an image taller than it.
        EXPECT_EQ(d.clip, c.area);
        EXPECT_EQ(renderer->textures.at(d.id).size, CKyPoint(std::max(c.image.x, 8), std::max(c.image.y, 8)));
    }
}

TEST_F(TextBoxTest, FormatGoesInFrontOfTheTextAndAreaChangesLayOutAgain) {
    kytest::ConverterScope rgb565(CColorConversion::RGB565);
    const CKyRect area(0, 0, 40, 12);
    CTextBoxInterf box(nullptr, &area);
    box.SetString("ab");
    // Set after the text, the format still colours it, yet GetString returns the text without the
    // format.
    box.SetFormat("\\c255;000;000;");
    EXPECT_STREQ(box.GetString(), "ab");
    const auto d = DrawnOnce(box);
    const std::vector<uint16_t> pixels = renderer->Upload(d.id);
    EXPECT_NE(std::find(pixels.begin(), pixels.end(), kytest::Rgb565(0x0000FF)), pixels.end());
    // A null text is taken as an empty one.
    box.SetString(nullptr);
    EXPECT_STREQ(box.GetString(), "");

    const CKyRect wider(0, 0, 50, 20);
    EXPECT_TRUE(box.SetArea(&wider));
    EXPECT_EQ(DrawnOnce(box).size, CKyPoint(50, 20));
    // A refused area changes nothing: the next draw and GetArea still show 50 x 20.
    const CKyRect outside(0, 0, 900, 20);
    EXPECT_FALSE(box.SetArea(&outside));
    EXPECT_EQ(DrawnOnce(box).size, CKyPoint(50, 20));
    EXPECT_EQ(*box.GetArea(), wider);
}

// A scrolling box of "ab" (image 2 pixels wider and higher than the text) over a 200 x 100 area.
class ScrollTextTest : public TextBoxTest {
protected:
    // The gap raises the starting point by that many pixels, the end line is where the bottom of
    // the text stops, counted from the top of the area, and the delay is in milliseconds.
    std::unique_ptr<CScrollTextBoxInterf> Make(int32_t mode, int32_t gap, int32_t endLine, uint32_t delay,
                                               const char* text = "ab") {
        return std::make_unique<CScrollTextBoxInterf>(text, nullptr, &m_area, mode, gap, endLine, delay);
    }
    static void Tick(CScrollTextBoxInterf& box, int n) {
        for (int i = 0; i < n; ++i)
            box.Update();
    }

    void SetUp() override {
        TextBoxTest::SetUp();
        // Measured only after the base set-up, which registers the fonts that the sizes depend on.
        m_image =
            CKyPoint(GetFormattedText()->GetWidth("ab") + 2, GetFormattedText()->GetHeight("ab", 200) + 2);
    }

    const CKyRect m_area{100, 100, 300, 200};
    CKyPoint m_image;
};

TEST_F(ScrollTextTest, PlacesTheTextCentredBelowTheAreaAndDrawsItClipped) {
    auto box = Make(1, 0, 0, 0);
    // 100 is the height of the area, so the text starts just below it: the draw is at 100 + 100 =
    // 200, where the clip hides it.
    EXPECT_EQ(box->GetTextTop(), 100);
    const auto d = DrawnOnce(*box);
    EXPECT_EQ(d.position, CKyPoint(100 + (200 - m_image.x) / 2, 200));
    EXPECT_EQ(d.size, m_image);
    EXPECT_EQ(d.clip, m_area);
    // A gap of 30 starts it 30 pixels up; a new area centres it again.
    auto gapped = Make(1, 30, 0, 0);
    EXPECT_EQ(gapped->GetTextTop(), 70);
    const CKyRect narrow(100, 100, 150, 200);
    EXPECT_TRUE(gapped->SetArea(&narrow));
    EXPECT_EQ(DrawnOnce(*gapped).position.x, 100 + (50 - m_image.x) / 2);

    // A text wider than the area less 2 is wrapped to that width.
    const std::string wide(60, 'a');
    auto wrapped = Make(1, 0, 0, 0, (wide + " " + wide).c_str());
    const auto w = DrawnOnce(*wrapped);
    EXPECT_EQ(w.size.x, 200);
    EXPECT_EQ(w.position.x, 100);
    EXPECT_GT(w.size.y, m_image.y);
}

TEST_F(ScrollTextTest, SpeedsAreOnePixelPerTickOrEveryOtherTickOfTheirList) {
    // Mode 0 moves on ticks 1, 3 and 5, so six ticks make 3 pixels; modes 1 and 2 move on each
    // tick. Mode 2 is in the renderer's 33 list, the others in the 66 list. The end line of -1000
    // is too far away to stop them.
    const struct {
        int32_t mode;
        bool list33;
        int pixelsIn6Ticks;
    } cases[] = {{0, false, 3}, {1, false, 6}, {2, true, 6}};
    for (const auto& c : cases) {
        auto box = Make(c.mode, 0, -1000, 0);
        const auto& list = c.list33 ? renderer->animations33 : renderer->animations66;
        EXPECT_EQ(std::count(list.begin(), list.end(), box.get()), 1) << c.mode;
        // Mode 0 moves on the first tick and every second one after it.
        box->Update();
        EXPECT_EQ(box->GetTextTop(), 99) << c.mode;
        Tick(*box, 5);
        EXPECT_EQ(box->GetTextTop(), 100 - c.pixelsIn6Ticks) << c.mode;
        // Used only for comparison after the box is gone, to see that its destructor took it off
        // the renderer's list.
        CScrollTextBoxInterf* raw = box.get();
        box.reset();
        EXPECT_EQ(std::count(list.begin(), list.end(), raw), 0) << c.mode;
    }
}

TEST_F(ScrollTextTest, TheDelayHoldsAcrossTheClockWrap) {
    ky::ManualTimerClock clock;
    // 256 ms before the 32-bit counter wraps: after 1499 ms it reads 1243, so the elapsed time
    // must come from a wrapping difference and not from comparing the readings.
    clock.SetMs(0xFFFFFF00u);
    auto box = Make(1, 0, -1000, 1500);
    box->Update();
    clock.Advance(1499); // past the wrap, 1 ms short of the delay
    box->Update();
    EXPECT_EQ(box->GetTextTop(), 100);
    clock.Advance(1);
    box->Update();
    EXPECT_EQ(box->GetTextTop(), 99);
    // Restart waits again; a manual move ends the wait at once.
    box->Restart();
    EXPECT_EQ(box->GetTextTop(), 100);
    box->Update();
    EXPECT_EQ(box->GetTextTop(), 100);
    // The move takes the top from 100 to 95, and the next tick adds its pixel although the clock
    // has not advanced.
    box->ScrollUp(5);
    box->Update();
    EXPECT_EQ(box->GetTextTop(), 94);
}

TEST_F(ScrollTextTest, ManualMovesStopAtTheStartAndAtTheEndLine) {
    auto box = Make(1, 0, 20, 0);
    // The text is already at its start, so it cannot go further down.
    box->ScrollDown(10);
    EXPECT_EQ(box->GetTextTop(), 100);
    EXPECT_FALSE(box->IsAtEnd());
    box->ScrollUp(99999);
    EXPECT_EQ(box->GetTextTop() + m_image.y, 20); // the bottom on the end line
    EXPECT_TRUE(box->IsAtEnd());
    box->Update();
    EXPECT_EQ(box->GetTextTop() + m_image.y, 20);
    // Three ticks bring back the 3 pixels; the fourth shows that it stops again on the end line.
    box->ScrollDown(3);
    EXPECT_FALSE(box->IsAtEnd());
    box->Update();
    box->Update();
    box->Update();
    box->Update();
    EXPECT_EQ(box->GetTextTop() + m_image.y, 20);
    // A large move down is cut at the starting point, 100.
    box->ScrollDown(999);
    EXPECT_EQ(box->GetTextTop(), 100);
    box->ScrollToEnd();
    EXPECT_TRUE(box->IsAtEnd());
}

} // namespace
