#include "Interface/CFlatMapInterf.h"

#include "Display2/CFlatMap.h"
#include "InterfTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kytest::InterfProbe;
using kytest::InterfTest;

// Stands for the iso view: a centring is noted and, as the view's scroll listener does, moves the
// flat map's view.
class FmNavigator : public IFlatMapNavigator {
public:
    explicit FmNavigator(CFlatMap& m) : map(m) {}
    void CenterOn(const CKyPoint& cell) override {
        centred.push_back(cell);
        map.SetView(cell, 0, 0);
    }
    bool IsActive() override { return active; }
    bool IsInversed() override { return inversed; }

    CFlatMap& map;
    std::vector<CKyPoint> centred;
    bool active = true;
    bool inversed = false;
};

// A 48 x 48 flat map in a 200 x 100 element at (100, 100) over a probe child of the same area, on
// a pushed full-screen root; the view starts on (20, 20).
class FlatMapInterfTest : public InterfTest {
protected:
    void SetUp() override {
        InterfTest::SetUp();
        map = std::make_unique<CFlatMap>(CKyPoint(48, 48));
        navigator = std::make_unique<FmNavigator>(*map);
        InterfProbe* root = Root("root", true);
        widget = new CFlatMapInterf(root, &area, map.get());
        root->AddChild(widget);
        widget->AddChild(new InterfProbe(&journal, "under", widget, &area));
        map->SetView({20, 20}, 0, 0);
        Take();
    }
    // What reached the probe under the element, apart from the root's own notes.
    std::string UnderNotes() {
        std::string notes;
        for (const std::string& line : journal)
            if (line.rfind("under ", 0) == 0) notes += (notes.empty() ? "" : ", ") + line;
        journal.clear();
        return notes;
    }
    CKyPoint Cell(const CKyPoint& screen) {
        CKyPoint cell;
        EXPECT_TRUE(widget->ScreenToCell(screen, &cell));
        return cell;
    }

    const CKyRect area{100, 100, 300, 200};
    void TearDown() override {
        ReleaseManagers();
        navigator.reset();
        map.reset();
        InterfTest::TearDown();
    }

    // Made once the presentation manager exists, so that the texture registers.
    std::unique_ptr<CFlatMap> map;
    CFlatMapInterf* widget = nullptr;
    std::unique_ptr<FmNavigator> navigator;
};

TEST_F(FlatMapInterfTest, TextureDrawnWithTheViewPointAtTheMiddle) {
    map->SetView({20, 20}, 2, -1);
    GetPresentationManager()->PresentFrame();
    ASSERT_FALSE(renderer->draws.empty());
    const auto& draw = renderer->draws.back();
    // CellToTexture(20, 20) is (97, 40) in the 192 x 96 texture; with the offset (2, -1) the point
    // (99, 39) lands at the area's middle (200, 150).
    EXPECT_EQ(draw.position, CKyPoint(200 - 99, 150 - 39));
    EXPECT_TRUE(draw.clipped);
    EXPECT_EQ(draw.clip, area);
    EXPECT_EQ(UnderNotes(), "under draw");

    CKyPoint screen;
    ASSERT_TRUE(widget->CellToScreen({20, 20}, &screen));
    EXPECT_EQ(screen, CKyPoint(198, 151));
    for (const CKyPoint cell : {CKyPoint{20, 20}, CKyPoint{0, 47}, CKyPoint{30, 5}}) {
        ASSERT_TRUE(widget->CellToScreen(cell, &screen));
        EXPECT_EQ(Cell(screen), cell);
    }
    // The minimap's frame spans 40 x 34 pixels between these cells.
    CKyPoint corner;
    widget->CellToScreen({0, 0}, &corner);
    widget->CellToScreen({27, 7}, &screen);
    EXPECT_EQ(screen - corner, CKyPoint(40, 34));
}

TEST_F(FlatMapInterfTest, MouseSteersTheView) {
    const CKyRect deadZone(100, 100, 120, 120);
    struct Step {
        char what; // 'd' press, 'u' release, 'm' move
        int x, y;
    };
    struct Case {
        const char* name;
        bool active, inversed;
        std::vector<Step> steps;
        std::vector<CKyPoint> centred; // {} : none
        const char* under;
    };
    // In the middle (200, 150) lies the view's cell (20, 20); 8 pixels to the right is two cells
    // further along x and two back along y.
    const Case cases[] = {
        {"click", true, false, {{'d', 200, 150}, {'u', 200, 150}}, {{20, 20}}, ""},
        {"click elsewhere", true, false, {{'d', 160, 130}, {'u', 160, 130}}, {{0, 20}}, ""},
        {"drag", true, false, {{'d', 200, 150}, {'m', 208, 150}, {'u', 208, 150}}, {{18, 22}}, ""},
        {"drag inversed", true, true, {{'d', 200, 150}, {'m', 208, 150}, {'u', 208, 150}}, {{22, 18}}, ""},
        {"move back to the press point still drags",
         true,
         false,
         {{'d', 200, 150}, {'m', 208, 150}, {'m', 200, 150}, {'u', 200, 150}},
         {{18, 22}, {20, 20}},
         ""},
        {"a move without moving is no drag",
         true,
         false,
         {{'d', 200, 150}, {'m', 200, 150}, {'u', 200, 150}},
         {{20, 20}},
         ""},
        {"release outside the map", true, false, {{'d', 295, 105}, {'u', 295, 105}}, {}, ""},
        {"press in a dead zone",
         true,
         false,
         {{'d', 110, 110}, {'u', 110, 110}},
         {},
         "under button 513 110,110, under button 514 110,110"},
        {"inactive",
         false,
         false,
         {{'d', 200, 150}, {'u', 200, 150}},
         {},
         "under move 200,150, under button 513 200,150, under button 514 200,150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->SetView({20, 20}, 0, 0);
        navigator->centred.clear();
        navigator->active = c.active;
        navigator->inversed = c.inversed;
        widget->SetNavigator(navigator.get(), &deadZone);
        Take();
        for (const Step& s : c.steps) {
            if (s.what == 'm')
                Move(s.x, s.y);
            else
                Button(true, s.what == 'd', s.x, s.y);
        }
        EXPECT_EQ(navigator->centred, c.centred);
        EXPECT_EQ(UnderNotes(), c.under);
        EXPECT_EQ(interf->GetCapture(), nullptr);
    }
}

TEST_F(FlatMapInterfTest, DragStopsAtTheMapsEdgeAndEndsWhenTheButtonIsLost) {
    widget->SetNavigator(navigator.get());
    map->SetView({1, 46}, 0, 0);
    Button(true, true, 200, 150);
    EXPECT_EQ(interf->GetCapture(), widget);
    Move(240, 150); // ten cells along x and back along y: clamped to the map
    EXPECT_EQ(navigator->centred, std::vector<CKyPoint>({{0, 47}}));
    // The button goes up outside the window: the next move ends the drag and frees the capture.
    PushButton(kytest::Button::Left, false, 900, 900);
    journal.clear();
    Move(250, 150);
    EXPECT_EQ(navigator->centred.size(), 1u);
    EXPECT_EQ(interf->GetCapture(), nullptr);
}

TEST_F(FlatMapInterfTest, WithoutANavigatorInputGoesToTheChildren) {
    Button(true, true, 200, 150);
    Move(210, 150);
    Button(true, false, 210, 150);
    EXPECT_EQ(UnderNotes(),
              "under move 200,150, under button 513 200,150, under move 210,150, under button 514 210,150");
}

} // namespace
