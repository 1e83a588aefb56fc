/*
 * Drives buttons with simulated mouse, key, focus and timer input and checks when they click,
 * which state they show and what they release. The tests hang buttons under a full-screen root,
 * whose children it deletes on removal. Click handlers append text to a shared journal; input goes
 * in through Move, Button and Key, and Take then hands back what was noted. Images write to a
 * journal of their own, so draws and deletions do not mix with clicks. Loops that reuse the same
 * spot remove their button and move the pointer to 0,0 before the next case.
 */
#include "Interface/CButtonInterf.h"

#include "InterfTestFixture.h"
#include "Interface/CTooltipInfo.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kytest::InterfProbe;
using kytest::InterfRootTest;
using kytest::InterfTest;

// A pushed full-screen root (noting its own calls apart) with buttons whose clicks note
// "<name> click" in the journal.
class ButtonTest : public InterfRootTest {
protected:
    // Key names registered by one test must not reach another: the tooltip test names F1 "F1",
    // while the fallback test expects the same key to read "p".
    void TearDown() override {
        InterfTest::TearDown();
        ClearKeyNames();
    }

    // The handler captures a pointer to the fixture's journal and its own copy of the name, so it
    // stays valid after this call returns, whatever string the caller passed. The root takes the
    // button over: after Remove the returned pointer is dead.
    CButtonInterf* AddButton(const std::string& name, const CKyRect& area) {
        auto* b = new CButtonInterf(root, &area);
        root->AddChild(b);
        kytest::InterfJournal* j = &journal;
        b->SetOnClick(MakeFunctorFn<CBFunctorDispatch0>([j, name] { j->push_back(name + " click"); }));
        return b;
    }
    // Images noting "<name>-<state> at x,y ..." when drawn and "<name>-<state> deleted".
    void GiveImages(CButtonInterf* b, const std::string& name) {
        // Indexed by state number, so the order must follow the state constants: 0 normal, 1 over,
        // 2 pressed, 3 disabled. A further state would need a name here, or the loop would read
        // past the array.
        static const char* const kStates[] = {"normal", "over", "pressed", "disabled"};
        for (int s = 0; s < CButtonInterf::kStateCount; ++s)
            b->SetImage(new kytest::NotingImage(&images, name + "-" + kStates[s], CKyPoint(10, 10)), s);
    }
    // What a draw of the root shows, each image's name.
    std::string Drawn() {
        // Notes left from earlier deletions are dropped first, so the text holds this draw alone.
        // An entry is cut at its first space: "b-over at 100,100" becomes "b-over". The second
        // clear leaves the journal empty, which lets later checks compare it with deletions only.
        // A draw that shows nothing gives "".
        images.clear();
        root->Draw(renderer);
        std::string text;
        for (const std::string& e : images)
            text += (text.empty() ? "" : ", ") + e.substr(0, e.find(' '));
        images.clear();
        return text;
    }
    void Remove(CInterface* child) {
        // FindChild fills the index and returns a pointer to it, which RemoveChild takes directly;
        // a child that is not found yields -1. Removal destroys the child at once: the image and
        // list box tests read the notes of its destruction right after this call.
        int index = -1;
        root->RemoveChild(root->FindChild(&index, child));
    }
    void Click(int x, int y) {
        // The move comes first so that the button is already under the pointer when the press
        // arrives. The first flag of Button picks the left button, the second tells press from
        // release.
        Move(x, y);
        Button(true, true, x, y);
        Button(true, false, x, y);
    }

    kytest::InterfJournal images;
};

TEST_F(ButtonTest, SmallButtonsClickOnlyByHotKey) {
    // The limit lies between 5 x 5, which ignores the mouse, and 6 x 5 or 5 x 6, which take it:
    // one side above 5 is enough. The hot key has no such limit and clicks at all five sizes.
    const struct {
        int w, h;
        const char* byMouse;
    } cases[] = {
        {100, 20, "b click"}, {5, 5, ""}, {3, 2, ""}, {6, 5, "b click"}, {5, 6, "b click"},
    };
    for (const auto& c : cases) {
        CButtonInterf* b = AddButton("b", CKyRect::FromPosSize(100, 100, c.w, c.h));
        b->AddHotKey('K');
        // One pixel in from the corner, so the point falls inside even the 3 x 2 button, which
        // spans 100-103 by 100-102. A missing click is then due to the size and not to a miss.
        Click(101, 101);
        EXPECT_EQ(Take(), c.byMouse) << c.w << "x" << c.h;
        Key('K');
        EXPECT_EQ(Take(), "b click") << c.w << "x" << c.h;
        Remove(b);
        Move(0, 0);
    }
}

