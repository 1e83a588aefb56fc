/*
 * Drives a spin button and a scroll bar through mouse input and direct calls, with two ordinary
 * buttons as their steppers. The shared fixture pushes a full-screen root holding the two buttons,
 * and the tested widget is created under the same root, because it takes only buttons found in its
 * parent's child list. Steps, by click or by call, reach the journal through a functor, while
 * setters stay silent, so the journal tells the two apart.
 */
#include "Interface/CButtonInterf.h"
#include "Interface/CScrollBarInterf.h"
#include "Interface/CSpinButtonInterf.h"

#include "InterfTestFixture.h"
#include "Interface/CTextBoxInterf.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::InterfProbe;
using kytest::InterfTest;

// A pushed full-screen root (noting its own calls apart) with two buttons, "down" over
// (100, 300)-(150, 320) and "up" over (200, 300)-(250, 320).
class SpinScrollTest : public InterfTest {
protected:
    void SetUp() override {
        InterfTest::SetUp();
        // The root notes into a journal of its own, so its calls do not mix with the changes the
        // tests expect in the main one.
        root = new InterfProbe(&rootJournal, "root", nullptr, interf->GetScreenArea());
        ASSERT_TRUE(interf->PushInterface(root));
        down = AddButton(CKyRect(100, 300, 150, 320));
        up = AddButton(CKyRect(200, 300, 250, 320));
        journal.clear();
    }

    CButtonInterf* AddButton(const CKyRect& area) {
        auto* b = new CButtonInterf(root, &area);
        root->AddChild(b);
        return b;
    }
    // Ends with the pointer away from the widgets, so the next click starts from outside again.
    void ClickAt(int x, int y) {
        Move(x, y);
        Button(true, true, x, y);
        Button(true, false, x, y);
        Move(0, 0);
    }
    void ClickDown() { ClickAt(125, 310); }
    void ClickUp() { ClickAt(225, 310); }
    // RemoveChild takes what FindChild returns; the index is only an output that FindChild asks
    // for. Treat the child's pointer as dead after this call.
    void Remove(CInterface* child) {
        int index = -1;
        root->RemoveChild(root->FindChild(&index, child));
    }
    // "<down enabled><up enabled>" as 0 and 1.
    std::string Enabled() {
        // Down comes first, so "01" means that only a step up is possible, as at the first option
        // or position.
        return std::string(down->IsEnabled() ? "1" : "0") + (up->IsEnabled() ? "1" : "0");
    }

    kytest::InterfJournal rootJournal;
    InterfProbe* root = nullptr;
    CButtonInterf* down = nullptr;
    CButtonInterf* up = nullptr;
};

// Adds a spin button steered by the two shared buttons, with its changes noted as "change to
// <option>".
class SpinTest : public SpinScrollTest {
protected:
    CSpinButtonInterf* AddSpin() {
        const CKyRect area(100, 100, 200, 120);
        auto* s = new CSpinButtonInterf(root, &area);
        root->AddChild(s);
        // Here true marks the button that increases. The scroll bar's SetButton has it the other
        // way round.
        s->SetButton(up, true);
        s->SetButton(down, false);
        // The functor reads the selection back from the widget, so the noted text also shows that
        // the new option is already selected when the functor runs.
        s->SetOnChange(MakeFunctorFn<CSpinButtonInterf::ChangeFunctor>([this, s](CSpinButtonInterf* by) {
            journal.push_back(std::string("change to ") + s->GetOptionText(s->GetSelected()) +
                              (by == s ? "" : " from another"));
        }));
        return s;
    }
    static std::string Shown(CSpinButtonInterf* s) { return s->GetTextBox()->GetString(); }
};

