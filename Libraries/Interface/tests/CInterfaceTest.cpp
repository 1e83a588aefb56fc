/*
 * Exercises the interface tree and the layered image by reading back what probes and noting images
 * write to one shared journal. Probes note activation, deactivation, drawing and deletion by name;
 * Take() hands back the joined notes and empties the journal, so a test drops its setup notes
 * before the step it checks. A parent owns the children in its slots and deletes them, which is
 * why children are made with new while roots live on the stack. Slots are addressed through
 * pointers to an index, which the adding calls fill in.
 */
#include "Interface/CInterface.h"

#include "Interface/CImageLayer.h"
#include "Interface/CTooltipInfo.h"
#include "InterfTestFixture.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kytest::InterfProbe;
using kytest::InterfTest;
using kytest::NotingImage;

// Gives the edges x1,y1,x2,y2 rather than a size, so a failed comparison shows the coordinates.
std::string IfRectText(const CKyRect& r) {
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + "," + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}

TEST_F(InterfTest, ChildSlotsAreNeverReused) {
    const CKyRect area(0, 0, 100, 100);
    InterfProbe parent(&journal, "parent", nullptr, &area);
    // Slot 0 exists from the start and stays empty until a child is put at the bottom, so the
    // count is one of slots, not of children. The first ordinary child therefore gets index 1.
    EXPECT_EQ(parent.GetChildCount(), 1);
    const int zero = 0;
    EXPECT_EQ(parent.GetChild(&zero), nullptr);

    auto* a = new InterfProbe(&journal, "a", &parent, &area);
    int index = -7;
    parent.AddChildAt(&index, a);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(a->GetParent(), &parent);

    // Refused: the same child again, a child without a parent, null, the parent itself. The index
    // is left as it was.
    InterfProbe orphan(&journal, "orphan", nullptr, &area);
    CInterface* const refusals[] = {a, &orphan, nullptr, &parent};
    for (CInterface* refused : refusals) {
        // The value -7 can be no slot index. It is set again for each candidate, so a write by one
        // refused call cannot pass for the next one's result.
        index = -7;
        parent.AddChildAt(&index, refused);
        EXPECT_EQ(index, -7);
        parent.AddChildBelowAt(&index, refused);
        EXPECT_EQ(index, -7);
    }
    // Still the empty bottom slot and the one of a: a refusal must not grow the list either.
    EXPECT_EQ(parent.GetChildCount(), 2);
    // An ancestor would own itself.
    auto* grandchild = new InterfProbe(&journal, "grandchild", a, &area);
    a->AddChildAt(&index, grandchild);
    index = -7;
    grandchild->AddChildAt(&index, a);
    EXPECT_EQ(index, -7);

    // Removing keeps the slot; an empty slot or one out of range removes nothing.
    const int one = 1, nine = 9, minus = -1;
    journal.clear();
    parent.RemoveChild(&one);
    // Only a notes that it goes off here, where nothing in the tree was ever active; in an active
    // tree the grandchild notes it too. Deleting a takes its own children with it.
    EXPECT_EQ(Take(), "a off, a deleted, grandchild deleted");
    parent.RemoveChild(&one);
    parent.RemoveChild(&nine);
    parent.RemoveChild(&minus);
    EXPECT_EQ(parent.GetChildCount(), 2);
    EXPECT_EQ(parent.GetChild(&one), nullptr);
    EXPECT_EQ(parent.GetChild(&nine), nullptr);
    auto* b = new InterfProbe(&journal, "b", &parent, &area);
    // Slot 1 is empty by now, yet b gets slot 2. An index kept from before a removal thus finds
    // null and never a different child.
    parent.AddChildAt(&index, b);
    EXPECT_EQ(index, 2);
    int found = 0;
    EXPECT_EQ(*parent.FindChild(&found, b), 2);
    // Slots 0 and 1 are empty at this point, but searching for null must not match them; -1 is the
    // answer for whatever is not a child.
    EXPECT_EQ(*parent.FindChild(&found, nullptr), -1);
    EXPECT_EQ(*parent.FindChild(&found, &orphan), -1);
    journal.clear();
}

TEST_F(InterfTest, ChildMovedToAnotherParentLeavesTheOldList) {
    const CKyRect area(0, 0, 100, 100);
    InterfProbe first(&journal, "first", nullptr, &area);
    InterfProbe second(&journal, "second", nullptr, &area);
    auto* child = new InterfProbe(&journal, "child", &first, &area);
    // Made with a parent but never added: accepted anywhere.
    int index = -1;
    // The constructor recorded first as the parent without giving the child a slot there. Adding
    // it is what creates ownership and points GetParent() at the new parent.
    second.AddChildAt(&index, child);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(child->GetParent(), &second);
    // Moved on: the old slot is emptied, so only one parent owns (and deletes) it.
    first.AddChildAt(&index, child);
    // The first list had only its bottom slot so far, so the child lands in slot 1 there as well.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(child->GetParent(), &first);
    const int one = 1;
    EXPECT_EQ(second.GetChild(&one), nullptr);
    EXPECT_EQ(first.GetChild(&one), child);
    journal.clear();
}

