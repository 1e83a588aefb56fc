#include "Interface/CListBoxInterf.h"

#include "InterfPaintHelpers.h"
#include "InterfTestFixture.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CImage2Text.h"
#include "Interface/CListBoxDisplaySurface.h"
#include "Interface/CListBoxDisplayText.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::InterfProbe;
using kytest::InterfRootTest;
using kytest::InterfTest;
using kytest::NotingImage;

constexpr CKyPoint kLbCell{20, 10};
#define kLbRed "\\c255;000;000;"

// The hot key of each navigation slot.
constexpr int kLbKeys[CListBoxInterf::kButtonCount] = {ky::VK_UP,    ky::VK_DOWN,  ky::VK_LEFT,
                                                       ky::VK_RIGHT, ky::VK_PRIOR, ky::VK_NEXT};

std::string LbRectText(const CKyRect& r) {
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + "," + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}

// A display that notes every line it is asked for and shows it as a noting image.
class LbNotingDisplay : public CListBoxInterf::LBDisplay {
public:
    explicit LbNotingDisplay(kytest::InterfJournal* j) : journal(j) {}
    IKyImage2* CreateLineImage(const CKyRect& rect, int line, bool selected) override {
        journal->push_back("line " + std::to_string(line) + (selected ? " selected " : " ") +
                           std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()));
        return new NotingImage(drawJournal, "l" + std::to_string(line),
                               CKyPoint(rect.Width(), rect.Height()));
    }
    kytest::InterfJournal* journal;
    kytest::InterfJournal* drawJournal = journal;
};

// A pushed full-screen root holding a list box at (100, 100) whose functors note "select n",
// "right n" and "double n" in the journal, and its six navigation buttons, each with its arrow or
// page key, to the right of it.
class ListBoxTest : public InterfRootTest {
protected:
    // A list of `columns` x `rows` cells of kLbCell without gaps.
    CListBoxInterf* MakeList(int columns, int rows, int count, bool withButtons = true) {
        const CKyRect area(100, 100, 100 + columns * kLbCell.x, 100 + rows * kLbCell.y);
        return MakeListIn(area, kLbCell, CKyPoint(), CKyPoint(), count, withButtons);
    }

    CListBoxInterf* MakeListIn(const CKyRect& area, const CKyPoint& cell, const CKyPoint& gap,
                               const CKyPoint& inset, int count, bool withButtons) {
        list = new CListBoxInterf(root, &area, cell, gap, inset);
        root->AddChild(list);
        kytest::InterfJournal* j = &journal;
        const auto note = [j](const char* what) {
            return MakeFunctorFn<CListBoxInterf::LineFunctor>(
                [j, what](int n) { j->push_back(std::string(what) + " " + std::to_string(n)); });
        };
        list->SetOnSelection(note("select"));
        list->SetFunctor2(note("right"));
        list->SetElementCount(count);
        if (withButtons) {
            for (int which = 0; which < CListBoxInterf::kButtonCount; ++which) {
                const CKyRect at = CKyRect::FromPosSize(600, 20 + 40 * which, 30, 30);
                buttons[which] = new CButtonInterf(root, &at);
                root->AddChild(buttons[which]);
                buttons[which]->AddHotKey(kLbKeys[which]);
                list->SetButton(buttons[which], which);
            }
        }
        return list;
    }

    // "1" for each enabled navigation button, "0" for each disabled one.
    std::string Enabled() {
        std::string out;
        for (CButtonInterf* b : buttons)
            out += b->IsEnabled() ? '1' : '0';
        return out;
    }

    // The line of the first cell.
    int Top() {
        CKyRect r;
        for (int line = 0; line < list->GetElementCount(); ++line)
            if (list->GetLineRect(line, &r)) return line;
        return -1;
    }

    // The move comes apart: a widget takes one event at a time.
    void Click(int x, int y, bool left = true) {
        Move(x, y);
        Button(left, true, x, y);
        Button(left, false, x, y);
    }