TEST_F(SpinTest, StepsThroughItsOptionsWithoutWrapping) {
    CSpinButtonInterf* s = AddSpin();
    EXPECT_EQ(Shown(s), "");
    EXPECT_EQ(s->GetSelected(), -1);
    EXPECT_EQ(Enabled(), "00");

    // New options select the first one without calling the functor: the journal read further down
    // holds only the clicks.
    s->SetOptions({"low", "mid", "high"});
    EXPECT_EQ(Shown(s), "low");
    EXPECT_EQ(Enabled(), "01");
    ClickUp();
    ClickUp();
    EXPECT_EQ(Shown(s), "high");
    EXPECT_EQ(Enabled(), "10");
    ClickUp(); // disabled: nothing
    // At the last option a direct call does nothing either, so no third change is noted.
    s->Increase();
    EXPECT_EQ(Take(), "change to mid, change to high");
    ClickDown();
    EXPECT_EQ(Shown(s), "mid");
    EXPECT_EQ(Enabled(), "11");
    // The first call goes from "mid" to "low"; the second finds no option before it and calls
    // nothing.
    s->Decrease();
    s->Decrease();
    EXPECT_EQ(Take(), "change to mid, change to low");
    EXPECT_EQ(Enabled(), "01");

    // SetSelected calls nothing and ignores what is out of range.
    s->SetSelected(2);
    s->SetSelected(3);
    s->SetSelected(-1);
    EXPECT_EQ(s->GetSelected(), 2);
    EXPECT_EQ(Shown(s), "high");
    EXPECT_EQ(Take(), "");
    // An index out of range gives an empty text, not a null pointer.
    EXPECT_STREQ(s->GetOptionText(3), "");
    EXPECT_STREQ(s->GetOptionText(-1), "");

    // Numbers become decimal texts, and the selection returns from 2 to 0.
    s->SetNumericOptions({5, -1, 100});
    EXPECT_STREQ(s->GetOptionText(0), "5");
    EXPECT_STREQ(s->GetOptionText(1), "-1");
    EXPECT_STREQ(s->GetOptionText(2), "100");
    EXPECT_EQ(s->GetSelected(), 0);
    // An empty list takes the selection back to -1, clears the text and disables both buttons, the
    // same state as before any options were set.
    s->SetOptions({});
    EXPECT_EQ(s->GetSelected(), -1);
    EXPECT_EQ(Shown(s), "");
    EXPECT_EQ(Enabled(), "00");
    s->Increase();
    s->Decrease();
    EXPECT_EQ(Take(), "");
}

TEST_F(SpinTest, TakesOnlyButtonsThatAreInTheirParentsList) {
    const CKyRect area(100, 100, 200, 120);
    const CKyRect elsewhere(400, 400, 450, 420);
    CButtonInterf orphan(nullptr, &elsewhere);
    // Names the root as its parent but was never added to it: the parent pointer alone is not
    // enough to be taken.
    CButtonInterf notAdded(root, &elsewhere);
    const struct {
        const char* name;
        CButtonInterf* button;
        bool taken;
    } cases[] = {{"orphan", &orphan, false}, {"not in the list", &notAdded, false}, {"child", down, true}};
    for (const auto& c : cases) {
        // Enabled beforehand, so that a disabled button afterwards can only be the spin button's
        // work.
        c.button->SetEnabled(true);
        CSpinButtonInterf spin(root, &area);
        spin.SetButton(c.button, false);
        spin.SetOptions({"a", "b"});
        // A decrease button at the first option is disabled, once taken.
        EXPECT_EQ(c.button->IsEnabled(), !c.taken) << c.name;
    }
    // An emptied slot no longer steers its old button.
    auto* s = new CSpinButtonInterf(root, &area);
    root->AddChild(s);
    s->SetButton(up, true);
    s->SetButton(nullptr, true);
    // At the first of two options an increase button would be enabled, so staying disabled shows
    // that the slot is empty.
    up->SetEnabled(false);
    s->SetOptions({"a", "b"});
    EXPECT_FALSE(up->IsEnabled());
    // A button outliving its spin button calls nothing.
    s->SetOnChange(MakeFunctorFn<CSpinButtonInterf::ChangeFunctor>(
        [this](CSpinButtonInterf*) { journal.push_back("changed"); }));
    // Taking a button sets its state at once: it was disabled above, yet the click gets through
    // without another SetOptions.
    s->SetButton(up, true);
    ClickUp();
    EXPECT_EQ(Take(), "changed");
    // Leaves room for a step up, and the button is enabled by hand after the removal. The click
    // therefore reaches it, and the silence comes from the cut link alone.
    s->SetSelected(0);
    Remove(s);
    up->SetEnabled(true);
    ClickUp();
    EXPECT_EQ(Take(), "");
}

