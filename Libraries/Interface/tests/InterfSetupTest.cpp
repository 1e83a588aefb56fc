/*
 * Checks the functions that look up a dialog's control by name and fit it with callbacks, displays
 * or limits, and those that build a list row from pictures and text. The fixture builds one dialog
 * by hand on a pushed root and gives it the registry's log, so each test calls a set-up function
 * and then reads the control's state and the lines from TakeLog. Taking the lines also empties
 * them, which keeps one call's messages out of the next check. The image list test needs no dialog
 * and runs without the fixture.
 */
#include "Interface/InterfSetup.h"

#include "DialogTestFixture.h"
#include "Display2/IKyImage2.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CEditBoxInterf.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CImage2Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::DialogTest;
using SetupLines = std::vector<std::string>;

// A dialog made by hand under the registry's log, with a list box, a button and a toggle.
class SetupTest : public DialogTest {
protected:
    // The registry has to be loaded before the dialog is built, because the dialog takes its error
    // log from it. The script's DLG_A merely gives the registry something to load; DLG_SET is made
    // here and is not in the script.
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(LoadDialogs("DIALOG,DLG_A,0,0,9,9\nBEGIN\nEND\n"));
        auto* root = Root("root", true);
        const CKyRect area(0, 0, 400, 300);
        dialog = new CDialogInterf(root, &area, area, "DLG_SET", registry->GetErrorLog());
        root->AddChild(dialog);
        const CKyRect listArea(10, 10, 210, 110), buttonArea(220, 10, 300, 30);
        list = new CListBoxInterf(dialog, &listArea, CKyPoint(200, 10), CKyPoint(0, 0), CKyPoint(0, 0));
        ASSERT_TRUE(dialog->AddControl("LST", list));
        ASSERT_TRUE(dialog->AddControl("BTN", new CButtonInterf(dialog, &buttonArea)));
        ASSERT_TRUE(dialog->AddControl("TGL", new CToggleButton(dialog, &buttonArea)));
        ASSERT_TRUE(dialog->AddControl("EDT", new CEditBoxInterf(dialog, &buttonArea)));
    }

    // Plain pointers that the fixture does not delete: the dialog was handed to the root with
    // AddChild, and the list to the dialog with AddControl.
    CDialogInterf* dialog = nullptr;
    CListBoxInterf* list = nullptr;
};

// Each set-up function on a missing control and on a control of another type: the lookup's
// message, then its own, with the control's and the given dialog's names; null, nothing attached.
TEST_F(SetupTest, MissingOrMistypedControlsLogTwoMessages) {
    const auto none0 = refcount_ptr<CBFunctorDispatch0>();
    struct Case {
        const char* what;
        std::function<CInterface*(const char*)> call;
        const char* own;
    } cases[] = {
        {"button", [&](const char* n) { return SetButtonCallback(dialog, n, none0, 13, "DLG_NAMED"); },
         "Can't find button %s from interface DLG_NAMED"},
        {"toggle", [&](const char* n) { return SetToggleCallback(dialog, n, {}, 13, "DLG_NAMED"); },
         "Can't find toggle %s from interface DLG_NAMED"},
        {"radio", [&](const char* n) { return SetRadioCallback(dialog, n, {}, "DLG_NAMED"); },
         "Can't find radio button %s from interface DLG_NAMED"},
        {"text list", [&](const char* n) { return SetupListBoxText(dialog, n, {}, true, "DLG_NAMED"); },
         "InterfUtils: Can't find lbox %s in interface DLG_NAMED"},
        {"picture list", [&](const char* n) { return SetupListBoxSurface(dialog, n, {}, "DLG_NAMED"); },
         "InterfUtils: Can't find lbox %s in interface DLG_NAMED"},
        {"list callback", [&](const char* n) { return SetListBoxCallback(dialog, n, {}, "DLG_NAMED"); },
         "InterfUtils: Can't find lbox %s in interface DLG_NAMED"},
        {"spin", [&](const char* n) { return SetSpinButtonCallback(dialog, n, {}, "DLG_NAMED"); },
         "Can't find spin button %s from interface DLG_NAMED"},
        {"edit", [&](const char* n) { return SetupEditBox(dialog, n, 5, 12, "DLG_NAMED"); },
         "Can't find edit box %s from interface DLG_NAMED"},
    };
    // Eight functions meet five names each. A name that fits the function's type gives a control
    // and has to leave the log empty; the others have to give null and exactly two lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"NOPE", "BTN", "TGL", "LST", "EDT"}) {
            // The expected text is a format with one %s for the control's name, so "Can't find
            // button %s from interface DLG_NAMED" with LST becomes "Can't find button LST from
            // interface DLG_NAMED".
            const std::string own = [&] {
                char line[128];
                std::snprintf(line, sizeof(line), c.own, name);
                return std::string(line);
            }();
            CInterface* got = c.call(name);
            const SetupLines log = TakeLog();
            if (got) {
                EXPECT_TRUE(log.empty()) << name;
                continue;
            }
            // The two messages name the dialog differently: the lookup uses the dialog's own name,
            // DLG_SET, while the set-up function uses the name passed to it, DLG_NAMED. Keeping
            // the two names apart shows which message took which.
            const std::string lookup =
                std::string(name) == "NOPE"
                    ? "AUTODIALOG: Missing control NOPE in DLG_SET"
                    : "AUTODIALOG: Invalid control " + std::string(name) + " in DLG_SET";
            // Comparing whole vectors also fixes the order, the lookup's line first, and rules out
            // a third message.
            EXPECT_EQ(log, (SetupLines{lookup, own})) << name;
        }
    }
    // A null dialog answers null at once, without a message.
    EXPECT_EQ(SetButtonCallback(nullptr, "BTN", none0, 0, "X"), nullptr);
    EXPECT_EQ(SetListBoxCallback(nullptr, "LST", {}, "X"), nullptr);
    EXPECT_TRUE(TakeLog().empty());
}