    // The centre of the cell showing the line.
    CKyPoint CellOf(int line) {
        CKyRect r;
        EXPECT_TRUE(list->GetLineRect(line, &r)) << line;
        return CKyPoint((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }

    void DrawFrame() {
        renderer->draws.clear();
        renderer->BeginFrame();
        list->Draw(renderer);
        renderer->EndFrame();
    }

    // What images draw; they may note their deletion until the managers go.
    kytest::InterfJournal drawn;
    CListBoxInterf* list = nullptr;
    CButtonInterf* buttons[CListBoxInterf::kButtonCount] = {};
};

TEST_F(ListBoxTest, GridFitsTheAreaAndLinesLieInTheirCells) {
    const struct {
        const char* name;
        CKyRect area;
        CKyPoint cell, gap;
        int count;
        std::vector<std::string> rects; // of lines 0, 1, ... (empty: not shown)
    } cases[] = {
        // The span is the area plus one gap: 66 + 3 holds three pitches of 23, 46 + 2 four of 12.
        {"3 columns of 10 lines, 4 rows with a gap",
         {100, 100, 166, 146},
         {20, 10},
         {3, 2},
         10,
         {"100,100,120,110", "123,100,143,110", "146,100,166,110", "100,112,120,122", "", "", "", "", "",
          "100,136,120,146"}},
        {"no lines", {100, 100, 166, 146}, {20, 10}, {3, 2}, 0, {}},
        {"area below one cell", {100, 100, 115, 108}, {20, 10}, {2, 2}, 3, {"100,100,117,110", "", ""}},
        {"cell size raised to 1",
         {100, 100, 103, 101},
         {0, -5},
         {0, 0},
         5,
         {"100,100,101,101", "101,100,102,101"}},
    };
    for (const auto& c : cases) {
        MakeListIn(c.area, c.cell, c.gap, CKyPoint(), c.count, true);
        EXPECT_EQ(list->GetSelectedIndex(), c.count > 0 ? 0 : -1) << c.name;
        for (size_t line = 0; line < c.rects.size(); ++line) {
            CKyRect r(1, 1, 1, 1);
            const bool shown = list->GetLineRect(static_cast<int>(line), &r);
            if (c.rects[line].empty()) continue;
            EXPECT_TRUE(shown) << c.name << " line " << line;
            EXPECT_EQ(LbRectText(r), c.rects[line]) << c.name << " line " << line;
        }
        CKyRect r(1, 1, 1, 1);
        EXPECT_FALSE(list->GetLineRect(c.count, &r)) << c.name;
        EXPECT_EQ(r, CKyRect()) << c.name;
        EXPECT_FALSE(list->GetLineRect(-1, &r)) << c.name;
        if (c.count == 0) {
            EXPECT_EQ(Enabled(), "000000") << c.name;
        }
        int index = -1;
        root->RemoveChild(root->FindChild(&index, list));
        for (CButtonInterf*& b : buttons)
            root->RemoveChild(root->FindChild(&index, b));
    }
}

// Keys reach the navigation buttons through the real message loop; each moves the selection,
// scrolls and notifies, or does nothing when its button cannot act.
TEST_F(ListBoxTest, NavigationButtonsMoveScrollAndEnable) {
    const struct {
        const char* name;
        int columns, rows, count;
        bool pageWise;
        std::vector<int> selections; // SetSelectedIndex calls before the key
        int key;                     // 0: none
        int selected, top;
        const char* notes;
        const char* enabled; // row up, row down, left, right, page up, page down
    } cases[] = {
        {"row down to the clamped last line", 3, 4, 10, false, {8}, ky::VK_DOWN, 9, 0, "select 9", "100010"},
        {"row down from the last row is off", 3, 4, 10, false, {9}, ky::VK_DOWN, 9, 0, "", "100010"},
        {"right on the last line is off", 3, 4, 10, false, {9}, ky::VK_RIGHT, 9, 0, "", "100010"},
        {"row down within a column", 3, 4, 10, false, {1}, ky::VK_DOWN, 4, 0, "select 4", "111111"},
        {"row up", 3, 4, 10, false, {4}, ky::VK_UP, 1, 0, "select 1", "011101"},
        {"left at column 0 is off", 3, 4, 10, false, {3}, ky::VK_LEFT, 3, 0, "", "110111"},
        {"right in the last column is off", 3, 4, 10, false, {8}, ky::VK_RIGHT, 8, 0, "", "111011"},
        {"right", 3, 4, 10, false, {7}, ky::VK_RIGHT, 8, 0, "select 8", "111011"},
        {"left", 3, 4, 10, false, {7}, ky::VK_LEFT, 6, 0, "select 6", "110111"},
        {"page down keeps the column, clamped to the last line",
         3,
         2,
         10,
         false,
         {1},
         ky::VK_NEXT,
         7,
         3,
         "select 7",
         "111111"},
        {"page down into a short last row", 3, 2, 10, false, {2}, ky::VK_NEXT, 8, 3, "select 8", "111011"},
        {"page up keeps the column in the first row",
         3,
         2,
         10,
         false,
         {8},
         ky::VK_PRIOR,
         2,
         0,
         "select 2",
         "011001"},
        {"page down in 25 lines showing 10 rows from line 3",
         1,
         10,
         25,
         false,
         {12, 3},
         ky::VK_NEXT,
         13,
         4,
         "select 13",
         "110011"},
        {"page up in 25 lines", 1, 10, 25, false, {24, 13}, ky::VK_PRIOR, 3, 3, "select 3", "110011"},
        {"page up on the first page", 1, 10, 25, false, {5}, ky::VK_PRIOR, 0, 0, "select 0", "010001"},
        {"page-wise page up on the first page is off",
         1,
         10,
         25,
         true,
         {5},
         ky::VK_PRIOR,
         5,
         0,
         "",
         "110001"},
        {"page-wise page down", 1, 10, 25, true, {3}, ky::VK_NEXT, 13, 4, "select 13", "110011"},
        {"page-wise page down on the last page is off",
         1,
         10,
         25,
         true,
         {24, 16},
         ky::VK_NEXT,
         16,
         15,
         "",
         "110010"},
        {"far below scrolls to the last row", 1, 10, 25, false, {20}, 0, 20, 11, "", "110011"},
        {"above scrolls to the first row", 1, 10, 25, false, {20, 5}, 0, 5, 5, "", "110011"},
        {"a line out of range is ignored", 1, 10, 25, false, {20, 25, -1}, 0, 20, 11, "", "110011"},
        {"one line", 3, 2, 1, false, {}, ky::VK_RIGHT, 0, 0, "", "000000"},
    };
    for (const auto& c : cases) {
        MakeList(c.columns, c.rows, c.count);
        list->SetPageWise(c.pageWise);
        for (int s : c.selections)
            list->SetSelectedIndex(s);
        // The list redraws its buttons' states on each change; page-wise judging shows after one.
        list->SetSelectedIndex(list->GetSelectedIndex());
        EXPECT_EQ(Take(), "") << c.name;
        if (c.key) Key(c.key);
        EXPECT_EQ(list->GetSelectedIndex(), c.selected) << c.name;
        EXPECT_EQ(Top(), c.top) << c.name;
        EXPECT_EQ(Take(), c.notes) << c.name;
        EXPECT_EQ(Enabled(), c.enabled) << c.name;
        int index = -1;
        root->RemoveChild(root->FindChild(&index, list));
        for (CButtonInterf*& b : buttons)
            root->RemoveChild(root->FindChild(&index, b));
    }
}

TEST_F(ListBoxTest, ButtonsMustBeChildrenOfTheirParentAndSlotsInRange) {
    MakeList(1, 3, 5, false);
    const CKyRect at(600, 20, 630, 50);
    CButtonInterf loose(root, &at); // never added to the root's list
    loose.AddHotKey(ky::VK_DOWN);
    list->SetButton(&loose, CListBoxInterf::kRowDown);
    auto* stored = new CButtonInterf(root, &at);
    root->AddChild(stored);
    stored->AddHotKey(ky::VK_DOWN);
    list->SetButton(stored, 6);
    list->SetButton(stored, -1);
    Key(ky::VK_DOWN);
    EXPECT_EQ(Take(), "");
    list->SetButton(stored, CListBoxInterf::kRowDown);
    Key(ky::VK_DOWN);
    EXPECT_EQ(Take(), "select 1");
    // Clicked with the mouse as well; a list that is gone is not reached by its old button.
    Click(615, 35);
    EXPECT_EQ(Take(), "select 2");
    int index = -1;
    root->RemoveChild(root->FindChild(&index, list));
    Key(ky::VK_DOWN);
    Click(615, 35);
    EXPECT_EQ(Take(), "");
}

// A navigation button destroyed before its list empties its slot: the list's later updates of the
// buttons' states (which follow every selection and count change) do not reach the freed button.
TEST_F(ListBoxTest, NavigationButtonDestroyedFirstLeavesItsSlotEmpty) {
    MakeList(1, 3, 5, false);
    const CKyRect at(600, 20, 630, 50);
    auto* down = new CButtonInterf(root, &at);
    root->AddChild(down);
    list->SetButton(down, CListBoxInterf::kRowDown);
    EXPECT_TRUE(down->IsEnabled());
    int index = -1;
    root->RemoveChild(root->FindChild(&index, down));
    list->SetSelectedIndex(4);
    list->SetElementCount(8);
    list->SetSelectedIndex(1);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
}

// Cells take presses through the widget messages: a left press selects and notifies (also on the
// selected line), a right press only reports, and a cell beyond the last line does nothing.
TEST_F(ListBoxTest, PressesOnCells) {
    MakeList(3, 2, 10);
    list->SetSelectedIndex(9); // top 6: the second row shows 9 and two empty cells
    EXPECT_EQ(Top(), 6);
    EXPECT_EQ(Take(), "");
    const CKyPoint seven = CellOf(7);
    Click(seven.x, seven.y);
    EXPECT_EQ(Take(), "select 7");
    Click(seven.x, seven.y);
    EXPECT_EQ(Take(), "select 7");
    Click(seven.x, seven.y, false);
    EXPECT_EQ(Take(), "right 7");
    EXPECT_EQ(list->GetSelectedIndex(), 7);
    // The cell right of line 9 shows no line.
    const CKyPoint nine = CellOf(9);
    Click(nine.x + kLbCell.x, nine.y);
    Click(nine.x + kLbCell.x, nine.y, false);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(list->GetSelectedIndex(), 7);
}

TEST_F(ListBoxTest, DoubleClickGoesToItsFunctorElseToTheEnabledDefaultButton) {
    const struct {
        const char* name;
        bool functor, defaultButton, enabled;
        const char* notes;
    } cases[] = {
        {"functor", true, true, true, "select 2, select 2, double 2"},
        {"default button", false, true, true, "select 2, select 2, default clicked"},
        {"disabled default button", false, true, false, "select 2, select 2"},
        {"nothing", false, false, true, "select 2, select 2"},
    };
    for (const auto& c : cases) {
        MakeList(3, 2, 10, false);
        kytest::InterfJournal* j = &journal;
        const CKyRect at(600, 20, 630, 50);
        auto* button = new CButtonInterf(root, &at);
        root->AddChild(button);
        button->SetOnClick(MakeFunctorFn<CBFunctorDispatch0>([j] { j->push_back("default clicked"); }));
        button->SetEnabled(c.enabled);
        if (c.defaultButton) list->SetDefaultButton(button);
        if (c.functor)
            list->SetOnDoubleClick(MakeFunctorFn<CListBoxInterf::LineFunctor>(
                [j](int n) { j->push_back("double " + std::to_string(n)); }));
        const CKyPoint two = CellOf(2);
        Click(two.x, two.y);
        Click(two.x, two.y);
        EXPECT_EQ(Take(), c.notes) << c.name;
        int index = -1;
        root->RemoveChild(root->FindChild(&index, list));
        EXPECT_EQ(button->GetListBox(), nullptr) << c.name;
        root->RemoveChild(root->FindChild(&index, button));
    }
}

// Either may go first: a default button deleted before its list leaves no dangling slot, and one
// replaced as the default no longer answers for the list.
TEST_F(ListBoxTest, DefaultButtonAndListForgetEachOther) {
    MakeList(3, 2, 10, false);
    const CKyRect at(600, 20, 630, 50);
    auto* first = new CButtonInterf(root, &at);
    root->AddChild(first);
    auto* second = new CButtonInterf(root, &at);
    root->AddChild(second);
    kytest::InterfJournal* j = &journal;
    second->SetOnClick(MakeFunctorFn<CBFunctorDispatch0>([j] { j->push_back("second clicked"); }));
    list->SetDefaultButton(first);
    EXPECT_EQ(first->GetListBox(), list);
    list->SetDefaultButton(second);
    EXPECT_EQ(first->GetListBox(), nullptr);
    int index = -1;
    root->RemoveChild(root->FindChild(&index, first));
    const CKyPoint two = CellOf(2);
    Click(two.x, two.y);
    Click(two.x, two.y);
    EXPECT_EQ(Take(), "select 2, select 2, second clicked");
    root->RemoveChild(root->FindChild(&index, second));
    // The slot was cleared by the button: a double click now presses nothing.
    Click(two.x, two.y);
    Click(two.x, two.y);
    EXPECT_EQ(Take(), "select 2, select 2");
}

// Each visible cell shows the line background (the selected one on the selected line) and, inset,
// the display's picture; the background image is centred in the area and drawn first.
TEST_F(ListBoxTest, CellsShowBackgroundsAndLinePicturesInset) {
    list =
        MakeListIn(CKyRect(100, 100, 161, 121), CKyPoint(30, 10), CKyPoint(1, 1), CKyPoint(2, 1), 3, false);
    list->SetLineBackground(true, refcount_ptr<IKyImage2>(new NotingImage(&drawn, "sel", CKyPoint(30, 10))));
    list->SetLineBackground(false,
                            refcount_ptr<IKyImage2>(new NotingImage(&drawn, "norm", CKyPoint(30, 10))));
    list->SetBackground(new NotingImage(&drawn, "bg", CKyPoint(10, 6)));
    auto* display = new LbNotingDisplay(&journal);
    display->drawJournal = &drawn;
    list->SetDisplay(display);
    EXPECT_EQ(Take(), "line 0 selected 26x8, line 1 26x8, line 2 26x8");
    list->SetSelectedIndex(1);
    EXPECT_EQ(Take(), "line 0 26x8, line 1 selected 26x8, line 2 26x8");
    drawn.clear();
    DrawFrame();
    EXPECT_EQ(drawn,
              (kytest::InterfJournal{"bg at 125,107", // ((100 + 161) >> 1) - 5, 110 - 3
                                     "norm at 100,100 size 30,10 clip 100,100,130,110",
                                     "l0 at 102,101 size 26,8 clip 100,100,130,110",
                                     "sel at 131,100 size 30,10 clip 131,100,161,110",
                                     "l1 at 133,101 size 26,8 clip 131,100,161,110",
                                     "norm at 100,111 size 30,10 clip 100,111,130,121",
                                     "l2 at 102,112 size 26,8 clip 100,111,130,121"}));
    // A new area lays the cells out again and centres the background in it.
    drawn.clear();
    const CKyRect moved(200, 100, 261, 121);
    EXPECT_TRUE(list->SetArea(&moved));
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    DrawFrame();
    ASSERT_GE(drawn.size(), 5u);
    EXPECT_EQ(drawn[3], "bg at 225,107");
    // Activated by the stack, the list asks for its lines afresh; the window coming back does not.
    Take();
    interf->PopInterface();
    EXPECT_TRUE(interf->PushInterface(root));
    EXPECT_EQ(Take(), "line 0 26x8, line 1 selected 26x8, line 2 26x8");
    Activate(false);
    Activate(true);
    EXPECT_EQ(rootJournal.back(), "root on window");
    EXPECT_EQ(Take(), "");
    drawn.clear();
    list->SetBackground(nullptr);
    EXPECT_EQ(drawn, kytest::InterfJournal{"bg deleted"});
}

// A composed line draws each listed image at its offset, cut to the line's rectangle and the cell.
TEST_F(ListBoxTest, SurfaceDisplayComposesLinesFromImages) {
    list = MakeListIn(CKyRect(100, 100, 140, 120), CKyPoint(40, 10), CKyPoint(), CKyPoint(2, 2), 2, false);
    kytest::InterfJournal* j = &drawn;
    list->SetDisplay(new CListBoxDisplaySurface(MakeFunctorFn<CListBoxDisplaySurface::Composer>(
        [j](LBoxImageList& out, const CKyRect& rect, int line, bool selected) {
            const std::string name = "i" + std::to_string(line) + (selected ? "s" : "");
            out.emplace_back(refcount_ptr<IKyImage2>(new NotingImage(j, name + "a", CKyPoint(8, 4))),
                             CKyPoint());
            out.emplace_back(refcount_ptr<IKyImage2>(), CKyPoint(1, 1)); // an empty entry is passed over
            // Wider than the line: cut to the rectangle of the line (36 x 6).
            out.emplace_back(refcount_ptr<IKyImage2>(new NotingImage(j, name + "b", CKyPoint(50, 4))),
                             CKyPoint(rect.Width() - 10, 3));
        })));
    drawn.clear();
    DrawFrame();
    EXPECT_EQ(drawn, (kytest::InterfJournal{"i0sa at 102,102 size 8,4 clip 102,102,138,108",
                                            "i0sb at 128,105 size 50,4 clip 102,102,138,108",
                                            "i1a at 102,112 size 8,4 clip 102,112,138,118",
                                            "i1b at 128,115 size 50,4 clip 102,112,138,118"}));
    CKyPoint size;
    LBoxImage image(CKyPoint(36, 6));
    EXPECT_EQ(*image.GetSize(&size), CKyPoint(36, 6));
    EXPECT_EQ(image.GetFrameCount(), 1u);
    list->SetDisplay(new CListBoxDisplaySurface({}));
    drawn.clear();
    DrawFrame();
    EXPECT_EQ(drawn, (kytest::InterfJournal{}));
}

// Text lines are laid out by the fixture font "Normal" (6 pixels a character; a text of n
// characters measures 6n + 1).
class ListBoxTextTest : public ListBoxTest {
protected:
    void SetUp() override {
        ListBoxTest::SetUp();
        ASSERT_TRUE(kytest::RegisterFixtureFonts());
    }

    kytest::ConverterScope m_converter{CColorConversion::RGB565};

    // The pixels a text image of that size and text shows.
    std::vector<uint16_t> Reference(const CKyPoint& size, const char* text) {
        CImage2Text image(size.x, size.y);
        image.SetText(text);
        renderer->draws.clear();
        renderer->BeginFrame();
        const CKyPoint at;
        image.Draw(renderer, &at, nullptr, nullptr, nullptr);
        renderer->EndFrame();
        EXPECT_EQ(renderer->draws.size(), 1u);
        return renderer->draws.empty() ? std::vector<uint16_t>() : renderer->Upload(renderer->draws[0].id);
    }

    static refcount_ptr<CListBoxDisplayText::TextSource> Source(std::vector<std::string> texts) {
        return MakeFunctorFn<CListBoxDisplayText::TextSource>([texts](b_s& out, bool, int line) {
            out = texts[static_cast<size_t>(line) % texts.size()].c_str();
        });
    }
};

TEST_F(ListBoxTextTest, EllipsisCutsUntilTextAndEllipsisAreNarrowerThanTheCell) {
    const struct {
        const char* name;
        int width;
        const char* text;
        const char* ellipsis;
        const char* markup;
        const char* shown;
    } cases[] = {
        {"fits", 40, "abcdef", "...", kLbRed, kLbRed "abcdef"}, // 37 < 40
        {"cut", 40, "abcdefg", "...", kLbRed, kLbRed "abc..."}, // 43; "abc..." 37
        {"exactly the width is cut", 37, "abcdef", "...", kLbRed, kLbRed "ab..."},
        {"no ellipsis, no cut", 20, "abcdefg", "", kLbRed, kLbRed "abcdefg"},
        // Cut from the end of the whole mark-up: only a text cut away entirely reaches it.
        {"everything cut leaves the ellipsis", 10, "abc", "...", "", "..."},
        {"empty text stays empty", 10, "", "...", kLbRed, kLbRed},
    };
    for (const auto& c : cases) {
        list = MakeListIn(CKyRect(100, 100, 100 + c.width, 110), CKyPoint(c.width, 10), CKyPoint(),
                          CKyPoint(), 1, false);
        auto* display = new CListBoxDisplayText(Source({c.text}));
        display->SetEllipsis(c.ellipsis);
        display->SetMarkup(false, c.markup);
        display->SetMarkup(true, c.markup);
        list->SetDisplay(display);
        DrawFrame();
        ASSERT_EQ(renderer->draws.size(), 1u) << c.name;
        const auto d = renderer->draws[0];
        EXPECT_EQ(d.size, CKyPoint(c.width, 10)) << c.name;
        const std::vector<uint16_t> shown = renderer->Upload(d.id);
        EXPECT_EQ(shown, Reference(CKyPoint(c.width, 10), c.shown)) << c.name;
        EXPECT_NE(shown, Reference(CKyPoint(c.width, 10), kLbRed "x")) << c.name;
        int index = -1;
        root->RemoveChild(root->FindChild(&index, list));
    }
}

// The mark-up of the line's state goes before its text; a source set later replaces the first, and
// without one no picture is made.
TEST_F(ListBoxTextTest, MarkupBySelectionAndTextSource) {
    list = MakeListIn(CKyRect(100, 100, 140, 120), CKyPoint(40, 10), CKyPoint(), CKyPoint(), 2, false);
    auto* display = new CListBoxDisplayText({});
    display->SetMarkup(true, "\\c000;000;255;");
    display->SetMarkup(false, "\\c255;000;000;");
    display->SetMarkup(false, nullptr);
    list->SetDisplay(display);
    DrawFrame();
    EXPECT_TRUE(renderer->draws.empty());
    display->SetTextSource(Source({"ab", "cd"}));
    list->SetDisplay(display); // the same display: kept, lines drawn again
    EXPECT_EQ(list->GetDisplay(), display);
    DrawFrame();
    ASSERT_EQ(renderer->draws.size(), 2u);
    const auto first = renderer->draws[0].id, second = renderer->draws[1].id;
    EXPECT_EQ(renderer->Upload(first), Reference(CKyPoint(40, 10), "\\c000;000;255;ab"));
    EXPECT_EQ(renderer->Upload(second), Reference(CKyPoint(40, 10), "\\c255;000;000;cd"));
}

// A line keeps its text image while its cell keeps its size, and gets a new one of the new size
// when the cells change.
TEST_F(ListBoxTextTest, TextImagesFollowTheCellSize) {
    list = MakeListIn(CKyRect(100, 100, 140, 120), CKyPoint(40, 10), CKyPoint(), CKyPoint(), 2, false);
    auto* display = new CListBoxDisplayText(Source({"abcdef"}));
    display->SetMarkup(false, kLbRed);
    display->SetMarkup(true, kLbRed);
    list->SetDisplay(display);
    DrawFrame();
    ASSERT_EQ(renderer->draws.size(), 2u);
    const uint32_t before = renderer->draws[0].id;
    list->SetSelectedIndex(1);
    DrawFrame();
    ASSERT_EQ(renderer->draws.size(), 2u);
    EXPECT_EQ(renderer->draws[0].id, before);
    const CKyRect narrow(100, 100, 125, 120);
    ASSERT_TRUE(list->SetArea(&narrow));
    DrawFrame();
    ASSERT_EQ(renderer->draws.size(), 2u);
    EXPECT_EQ(renderer->draws[0].size, CKyPoint(25, 10));
    const std::vector<uint16_t> narrowed = renderer->Upload(renderer->draws[0].id);
    EXPECT_EQ(narrowed, Reference(CKyPoint(25, 10), kLbRed "abcdef"));
    // The display may go while the cells still show its images.
    list->SetDisplay(new LbNotingDisplay(&journal));
    DrawFrame();
    EXPECT_EQ(renderer->draws.size(), 0u);
}

} // namespace

#undef kLbRed
