/*
 * Checks the 2D engine and its element map in three scenarios: moving the view inside its bounds
 * by scroll steps, who owns an element's image and which id it gets, and the order and clipping of
 * drawing. The images note their draws and deletions in a journal of strings that the tests read
 * and empty between actions. The steps of a scenario share one engine, so adding or reordering
 * steps changes the ids, positions and texts expected later.
 */
#include "Display2/C2DEngine.h"

#include "KyKernel/CUIManager.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::NotingImage;

std::string EnPoint(const CKyPoint& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Empties the journal while joining it, so a second call without new events returns an empty text.
std::string EnJoin(std::vector<std::string>& journal) {
    std::string text;
    for (const std::string& e : journal)
        text += (text.empty() ? "" : "; ") + e;
    journal.clear();
    return text;
}

TEST(TwoDEngine, ViewPositionBoundsAndSteps) {
    C2DEngine engine{refcount_ptr<CUIManager>()};
    EXPECT_EQ(engine.GetViewPosition(), CKyPoint(0, 0));
    // These bounds admit only the origin: the first row's plain move to (5, 5) is refused, and the
    // clamped one in the second row lands on (0, 0).
    EXPECT_EQ(engine.GetViewBounds(), CKyRect(0, 0, 0, 0));
    EXPECT_EQ(engine.GetScrollStep(), CKyPoint(1, 1));

    // Each step acts on the engine as the previous steps left it.
    enum Op { Set, SetClamped, Step, Bounds, Scroll };
    // Scroll directions run clockwise from 0, up, to 7, up and left; others are refused. The
    // second number counts horizontal steps and the third vertical ones, so with steps of 64 by 32
    // the row {4, 0, 2} moves (128, 32) down to (128, 96).
    struct Case {
        Op op;
        CKyRect arg; // a point in x1, y1; a scroll as direction, a, b
        bool result;
        CKyPoint view;
    } cases[] = {
        {Set, {5, 5, 0, 0}, false, {0, 0}},
        {SetClamped, {5, 5, 0, 0}, true, {0, 0}},
        {Step, {64, 32, 0, 0}, true, {0, 0}},
        {Step, {0, 5, 0, 0}, true, {0, 0}}, // not taken: both must be above 0
        {Bounds, {0, 0, 1000, 1000}, true, {0, 0}},
        {Set, {100, 50, 0, 0}, true, {64, 32}},
        {Scroll, {2, 1, 0, 0}, true, {128, 32}},
        {Scroll, {6, 3, 0, 0}, false, {128, 32}}, // would leave the bounds: no move at all
        {Scroll, {4, 0, 2, 0}, true, {128, 96}},
        {Scroll, {3, 1, 1, 0}, true, {192, 128}},
        {Scroll, {7, 1, 1, 0}, true, {128, 96}},
        {Scroll, {1, 1, 1, 0}, true, {192, 64}},
        {Scroll, {5, 1, 1, 0}, true, {128, 96}},
        {Scroll, {0, 0, 3, 0}, true, {128, 0}},
        {Scroll, {8, 1, 1, 0}, false, {128, 0}},
        {Scroll, {-1, 1, 1, 0}, false, {128, 0}},
        // Clamped to the nearest bound, then snapped down to the steps.
        {SetClamped, {-10, 2000, 0, 0}, true, {0, 992}},
        {Set, {1000, 1000, 0, 0}, true, {960, 992}},
        {Set, {1001, 0, 0, 0}, false, {960, 992}},
        // Malformed bounds are ignored; bounds no longer holding the view move it to their corner.
        {Bounds, {10, 0, 9, 100}, true, {960, 992}},
        {Bounds, {0, 0, 2000, 2000}, true, {960, 992}},
        {Bounds, {130, 70, 300, 300}, true, {128, 64}},
        // Snapping goes toward zero on both sides of it.
        {Bounds, {-100, -100, 100, 100}, true, {-64, -96}},
        {Set, {-70, -40, 0, 0}, true, {-64, -32}},
    };
    int line = 0;
    for (const Case& c : cases) {
        ++line;
        // Stays true for the two operations that return nothing, so their rows expect true.
        bool result = true;
        switch (c.op) {
        case Set:
            // The far bound itself is accepted: with bounds up to 1000, (1000, 1000) snaps to
            // (960, 992), which is 15 steps of 64 and 31 of 32, while x 1001 is refused.
            result = engine.SetViewPosition(CKyPoint(c.arg.x1, c.arg.y1), false);
            break;
        case SetClamped:
            result = engine.SetViewPosition(CKyPoint(c.arg.x1, c.arg.y1), true);
            break;
        case Step:
            engine.SetScrollStep(CKyPoint(c.arg.x1, c.arg.y1));
            break;
        case Bounds:
            // May also move the view. Bounds starting at (130, 70) no longer hold (960, 992), so
            // the view goes to that corner and snaps to (128, 64), slightly outside the bounds.
            engine.SetViewBounds(c.arg);
            break;
        case Scroll:
            result = engine.Scroll(c.arg.x1, c.arg.y1, c.arg.x2);
            break;
        }
        EXPECT_EQ(result, c.result) << "step " << line;
        EXPECT_EQ(EnPoint(engine.GetViewPosition()), EnPoint(c.view)) << "step " << line;
    }
    EXPECT_EQ(engine.GetScrollStep(), CKyPoint(64, 32));
    // The bounds are kept as given; snapping applies to the view alone.
    EXPECT_EQ(engine.GetViewBounds(), CKyRect(-100, -100, 100, 100));
}

TEST(TwoDEngine, ElementsOwnTheirImagesAndIdsAreNeverReused) {
    std::vector<std::string> journal;
    auto engine = std::make_unique<C2DEngine>(refcount_ptr<CUIManager>());
    C2DEngineMap* map = engine->GetMap();
    // A local object, so the map must not take ownership of it: the three refused calls below have
    // to leave it to the test.
    NotingImage kept(&journal, "kept", {8, 8});
    // Refused without taking the image.
    EXPECT_EQ(map->AddElement({0, 0}, 0, &kept), 0);
    EXPECT_EQ(map->AddElement({0, 0}, -3, &kept), 0);
    EXPECT_EQ(map->AddElement({0, 0}, 1, nullptr), 0);
    auto* a = new NotingImage(&journal, "a", {8, 8});
    auto* b = new NotingImage(&journal, "b", {8, 8});
    auto* c = new NotingImage(&journal, "c", {8, 8});
    // The first id is 1, since the refused calls used none up; 0 is kept for a refusal.
    EXPECT_EQ(map->AddElement({0, 0}, 1, a), 1);
    EXPECT_EQ(map->AddElement({0, 0}, 2, b), 2);
    EXPECT_EQ(map->AddElement({0, 0}, 1, c), 3);
    EXPECT_EQ(map->GetElement(2), b);
    EXPECT_EQ(map->GetElement(4), nullptr);

    EXPECT_TRUE(map->RemoveElement(2));
    EXPECT_EQ(EnJoin(journal), "b deleted");
    // The calls run while the array is being filled, in the order written, so all six are done
    // before the first result is checked.
    struct Refusal {
        const char* what;
        bool result;
    } refusals[] = {
        {"remove again", map->RemoveElement(2)},      {"remove -1", map->RemoveElement(-1)},
        {"remove unknown", map->RemoveElement(99)},   {"move removed", map->MoveElement(2, 1, {5, 5})},
        {"move -1", map->MoveElement(-1, 1, {5, 5})}, {"move to layer 0", map->MoveElement(1, 0, {5, 5})},
    };
    for (const Refusal& r : refusals)
        EXPECT_FALSE(r.result) << r.what;
    EXPECT_EQ(map->GetElement(2), nullptr);
    // Id 2 is free by now, yet the new element gets 4.
    EXPECT_EQ(map->AddElement({0, 0}, 3, new NotingImage(&journal, "d", {8, 8})), 4);
    // Puts a, id 1, into the layer of d, id 4, so that removing layer 3 deletes both.
    EXPECT_TRUE(map->MoveElement(1, 3, {10, 10}));
    EXPECT_EQ(map->GetElement(1), a);

    // A layer goes with its images, in id order; the rest goes with the engine.
    map->RemoveLayer(3);
    EXPECT_EQ(EnJoin(journal), "a deleted; d deleted");
    EXPECT_EQ(map->AddElement({0, 0}, 3, new NotingImage(&journal, "e", {8, 8})), 5);
    // Clearing does not restart the ids: the next element gets 6.
    map->Clear();
    EXPECT_EQ(EnJoin(journal), "c deleted; e deleted");
    EXPECT_EQ(map->AddElement({0, 0}, 1, new NotingImage(&journal, "f", {8, 8})), 6);
    engine.reset();
    EXPECT_EQ(EnJoin(journal), "f deleted");
}

TEST(TwoDEngine, DrawsLayersBackToFrontClippedToTheArea) {
    std::vector<std::string> journal;
    C2DEngine engine{refcount_ptr<CUIManager>()};
    // Without wider bounds the later move of the view to (20, 20) would be refused.
    engine.SetViewBounds(CKyRect(0, 0, 1000, 1000));
    C2DEngineMap* map = engine.GetMap();
    auto add = [&](const char* name, int32_t layer, CKyPoint at, CKyPoint size = {10, 10}) {
        return map->AddElement(at, layer, new NotingImage(&journal, name, size));
    };
    add("top", 2, {0, 0});
    add("early", 1, {20, 20});
    add("late", 1, {20, 20}); // same position: the later is drawn first
    add("low", 1, {5, 40});
    add("right", 1, {30, 20});
    add("left", 1, {0, 20});
    add("half", 1, {195, 95}, {10, 10});
    add("out", 1, {200, 100});
    add("far", 3, {500, 500}); // a layer wholly outside
    const int32_t moved = add("moved", 4, {50, 90});
    const CKyRect area(100, 50, 300, 150);
    const char* clip = " clip 100,50,300,150";
    // Draws once and returns the notes without their clip text. Only the exact clip of the area is
    // cut out, so an image drawn with another clip keeps it in the text and fails the comparison.
    auto drawn = [&] {
        engine.Draw(nullptr, area);
        std::string text;
        for (std::string& e : journal) {
            const size_t at = e.find(clip);
            if (at != std::string::npos) e.erase(at);
            text += (text.empty() ? "" : "; ") + e;
        }
        journal.clear();
        return text;
    };
    // A screen position is the element's position minus the view's plus the area's corner: low at
    // (5, 40) appears at (105, 90). Inside a layer the order is by y, then x. The image half
    // starts at (295, 145) and crosses the edge, so it is drawn; out would start at (300, 150),
    // just past the area, and is not.
    EXPECT_EQ(drawn(), "left at 100,70; late at 120,70; early at 120,70; right at 130,70; low at 105,90; "
                       "half at 295,145; top at 100,50; moved at 150,140");
    // Nothing changed: the same again.
    EXPECT_EQ(drawn(), "left at 100,70; late at 120,70; early at 120,70; right at 130,70; low at 105,90; "
                       "half at 295,145; top at 100,50; moved at 150,140");
    // Moved to a lower layer: under the layers above, whatever its y.
    EXPECT_TRUE(map->MoveElement(moved, 1, {50, 0}));
    // Id 1 is top, the first element added.
    EXPECT_TRUE(map->RemoveElement(1));
    EXPECT_EQ(EnJoin(journal), "top deleted");
    EXPECT_EQ(drawn(), "moved at 150,50; left at 100,70; late at 120,70; early at 120,70; right at 130,70; "
                       "low at 105,90; half at 295,145");
    // A new view position: what now lies wholly left or above the area is left out.
    EXPECT_TRUE(engine.SetViewPosition(CKyPoint(20, 20), false));
    // With the view at (20, 20), left ends at x 10, low at x 15 and moved at y 10, so they drop
    // out, while out now starts at (280, 130) and comes into the area.
    EXPECT_EQ(drawn(), "late at 100,50; early at 100,50; right at 110,50; half at 275,125; out at 280,130");
}

} // namespace
