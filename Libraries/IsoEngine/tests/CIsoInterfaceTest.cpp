/*
 * Drives the map view widget through a running loop and checks how far the map moves. Most tests
 * build a list of steps for RunScript: a step pushes input or advances a manual clock, idle steps
 * leave the loop passes in which to react, and a later step notes the position. The noted
 * positions are compared after the loop has ended. The scroll delay and the scrolling switch are
 * set through free engine functions, not on the widget. The last two tests call the widget
 * directly, for its area, cell conversions and drawing.
 */
#include "IsoEngine/CIsoInterface.h"

#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "IsoViewFixture.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kytest::IsoViewTest;

// Half a tile in each direction.
CKyPoint IsoViewMove(int32_t direction) {
    // Directions run clockwise from 0, straight up, with y growing downwards: 2 is right, 4 down,
    // 6 left, and odd numbers are the diagonals. A whole tile is 64 x 32.
    static constexpr int kSteps[8][2] = {{0, -16}, {32, -16}, {32, 0},  {32, 16},
                                         {0, 16},  {-32, 16}, {-32, 0}, {-32, -16}};
    // Direction -1 means no scroll and gives a zero move.
    return direction < 0 ? CKyPoint() : CKyPoint(kSteps[direction][0], kSteps[direction][1]);
}

CKyPoint IsoViewDelta(const CKyPoint& from, const CKyPoint& to) {
    return CKyPoint(to.x - from.x, to.y - from.y);
}

using IsoSteps = std::vector<std::function<void()>>;

// Each band and corner of the screen's edges scrolls its way, one step per delay of the loop clock.
TEST_F(IsoViewTest, EdgeBandsScrollTheirWayOncePerDelay) {
    struct Case {
        CKyPoint cursor;
        int32_t direction; // -1: none
    };
    // The points sit on the limits of the bands on an 800 x 600 screen: 3 is still inside the left
    // and top bands and 4 is not, while 797 and 597 are inside the right and bottom ones and 796
    // and 596 are not. A cursor in two bands at once scrolls diagonally.
    const Case cases[] = {
        {{1, 1}, 7},   {{400, 0}, 0}, {{799, 3}, 1}, {{799, 300}, 2},  {{797, 599}, 3},  {{400, 597}, 4},
        {{0, 599}, 5}, {{3, 300}, 6}, {{4, 4}, -1},  {{796, 596}, -1}, {{400, 300}, -1},
    };
    ky::ManualTimerClock clock;
    clock.SetMs(5000);
    std::vector<CKyPoint> before, after;
    const auto idle = [] {};
    IsoSteps steps = {[&] {
        MakeView();
        IsoEngineSetViewOption(100);
    }};
    for (const Case& c : cases) {
        // The steps run only after this loop has finished. Capturing c by reference still works
        // because it refers to an element of cases, which outlives the run.
        IsoSteps more = {[&c] { kytest::PushMotion(c.cursor.x, c.cursor.y); },
                         idle,
                         idle,
                         [&] {
                             // A step already due when the cursor arrives is taken in the two idle
                             // passes before this, so the noted position is the start of a fresh
                             // delay.
                             before.push_back(Position());
                             clock.Advance(99);
                         },
                         idle,
                         idle,
                         [&] {
                             // The delay holds.
                             EXPECT_EQ(Position(), before.back());
                             // 99 + 1 reaches the delay of 100, and exactly one step must follow
                             // although two more passes run.
                             clock.Advance(1);
                         },
                         idle,
                         idle,
                         [&] { after.push_back(Position()); }};
        steps.insert(steps.end(), more.begin(), more.end());
    }
    EXPECT_EQ(RunScript(std::move(steps)), 0);
    // Stops here if steps were lost, since the loop below indexes before and after by case.
    ASSERT_EQ(after.size(), std::size(cases));
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(IsoViewDelta(before[i], after[i]), IsoViewMove(cases[i].direction))
            << cases[i].cursor.x << "," << cases[i].cursor.y;
}