TEST_F(ButtonTest, APressClicksOnlyWhenReleasedOverTheButtonItBeganOn) {
    // Each step: 'm' move, 'd' left press, 'u' left release, at x (y 110); the button spans 100-200.
    struct Step {
        char what;
        int x;
    };
    // The numbers are shown states: 0 normal, 1 over, 2 pressed. Dragged out, a held button shows
    // 0, yet on return it shows 2 rather than 1, because the press is remembered. A press begun
    // elsewhere leaves it at 1 when the pointer arrives, and the release does not click.
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* clicks;
        std::vector<int> shown; // the state shown after each step
    } cases[] = {
        {"in and out", {{'m', 150}, {'d', 150}, {'u', 150}}, "b click", {1, 2, 1}},
        {"drag out, release outside", {{'m', 150}, {'d', 150}, {'m', 250}, {'u', 250}}, "", {1, 2, 0, 0}},
        {"drag out and back",
         {{'m', 150}, {'d', 150}, {'m', 250}, {'m', 160}, {'u', 160}},
         "b click",
         {1, 2, 0, 2, 1}},
        {"press elsewhere", {{'m', 250}, {'d', 250}, {'m', 150}, {'u', 150}}, "", {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
        std::vector<int> shown;
        for (const Step& s : c.steps) {
            if (s.what == 'm')
                Move(s.x, 110);
            else
                Button(true, s.what == 'd', s.x, 110);
            // Read after each step, not just at the end, so a wrong state in the middle of a drag
            // is caught too. This relies on Move and Button having their event handled before they
            // return.
            shown.push_back(b->GetShownState());
        }
        EXPECT_EQ(Take(), c.clicks) << c.name;
        EXPECT_EQ(shown, c.shown) << c.name;
        // Holds for the release outside as well: the press is over although no click came of it.
        EXPECT_FALSE(b->IsPressed()) << c.name;
        Remove(b);
        Move(0, 0);
    }
}

TEST_F(ButtonTest, DeactivationAndDisablingDropAPressWithoutAClick) {
    const struct {
        const char* name;
        std::function<void(CButtonInterf*)> interrupt;
    } cases[] = {
        {"window loses focus",
         [&](CButtonInterf*) {
             // The window is active again before the release arrives. The missing click therefore
             // shows that the press was dropped, not merely that an inactive window got no input.
             Activate(false);
             Activate(true);
         }},
        {"disabled and enabled",
         [](CButtonInterf* b) {
             // Enabled again for the same reason: a button still disabled at the release would
             // stay silent anyway and prove nothing about the press.
             b->SetEnabled(false);
             b->SetEnabled(true);
         }},
    };
    for (const auto& c : cases) {
        CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
        Move(150, 110);
        Button(true, true, 150, 110);
        // Without a real press here the empty journal below would pass for the wrong reason, so
        // the test stops if there is none.
        ASSERT_TRUE(b->IsPressed()) << c.name;
        c.interrupt(b);
        EXPECT_FALSE(b->IsPressed()) << c.name;
        // The release lands on an enabled button in an active window, at the point where the press
        // began. Had the press survived the interruption, this would click.
        Button(true, false, 150, 110);
        EXPECT_EQ(Take(), "") << c.name;
        Remove(b);
        Move(0, 0);
    }
    // A disabled button takes neither mouse nor hot key.
    CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
    b->AddHotKey(ky::VK_RETURN);
    b->SetEnabled(false);
    Click(150, 110);
    Key(ky::VK_RETURN);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(b->GetShownState(), CButtonInterf::kDisabled);
}

TEST_F(ButtonTest, ARepeatingButtonClicksEveryIntervalWhileHeld) {
    // Four intervals pass while the button is held, giving 4 clicks. Releasing over the button at
    // x 150 adds the usual click, making 5; releasing outside at x 250 adds none.
    const struct {
        int releaseX;
        int clicks;
    } cases[] = {{150, 5}, {250, 4}};
    // Time moves only when a step advances this clock, by exactly one repeat interval, so the
    // counts do not depend on how fast the test runs.
    ky::ManualTimerClock clock;
    int clicks = 0;
    std::vector<int> seen[2];
    CButtonInterf* b = nullptr;
    const auto tick = [&] { clock.Advance(250); };
    const auto idle = [] {};
    // One run of the loop for both cases. Each event is handled before the step after the next one:
    // the idle steps let it through.
    std::vector<std::function<void()>> steps;
    // This loop only assembles functions; none runs before RunScript. Whatever belongs to one pass
    // of the loop must be captured by value, as i and releaseX are, since it is gone by then. The
    // variables declared above the loop outlive the run and may be captured by reference.
    for (int i = 0; i < 2; ++i) {
        const auto note = [&, i] { seen[i].push_back(clicks); };
        const int releaseX = cases[i].releaseX;
        std::vector<std::function<void()>> more = {
            [&] {
                clicks = 0;
                b = AddButton("b", CKyRect(100, 100, 200, 120));
                b->SetRepeatInterval(250);
                // Replaces the handler set by AddButton, so repeats are counted here and the
                // journal stays empty.
                b->SetOnClick(MakeFunctorFn<CBFunctorDispatch0>([&] { ++clicks; }));
                kytest::PushMotion(150, 110);
            },
            idle, [] { kytest::PushButton(kytest::Button::Left, true, 150, 110); }, idle, note, tick, idle,
            note, tick, idle, note,
            // Dragged out, a repeating button stays pressed and goes on clicking.
            [=] { kytest::PushMotion(releaseX, 110); }, idle, tick, idle, note, tick, idle, note,
            [=] { kytest::PushButton(kytest::Button::Left, false, releaseX, 110); }, idle, note, tick, idle,
            note,
            [&] {
                // The button goes and the pointer leaves before the second case adds a new button
                // in the same place.
                Remove(b);
                kytest::PushMotion(0, 0);
            },
            idle};
        steps.insert(steps.end(), more.begin(), more.end());
    }
    EXPECT_EQ(RunScript(std::move(steps)), 0);
    for (int i = 0; i < 2; ++i) {
        // The seven notes are taken after the press, after two ticks, after two more ticks dragged
        // to releaseX, after the release, and after one last tick. For x 150 that gives 0, 1, 2,
        // 3, 4, 5, 5 and for x 250 it gives 0, 1, 2, 3, 4, 4, 4; the equal last pair shows the
        // timer has stopped.
        const int n = cases[i].clicks;
        // None before the first interval; the timer stops with the release.
        EXPECT_EQ(seen[i], (std::vector<int>{0, 1, 2, 3, 4, n, n})) << cases[i].releaseX;
    }
}

TEST_F(ButtonTest, HotKeysPassOnToLaterSiblingsAndCtrlOrAltBlockThem) {
    // The first two clicks come from the Return key sent through the loop, which reaches both
    // buttons. The third comes from calling OnKeyboard on the first button alone. Shift changes
    // nothing; Ctrl or Alt suppresses all three.
    const struct {
        int modifier; // held during the keys, 0 none
        const char* expected;
    } cases[] = {
        {0, "a click, b click, a click"},
        {ky::VK_SHIFT, "a click, b click, a click"},
        {ky::VK_CONTROL, ""},
        {ky::VK_MENU, ""},
    };
    CButtonInterf* first = AddButton("a", CKyRect(100, 100, 200, 120));
    first->AddHotKey(ky::VK_RETURN);
    CButtonInterf* other = AddButton("b", CKyRect(300, 100, 400, 120));
    other->AddHotKey(ky::VK_ESCAPE);
    other->AddHotKey(ky::VK_RETURN);
    const CKyRect all(0, 0, 800, 600);
    // Added after both buttons, so a key noted by the probe has been passed on by both of them.
    root->AddChild(new InterfProbe(&journal, "probe", root, &all));
    for (const auto& c : cases) {
        if (c.modifier) {
            kytest::PushKey(c.modifier, true);
            Pump();
        }
        // Through the loop (the window may keep some combinations to itself), then straight.
        Key(ky::VK_RETURN);
        // OnKeyboard just posts a message, so the click appears in the Pump that follows. The
        // modifier is still down at that point and is let go only afterwards.
        first->OnKeyboard(ky::VK_RETURN, 1);
        Pump();
        if (c.modifier) {
            kytest::PushKey(c.modifier, false);
            Pump();
        }
        std::string seen;
        // The probe notes its own events in the same journal, so everything that is not a click is
        // left out before comparing.
        for (const std::string& e : journal)
            if (e.find(" click") != std::string::npos) seen += (seen.empty() ? "" : ", ") + e;
        journal.clear();
        EXPECT_EQ(seen, c.expected) << c.modifier;
    }
    // The key goes on to the later sibling; the clicks come from the message loop after it.
    Key(ky::VK_RETURN);
    // Takes the first letter of the probe's entry for Return (code 13) and of the clicks. "pab"
    // means the key reached the probe before either button clicked, and that the clicks then came
    // in sibling order.
    std::string order;
    for (const std::string& e : journal)
        if (e.find(" click") != std::string::npos || e.find("probe key 13") == 0) order += e.substr(0, 1);
    EXPECT_EQ(order, "pab");
}

TEST_F(ButtonTest, AKeyMessageNamesItsButtonBySerial) {
    // Registering the name the buttons use gives the test their message number, so it can post
    // such messages by hand below.
    const uint32_t keyMessage = manager->RegisterMessage(CButtonInterf::kKeyMessageName);
    CButtonInterf* old = AddButton("old", CKyRect(100, 100, 200, 120));
    old->AddHotKey('Q');
    // Taken while the button still exists, as it is needed after the button has been deleted.
    const ky::WParam oldSerial = old->GetSerial();
    // The key posts the message; the button goes before it is delivered, and a new one is made,
    // possibly in the same memory.
    old->OnKeyboard('Q', 0);
    Remove(old);
    CButtonInterf* fresh = AddButton("new", CKyRect(100, 100, 200, 120));
    EXPECT_NE(fresh->GetSerial(), oldSerial);
    // The message still carries the old serial. No living button has it, so the new one is not
    // clicked, even if it lies at the old address.
    Pump();
    EXPECT_EQ(Take(), "");
    // A message carrying the button's address names no button either.
    manager->PostMessage(keyMessage, reinterpret_cast<ky::WParam>(fresh), 0);
    Pump();
    EXPECT_EQ(Take(), "");
    // The counterpart to the two silent cases: with the right serial the same message does click,
    // so their silence comes from the serial and not from a message that went nowhere.
    manager->PostMessage(keyMessage, fresh->GetSerial(), 0);
    Pump();
    EXPECT_EQ(Take(), "new click");
}

TEST_F(ButtonTest, TheTooltipAddsTheNamesOfTheHotKeys) {
    RegisterKeyName(ky::VK_TAB, "Tab");
    RegisterKeyName(ky::VK_SPACE, "");      // ignored
    RegisterKeyName(ky::VK_SPACE, nullptr); // ignored
    RegisterKeyName(ky::VK_F1, "F-one");
    RegisterKeyName(ky::VK_F1, "F1"); // replaces
    // 112 + 12 is 124, beyond 'z' at 122, so this key has no registered name and no letter to fall
    // back on.
    const int f13 = ky::VK_F1 + 12;
    // Keys without a name are skipped, and the brackets vanish when none is left. With no own
    // tooltip the brackets stand alone, "(Tab)", but an own text that is empty still gets the
    // separating space, " (a, y)". A button with neither an own tooltip nor a named key has no
    // tooltip.
    const struct {
        std::vector<int> keys;
        const char* own;      // null: no own tooltip
        const char* expected; // null: no tooltip
    } cases[] = {
        {{ky::VK_TAB, f13}, "Close", "Close (Tab)"},
        {{f13}, "Close", "Close"},
        {{f13, ky::VK_SPACE}, nullptr, nullptr},
        {{ky::VK_TAB}, nullptr, "(Tab)"},
        {{'7', ky::VK_F1, 'Z', f13, ky::VK_TAB}, "Go", "Go (7, F1, Z, Tab)"},
        // Keypad keys without a name print as the letters of their codes.
        {{ky::VK_NUMPAD0 + 1, ky::VK_F10}, "", " (a, y)"},
        {{}, "Plain", "Plain"},
    };
    for (const auto& c : cases) {
        CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
        if (c.own) b->SetTooltip(refcount_ptr<CTooltipInfo>(new CTooltipInfo(c.own, 2)));
        for (int key : c.keys)
            b->AddHotKey(key);
        const refcount_ptr<CTooltipInfo> tip = b->GetTooltipAt(CKyPoint(150, 110));
        if (!c.expected) {
            EXPECT_FALSE(tip) << c.keys.size();
        } else {
            ASSERT_TRUE(tip) << c.expected;
            EXPECT_STREQ(tip->GetText().c_str(), c.expected);
            // The own tooltip itself is answered when no key has a name.
            if (b->GetHotKeyText().empty()) {
                EXPECT_EQ(tip.get(), b->GetTooltip().get()) << c.expected;
            }
        }
        Remove(b);
    }
    // The text follows the list; an emptied list clears it.
    CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
    b->AddHotKey(ky::VK_TAB);
    b->AddHotKey('X');
    // Adding a key twice changes nothing: the count stays 2 and Tab keeps its first place.
    b->AddHotKey(ky::VK_TAB);
    EXPECT_EQ(b->GetHotKeyCount(), 2u);
    EXPECT_EQ(b->GetHotKeyText(), "(Tab, X)");
    // GetHotKey takes its index by pointer and answers null both for an index past the end and for
    // a null pointer.
    const unsigned int second = 1, third = 2;
    ASSERT_NE(b->GetHotKey(&second), nullptr);
    EXPECT_EQ(*b->GetHotKey(&second), 'X');
    EXPECT_EQ(b->GetHotKey(&third), nullptr);
    EXPECT_EQ(b->GetHotKey(nullptr), nullptr);
    b->RemoveHotKey(ky::VK_TAB);
    EXPECT_EQ(b->GetHotKeyText(), "(X)");
    b->RemoveHotKey('X');
    EXPECT_EQ(b->GetHotKeyText(), "");
    EXPECT_EQ(b->GetHotKeyCount(), 0u);
}

TEST_F(ButtonTest, KeyNamesFallBackToDigitsAndLetters) {
    RegisterKeyName('A', "Key A");
    // The punctuation marks sit directly beside the accepted ranges: '/' and ':' around the
    // digits, '@' and '[' around the capitals, '`' and '{' around the small letters. A range one
    // too wide at either end would give one of them a name.
    const struct {
        int key;
        const char* expected;
    } cases[] = {
        {'0', "0"},
        {'9', "9"},
        {'A', "Key A"},
        {'Z', "Z"},
        {'a', "a"},
        {'z', "z"},
        {'/', ""},
        {':', ""},
        {'@', ""},
        {'[', ""},
        {'`', ""},
        {'{', ""},
        {ky::VK_F1 + 12, ""},
        // Function and keypad keys share their codes with lower-case letters.
        {ky::VK_F1, "p"},
        {ky::VK_NUMPAD0 + 1, "a"},
    };
    for (const auto& c : cases) {
        std::string name;
        GetKeyName(c.key, name);
        EXPECT_EQ(name, c.expected) << c.key;
    }
    // Starts with old text to show that the result is overwritten even when none of the keys has a
    // name.
    std::string text = "stale";
    BuildHotKeyText({'/', ky::VK_F1 + 12}, text);
    EXPECT_EQ(text, "");
}

TEST_F(ButtonTest, EachStateShowsItsImageAndTheButtonOwnsThem) {
    CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
    GiveImages(b, "b");
    EXPECT_EQ(Drawn(), "b-normal");
    Move(150, 110);
    EXPECT_EQ(Drawn(), "b-over");
    Button(true, true, 150, 110);
    EXPECT_EQ(Drawn(), "b-pressed");
    Button(true, false, 150, 110);
    EXPECT_EQ(Drawn(), "b-over");
    b->SetEnabled(false);
    EXPECT_EQ(Drawn(), "b-disabled");
    Move(160, 110);
    EXPECT_EQ(Drawn(), "b-disabled");
    // The pointer is still over the button at 160,110, yet it shows the normal image: enabling
    // alone does not bring back the over state.
    b->SetEnabled(true);
    EXPECT_EQ(Drawn(), "b-normal");

    // Replacing deletes the old image; the same image again keeps it; a state without an image
    // shows nothing; a state out of range stores nothing.
    auto* again = new kytest::NotingImage(&images, "again", CKyPoint(10, 10));
    b->SetImage(again, CButtonInterf::kNormal);
    EXPECT_EQ(images, (kytest::InterfJournal{"b-normal deleted"}));
    b->SetImage(again, CButtonInterf::kNormal);
    EXPECT_EQ(Drawn(), "again");
    b->SetImage(nullptr, CButtonInterf::kNormal);
    EXPECT_EQ(images, (kytest::InterfJournal{"again deleted"}));
    EXPECT_EQ(Drawn(), "");
    // The button takes an image over even when the state is out of range, and deletes it at once,
    // so a caller must not use or delete it afterwards.
    b->SetImage(new kytest::NotingImage(&images, "four", CKyPoint(10, 10)), 4);
    b->SetImage(new kytest::NotingImage(&images, "minus", CKyPoint(10, 10)), -1);
    EXPECT_EQ(images, (kytest::InterfJournal{"four deleted", "minus deleted"}));
    EXPECT_EQ(Drawn(), "");
    // The three remaining images go from the highest state down: disabled, pressed, over. The
    // normal one was already taken away above.
    Remove(b);
    EXPECT_EQ(images, (kytest::InterfJournal{"b-disabled deleted", "b-pressed deleted", "b-over deleted"}));
}

TEST_F(ButtonTest, AClickMayDeleteItsButton) {
    CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
    b->AddHotKey('D');
    // The handler destroys the button whose click is still running. Remove is its last act, so
    // nothing the handler captured is used once the button that stores it is gone.
    b->SetOnClick(MakeFunctorFn<CBFunctorDispatch0>([&] {
        journal.push_back("deleting");
        Remove(b);
    }));
    Key('D');
    EXPECT_EQ(Take(), "deleting");
    // The pointer is dead here and serves only as the address to look for; -1 means that the root
    // no longer has it.
    int index = -1;
    EXPECT_EQ(*root->FindChild(&index, b), -1);
}

TEST_F(ButtonTest, ABoxDefaultButtonDetachesItselfWhenDeleted) {
    CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
    // The box is only recorded, never looked into.
    int boxStandIn = 0;
    auto* box = reinterpret_cast<CListBoxInterf*>(&boxStandIn);
    b->SetListBox(box, MakeFunctorFn<CBFunctorDispatch0>([&] { journal.push_back("detached"); }));
    EXPECT_EQ(b->GetListBox(), box);
    b->ClickIfEnabled();
    b->SetEnabled(false);
    // Called while disabled, this does nothing, so the two calls together leave one "b click".
    b->ClickIfEnabled();
    EXPECT_EQ(Take(), "b click");
    Remove(b);
    EXPECT_EQ(Take(), "detached");
    // Cleared, nothing is called.
    b = AddButton("b", CKyRect(100, 100, 200, 120));
    b->SetListBox(box, MakeFunctorFn<CBFunctorDispatch0>([&] { journal.push_back("detached"); }));
    // Clearing the box also replaces the callback, so deleting the button afterwards stays silent.
    b->SetListBox(nullptr, {});
    Remove(b);
    EXPECT_EQ(Take(), "");
}

TEST_F(ButtonTest, SetAreaMovesTheWidgetToo) {
    CButtonInterf* b = AddButton("b", CKyRect(100, 100, 200, 120));
    const CKyRect moved(300, 300, 400, 320);
    EXPECT_TRUE(b->SetArea(&moved));
    // The old place must no longer react, which shows that the area used for hit testing moved
    // along with the one GetArea reports.
    Click(150, 110);
    EXPECT_EQ(Take(), "");
    Click(350, 310);
    EXPECT_EQ(Take(), "b click");
    // Reaches to 900 x 700, beyond the 800 x 600 root. The move is refused as a whole and the
    // button keeps its former area, with x1 still 300.
    const CKyRect outside(700, 500, 900, 700);
    EXPECT_FALSE(b->SetArea(&outside));
    EXPECT_EQ(b->GetArea()->x1, 300);
}

} // namespace