TEST_F(InterfTest, DeletedChildEmptiesItsSlot) {
    const CKyRect area(0, 0, 100, 100);
    InterfProbe parent(&journal, "parent", nullptr, &area);
    auto* child = new InterfProbe(&journal, "child", &parent, &area);
    parent.AddChild(child);
    auto* bottom = new InterfProbe(&journal, "bottom", &parent, &area);
    parent.AddChildBelow(bottom);
    // The children are deleted directly, not through RemoveChild. Their slots must become null by
    // this, or the parent's destructor would delete them a second time.
    delete child;
    delete bottom;
    const int zero = 0, one = 1;
    EXPECT_EQ(parent.GetChild(&zero), nullptr);
    EXPECT_EQ(parent.GetChild(&one), nullptr);
    // Slots 0 and 1 both remain, empty.
    EXPECT_EQ(parent.GetChildCount(), 2);
    journal.clear();
}

TEST_F(InterfTest, BottomSlotReplacementDeletesTheOldChild) {
    InterfProbe* top = Root("top", true);
    const CKyRect area(0, 0, 100, 100);
    auto* old = new InterfProbe(&journal, "old", top, &area);
    auto* above = new InterfProbe(&journal, "above", top, &area);
    top->AddChild(above);
    int index = -1;
    // The bottom child always goes to slot 0, although above already holds slot 1.
    top->AddChildBelowAt(&index, old);
    EXPECT_EQ(index, 0);
    auto* replacement = new InterfProbe(&journal, "new", top, &area);
    Take();
    top->AddChildBelowAt(&index, replacement);
    // The old child is switched off and deleted before the new one is activated, so the two are
    // never active together.
    EXPECT_EQ(Take(), "old off, old deleted, new on");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(top->GetChild(&index), replacement);
    EXPECT_EQ(top->GetChildCount(), 2);
    // Drawn bottom slot first.
    GetPresentationManager()->PresentFrame();
    // The drawing order follows the slot index and not the time of adding: the replacement came
    // last but lies in slot 0, so it is drawn before above.
    EXPECT_EQ(Take(), "virtual 0,0,800,600 at 0,0, top draw, new draw, above draw, end virtual");
}

TEST_F(InterfTest, ActivationFollowsTheTree) {
    const CKyRect area(0, 0, 100, 100);
    InterfProbe* top = Root("top", true);
    InterfProbe loose(&journal, "loose", nullptr, &area);
    auto* child = new InterfProbe(&journal, "child", &loose, &area);
    loose.AddChild(child);
    Take();
    // Into an inactive parent: no activation; moved under the active top: activated.
    EXPECT_FALSE(child->IsActive());
    // The move notes no "off", because the child was not active under its old parent.
    top->AddChild(child);
    EXPECT_EQ(Take(), "child on");
    EXPECT_TRUE(child->IsActive());
    auto* grandchild = new InterfProbe(&journal, "grandchild", child, &area);
    child->AddChild(grandchild);
    EXPECT_EQ(Take(), "grandchild on");
    // Inactive interfaces pass nothing on.
    loose.OnActivate(true, false);
    // The child has moved to top, so loose has only empty slots left and is the only one to note
    // anything.
    EXPECT_EQ(Take(), "loose on");
    int slot = -1;
    top->FindChild(&slot, child);
    top->RemoveChild(&slot);
    // Deactivation runs down the whole branch, parent first, before anything is deleted, so each
    // interface hears of it while its children still exist.
    EXPECT_EQ(Take(), "child off, grandchild off, child deleted, grandchild deleted");
}