TEST_F(SpinTest, TheBackgroundIsCentredAndDrawnFirst) {
    CSpinButtonInterf* s = AddSpin();
    // Declared after the spin button was made, this journal dies before the fixture does. The
    // background notes its deletion here, so it has to be removed before the test ends.
    kytest::InterfJournal images;
    s->SetBackground(new kytest::NotingImage(&images, "back", CKyPoint(20, 10)));
    s->Draw(renderer);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images.front(), "back at 140,105");
    images.clear();
    // 101 x 31 leaves odd remainders: (101 - 20) / 2 = 40 and (31 - 10) / 2 = 10, both cut down,
    // giving 340,210.
    const CKyRect moved(300, 200, 401, 231);
    EXPECT_TRUE(s->SetArea(&moved));
    s->Draw(renderer);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images.front(), "back at 340,210");
    images.clear();
    s->SetBackground(nullptr);
    s->Draw(renderer);
    EXPECT_EQ(images, (kytest::InterfJournal{"back deleted"}));
}

// A scroll bar over (100, 200)-(100 + width, 220) with a thumb of the given size (none for a zero
// width), its position changes noted as "at <position>".
class ScrollTest : public SpinScrollTest {
protected:
    CScrollBarInterf* AddBar(int width, const CKyPoint& thumb) {
        const CKyRect area(100, 200, 100 + width, 220);
        auto* bar = new CScrollBarInterf(root, &area);
        root->AddChild(bar);
        // Without an image the bar still computes an offset, as for a thumb of 2 x 1.
        if (thumb.x > 0) bar->SetThumbImage(new kytest::NotingImage(&images, "thumb", thumb));
        bar->SetOnPosition(
            MakeFunctorFn<CScrollBarInterf::PositionFunctor>([this, bar](int p, CScrollBarInterf* by) {
                journal.push_back("at " + std::to_string(p) + (by == bar ? "" : " from another"));
            }));
        return bar;
    }

    // Kept apart from the main journal, so draws and deletions of images do not appear among the
    // position changes.
    kytest::InterfJournal images;
};

TEST_F(ScrollTest, TheThumbStandsByThePosition) {
    // For a thumb that fits the track, the left edge is (width - thumb width) * position / (count
    // - 1): 100 * 5 / 10 = 50, or 90 * 1 / 3 = 30. Vertically it is centred in the height of 20,
    // so a height of 10 gives 5. Counts of 0 and 1 leave it at the left end.
    const struct {
        int count, position, width;
        CKyPoint thumb;
        CKyPoint offset;
    } cases[] = {
        {0, 0, 110, {10, 10}, {0, 5}},     {1, 0, 110, {10, 10}, {0, 5}},  {11, 5, 110, {10, 10}, {50, 5}},
        {11, 10, 110, {10, 10}, {100, 5}}, {4, 1, 100, {10, 10}, {30, 5}}, {4, 2, 100, {10, 10}, {60, 5}},
        {3, 1, 101, {10, 4}, {45, 8}}, // 91 / 2 + 5 = 50.5, cut to 50
        {3, 2, 20, {30, 10}, {-4, 5}}, // a thumb wider than the track
        {11, 5, 110, {0, 0}, {54, 9}}, // no thumb image: 2 x 1
        {2, 1, 50, {11, 21}, {39, 0}}, // odd sizes; a thumb taller than the track
    };
    for (const auto& c : cases) {
        CScrollBarInterf* bar = AddBar(c.width, c.thumb);
        bar->SetCount(c.count);
        bar->SetPosition(c.position);
        EXPECT_EQ(bar->GetThumbOffset(), c.offset) << c.count << " " << c.position << " " << c.width;
        if (c.thumb.x > 0) {
            images.clear();
            bar->Draw(renderer);
            ASSERT_FALSE(images.empty());
            const std::string at =
                "thumb at " + std::to_string(100 + c.offset.x) + "," + std::to_string(200 + c.offset.y) + " ";
            // Only the beginning is compared, as further text follows the position. The thumb is
            // the last image drawn.
            EXPECT_EQ(images.back().substr(0, at.size()), at) << c.count << " " << c.position;
        }
        Remove(bar);
    }
    EXPECT_EQ(Take(), "");
}

