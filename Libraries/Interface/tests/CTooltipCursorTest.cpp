/*
 * Tests the mouse cursor and the tooltip by running the interface's message loop over a script of
 * steps. The steps push mouse, button and window events, and the results are read back as text.
 * Cursor pictures are noting images that write their draws into the journal, while the tooltip's
 * box is read from the draws the renderer records. Time moves only when a step advances the manual
 * clock. The tooltip cases thus follow one pattern: push a move, advance the clock, tick the
 * animations, then present a frame and note where the box was.
 */
#include "Interface/CCursorImpl.h"
#include "Interface/CImage2Text.h"
#include "Interface/CImageLayer.h"
#include "Interface/CTooltipImpl.h"
#include "Interface/CTooltipInfo.h"
#include "Interface/IInterfCursor.h"
#include "Interface/IInterfTooltip.h"

#include "InterfTestFixture.h"
#include "PlatformWindow/KyTimerClock.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kytest::InterfProbe;
using kytest::InterfTest;
using kytest::NotingImage;

// A cursor picture of one noting image with its hot spot at (2, 3).
refcount_ptr<CImageLayer> TcCursor(kytest::InterfJournal* journal, const std::string& name) {
    // EXPECT is used here because gtest's ASSERT macros return without a value, which a function
    // returning a pointer can't do.
    refcount_ptr<CImageLayer> layer(new CImageLayer);
    const CKyPoint hotSpot(2, 3);
    EXPECT_TRUE(layer->AddImage(new NotingImage(journal, name, {8, 8}), &hotSpot, nullptr, 1));
    return layer;
}

TEST_F(InterfTest, CursorComesFromOverrideThenCaptureThenTop) {
    IInterfCursor* cursor = interf->GetCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->IsVisible());
    // With no interface to ask, the cursor has no picture although it counts as visible.
    EXPECT_TRUE(cursor->GetCursorAt(CKyPoint(5, 5)).empty());

    InterfProbe* top = Root("top", true);
    const refcount_ptr<CImageLayer> topCursor = TcCursor(&journal, "top cursor");
    top->SetCursor(topCursor);
    // Created with false, the captor does not become the top interface: the check below still
    // finds the top's cursor after the captor has one of its own.
    InterfProbe* captor = Root("captor", false);
    const refcount_ptr<CImageLayer> captorCursor = TcCursor(&journal, "captor cursor");
    captor->SetCursor(captorCursor);
    const refcount_ptr<CImageLayer> overrideCursor = TcCursor(&journal, "override");

    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), topCursor.get());
    interf->SetCapture(captor);
    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), captorCursor.get());
    cursor->SetOverrideCursor(overrideCursor);
    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), overrideCursor.get());
    // An empty pointer takes the override away, and the choice falls back to the captor, which
    // still holds the capture, and not straight to the top.
    cursor->SetOverrideCursor({});
    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), captorCursor.get());
    interf->ReleaseCapture();
    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), topCursor.get());
    // The capture has been released by now, so the captor can be deleted without staying the
    // target of mouse input.
    delete captor;
}

TEST_F(InterfTest, CursorDrawnAtTheMouseAboveTheInterface) {
    InterfProbe* top = Root("top", true);
    top->SetCursor(TcCursor(&journal, "arrow"));
    IInterfCursor* cursor = interf->GetCursor();
    std::string visible, hidden, empty;
    // The loop reads the mouse position on each turn.
    EXPECT_EQ(RunScript({[&] { kytest::PushMotion(40, 30); },
                         [&] {
                             // Drops what the motion and earlier steps noted, so that the string
                             // holds this one frame only.
                             journal.clear();
                             GetPresentationManager()->PresentFrame();
                             visible = Take();
                             cursor->SetVisible(false);
                             EXPECT_FALSE(cursor->IsVisible());
                             GetPresentationManager()->PresentFrame();
                             hidden = Take();
                             // A picture without images draws nothing.
                             cursor->SetVisible(true);
                             top->SetCursor(refcount_ptr<CImageLayer>(new CImageLayer));
                             // Noting images also journal their own deletion, and the line above
                             // replaced the arrow's layer. Clearing here keeps such a note out of
                             // the frame's text.
                             journal.clear();
                             GetPresentationManager()->PresentFrame();
                             empty = Take();
                         }}),
              0);
    // The hot spot lands on the mouse, after the interface of level 1.
    EXPECT_EQ(visible,
              "virtual 0,0,800,600 at 0,0, top draw, end virtual, arrow at 38,27 size 8,8 clip 0,0,800,600");
    // The text ends at "end virtual": hiding the cursor removes its draw and leaves the rest of
    // the frame as it was.
    EXPECT_EQ(hidden, "virtual 0,0,800,600 at 0,0, top draw, end virtual");
    EXPECT_EQ(empty, "virtual 0,0,800,600 at 0,0, top draw, end virtual");
}