// The delay is a signed difference of the wrapping millisecond clock: a step due after the wrap
// still comes.
TEST_F(IsoViewTest, DelayHoldsAcrossTheClocksWrap) {
    ky::ManualTimerClock clock;
    // Starts 150 ms before the counter returns to 0.
    clock.SetMs(0xFFFFFFFFu - 149);
    std::vector<CKyPoint> seen;
    const auto idle = [] {};
    const auto note = [&] { seen.push_back(Position()); };
    EXPECT_EQ(RunScript({[&] {
                             MakeView();
                             IsoEngineSetViewOption(100);
                             kytest::PushMotion(400, 599);
                         },
                         idle,
                         idle,
                         note,
                         [&] { clock.Advance(60); },
                         idle,
                         idle,
                         note,
                         [&] { clock.Advance(140); },
                         idle,
                         idle,
                         note, // now 50, past the wrap
                         [&] { clock.Advance(50); },
                         idle,
                         idle,
                         note,
                         [&] { clock.Advance(50); },
                         idle,
                         idle,
                         note}),
              0);
    // Time since the last step is 60 at the second note, so nothing moves. At the third it is 200,
    // which gives one step and not two: missed delays are not made up. The next delay counts from
    // that step, taken at 50, so clock 100 is too early and clock 150 is due.
    ASSERT_EQ(seen.size(), 5u);
    const CKyPoint down = IsoViewMove(4);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(IsoViewDelta(seen[1], seen[2]), down);
    EXPECT_EQ(seen[3], seen[2]);
    EXPECT_EQ(IsoViewDelta(seen[3], seen[4]), down);
}

// At the map's top corner the scroll up fails; the failure does not restart the delay, so a band
// that can scroll moves on the next pass without waiting.
TEST_F(IsoViewTest, AFailedScrollDoesNotRestartTheDelay) {
    ky::ManualTimerClock clock;
    clock.SetMs(1000);
    CKyPoint atTop, topCell, afterDown;
    const auto idle = [] {};
    EXPECT_EQ(RunScript({[&] {
                             MakeView();
                             IsoEngineSetViewOption(100);
                             view->CenterOn(CKyPoint(0, 0));
                             kytest::PushMotion(400, 1);
                             // Makes a step due, so only the map's edge can stop the scroll up.
                             clock.Advance(100);
                         },
                         idle, idle,
                         [&] {
                             // Two passes with a step due have left the map on its top cell.
                             atTop = Position();
                             topCell = view->GetCenterCell();
                         },
                         [&] { kytest::PushMotion(400, 598); }, idle, idle, [&] { afterDown = Position(); }}),
              0);
    EXPECT_EQ(topCell, CKyPoint(0, 0));
    // The clock has not moved since the failed scrolls, so this step comes only if they left the
    // delay expired. It is a single step because a successful scroll does restart the delay.
    EXPECT_EQ(IsoViewDelta(atTop, afterDown), IsoViewMove(4));
}

TEST_F(IsoViewTest, NoEdgeScrollUnderACaptureOrWithScrollingOff) {
    ky::ManualTimerClock clock;
    clock.SetMs(1000);
    std::vector<CKyPoint> seen;
    const auto idle = [] {};
    const auto note = [&] { seen.push_back(Position()); };
    EXPECT_EQ(RunScript({[&] {
                             MakeView();
                             // With no delay, time cannot be what holds the map still in the
                             // checks below.
                             IsoEngineSetViewOption(0);
                             // The capture is taken before the cursor enters the left band, so no
                             // pass sees the band without it.
                             EXPECT_TRUE(interf->SetCapture(view));
                             kytest::PushMotion(0, 300);
                         },
                         idle, note, [&] { clock.Advance(500); }, idle, idle, note,
                         [&] {
                             // Releasing the capture and switching scrolling off in one step
                             // leaves no pass in between where the map could move.
                             interf->ReleaseCapture();
                             IsoEngineSetScrollingEnabled(false);
                             clock.Advance(500);
                         },
                         idle, idle, note,
                         // Scrolling on again: it moves (every pass with no delay).
                         [&] { IsoEngineSetScrollingEnabled(true); }, idle, idle, note}),
              0);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
    // Only the direction is checked, because without a delay the distance depends on how many
    // passes ran.
    EXPECT_LT(seen[3].x, seen[0].x);
}