TEST_F(ScrollTest, ClicksOnTheTrackPageBeforeOrAfterTheThumb) {
    // With 11 positions the thumb at 5 covers x from 50 to 60, both ends included, so 49 pages
    // back and 61 pages on. A page is 1 there and 5 with 40 positions: 20 goes to 15, while 38
    // stops at the last position, 39.
    const struct {
        int count, position, x; // x from the track's left end
        const char* expected;
    } cases[] = {
        {11, 5, 20, "at 4"},    {11, 5, 49, "at 4"},  {11, 5, 50, ""},    {11, 5, 60, ""},
        {11, 5, 61, "at 6"},    {11, 5, 109, "at 6"}, {40, 5, 0, "at 0"}, {40, 20, 10, "at 15"},
        {40, 38, 109, "at 39"}, {1, 0, 100, ""},      {0, 0, 100, ""},    {2, 0, 100, "at 1"},
    };
    for (const auto& c : cases) {
        CScrollBarInterf* bar = AddBar(110, CKyPoint(10, 10));
        bar->SetCount(c.count);
        bar->SetPosition(c.position);
        ClickAt(100 + c.x, 210);
        EXPECT_EQ(Take(), c.expected) << c.count << " " << c.position << " " << c.x;
        Remove(bar);
    }
    // A press that began off the track does not count.
    CScrollBarInterf* bar = AddBar(110, CKyPoint(10, 10));
    bar->SetCount(11);
    Move(300, 210);
    Button(true, true, 300, 210);
    // The thumb is at the left end, so a whole click here would page forward; the release alone
    // does not.
    Move(200, 210);
    Button(true, false, 200, 210);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(bar->GetPosition(), 0);
}

TEST_F(ScrollTest, TheButtonsStepByTheTrackLengthAndStopAtTheEnds) {
    // The steps match count / ((width - thumb width) / 3) in whole numbers, at least 1. For 110
    // and 10 the divisor is 100 / 3 = 33, so 100 gives 3, 66 gives 2 and 10 is raised to 1. A
    // width of 13 makes the divisor 1 and the step 100. With less than 3 pixels to travel the step
    // is 1.
    const struct {
        int count, width, thumbWidth, step;
    } cases[] = {
        {100, 110, 10, 3},  {0, 110, 10, 1}, {10, 110, 10, 1}, {33, 110, 10, 1}, {66, 110, 10, 2},
        {100, 13, 10, 100}, {5, 12, 10, 1},  {5, 10, 10, 1},   {5, 4, 10, 1},
    };
    for (const auto& c : cases) {
        CScrollBarInterf* bar = AddBar(110, CKyPoint(c.thumbWidth, 10));
        // Computed by both the count and the area, whichever comes last.
        bar->SetCount(c.count);
        const CKyRect area(100, 200, 100 + c.width, 220);
        EXPECT_TRUE(bar->SetArea(&area));
        EXPECT_EQ(bar->GetButtonStep(), c.step) << c.count << " " << c.width;
        Remove(bar);
        bar = AddBar(c.width, CKyPoint(c.thumbWidth, 10));
        bar->SetCount(c.count);
        EXPECT_EQ(bar->GetButtonStep(), c.step) << c.count << " " << c.width;
        Remove(bar);
    }

    CScrollBarInterf* bar = AddBar(110, CKyPoint(10, 10));
    // For a scroll bar true marks the button that lowers the position.
    bar->SetButton(down, true);
    bar->SetButton(up, false);
    EXPECT_EQ(Enabled(), "00");
    bar->SetCount(100);
    EXPECT_EQ(Enabled(), "01");
    ClickUp();
    ClickUp();
    ClickDown();
    EXPECT_EQ(Take(), "at 3, at 6, at 3");
    // A step of 3 from 98 would reach 101; it stops at 99, the last of 100 positions.
    bar->SetPosition(98);
    EXPECT_EQ(Enabled(), "11");
    ClickUp();
    EXPECT_EQ(Enabled(), "10");
    bar->StepUp();
    // From 1 the first step down is cut short at 0 and the second calls nothing, so the journal
    // gets a single "at 0".
    bar->SetPosition(1);
    bar->StepDown();
    bar->StepDown();
    EXPECT_EQ(Take(), "at 99, at 0");
    EXPECT_EQ(Enabled(), "01");
}