// An area is taken when 0 <= x1 <= x2 <= 800 and 0 <= y1 <= y2 <= 600. An empty rectangle passes,
// a reversed one does not, and 800 and 600 are allowed as the far edges while 801 and 601 are one
// too many.
TEST_F(InterfTest, AreaRules) {
    struct Case {
        CKyRect r;
        bool taken;
    } cases[] = {
        {{0, 0, 800, 600}, true},   {{10, 20, 10, 20}, true},   {{11, 0, 10, 5}, false},
        {{0, 6, 10, 5}, false},     {{-1, 0, 10, 10}, false},   {{0, -1, 10, 10}, false},
        {{790, 0, 801, 10}, false}, {{0, 590, 10, 601}, false}, {{100, 100, 200, 150}, true},
    };
    // A valid area unlike any of the cases, so that a refused SetArea can be seen to leave the old
    // one in place.
    const CKyRect start(1, 2, 3, 4);
    for (const Case& c : cases) {
        InterfProbe probe(&journal, "p", nullptr, &start);
        EXPECT_EQ(probe.SetArea(&c.r), c.taken) << IfRectText(c.r);
        EXPECT_EQ(*probe.GetArea(), c.taken ? c.r : start) << IfRectText(c.r);
        // The constructor keeps an area it cannot take all zero.
        InterfProbe made(&journal, "m", nullptr, &c.r);
        EXPECT_EQ(*made.GetArea(), c.taken ? c.r : CKyRect()) << IfRectText(c.r);
        // The opaque area starts as a copy of the area, but that alone does not make the interface
        // opaque.
        EXPECT_EQ(*made.GetOpaqueArea(), *made.GetArea());
        EXPECT_FALSE(made.IsOpaque());
    }
    CInterfFullScreen full;
    EXPECT_EQ(*full.GetArea(), CKyRect(0, 0, 800, 600));
    journal.clear();
}

TEST_F(InterfTest, MoveToAndCenterIn) {
    const CKyRect parentArea(100, 100, 300, 200);
    const CKyRect childArea(110, 120, 130, 140);
    struct Case {
        const char* what;
        bool center;
        // Centring uses the whole rectangle, moving only its x1 and y1.
        CKyRect target;
        bool result;
        CKyRect parent, child;
    } cases[] = {
        {"move", false, {0, 0, 0, 0}, true, {0, 0, 200, 100}, {10, 20, 30, 40}},
        // Off the screen: refused, but the child has moved.
        {"move off", false, {700, 550, 0, 0}, false, parentArea, {710, 570, 730, 590}},
        // The centre from the own corner: a rectangle with the same corner centres.
        {"center", true, {100, 100, 400, 300}, true, {150, 150, 350, 250}, {160, 170, 180, 190}},
        // Odd differences truncate toward zero: +1.5 gives 1, -0.5 gives 0.
        {"center odd", true, {0, 0, 203, 99}, true, {101, 100, 301, 200}, {111, 120, 131, 140}},
    };
    // The child starts 10,20 from its parent's corner and follows its shift. In "move off" the
    // shift is 600,450: the parent would end at x 900 and stays, while the child fits at 710,570
    // and goes. In "center" the shift is half the size difference, (300 - 200) / 2 = 50 and (200 -
    // 100) / 2 = 50.
    for (const Case& c : cases) {
        InterfProbe parent(&journal, "parent", nullptr, &parentArea);
        auto* child = new InterfProbe(&journal, "child", &parent, &childArea);
        parent.AddChild(child);
        const bool result =
            c.center ? parent.CenterIn(&c.target) : parent.MoveTo(CKyPoint(c.target.x1, c.target.y1));
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(IfRectText(*parent.GetArea()), IfRectText(c.parent)) << c.what;
        EXPECT_EQ(IfRectText(*child->GetArea()), IfRectText(c.child)) << c.what;
    }
    // Null: the parent's area; a root has none.
    InterfProbe root(&journal, "root", nullptr, &parentArea);
    EXPECT_FALSE(root.CenterIn(nullptr));
    EXPECT_EQ(*root.GetArea(), parentArea);
    auto* inner = new InterfProbe(&journal, "inner", &root, &childArea);
    root.AddChild(inner);
    EXPECT_TRUE(inner->CenterIn(nullptr));
    // Half the size difference is (200 - 20) / 2 = 90 and (100 - 20) / 2 = 40, added to the corner
    // 110,120.
    EXPECT_EQ(IfRectText(*inner->GetArea()), IfRectText(CKyRect(200, 160, 220, 180)));
    journal.clear();
}

