#include "Interface/CButtonInterf.h"
#include "Interface/CRadioButtonInterf.h"
#include "Interface/CToggleButton.h"

#include "InterfTestFixture.h"
#include "Interface/CTooltipInfo.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::InterfProbe;
using kytest::InterfRootTest;
using kytest::InterfTest;

// A pushed full-screen root (noting its own calls apart) holding toggles 100 pixels wide in a row
// from x 100, at y 100-120; their toggled functors note "<name> <checked>".
class ToggleTest : public InterfRootTest {
protected:
    void TearDown() override {
        InterfTest::TearDown();
        ClearKeyNames();
    }

    CToggleButton* AddToggle(const std::string& name, bool noting = true) {
        const CKyRect area = CKyRect::FromPosSize(100 + 100 * static_cast<int>(toggles.size()), 100, 90, 20);
        auto* t = new CToggleButton(root, &area);
        root->AddChild(t);
        toggles.push_back(t);
        kytest::InterfJournal* j = &journal;
        if (noting)
            t->SetOnToggle(
                MakeFunctorFn<CToggleButton::ToggleFunctor>([j, name, t](bool checked, CToggleButton* by) {
                    j->push_back(name + (checked ? " on" : " off") + (by == t ? "" : " from another"));
                }));
        return t;
    }
    void ClickToggle(size_t n) {
        const int x = 150 + 100 * static_cast<int>(n);
        Move(x, 110);
        Button(true, true, x, 110);
        Button(true, false, x, 110);
    }
    // What a draw of the root shows, each image's name.
    std::string Drawn() {
        images.clear();
        root->Draw(renderer);
        std::string text;
        for (const std::string& e : images)
            text += (text.empty() ? "" : ", ") + e.substr(0, e.find(' '));
        images.clear();
        return text;
    }
    // "1" for each checked toggle, "0" for the others, "-" for a disabled one after it.
    std::string States() {
        std::string s;
        for (CToggleButton* t : toggles)
            s += std::string(t->IsChecked() ? "1" : "0") + (t->IsEnabled() ? "" : "-");
        return s;
    }

    kytest::InterfJournal images;
    std::vector<CToggleButton*> toggles;
};

TEST_F(ToggleTest, AClickFlipsTheStateAndShowsTheImagesOfIt) {
    CToggleButton* t = AddToggle("t");
    // Without images the toggle shows nothing, yet it works.
    EXPECT_EQ(Drawn(), "");
    ClickToggle(0);
    EXPECT_TRUE(t->IsChecked());
    EXPECT_EQ(Take(), "t on");

    static const char* const kNames[] = {"off",     "off-over",   "off-pressed", "on",
                                         "on-over", "on-pressed", "disabled"};
    for (int i = 0; i < CToggleButton::kImageCount; ++i)
        t->SetImage(new kytest::NotingImage(&images, kNames[i], CKyPoint(10, 10)), i);
    t->SetImage(new kytest::NotingImage(&images, "seven", CKyPoint(10, 10)), 7);
    EXPECT_EQ(images, (kytest::InterfJournal{"seven deleted"}));
    images.clear();
    EXPECT_EQ(Drawn(), "on");
    Move(0, 0);
    Move(150, 110);
    EXPECT_EQ(Drawn(), "on-over");
    Button(true, true, 150, 110);
    EXPECT_EQ(Drawn(), "on-pressed");
    // The flip sets the images afresh, so the toggle shows its normal image until the pointer moves.
    Button(true, false, 150, 110);
    EXPECT_EQ(Drawn(), "off");
    Move(0, 0);
    Move(150, 110);
    EXPECT_EQ(Drawn(), "off-over");
    Move(0, 0);
    EXPECT_EQ(Drawn(), "off");
    t->SetChecked(true);
    EXPECT_EQ(Drawn(), "on");
    t->SetEnabled(false);
    EXPECT_FALSE(t->IsEnabled());
    EXPECT_EQ(Drawn(), "disabled");
    t->SetChecked(false);
    EXPECT_EQ(Drawn(), "disabled");
    ClickToggle(0);
    EXPECT_FALSE(t->IsChecked());
    // SetChecked calls nothing; FireToggled tells the present state.
    EXPECT_EQ(Take(), "t off");
    t->FireToggled();
    EXPECT_EQ(Take(), "t off");

    // A replaced image goes; the toggle's own images go with it, the inner button's views with it.
    t->SetImage(new kytest::NotingImage(&images, "on2", CKyPoint(10, 10)), CToggleButton::kCheckedNormal);
    EXPECT_EQ(images, (kytest::InterfJournal{"on deleted"}));
    images.clear();
    int index = -1;
    root->RemoveChild(root->FindChild(&index, t));
    EXPECT_EQ(images.size(), 7u);
}

