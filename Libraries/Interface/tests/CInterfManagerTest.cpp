/*
 * Checks the interface manager: when it can be created, how its stack of full-screen interfaces
 * activates, removes and deletes them, what it draws in a frame, and where it sends mouse, keys
 * and window activation. Tests drive it through the fixture's input helpers or by presenting a
 * frame, and probes note each call they get in a shared journal that Take reads and empties. Root
 * makes a full-screen probe and pushes it only when its second argument is true. Many tests call
 * Take just to drop the entries of their setup.
 */
#include "Interface/CInterfManager.h"

#include "Display2/CKyRasterizerFactoryD3D.h"
#include "Display2/CRendererImpl.h"
#include "Interface/CInterface.h"
#include "InterfTestFixture.h"
#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyVirtualKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kytest::InterfProbe;
using kytest::InterfTest;

// A background presentation noting its turn.
class ImBackground : public CKyPresentationManager::IPresentation {
public:
    // The journal is only pointed to and is written even by the destructor, so it must outlive the
    // background.
    ImBackground(kytest::InterfJournal* j, std::string n) : m_journal(j), m_name(std::move(n)) {}
    // Noting the deletion lets a test see when the manager gives up a background it owns.
    ~ImBackground() override { m_journal->push_back(m_name + " deleted"); }
    void Present(IKyRenderer2*) override { m_journal->push_back(m_name); }

private:
    kytest::InterfJournal* m_journal;
    std::string m_name;
};

// Walks through the refusals in turn. Each refused call differs from an accepted one in a single
// condition, and the creation at the end shows that the refusals left nothing behind that blocks a
// later manager.
TEST_F(InterfTest, CreationRefusals) {
    // A second manager is refused while one exists.
    EXPECT_FALSE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 7));
    // The refused call left the first manager as it was.
    EXPECT_EQ(interf->GetPalette(), 7);
    EXPECT_EQ(*interf->GetScreenArea(), CKyRect(0, 0, 800, 600));
    EXPECT_NE(interf->GetTooltip(), nullptr);
    EXPECT_NE(interf->GetCursor(), nullptr);

    // Once the manager is gone: a palette of 0 and empty managers are refused.
    interf.reset();
    // The fixture's own reference was dropped just before, so it does not keep the old manager
    // alive.
    ReleaseInterfManager();
    EXPECT_TRUE(GetInterfManager().empty());
    EXPECT_FALSE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 0));
    EXPECT_FALSE(CreateInterfManager(manager, {}, CKyRect(0, 0, 800, 600), 7));
    EXPECT_FALSE(CreateInterfManager({}, GetPresentationManager(), CKyRect(0, 0, 800, 600), 7));
    // Level 1 of the frame taken by another presentation.
    ImBackground other(&journal, "other");
    ASSERT_TRUE(GetPresentationManager()->AddPresentation(&other, 1));
    EXPECT_FALSE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 7));
    // Frees the level for the creation that follows, and takes the local object off the
    // presentation manager before it goes out of scope.
    GetPresentationManager()->RemovePresentation(1);
    // Palette 3 instead of 7 tells the new manager from the old one in the check below.
    EXPECT_TRUE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 3));
    interf = GetInterfManager();
    EXPECT_EQ(interf->GetPalette(), 3);
}