// The arrow keys scroll through the real loop; the widget never takes the key, and with scrolling
// off the keys do not move the map.
TEST_F(IsoViewTest, ArrowKeysScrollAndAreNeverTaken) {
    struct Case {
        int key;
        int32_t direction;
    };
    const Case cases[] = {{ky::VK_LEFT, 6}, {ky::VK_UP, 0}, {ky::VK_RIGHT, 2}, {ky::VK_DOWN, 4}};
    std::vector<CKyPoint> seen;
    const auto idle = [] {};
    IsoSteps steps = {[&] {
        MakeView();
        // The cursor away from every band.
        kytest::PushMotion(400, 300);
    }};
    for (bool on : {true, false})
        for (const Case& c : cases) {
            // The loop variable on is copied because it is gone by the time the steps run; c
            // refers to an element of cases and stays valid.
            IsoSteps more = {[&, on] {
                                 IsoEngineSetScrollingEnabled(on);
                                 seen.push_back(Position());
                                 // Press and release go in together, and the single half-tile move
                                 // expected shows that the release adds none.
                                 kytest::PushKey(c.key, true);
                                 kytest::PushKey(c.key, false);
                             },
                             idle, idle, [&] { seen.push_back(Position()); }};
            steps.insert(steps.end(), more.begin(), more.end());
        }
    EXPECT_EQ(RunScript(std::move(steps)), 0);
    // Two modes, four keys and two positions each. Entries 2i and 2i + 1 are before and after key
    // press i, and the first four presses have scrolling on.
    ASSERT_EQ(seen.size(), 16u);
    for (size_t i = 0; i < 8; ++i) {
        const bool on = i < 4;
        EXPECT_EQ(IsoViewDelta(seen[2 * i], seen[2 * i + 1]),
                  on ? IsoViewMove(cases[i % 4].direction) : CKyPoint())
            << i;
    }
    EXPECT_FALSE(view->OnKeyboard(ky::VK_LEFT, 1));
    IsoEngineSetScrollingEnabled(false);
    EXPECT_FALSE(view->OnKeyboard(ky::VK_LEFT, 1));
}

TEST_F(IsoViewTest, AreaGoesToTheEngineUnlessRefused) {
    MakeView();
    refcount_ptr<CIsoEngine> engine;
    IsoEngineAcquire(engine);
    EXPECT_EQ(engine->GetViewRect(), CKyRect(0, 0, 800, 600));
    const CKyRect smaller(100, 50, 700, 550);
    EXPECT_TRUE(view->SetArea(&smaller));
    EXPECT_EQ(engine->GetViewRect(), smaller);
    // Outside the screen, or turned over: refused, the engine's view kept.
    for (const CKyRect& bad :
         {CKyRect(-1, 0, 700, 550), CKyRect(0, 0, 801, 600), CKyRect(300, 0, 200, 600)}) {
        EXPECT_FALSE(view->SetArea(&bad));
        EXPECT_EQ(engine->GetViewRect(), smaller);
    }
    // The widget's conversions are the engine's over its area.
    view->CenterOn(CKyPoint(4, 6));
    EXPECT_EQ(view->GetCenterCell(), CKyPoint(4, 6));
    CKyPoint at, cell;
    ASSERT_TRUE(view->CellToView(CKyPoint(4, 6), at));
    // The area is 600 x 500, so its centre is (100 + 300, 50 + 250) = (400, 300). CellToView gives
    // the top left of the cell's 64 x 32 box, half a tile back from there, at (368, 284).
    EXPECT_EQ(at, CKyPoint(100 + 300 - 32, 50 + 250 - 16));
    // Adding half a tile leads back to the middle of the cell, well away from its borders with
    // other cells.
    EXPECT_TRUE(view->ViewToCell(cell, CKyPoint(at.x + 32, at.y + 16)));
    EXPECT_EQ(cell, CKyPoint(4, 6));
    // One pixel left of the area, so there is no cell to give.
    EXPECT_FALSE(view->ViewToCell(cell, CKyPoint(99, 300)));
}

// The placed images are drawn at their world positions less the scroll position, inside the area.
TEST_F(IsoViewTest, DrawShowsThePlacedImagesInItsArea) {
    MakeView();
    const CKyRect area(100, 50, 700, 550);
    ASSERT_TRUE(view->SetArea(&area));
    view->CenterOn(CKyPoint(10, 10));
    std::vector<std::string> journal;
    CIsoLayer layer("VIEW_TEST");
    layer.SetValue(2);
    ASSERT_TRUE(IsoAddImage(CKyPoint(10, 10), &layer,
                            new kytest::NotingImage(&journal, "img", CKyPoint(20, 10)), 0, 0));
    ASSERT_TRUE(IsoAddImage(CKyPoint(0, 0), &layer,
                            new kytest::NotingImage(&journal, "far", CKyPoint(20, 10)), 0, 0));
    // The image at (0, 0) lies outside the area with the view centred on (10, 10), so it must
    // leave no entry in the journal.
    view->Draw(nullptr);
    // The cell's centre is the area's centre (400, 300); the image is centred on it.
    ASSERT_EQ(journal.size(), 1u);
    // Half of the 20 x 10 image is taken from the centre: 400 - 10 = 390 and 300 - 5 = 295. The
    // clip is the widget's area, not the whole screen.
    EXPECT_EQ(journal[0], "img at 390,295 clip 100,50,700,550");
    // The images were given pointers to the local journal and layer, so they are removed before
    // those go out of scope.
    IsoEngineRemoveAllImages();
}

} // namespace