TEST_F(ToggleTest, HotKeysAndTooltipBelongToTheInnerButton) {
    RegisterKeyName(ky::VK_SPACE, "Space");
    CToggleButton* t = AddToggle("t");
    t->AddHotKey(ky::VK_SPACE);
    t->AddHotKey(ky::VK_SPACE);
    EXPECT_EQ(t->GetHotKeyCount(), 1u);
    const unsigned int first = 0;
    ASSERT_NE(t->GetHotKey(&first), nullptr);
    EXPECT_EQ(*t->GetHotKey(&first), ky::VK_SPACE);
    refcount_ptr<CTooltipInfo> own(new CTooltipInfo("Sound", 2));
    t->SetTooltip(own);
    EXPECT_EQ(t->GetTooltip().get(), own.get());
    EXPECT_EQ(t->GetButton()->GetTooltip().get(), own.get());
    const refcount_ptr<CTooltipInfo> shown = root->GetTooltipAt(CKyPoint(150, 110));
    ASSERT_TRUE(shown);
    EXPECT_STREQ(shown->GetText().c_str(), "Sound (Space)");
    Key(ky::VK_SPACE);
    Key(ky::VK_SPACE);
    EXPECT_EQ(Take(), "t on, t off");

    const CKyRect moved(300, 300, 390, 320);
    EXPECT_TRUE(t->SetArea(&moved));
    EXPECT_EQ(*t->GetButton()->GetArea(), moved);
}

TEST_F(ToggleTest, ARadioGroupKeepsOneSelected) {
    for (const char* name : {"a", "b", "c"})
        AddToggle(name, false);
    CRadioButtonInterf group(root);
    std::vector<int> selections;
    group.SetOnSelect(
        MakeFunctorFn<CRadioButtonInterf::SelectFunctor>([&](int n) { selections.push_back(n); }));
    // The first toggle added is selected, without a call.
    EXPECT_EQ(group.AddButton(toggles[0]), 0);
    EXPECT_EQ(States(), "100");
    EXPECT_EQ(group.AddButton(toggles[1]), 1);
    EXPECT_EQ(group.AddButton(toggles[2]), 2);
    EXPECT_EQ(States(), "100");
    EXPECT_TRUE(selections.empty());

    // Refused: null, a toggle already in, a toggle without a parent.
    const CKyRect loose(0, 0, 10, 10);
    CToggleButton orphan(nullptr, &loose);
    EXPECT_EQ(group.AddButton(nullptr), -1);
    EXPECT_EQ(group.AddButton(toggles[1]), -1);
    EXPECT_EQ(group.AddButton(&orphan), -1);
    EXPECT_EQ(group.GetCount(), 3);

    ClickToggle(2);
    EXPECT_EQ(States(), "001");
    // Clicking the selected one keeps it selected and calls nothing.
    ClickToggle(2);
    EXPECT_EQ(States(), "001");
    ClickToggle(1);
    EXPECT_EQ(selections, (std::vector<int>{2, 1}));
    EXPECT_EQ(group.GetSelected(), 1);

    // SetSelected calls nothing and refuses a disabled entry or an index out of range.
    group.SetSelected(0);
    EXPECT_EQ(States(), "100");
    group.SetEnabled(2, false);
    EXPECT_EQ(States(), "100-");
    group.SetSelected(2);
    group.SetSelected(3);
    group.SetSelected(-1);
    EXPECT_EQ(group.GetSelected(), 0);
    // A disabled toggle's click flips nothing.
    ClickToggle(2);
    EXPECT_EQ(States(), "100-");

    // Disabling the selected entry selects the lowest enabled one, or none.
    group.SetEnabled(0, false);
    EXPECT_EQ(States(), "0-10-");
    group.SetEnabled(1, false);
    EXPECT_EQ(group.GetSelected(), -1);
    EXPECT_EQ(States(), "0-0-0-");
    group.SetEnabled(2, true);
    EXPECT_EQ(States(), "0-0-0");
    group.SetSelected(2);
    EXPECT_EQ(States(), "0-0-1");
    EXPECT_EQ(selections, (std::vector<int>{2, 1}));

    // The group's switch disables every toggle and keeps the entries' own flags.
    group.SetGroupEnabled(false);
    EXPECT_EQ(States(), "0-0-1-");
    group.SetGroupEnabled(true);
    EXPECT_EQ(States(), "0-0-1");
}

TEST_F(ToggleTest, AToggleOutlivingItsGroupCallsNothing) {
    AddToggle("a", false);
    AddToggle("b", false);
    auto* group = new CRadioButtonInterf(root);
    int calls = 0;
    group->SetOnSelect(MakeFunctorFn<CRadioButtonInterf::SelectFunctor>([&](int) { ++calls; }));
    group->AddButton(toggles[0]);
    group->AddButton(toggles[1]);
    ClickToggle(1);
    EXPECT_EQ(calls, 1);
    delete group;
    ClickToggle(0);
    EXPECT_EQ(States(), "11");
    EXPECT_EQ(calls, 1);
    // The group holds no area and draws nothing.
    CRadioButtonInterf empty(root);
    EXPECT_EQ(*empty.GetArea(), CKyRect(0, 0, 0, 0));
    EXPECT_FALSE(empty.HitTest(CKyPoint(0, 0)));
}

} // namespace