// The offset is half the room left over, added to the display's corner. For 1024 by 768 and 800 by
// 600 that is 224 / 2 = 112 and 168 / 2 = 84. The last row starts at 10,20 and is 100 by 200, so
// 50 by 50 lands at 10 + 25 = 35 and 20 + 75 = 95.
TEST(InterfArea, CenteredInDisplay) {
    struct Case {
        CKyRect display;
        int32_t w, h;
        CKyRect area;
    } cases[] = {
        {{0, 0, 800, 600}, 800, 600, {0, 0, 800, 600}},
        {{0, 0, 1024, 768}, 800, 600, {112, 84, 912, 684}},
        {{0, 0, 1025, 769}, 801, 601, {112, 84, 913, 685}},
        {{10, 20, 110, 220}, 50, 50, {35, 95, 85, 145}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CenteredInterfaceArea(c.display, c.w, c.h), c.area) << c.display.x2 << "x" << c.display.y2;
}

// Only a non-null interface without a parent, not yet on the stack and exactly as large as the
// screen may be pushed.
TEST_F(InterfTest, PushRefusesWhatIsNotAFullScreenRoot) {
    const CKyRect screen = *interf->GetScreenArea();
    EXPECT_FALSE(interf->PushInterface(nullptr));
    InterfProbe* root = Root("root", false);
    // The child gets the full screen area, so its parent is the only reason left to refuse it.
    InterfProbe* child = new InterfProbe(&journal, "child", root, &screen);
    root->AddChild(child);
    EXPECT_FALSE(interf->PushInterface(child));
    // One pixel off on any side.
    const CKyRect off[] = {{1, 0, 800, 600}, {0, 1, 800, 600}, {0, 0, 799, 600}, {0, 0, 800, 599}};
    for (const CKyRect& r : off) {
        InterfProbe small(&journal, "small", nullptr, &r);
        // Shows that the probe kept the odd area, so the refusal below is due to it.
        EXPECT_EQ(*small.GetArea(), r);
        EXPECT_FALSE(interf->PushInterface(&small)) << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2;
    }
    EXPECT_TRUE(interf->IsStackEmpty());
    // Drops the deletion notes of the small probes from the loop.
    journal.clear();
    EXPECT_TRUE(interf->PushInterface(root));
    EXPECT_EQ(Take(), "root on, child on");
    // Twice on the stack it would be deleted twice.
    EXPECT_FALSE(interf->PushInterface(root));
    // The refused second push left a single entry, with nothing beneath it.
    EXPECT_EQ(interf->GetInterfaceBelow(root), nullptr);
    EXPECT_EQ(Take(), "");
}

// Follows three interfaces through push, removal, pop and clearing. Only a change of the top
// causes activation calls, and the old top is always switched off before the new one is switched
// on.
TEST_F(InterfTest, StackActivationOrder) {
    InterfProbe* a = Root("a", true);
    InterfProbe* b = Root("b", false);
    const CKyRect inner(10, 10, 20, 20);
    b->AddChild(new InterfProbe(&journal, "b1", b, &inner));
    InterfProbe* c = Root("c", false);
    // b and c exist but are not pushed yet, so only a was activated.
    EXPECT_EQ(Take(), "a on");
    EXPECT_TRUE(interf->PushInterface(b));
    // Deactivation reaches the old top's children, activation the new top's.
    EXPECT_EQ(Take(), "a off, b on, b1 on");
    EXPECT_TRUE(interf->PushInterface(c));
    EXPECT_EQ(Take(), "b off, b1 off, c on");
    EXPECT_EQ(interf->GetTopInterface(), c);
    EXPECT_EQ(interf->GetInterfaceBelow(c), b);
    EXPECT_EQ(interf->GetInterfaceBelow(b), a);
    EXPECT_EQ(interf->GetInterfaceBelow(a), nullptr);
    // Null is not on the stack, so there is nothing below it.
    EXPECT_EQ(interf->GetInterfaceBelow(nullptr), nullptr);
    EXPECT_TRUE(c->IsActive());
    EXPECT_FALSE(b->IsActive());

    // Lower on the stack: out without activation calls; not there: false.
    EXPECT_TRUE(interf->RemoveInterface(b));
    EXPECT_EQ(Take(), "");
    EXPECT_FALSE(interf->RemoveInterface(b));
    EXPECT_FALSE(interf->RemoveInterface(nullptr));
    // The top: as a pop.
    EXPECT_TRUE(interf->RemoveInterface(c));
    EXPECT_EQ(Take(), "c off, a on");
    // A pop returns the interface without deleting it, and with an empty stack it returns null.
    EXPECT_EQ(interf->PopInterface(), a);
    EXPECT_EQ(Take(), "a off");
    EXPECT_EQ(interf->PopInterface(), nullptr);
    EXPECT_TRUE(interf->IsStackEmpty());
    // Removed and popped interfaces belong to the caller again, so the test deletes them itself.
    // Deleting b takes its child b1 along.
    delete b;
    delete c;
    delete a;
    EXPECT_EQ(Take(), "b deleted, b1 deleted, c deleted, a deleted");

    // Clearing deletes top first, without activation calls.
    Root("x", true);
    Root("y", true);
    Take();
    interf->ClearInterfaces();
    EXPECT_EQ(Take(), "y deleted, x deleted");
    EXPECT_TRUE(interf->IsStackEmpty());
}

// An interface may be deleted while it is still on the stack or holds the capture; the manager
// must then forget it at once, or later events would go to freed memory.
TEST_F(InterfTest, DeletedInterfaceLeavesStackAndCapture) {
    InterfProbe* a = Root("a", true);
    InterfProbe* b = Root("b", true);
    InterfProbe* c = Root("c", true);
    EXPECT_TRUE(interf->SetCapture(c));
    Take();
    // The top deleted in place: off the stack, capture released, no activation of the one below.
    delete c;
    EXPECT_EQ(Take(), "c deleted");
    EXPECT_EQ(interf->GetTopInterface(), b);
    EXPECT_EQ(interf->GetCapture(), nullptr);
    // The same from the bottom of the stack: b stays on top and now has nothing beneath it.
    delete a;
    EXPECT_EQ(interf->GetInterfaceBelow(b), nullptr);
    // Events go to the one that is left.
    Move(5, 5);
    Button(true, true, 5, 5);
    // b gets the events although it was never activated again after c went. 513 is the left button
    // going down.
    EXPECT_EQ(Take(), "a deleted, b move 5,5, b button 513 5,5");
}

// The manager draws just the top interface. Plain probes do not draw what lies beneath them as
// dialogs do, so low never appears in a frame.
TEST_F(InterfTest, DrawsOnlyTheTopOverTheBackground) {
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    // With an empty stack and no background a frame draws nothing, not even an empty virtual
    // screen.
    pm->PresentFrame();
    EXPECT_EQ(Take(), "");
    InterfProbe* low = Root("low", true);
    InterfProbe* top = Root("top", true);
    const CKyRect inner(10, 10, 20, 20);
    top->AddChild(new InterfProbe(&journal, "top1", top, &inner));
    Take();
    pm->PresentFrame();
    EXPECT_EQ(Take(), "virtual 0,0,800,600 at 0,0, top draw, top1 draw, end virtual");

    // The manager takes over the background: setting another one, or null, deletes the one before.
    interf->SetBackground(new ImBackground(&journal, "bg1"));
    interf->SetBackground(new ImBackground(&journal, "bg2"));
    EXPECT_EQ(Take(), "bg1 deleted");
    struct Case {
        bool wantsBackground, displayCoordinates;
        const char* frame;
    } cases[] = {
        {true, false, "bg2, virtual 0,0,800,600 at 0,0, top draw, top1 draw, end virtual"},
        {false, false, "virtual 0,0,800,600 at 0,0, top draw, top1 draw, end virtual"},
        {true, true, "bg2, top draw, top1 draw"},
    };
    // The two answers act separately: wantsBackground brings in bg2, and displayCoordinates leaves
    // out the virtual screen around the top's drawing.
    for (const Case& c : cases) {
        top->wantsBackground = c.wantsBackground;
        top->displayCoordinates = c.displayCoordinates;
        pm->PresentFrame();
        EXPECT_EQ(Take(), c.frame);
    }
    interf->SetBackground(nullptr);
    EXPECT_EQ(Take(), "bg2 deleted");
    (void)low;
}

// Positions beyond the 800 by 600 screen are cut to its last pixel, each axis by itself: 900,650
// becomes 799,599, while 900,20 becomes 799,20.
TEST_F(InterfTest, MouseMovesFilteredAndClamped) {
    Root("top", true);
    Take();
    struct Step {
        int x, y;
        const char* seen;
    } steps[] = {
        {10, 20, "top move 10,20"},
        {10, 20, ""}, // the same raw position again
        {11, 20, "top move 11,20"},
        {900, 650, "top move 799,599"},
        {900, 20, "top move 799,20"},
        {20, 650, "top move 20,599"},
        {20, 650, ""},
    };
    for (const Step& s : steps) {
        Move(s.x, s.y);
        EXPECT_EQ(Take(), s.seen) << s.x << "," << s.y;
    }
}

// After a push, button releases are dropped until some button is pressed. In the steps both early
// releases vanish, the right press (516) ends this, and the next right release (517) comes
// through.
TEST_F(InterfTest, ReleaseAfterPushSwallowed) {
    InterfProbe* first = Root("first", true);
    Move(3, 4);
    Take();
    struct Step {
        bool left, down;
        const char* seen;
    } steps[] = {
        {true, false, ""}, // the release of the click that pushed
        {false, false, ""},
        {false, true, "first button 516 3,4"},
        {false, false, "first button 517 3,4"},
        {true, true, "first button 513 3,4"},
    };
    for (const Step& s : steps) {
        Button(s.left, s.down, 3, 4);
        EXPECT_EQ(Take(), s.seen);
    }
    // A press that pushes a screen: its release never reaches the new screen.
    first->onMouseButton = [&] { Root("second", true); };
    // The press is handled by first, whose handler pushes second while the event is still being
    // delivered.
    Button(true, true, 3, 4);
    first->onMouseButton = nullptr;
    Button(true, false, 3, 4);
    Button(true, true, 3, 4);
    // The release between the two presses appears nowhere, neither at first nor at second.
    EXPECT_EQ(Take(), "first button 513 3,4, first off, second on, second button 513 3,4");
}

// A capture redirects the mouse to one interface and leaves the keys with the top. It ends when
// released or when the interface that holds it is deleted.
TEST_F(InterfTest, CaptureTakesTheMouseNotTheKeys) {
    InterfProbe* top = Root("top", true);
    const CKyRect inner(100, 100, 200, 200);
    auto* child = new InterfProbe(&journal, "child", top, &inner);
    top->AddChild(child);
    // Makes the child's own mapping visible: 150,160 becomes 50,60.
    child->mapShift = CKyPoint(-100, -100);
    Button(true, true, 0, 0); // ends the swallowing
    EXPECT_TRUE(interf->SetCapture(child));
    EXPECT_EQ(interf->GetCapture(), child);
    Take();
    // The capture gets the position through its own mapping; keys still go to the top.
    Move(150, 160);
    Button(true, true, 150, 160);
    Key(ky::VK_SPACE);
    EXPECT_EQ(Take(), "child move 50,60, child button 513 50,60, top key 32 1, child key 32 1");
    interf->ReleaseCapture();
    Move(151, 160);
    // Without the capture the top is asked first and passes the move on to its child, which now
    // sees the position unshifted.
    EXPECT_EQ(Take(), "top move 151,160, child move 151,160");
    // A capture deleted by its parent no longer receives anything.
    interf->SetCapture(child);
    int slot = -1;
    // FindChild fills in the slot that RemoveChild needs; removing switches the child off and
    // deletes it.
    top->FindChild(&slot, child);
    top->RemoveChild(&slot);
    EXPECT_EQ(interf->GetCapture(), nullptr);
    Move(152, 160);
    EXPECT_EQ(Take(), "child off, child deleted, top move 152,160");
}

// Keys pass three gates in order: the input switch, then the hook, then the top interface. A hook
// that answers true uses the key up, and with input disabled not even the hook is called.
TEST_F(InterfTest, KeysThroughHookAndInputSwitch) {
    InterfProbe* top = Root("top", true);
    Button(true, true, 0, 0);
    Take();
    std::string hooked;
    bool hookAnswer = false;
    // The hook captures the locals by reference, so changing hookAnswer in the loop changes its
    // answer without setting it again.
    interf->SetKeyHook(MakeFunctorFn<CInterfKeyHook>([&](unsigned short key, unsigned short repeat) {
        hooked += std::to_string(key) + "/" + std::to_string(repeat) + " ";
        return hookAnswer;
    }));
    struct Step {
        bool hookAnswer, inputEnabled;
        const char* hooked;
        const char* seen;
    } steps[] = {
        {false, true, "65/1 ", "top key 65 1"},
        {true, true, "65/1 ", ""},
        {false, false, "", ""},
    };
    for (const Step& s : steps) {
        hookAnswer = s.hookAnswer;
        interf->EnableInput(s.inputEnabled);
        EXPECT_EQ(interf->IsInputEnabled(), s.inputEnabled);
        hooked.clear();
        // The letter A has key code 65, noted with a repeat of 1.
        Key('A');
        EXPECT_EQ(hooked, s.hooked);
        EXPECT_EQ(Take(), s.seen);
    }
    // With input disabled the mouse reaches nobody either.
    Move(40, 40);
    Button(true, true, 40, 40);
    EXPECT_EQ(Take(), "");
    interf->EnableInput(true);
    // An empty functor removes the hook, which refers to locals of this test.
    interf->SetKeyHook({});
    // The wheel arrives as arrow keys.
    top->keyAnswer = true;
    ASSERT_TRUE(ky::InjectWheel(1));
    ASSERT_TRUE(ky::InjectWheel(-1));
    Pump();
    // 38 and 40 are the up and down arrow keys, so a positive wheel step arrives as up and a
    // negative one as down.
    EXPECT_EQ(Take(), "top key 38 1, top key 40 1");
}

// Activation of the window goes to the top and on to its children without changing the stack. The
// word window in the entries tells it from activation by push or pop.
TEST_F(InterfTest, WindowActivationReachesTheTop) {
    InterfProbe* top = Root("top", true);
    const CKyRect inner(10, 10, 20, 20);
    top->AddChild(new InterfProbe(&journal, "inner", top, &inner));
    Take();
    Activate(false);
    EXPECT_EQ(Take(), "top off window, inner off window");
    Activate(true);
    EXPECT_EQ(Take(), "top on window, inner on window");
}

// Positions are cut to the 1024 by 768 display, scaled to the 800 by 600 interface area and moved
// to its corner at 112,84. For 1023,767 that is 1023 * 800 / 1024 = 799 and 767 * 600 / 768 = 599,
// giving 911,683. An interface using display coordinates gets the position unscaled.
TEST_F(InterfTest, PositionsMappedThroughVirtualScreen) {
    Make(CKyPoint(1024, 768), true, CKyRect(112, 84, 912, 684));
    // The screen area is the whole display, not the smaller interface area, so a root has to cover
    // 1024 by 768.
    EXPECT_EQ(*interf->GetScreenArea(), CKyRect(0, 0, 1024, 768));
    InterfProbe* top = Root("top", true);
    Button(true, true, 0, 0);
    Take();
    struct Case {
        bool displayCoordinates;
        int x, y;
        const char* seen;
    } cases[] = {
        {false, 0, 0, "top move 112,84"},       {false, 512, 384, "top move 512,384"},
        {false, 1023, 767, "top move 911,683"}, {false, 2000, 2000, "top move 911,683"}, // clamped first
        {false, 1, 1, "top move 112,84"},       {true, 512, 384, "top move 512,384"},
        {true, 1000, 700, "top move 1000,700"},
    };
    for (const Case& c : cases) {
        top->displayCoordinates = c.displayCoordinates;
        // 2000,2000 is cut to the same point as the row before it and still arrives, so repeated
        // moves are recognised by their raw position.
        Move(c.x, c.y);
        EXPECT_EQ(Take(), c.seen) << c.x << "," << c.y;
    }
    // The top decides also for a capture.
    const CKyRect inner(200, 200, 300, 300);
    auto* child = new InterfProbe(&journal, "child", top, &inner);
    top->AddChild(child);
    interf->SetCapture(child);
    top->displayCoordinates = false;
    Move(512, 384);
    // 513 tells the two ways apart: scaled it would be 400 + 112 = 512, so seeing 513 shows that
    // the top's answer turned the mapping off for the captured child.
    top->displayCoordinates = true;
    Move(513, 384);
    EXPECT_EQ(Take(), "child on, child move 512,384, child move 513,384");
    // Drawn through the virtual screen on the interface area.
    GetPresentationManager()->PresentFrame();
    // The top still uses display coordinates here, so no virtual screen surrounds its drawing.
    EXPECT_EQ(Take(), "top draw, child draw");
    top->displayCoordinates = false;
    GetPresentationManager()->PresentFrame();
    EXPECT_EQ(Take(), "virtual 112,84,912,684 at 0,0, top draw, child draw, end virtual");
}

// The same mapping over the real renderer on the hardware-blended display, whose option D draws an
// 800 x 600 virtual screen scaled onto a 1024 x 768 window.
TEST_F(InterfTest, PositionsMappedThroughTheHardwareDisplaysVirtualScreen) {
    // The managers made by the fixture are released so that new ones can be built on the hardware
    // factory.
    ReleaseManagers();
    const CKyPoint screen(1024, 768);
    ASSERT_TRUE(manager->PlaceWindow(&screen));
    auto factory = std::make_unique<CKyRasterizerFactoryD3D>();
    CDisplayDeviceList devices;
    factory->EnumerateDevices(&devices);
    // The test needs a real display device and fails here when none is found.
    ASSERT_FALSE(devices.empty());
    CRendererCreateInfo info;
    info.device = devices[0];
    info.minimumSize = CKyPoint(800, 600);
    info.optionD = true;
    ASSERT_TRUE(CreatePresentationManager(nullptr, std::move(factory), manager, info));
    // Without a virtual screen the positions expected below would not be scaled, so this is
    // checked before the interface manager is made.
    ASSERT_TRUE(GetPresentationManager()->GetDisplay()->IsVirtualScreen());
    ASSERT_TRUE(CreateInterfManager(manager, GetPresentationManager(),
                                    CenteredInterfaceArea(CKyRect(0, 0, 1024, 768), 800, 600), 7));
    interf = GetInterfManager();
    Activate(true);
    Root("top", true);
    Button(true, true, 0, 0);
    Take();
    const struct {
        int x, y;
        const char* seen;
    } cases[] = {{0, 0, "top move 112,84"}, {512, 384, "top move 512,384"}, {1023, 767, "top move 911,683"}};
    for (const auto& c : cases) {
        Move(c.x, c.y);
        EXPECT_EQ(Take(), c.seen) << c.x << "," << c.y;
    }
    GetPresentationManager()->PresentFrame();
    // The real renderer does not write to the journal, so the virtual screen entries seen in the
    // other tests are absent and only the probe's draw is left.
    EXPECT_EQ(Take(), "top draw");
}

} // namespace
