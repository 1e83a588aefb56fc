#include "Interface/CWidgetInterf.h"

#include "InterfTestFixture.h"
#include "PlatformWindow/KyTimerClock.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using kytest::Button;
using kytest::InterfProbe;
using kytest::InterfRootTest;
using kytest::InterfTest;

std::string WidgetPointText(const CKyPoint& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// A pushed full-screen root holding widgets over (100, 100)-(200, 200) whose callbacks note
// "<name> <event> ..." in the journal.
class WidgetTest : public InterfRootTest {
protected:
    // `below`: into the bottom slot, which the root has passed an event to already.
    CWidgetInterf* AddWidget(const std::string& name, bool doubleClick, bool below = false) {
        const CKyRect area(100, 100, 200, 200);
        auto* w = new CWidgetInterf(root, &area);
        if (below)
            root->AddChildBelow(w);
        else
            root->AddChild(w);
        Watch(w, name, doubleClick);
        return w;
    }

    void Watch(CWidgetInterf* w, const std::string& name, bool doubleClick) {
        kytest::InterfJournal* j = &journal;
        w->SetOnMouseMove(MakeFunctorFn<CWidgetInterf::MoveFunctor>(
            [j, name](CWidgetInterf*, const CKyPoint& p, unsigned flags) {
                j->push_back(name + " move " + WidgetPointText(p) + " flags " + std::to_string(flags));
            }));
        w->SetOnRightDown(
            MakeFunctorFn<CWidgetInterf::PointFunctor>([j, name](CWidgetInterf*, const CKyPoint& p) {
                j->push_back(name + " right " + WidgetPointText(p));
            }));
        w->SetOnLeftUp(MakeFunctorFn<CWidgetInterf::LeftUpFunctor>(
            [j, name](CWidgetInterf*, const CKyPoint& p, bool inside, bool pressed) {
                j->push_back(name + " up " + WidgetPointText(p) + (inside ? " in" : " out") +
                             (pressed ? " pressed" : ""));
            }));
        if (doubleClick)
            w->SetOnDoubleClick(MakeFunctorFn<CWidgetInterf::DoubleClickFunctor>(
                [j, name](CWidgetInterf*) { j->push_back(name + " double"); }));
    }

    void Click(int x, int y) {
        Button(true, true, x, y);
        Button(true, false, x, y);
    }
};

TEST_F(WidgetTest, CrossingTheBorderSendsOneMovePerCrossing) {
    AddWidget("w", false);
    Move(50, 50);
    Move(150, 150);
    Move(160, 170);
    Move(199, 199);
    EXPECT_EQ(Take(), "w move 150,150 flags 1");
    Move(200, 150); // x2 lies outside
    EXPECT_EQ(Take(), "w move 200,150 flags 0");
    // The flags carry the buttons held and a left press made inside.
    Move(150, 150);
    Button(true, true, 150, 150);
    Button(false, true, 150, 150);
    EXPECT_EQ(Take(), "w move 150,150 flags 1, w right 150,150");
    Move(250, 150);
    EXPECT_EQ(Take(), "w move 250,150 flags 14");
}

TEST_F(WidgetTest, TwoQuickClicksMakeADoubleClickOnlyWithItsFunctor) {
    const struct {
        bool functor;
        const char* expected;
    } cases[] = {
        {true, "w up 150,150 in pressed, w double"},
        {false, "w up 150,150 in pressed, w up 150,150 in pressed"},
    };
    for (const auto& c : cases) {
        CWidgetInterf* w = AddWidget("w", c.functor);
        Move(150, 150);
        Take();
        Click(150, 150);
        Click(150, 150);
        EXPECT_EQ(Take(), c.expected) << c.functor;
        int index = -1;
        root->RemoveChild(root->FindChild(&index, w));
    }
}

TEST_F(WidgetTest, ClicksFurtherApartThanTheDoubleClickTimeAreTwoReleases) {
    ky::ManualTimerClock clock;
    AddWidget("w", true);
    const auto down = [] { kytest::PushButton(Button::Left, true, 150, 150); };
    const auto up = [] { kytest::PushButton(Button::Left, false, 150, 150); };
    // Each event is delivered before the step after the next one: the empty steps let the last
    // one through.
    EXPECT_EQ(RunScript({[] { kytest::PushMotion(150, 150); }, [] {}, down, [] {}, up, [] {},
                         [&] { clock.Advance(251); }, down, [] {}, up, [] {}, [&] { clock.Advance(250); },
                         down, [] {}, up, [] {}}),
              0);
    EXPECT_EQ(Take(), "w move 150,150 flags 1, w up 150,150 in pressed, w up 150,150 in pressed, w double");
}

TEST_F(WidgetTest, ReleasesOutsideCountOnlyAfterAPressInside) {
    AddWidget("w", false);
    Move(150, 150);
    Button(true, true, 150, 150);
    Move(250, 250);
    Button(true, false, 250, 250);
    EXPECT_EQ(Take(), "w move 150,150 flags 1, w move 250,250 flags 10, w up 250,250 out pressed");
    Button(true, true, 250, 250);
    Move(260, 260);
    Button(true, false, 260, 260);
    EXPECT_EQ(Take(), "");
    // A press outside and a release inside is a release that was not pressed inside.
    Button(true, true, 250, 250);
    Move(150, 150);
    Button(true, false, 150, 150);
    EXPECT_EQ(Take(), "w move 150,150 flags 3, w up 150,150 in");
    // Right buttons count inside only.
    Move(250, 250);
    Button(false, true, 250, 250);
    Move(150, 150);
    Button(false, false, 150, 150);
    Button(false, true, 150, 150);
    EXPECT_EQ(Take(), "w move 250,250 flags 0, w move 150,150 flags 5, w right 150,150");
}

TEST_F(WidgetTest, AnEventWhileOneIsPendingIsLost) {
    AddWidget("w", false);
    Move(150, 150);
    Take();
    // The press waits for delivery, so the release and the right press after it are lost.
    kytest::PushButton(Button::Left, true, 150, 150);
    kytest::PushButton(Button::Left, false, 150, 150);
    kytest::PushButton(Button::Right, true, 150, 150);
    Pump();
    EXPECT_EQ(Take(), "");
    // Delivered one by one, the same events all arrive.
    Button(true, true, 150, 150);
    Button(true, false, 150, 150);
    Button(false, true, 150, 150);
    EXPECT_EQ(Take(), "w up 150,150 in pressed, w right 150,150");
}

TEST_F(WidgetTest, MessagesNameTheWidgetBySerialNotByAddress) {
    CWidgetInterf* w = AddWidget("w", false);
    Move(150, 150);
    Take();
    const uint32_t leftUp = manager->RegisterMessage("KY_WIDGET_LU");
    ky::WParam carried = 0;
    CUIHandler spy = manager->AddMessageHandler(
        MakeFunctorFn<KyMessageFunctor>([&](ky::WParam wParam, ky::LParam) { carried = wParam; }), leftUp);
    Click(150, 150);
    EXPECT_EQ(carried, w->GetSerial());
    EXPECT_NE(carried, reinterpret_cast<ky::WParam>(w));
    const CKyRect elsewhere(0, 0, 10, 10);
    EXPECT_NE(CWidgetInterf(nullptr, &elsewhere).GetSerial(), w->GetSerial());

    // A message carrying the address finds no widget, though one has an event pending.
    Button(true, true, 150, 150);
    Take();
    kytest::PushButton(Button::Left, false, 150, 150);
    kytest::TakeInEvents();
    ky::Msg m;
    ASSERT_TRUE(ky::PeekMessage(&m, true));
    ky::DispatchMessage(m); // the release, now pending
    manager->PostMessage(leftUp, reinterpret_cast<ky::WParam>(w), 0);
    ASSERT_TRUE(ky::PeekMessage(&m, true));
    ASSERT_EQ(m.wParam, w->GetSerial()); // the widget's own message comes first: hold it back
    const ky::Msg own = m;
    Pump();
    EXPECT_EQ(Take(), "");
    ky::DispatchMessage(own);
    EXPECT_EQ(Take(), "w up 150,150 in pressed");
}

TEST_F(WidgetTest, AWidgetDeletedBeforeDeliveryGetsNothingAndNoOtherWidgetDoes) {
    CWidgetInterf* w = AddWidget("old", false);
    Move(150, 150);
    Button(true, true, 150, 150);
    Take();
    // While the release is dispatched a later child replaces the widget by a new one in the same
    // place; the old widget's message is then delivered to nobody.
    const CKyRect all(0, 0, 800, 600);
    auto* replacer = new InterfProbe(&rootJournal, "replacer", root, &all);
    root->AddChild(replacer);
    replacer->onMouseButton = [&] {
        if (!w) return;
        int index = -1;
        root->RemoveChild(root->FindChild(&index, w));
        w = nullptr;
        AddWidget("new", false, true);
    };
    Button(true, false, 150, 150);
    EXPECT_EQ(Take(), "");
    // The new widget works on its own.
    Click(150, 150);
    EXPECT_EQ(Take(), "new up 150,150 in pressed");
}

TEST_F(WidgetTest, ACallbackMayDeleteItsOwnWidget) {
    CWidgetInterf* w = AddWidget("w", false);
    w->SetOnLeftUp(
        MakeFunctorFn<CWidgetInterf::LeftUpFunctor>([&](CWidgetInterf* self, const CKyPoint&, bool, bool) {
            journal.push_back("deleting");
            int index = -1;
            root->RemoveChild(root->FindChild(&index, self));
        }));
    Move(150, 150);
    Click(150, 150);
    int index = -1;
    EXPECT_EQ(*root->FindChild(&index, w), -1);
    Click(150, 150);
    EXPECT_EQ(Take(), "w move 150,150 flags 1, deleting");
}

TEST_F(WidgetTest, AWidgetMadeUnderTheCursorReportsTheEntry) {
    EXPECT_EQ(RunScript({[] { kytest::PushMotion(150, 150); }, [&] { AddWidget("w", false); }, [] {}}), 0);
    EXPECT_EQ(Take(), "w move 150,150 flags 1");
}

TEST_F(WidgetTest, LayersAreDrawnInAscendingDepthClippedToTheArea) {
    const CKyRect area(100, 100, 200, 200);
    CWidgetInterf w(nullptr, &area);
    w.SetImage(new kytest::NotingImage(&journal, "three", CKyPoint(10, 10)), CKyPoint(5, 6), 3);
    w.SetImage(new kytest::NotingImage(&journal, "one", CKyPoint(10, 10)), CKyPoint(0, 0), 1);
    w.SetImage(new kytest::NotingImage(&journal, "two", CKyPoint(200, 20)), CKyPoint(-10, 0), 2);
    w.SetImage(nullptr, CKyPoint(), 7); // no layer 7: nothing changes
    w.Draw(renderer);
    EXPECT_EQ(Take(), "one at 100,100 size 10,10 clip 100,100,200,200, two at 90,100 size 200,20 clip "
                      "100,100,200,200, three at 105,106 size 10,10 clip 100,100,200,200");
    // Replacing a depth deletes the image it held; null only removes.
    w.SetImage(new kytest::NotingImage(&journal, "two'", CKyPoint(1, 1)), CKyPoint(0, 0), 2);
    w.SetImage(nullptr, CKyPoint(), 3);
    EXPECT_EQ(Take(), "two deleted, three deleted");
}

} // namespace