// The tooltip over the fixture font "Normal" (6 pixels a character, lines of 10), the loop's clock
// stepped by the test. A text of n characters measures (6n + 1, 10), so its box is (6n + 9, 12).
class TooltipTest : public InterfTest {
protected:
    void SetUp() override {
        // The base fixture goes first because it provides the interface the tooltip is taken from.
        // The format's font is registered before the format names it.
        InterfTest::SetUp();
        ASSERT_TRUE(kytest::RegisterFixtureFonts());
        tooltip = static_cast<CTooltipImpl*>(interf->GetTooltip());
        ASSERT_NE(tooltip, nullptr);
        // The format is put in front of each element's text, so "abc" is laid out as
        // "\\fNormal;abc". The box sizes in these tests rest on this font.
        tooltip->SetFormat("\\fNormal;");
    }

    // Runs the steps through the loop, each on its own turn, so that each sees the clock as the
    // step before left it.
    void Script(std::vector<std::function<void()>> steps) { EXPECT_EQ(RunScript(std::move(steps)), 0); }
    // The animator's tick.
    void Tick() {
        // Advancing the clock does not stand in for this call: the scripts tick after an advance
        // to let the tooltip compare the time and appear.
        for (IKyAnimation* a : renderer->animations66)
            a->Update();
    }
    // "hidden", or where the tooltip was drawn in a frame: "x,y wxh".
    std::string Frame() {
        // Clearing first limits the list to this frame. The probes and cursor pictures write to
        // the journal and not to this list, so an empty list means that no tooltip was drawn. The
        // journal is emptied as well, so a step that wants earlier notes must take them before
        // calling this.
        renderer->draws.clear();
        GetPresentationManager()->PresentFrame();
        journal.clear();
        if (renderer->draws.empty()) return "hidden";
        const kytest::RecordingRenderer::Draw& d = renderer->draws.back();
        EXPECT_EQ(d.srcOffset, CKyPoint(0, 0));
        return std::to_string(d.position.x) + "," + std::to_string(d.position.y) + " " +
               std::to_string(d.size.x) + "x" + std::to_string(d.size.y);
    }
    // A child of the root over `area` with a tooltip.
    refcount_ptr<CTooltipInfo> Element(InterfProbe* root, const CKyRect& area, const char* text,
                                       int32_t placement = 8) {
        // The text doubles as the probe's name in the journal. The area is in screen coordinates
        // here, as the roots start at (0, 0).
        auto* child = new InterfProbe(&journal, text, root, &area);
        root->AddChild(child);
        refcount_ptr<CTooltipInfo> info(new CTooltipInfo(text, placement));
        child->SetTooltip(info);
        return info;
    }

    // A member, so that the manual clock is in place for the whole test, including the steps that
    // run inside the loop.
    ky::ManualTimerClock clock;
    // Borrowed from the interface. A test that builds another interface with Make must fetch it
    // again and repeat the settings.
    CTooltipImpl* tooltip = nullptr;
};