TEST_F(ScrollTest, SettingTheCountClampsThePositionAndPlacesTheThumb) {
    CScrollBarInterf* bar = AddBar(110, CKyPoint(10, 10));
    bar->SetButton(down, true);
    bar->SetButton(up, false);
    bar->SetCount(11);
    bar->SetPosition(8);
    EXPECT_EQ(bar->GetThumbOffset(), CKyPoint(80, 5));
    // The last of 5 positions is 4, so 8 is pulled down to it and the thumb moves from 80 to the
    // right end at 100.
    bar->SetCount(5);
    EXPECT_EQ(bar->GetPosition(), 4);
    EXPECT_EQ(bar->GetThumbOffset(), CKyPoint(100, 5));
    EXPECT_EQ(Enabled(), "10");
    // A negative count is taken as 0, which also resets the position and disables both buttons.
    bar->SetCount(-3);
    EXPECT_EQ(bar->GetCount(), 0);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(bar->GetThumbOffset(), CKyPoint(0, 5));
    EXPECT_EQ(Enabled(), "00");
    // Setting calls nothing.
    EXPECT_EQ(Take(), "");
}

TEST_F(ScrollTest, ABarWithoutACountStaysStill) {
    const CKyRect area(100, 200, 210, 220);
    // Built without AddBar, so it has neither a thumb image nor a functor. The offset below comes
    // from the 2 x 1 size: (20 - 1) / 2 = 9.
    auto* bar = new CScrollBarInterf(root, &area);
    root->AddChild(bar);
    bar->SetButton(down, true);
    bar->SetButton(up, false);
    EXPECT_EQ(Enabled(), "00");
    bar->SetPosition(0);
    bar->StepUp();
    bar->StepDown();
    ClickAt(200, 210);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(bar->GetButtonStep(), 1);
    EXPECT_EQ(bar->GetThumbOffset(), CKyPoint(0, 9));

    // Buttons outside the parent's list are refused; a button outliving its bar calls nothing.
    const CKyRect elsewhere(400, 400, 450, 420);
    CButtonInterf orphan(nullptr, &elsewhere);
    bar->SetCount(3);
    // Had the bar taken it, a button that lowers the position would be disabled at position 0.
    bar->SetButton(&orphan, true);
    EXPECT_TRUE(orphan.IsEnabled());
    EXPECT_EQ(Enabled(), "01");
    Remove(bar);
    up->SetEnabled(true);
    ClickUp();
    EXPECT_EQ(Take(), "");
}

TEST_F(ScrollTest, TheTrackImageIsDrawnUnderTheThumb) {
    CScrollBarInterf* bar = AddBar(110, CKyPoint(10, 10));
    bar->SetTrackImage(new kytest::NotingImage(&images, "track", CKyPoint(110, 20)));
    bar->SetCount(2);
    images.clear();
    bar->Draw(renderer);
    ASSERT_EQ(images.size(), 2u);
    // The 17 characters include the space after the position, so a longer number would not match.
    EXPECT_EQ(images[0].substr(0, 17), "track at 100,200 ");
    EXPECT_EQ(images[1].substr(0, 17), "thumb at 100,205 ");
    images.clear();
    // Each image is deleted as it is replaced, and the draw that follows adds no note.
    bar->SetTrackImage(nullptr);
    bar->SetThumbImage(nullptr);
    bar->Draw(renderer);
    EXPECT_EQ(images, (kytest::InterfJournal{"track deleted", "thumb deleted"}));
}

} // namespace