// The control was added as "EDT" and is asked for as "edt", so this also holds the lookup to
// ignoring case.
TEST_F(SetupTest, EditBoxTakesFilterAndLength) {
    CEditBoxInterf* edit = SetupEditBox(dialog, "edt", 4, 20, "DLG_SET");
    ASSERT_EQ(edit, FindEditBox(dialog, "EDT"));
    EXPECT_EQ(edit->GetFilter(), 4);
    EXPECT_EQ(edit->GetMaxLength(), 20);
    EXPECT_TRUE(TakeLog().empty());
}

// A second text set-up must change the source inside the existing display and not make a new
// display. The table then covers how a selection survives a change of the element count.
TEST_F(SetupTest, ListBoxTextDisplayIsKeptAndResizeKeepsTheNearestLine) {
    int firstCalls = 0, secondCalls = 0;
    auto first = MakeFunctorFn<CListBoxDisplayText::TextSource>([&](b_s& t, bool, int) {
        ++firstCalls;
        t = b_s("first");
    });
    auto second = MakeFunctorFn<CListBoxDisplayText::TextSource>([&](b_s& t, bool, int) {
        ++secondCalls;
        t = b_s("second");
    });
    ASSERT_EQ(SetupListBoxText(dialog, "LST", first, false, "DLG_SET"), list);
    auto* display = list->GetDisplay();
    ASSERT_NE(dynamic_cast<CListBoxDisplayText*>(display), nullptr);
    ASSERT_EQ(SetupListBoxText(dialog, "lst", second, true, "DLG_SET"), list);
    EXPECT_EQ(list->GetDisplay(), display);
    // Set-up may already have asked for texts, so both counts start again from zero and cover just
    // the line image made next.
    firstCalls = secondCalls = 0;
    // The image itself is not looked at and is deleted at once; making it is what calls the text
    // source.
    delete display->CreateLineImage(CKyRect(0, 0, 200, 10), 0, false);
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1);
    // A picture display replaces the text display.
    ASSERT_EQ(SetupListBoxSurface(dialog, "LST", {}, "DLG_SET"), list);
    // The list is asked for its display again, since the old pointer need not outlive the
    // replacement.
    EXPECT_EQ(dynamic_cast<CListBoxDisplayText*>(list->GetDisplay()), nullptr);
    EXPECT_TRUE(TakeLog().empty());

    // Shrinking 10 lines to 5 moves selection 7 to the last line, 4, while 3 still exists and
    // stays. No lines at all leave -1, and growing from 3 to 8 keeps 2.
    struct Case {
        int count, selected, resizedTo, expected;
    } cases[] = {
        {10, 7, 5, 4},
        {10, 3, 5, 3},
        {10, 7, 0, -1},
        {3, 2, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " to " + std::to_string(c.resizedTo));
        list->SetElementCount(c.count);
        // The count has to be set first, so that the index names an existing line; the assertion
        // makes sure the selection was taken before the resize is judged.
        list->SetSelectedIndex(c.selected);
        ASSERT_EQ(list->GetSelectedIndex(), c.selected);
        ResizeListBox(list, c.resizedTo);
        EXPECT_EQ(list->GetElementCount(), c.resizedTo);
        EXPECT_EQ(list->GetSelectedIndex(), c.expected);
    }
}

// The entries are expected in the order picture, text, outline. The picture keeps the point it was
// given, the text sits at its rectangle's top left corner, and the outline at that of the outer
// rectangle.
TEST(InterfImageList, FunctionsAppendAtTheirPlaces) {
    LBoxImageList list;
    refcount_ptr<IKyImage2> picture(new CImage2Fill(8, 8));
    const CKyRect outline(0, 0, 60, 20), textRect(5, 4, 55, 16);
    ASSERT_TRUE(AddImageWithText(list, outline, picture, CKyPoint(2, 3), "Text", textRect, true, 0xFF0000));
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ(it->first, picture);
    EXPECT_EQ(it->second, CKyPoint(2, 3));
    ++it;
    EXPECT_NE(dynamic_cast<CImage2Text*>(it->first.get()), nullptr);
    EXPECT_EQ(it->second, CKyPoint(5, 4));
    CKyPoint size;
    it->first->GetSize(&size);
    // The text image is as large as its rectangle: 55 - 5 = 50 wide and 16 - 4 = 12 high.
    EXPECT_EQ(size, CKyPoint(50, 12));
    ++it;
    EXPECT_NE(dynamic_cast<CImage2Outline*>(it->first.get()), nullptr);
    EXPECT_EQ(it->second, CKyPoint(0, 0));

    list.clear();
    // With the flag false no outline entry is added, so the two calls leave two entries and not
    // four.
    EXPECT_TRUE(AddImageWithOutline(list, outline, picture, CKyPoint(1, 1), false, 0));
    EXPECT_TRUE(AddTextWithOutline(list, outline, "T", textRect, false, 0));
    EXPECT_EQ(list.size(), 2u);
    // A text image of no size cannot be made.
    EXPECT_FALSE(AddTextWithOutline(list, outline, "T", CKyRect(5, 5, 5, 9), true, 0));
    EXPECT_EQ(list.size(), 2u);
}

} // namespace