// The box appears only when the clock is past the last move plus the delay, not when it is equal.
// With start 1000 the second move comes at 1100, so the show time is 1350: the tick at 1350 still
// finds it hidden and the tick at 1351 shows it.
TEST_F(TooltipTest, ShownOnceTheMouseHasRestedForTheDelay) {
    EXPECT_EQ(tooltip->GetDelay(), 250u);
    // The loop runs once a test: the cases are steps of one script. The second start puts the show
    // time past the wrap of the 32-bit clock.
    const uint32_t starts[] = {1000u, 0xFFFFFF80u};
    // One list for each start, so that a failure names the clock value it belongs to.
    std::vector<std::string> frames[2];
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string>& f = frames[i];
        // The lambdas run in Script, after this loop has ended, so i is copied. Capturing f by
        // reference is fine because it names an element of frames, which outlives the script.
        std::vector<std::function<void()>> more = {[&, i] {
                                                       interf->ClearInterfaces();
                                                       InterfProbe* root = Root("root", true);
                                                       Element(root, CKyRect(100, 100, 200, 200), "abc");
                                                       clock.SetMs(starts[i]);
                                                   },
                                                   [&, i] { kytest::PushMotion(150, 150 + i); },
                                                   [&] {
                                                       // From the second start this gives 0xFFFFFFE4, 28 ms
                                                       // before the wrap. The delay restarted by the next
                                                       // move therefore ends at 222 on the wrapped clock, a
                                                       // smaller number than the time it began.
                                                       clock.Advance(100);
                                                       f.push_back(Frame());
                                                   },
                                                   [&] {
                                                       Tick();
                                                       f.push_back(Frame());
                                                       // Another move over the element restarts the delay.
                                                       kytest::PushMotion(151, 150);
                                                   },
                                                   [&] { clock.Advance(250); },
                                                   [&] {
                                                       Tick();
                                                       f.push_back(Frame());
                                                       // This single millisecond separates the last hidden
                                                       // frame from the first shown one.
                                                       clock.Advance(1);
                                                   },
                                                   [&] {
                                                       Tick();
                                                       f.push_back(Frame());
                                                   }};
        steps.insert(steps.end(), more.begin(), more.end());
    }
    Script(std::move(steps));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(frames[i], (std::vector<std::string>{"hidden", "hidden", "hidden", "155,154 27x12"}))
            << starts[i];
    EXPECT_STREQ(tooltip->GetTextImage()->GetText(), "\\fNormal;abc");
}

// Placements 0 to 8 form a grid of three columns and three rows: the remainder by 3 picks x (277,
// 291 or 304) and the quotient picks y (186, 195 or 204). Values outside the grid, such as 9 and
// -1, put the box's corner on the mouse itself. A box crossing an edge is moved back: at mouse
// (790, 595) placement 8 would start at (794, 599), and becomes (800 - 27, 600 - 12) = (773, 588).
TEST_F(TooltipTest, PlacementsPutTheBoxAroundTheMouseInsideTheScreen) {
    struct Case {
        int32_t placement;
        CKyPoint mouse;
        const char* frame;
    } cases[] = {
        // Text (19, 10), box (27, 12).
        {0, {300, 200}, "277,186 27x12"},
        {1, {300, 200}, "291,186 27x12"},
        {2, {300, 200}, "304,186 27x12"},
        {3, {300, 200}, "277,195 27x12"},
        {4, {300, 200}, "291,195 27x12"},
        {5, {300, 200}, "304,195 27x12"},
        {6, {300, 200}, "277,204 27x12"},
        {7, {300, 200}, "291,204 27x12"},
        {8, {300, 200}, "304,204 27x12"},
        {9, {300, 200}, "300,200 27x12"},
        {-1, {300, 200}, "300,200 27x12"},
        // Pushed inside at each edge.
        {0, {5, 5}, "0,0 27x12"},
        {8, {790, 595}, "773,588 27x12"},
        {2, {799, 3}, "773,0 27x12"},
        {6, {1, 599}, "0,588 27x12"},
    };
    // Even without a delay the clock has to pass the time of the move, which is why each case
    // advances it by 1 before the tick.
    tooltip->SetDelay(0);
    std::vector<std::string> frames;
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases) {
        std::vector<std::function<void()>> more = {
            [&] {
                // Each case gets a fresh root carrying its own placement, so no box or element of
                // the case before decides the result.
                interf->ClearInterfaces();
                InterfProbe* root = Root("root", true);
                root->SetTooltip(refcount_ptr<CTooltipInfo>(new CTooltipInfo("abc", c.placement)));
                // A move to the position the manager saw last would be dropped.
                kytest::PushMotion(c.mouse.x + 1, c.mouse.y);
            },
            [&] { kytest::PushMotion(c.mouse.x, c.mouse.y); }, [&] { clock.Advance(1); },
            [&] {
                Tick();
                frames.push_back(Frame());
            }};
        steps.insert(steps.end(), more.begin(), more.end());
    }
    Script(std::move(steps));
    // The loop below indexes both arrays with the same number, so a script that noted too few or
    // too many frames must stop here.
    ASSERT_EQ(frames.size(), std::size(cases));
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], cases[i].frame)
            << cases[i].placement << " at " << cases[i].mouse.x << "," << cases[i].mouse.y;
}