TEST_F(InterfTest, InterfaceCursorAndTooltipAtAPoint) {
    const CKyRect area(0, 0, 100, 100);
    InterfProbe parent(&journal, "parent", nullptr, &area);
    // Areas are in screen coordinates, not relative to the parent. The areas of low and high
    // overlap from 40 to 60, and deep lies inside both.
    const CKyRect lowArea(10, 10, 60, 60), highArea(40, 40, 90, 90), deepArea(45, 45, 50, 50),
        outside(150, 150, 200, 200);
    auto* low = new InterfProbe(&journal, "low", &parent, &lowArea);
    auto* high = new InterfProbe(&journal, "high", &parent, &highArea);
    auto* deep = new InterfProbe(&journal, "deep", high, &deepArea);
    auto* away = new InterfProbe(&journal, "away", &parent, &outside);
    parent.AddChild(low);
    parent.AddChild(high);
    high->AddChild(deep);
    parent.AddChild(away);
    refcount_ptr<CImageLayer> own(new CImageLayer), highCursor(new CImageLayer);
    refcount_ptr<CTooltipInfo> ownTip(new CTooltipInfo("own", 0)), deepTip(new CTooltipInfo("deep", 3));
    parent.SetCursor(own);
    high->SetCursor(highCursor);
    parent.SetTooltip(ownTip);
    deep->SetTooltip(deepTip);
    struct Case {
        CKyPoint p;
        // Without the deep search the answer is a direct child or the parent itself; with it the
        // search goes on into the child that was hit.
        CInterface *shallow, *deepest;
        CImageLayer* cursor;
        CTooltipInfo* tip;
    } cases[] = {
        {{5, 5}, &parent, &parent, own.get(), ownTip.get()},
        {{20, 20}, low, low, own.get(), ownTip.get()},
        {{45, 45}, high, deep, highCursor.get(), deepTip.get()}, // the higher slot wins
        {{55, 55}, high, high, highCursor.get(), ownTip.get()},
        // Outside the own area nothing, even where a child lies.
        {{160, 160}, nullptr, nullptr, own.get(), ownTip.get()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parent.GetInterfaceAt(c.p, false), c.shallow) << c.p.x;
        EXPECT_EQ(parent.GetInterfaceAt(c.p, true), c.deepest) << c.p.x;
        // Cursor and tooltip are inherited separately from the nearest interface that has one: at
        // 45,45 deep has its own tooltip but takes the cursor of high. The parent's own serve as
        // the last resort, so they are returned even at 160,160, where no interface is found.
        EXPECT_EQ(parent.GetCursorAt(c.p).get(), c.cursor) << c.p.x;
        EXPECT_EQ(parent.GetTooltipAt(c.p).get(), c.tip) << c.p.x;
    }
    EXPECT_EQ(deepTip->GetPlacement(), 3);
    // A null text is ignored and keeps the old one.
    deepTip->SetText(nullptr);
    EXPECT_EQ(deepTip->GetText().str(), "deep");
    deepTip->SetText("other");
    EXPECT_EQ(deepTip->GetText().str(), "other");
    // SetParent ignores this interface and its direct children.
    high->SetParent(high);
    high->SetParent(deep);
    EXPECT_EQ(high->GetParent(), &parent);
    journal.clear();
}

TEST_F(InterfTest, ImageLayerDrawsByDepth) {
    refcount_ptr<CImageLayer> layer(new CImageLayer);
    const CKyPoint hot(4, 2);
    const CKyRect clip(0, 0, 50, 50);
    // The images are added as 3, 1, 2, so only sorting by z can give the order expected below.
    EXPECT_TRUE(layer->AddImage(new NotingImage(&journal, "three", {8, 8}), &hot, &clip, 3));
    EXPECT_TRUE(layer->AddImage(new NotingImage(&journal, "one", {10, 6}), nullptr, nullptr, 1));
    EXPECT_TRUE(layer->AddImage(new NotingImage(&journal, "two", {5, 5}), &hot, nullptr, 2));
    // A z that is present, and null, are refused: the layer deletes the refused image.
    EXPECT_FALSE(layer->AddImage(new NotingImage(&journal, "spare", {1, 1}), nullptr, nullptr, 2));
    EXPECT_EQ(Take(), "spare deleted");
    EXPECT_FALSE(layer->AddImage(nullptr, nullptr, nullptr, 4));
    EXPECT_EQ(layer->GetCount(), 3u);
    const CKyPoint at(100, 100);
    layer->Draw(nullptr, &at);
    // The hot spot is subtracted from the point: 100 - 4 = 96 and 100 - 2 = 98. The clip stays
    // where it was given, and without one the whole screen is used.
    EXPECT_EQ(Take(), "one at 100,100 size 10,6 clip 0,0,800,600, two at 96,98 size 5,5 clip 0,0,800,600, "
                      "three at 96,98 size 8,8 clip 0,0,50,50");
    layer->RemoveLayer(2);
    EXPECT_EQ(Take(), "two deleted");
    EXPECT_FALSE(layer->Contains(2));
    EXPECT_TRUE(layer->Contains(3));
    // Removing an absent z does nothing, and the freed z can be taken again.
    layer->RemoveLayer(2);
    EXPECT_TRUE(layer->AddImage(new NotingImage(&journal, "again", {1, 1}), nullptr, nullptr, 2));
    layer.reset();
    // The last reference is gone, so the layer deletes its images, in order of z and not of
    // adding.
    EXPECT_EQ(Take(), "one deleted, again deleted, three deleted");
}

} // namespace