// Six characters make a box of 6 * 6 + 9 = 45 pixels on a screen of 20. The left edge wins over
// the right one: x becomes 0 and only 20 pixels are drawn, while y is the usual 10 + 4.
TEST_F(TooltipTest, BoxWiderThanTheScreenStartsAtItsLeftEdge) {
    Make(CKyPoint(20, 100), false, CKyRect(0, 0, 20, 100));
    // Make has replaced the interface, so the pointer, format and delay from before no longer
    // apply.
    tooltip = static_cast<CTooltipImpl*>(interf->GetTooltip());
    tooltip->SetFormat("\\fNormal;");
    tooltip->SetDelay(0);
    InterfProbe* root = Root("root", true);
    root->SetTooltip(refcount_ptr<CTooltipInfo>(new CTooltipInfo("abcdef", 8)));
    std::string frame;
    Script({[&] { kytest::PushMotion(10, 10); }, [&] { clock.Advance(1); },
            [&] {
                Tick();
                frame = Frame();
            }});
    EXPECT_EQ(frame, "0,14 20x12");
}

// The delay stays at its default of 250, so advances of 300 are enough to show a box. The change
// from "abc" to "de" happens with no advance or tick between them, and the width drops from 27 to
// 6 * 2 + 9 = 21.
TEST_F(TooltipTest, ReplacedAtOnceHiddenByPressOrBareArea) {
    InterfProbe* root = Root("root", true);
    Element(root, CKyRect(100, 100, 200, 200), "abc");
    Element(root, CKyRect(300, 100, 400, 200), "de");
    Element(root, CKyRect(500, 100, 600, 200), "");
    std::vector<std::string> frames;
    const auto note = [&] { frames.push_back(Frame()); };
    Script({[&] { kytest::PushMotion(150, 150); }, [&] { clock.Advance(300); }, [&] { Tick(); },
            [&] {
                note();
                // Over the same element the box stays where it appeared.
                kytest::PushMotion(180, 190);
            },
            [&] {
                note();
                // Another element: replaced at once, at the new mouse.
                kytest::PushMotion(350, 150);
            },
            [&] {
                note();
                // The bare root hides it.
                kytest::PushMotion(250, 250);
            },
            [&] {
                note();
                kytest::PushMotion(350, 160);
            },
            [&] { clock.Advance(300); }, [&] { Tick(); },
            [&] {
                note();
                // A press hides it; it waits for the next move, not for a tick.
                kytest::PushButton(kytest::Button::Left, true, 350, 160);
                // The release comes with the press in one step; neither it nor the later tick
                // brings the box back.
                kytest::PushButton(kytest::Button::Left, false, 350, 160);
            },
            [&] {
                note();
                clock.Advance(300);
            },
            [&] {
                Tick();
                note();
                // An element whose text is empty never shows one.
                kytest::PushMotion(550, 150);
            },
            [&] { clock.Advance(300); },
            [&] {
                Tick();
                note();
            }});
    EXPECT_EQ(frames, (std::vector<std::string>{"154,154 27x12", "154,154 27x12", "354,154 21x12", "hidden",
                                                "354,164 21x12", "hidden", "hidden", "hidden"}));
}

// Both causes hide the box without a mouse move or a tick in between.
TEST_F(TooltipTest, StackChangeAndWindowActivationHideIt) {
    InterfProbe* root = Root("root", true);
    Element(root, CKyRect(100, 100, 200, 200), "abc");
    tooltip->SetDelay(0);
    InterfProbe* popup = nullptr;
    std::vector<std::string> frames;
    Script({[&] { kytest::PushMotion(150, 150); }, [&] { clock.Advance(1); },
            [&] {
                Tick();
                frames.push_back(Frame());
                // Another interface pushed over the screen.
                popup = Root("popup", true);
                frames.push_back(Frame());
                // Popping the popup does not delete it: the test does that at its end. The move
                // after it starts the tooltip afresh at the new position, (160 + 4, 150 + 4).
                interf->PopInterface();
                kytest::PushMotion(160, 150);
            },
            [&] { clock.Advance(1); },
            [&] {
                Tick();
                frames.push_back(Frame());
                kytest::PushWindowEvent(kytest::WindowEvent::FocusLost);
            },
            [&] {
                frames.push_back(Frame());
                kytest::PushWindowEvent(kytest::WindowEvent::FocusGained);
            }});
    EXPECT_EQ(frames, (std::vector<std::string>{"154,154 27x12", "hidden", "164,154 27x12", "hidden"}));
    delete popup;
}

// Disabling hides a shown box at once, and the move to 160 made meanwhile leaves nothing behind.
// After enabling, a new move is what brings the box, at 170 + 4 = 174.
TEST_F(TooltipTest, DisabledTooltipHidesAndIgnoresMoves) {
    InterfProbe* root = Root("root", true);
    Element(root, CKyRect(100, 100, 200, 200), "abc");
    tooltip->SetDelay(0);
    std::vector<std::string> frames;
    Script({[&] { kytest::PushMotion(150, 150); }, [&] { clock.Advance(1); },
            [&] {
                Tick();
                frames.push_back(Frame());
                tooltip->SetEnabled(false);
                EXPECT_FALSE(tooltip->IsEnabled());
                frames.push_back(Frame());
                kytest::PushMotion(160, 150);
            },
            [&] { clock.Advance(1); },
            [&] {
                Tick();
                frames.push_back(Frame());
                tooltip->SetEnabled(true);
                kytest::PushMotion(170, 150);
            },
            [&] { clock.Advance(1); },
            [&] {
                Tick();
                frames.push_back(Frame());
            }});
    EXPECT_EQ(frames, (std::vector<std::string>{"154,154 27x12", "hidden", "hidden", "174,154 27x12"}));
}

TEST_F(TooltipTest, WithInputOffOrCapturedMovesStillReachBoth) {
    InterfProbe* top = Root("top", true);
    Element(top, CKyRect(100, 100, 200, 200), "abc");
    top->SetCursor(TcCursor(&journal, "top arrow"));
    InterfProbe* captor = Root("captor", false);
    captor->SetTooltip(refcount_ptr<CTooltipInfo>(new CTooltipInfo("captured", 8)));
    captor->SetCursor(TcCursor(&journal, "captor arrow"));
    tooltip->SetDelay(0);
    // Setting up the roots may have left notes, and topMoves must hold only what arrives while
    // input is off.
    journal.clear();
    std::vector<std::string> frames;
    std::string cursorFrame, topMoves;
    Script({[&] {
                interf->EnableInput(false);
                kytest::PushMotion(150, 150);
            },
            [&] { clock.Advance(1); },
            [&] {
                Tick();
                // The interfaces heard nothing, the tooltip did.
                topMoves = Take();
                // Frame empties the journal, so the moves are taken before it; in the other order
                // the check for an empty string would prove nothing.
                frames.push_back(Frame());
                interf->EnableInput(true);
                interf->SetCapture(captor);
                kytest::PushMotion(160, 150);
            },
            [&] { clock.Advance(1); },
            [&] {
                // Still the top's tooltip (the same one: it stays), the captor's cursor.
                Tick();
                frames.push_back(Frame());
                journal.clear();
                GetPresentationManager()->PresentFrame();
                cursorFrame = Take();
            }});
    EXPECT_EQ(topMoves, "");
    // The captor's own text "captured" would give a box of 6 * 8 + 9 = 57 pixels. The unchanged 27
    // at the old position shows that the element under the mouse is used and not the captor.
    EXPECT_EQ(frames, (std::vector<std::string>{"154,154 27x12", "154,154 27x12"}));
    EXPECT_STREQ(tooltip->GetTextImage()->GetText(), "\\fNormal;abc");
    // The mouse is at (160, 150), less the hot spot (2, 3). Only this part is searched for, as the
    // frame's text also holds the interface's draws.
    EXPECT_NE(cursorFrame.find("captor arrow at 158,147"), std::string::npos) << cursorFrame;
    interf->ReleaseCapture();
    delete captor;
}

} // namespace
