/*
 * Builds dialogs from prototypes written as a text script and checks the controls they get, where
 * they stand, how controls are looked up and what is logged when something fails. A test loads the
 * script, creates a dialog below an 800 x 600 root and compares areas, slots and texts. The
 * fixture records loaded images and log lines, and TakeLog hands back the lines gathered so far,
 * so tests call it before a step whose messages they want to see alone. The last test does the
 * same through a popup that builds its dialog itself.
 */
#include "Interface/CDialogInterf.h"

#include "DialogTestFixture.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CInterfManager.h"
#include "Interface/CPictureInterf.h"
#include "Interface/CPopupInterf.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/CToggleButton.h"
#include "Interface/CTooltipInfo.h"
#include "Interface/InterfText.h"
#include "Interface/InterfUtils.h"
#include "KyFile/CLogFile.h"
#include "SampleData/CSampleTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::DialogTest;
using DialogLines = std::vector<std::string>;

// Controls of five kinds written out of order; the pictures come first when built, then the
// buttons, the toggles, the text and the radio group, names ascending within a kind.
const std::string kOrderScript = "DIALOG,DLG_ORDER,0,0,300,200\n"
                                 "BEGIN\n"
                                 "\tRADIO\tRAD_A,TOG_B,TOG_A\n"
                                 "\tTEXT\tTXT_A,10,10,100,30,,\"X130TA0001\",\"\"\n"
                                 "\tTOGGLESD\tTOG_B,10,40,60,60,\"b\",\"\",\"\",\"X130TA0099\"\n"
                                 "\tBUTTONSD\tBTN_Z,10,70,60,90,\"z\",\"X130TA0004\",0,0,2\n"
                                 "\tIMAGE\tPIC_B,0,0,50,50,IMG_B,\"X130TA00011\"\n"
                                 "\tTOGGLESD\tTOG_A,70,40,120,60,\"a\",\"\",\"\",\"\"\n"
                                 "\tIMAGE\tPIC_A,0,0,50,50,IMG_A,\"Plain tip\"\n"
                                 "\tBUTTONSD\tBTN_A,70,70,120,90,\"a\",\"\",0,0,2\n"
                                 "END\n"
                                 "DIALOG,DLG_PLAIN,0,0,300,200\n"
                                 "BEGIN\n"
                                 "\tIMAGE\tPIC_A,0,0,50,50,IMG_A,\"\"\n"
                                 "END\n"
                                 "DIALOG,DLG_CASE,0,0,100,100\n"
                                 "BEGIN\n"
                                 "\tIMAGE\tPIC_A,0,0,50,50,IMG_A,\"\"\n"
                                 "\tIMAGE\tpic_a,0,0,50,50,IMG_A,\"\"\n"
                                 "END\n"
                                 "DIALOG,DLG_BACK,0,0,100,80,BACKGROUND,POINTER,3,4,10,10,90,70,0\n"
                                 "BEGIN\n"
                                 "END\n";

// Copies the names into strings, so that lists compare by content and not by pointer.
std::vector<std::string> DialogControlNames(CDialogInterf* dialog) {
    std::vector<std::string> names;
    for (const char* name : dialog->GetControlNamesInSlotOrder())
        names.push_back(name);
    return names;
}

TEST_F(DialogTest, ControlsAreBuiltInTheOrderOfTheKindPasses) {
    // The log is printed on failure, because a bad line in the script would otherwise show up
    // merely as a false result.
    ASSERT_TRUE(LoadDialogs(kOrderScript)) << ::testing::PrintToString(records.log);
    auto* root = Root("root", true);
    CDialogInterf* dialog = CreateDialogInterf(root, "DLG_ORDER", false, CKyPoint(20, 30), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr) << ::testing::PrintToString(records.log);
    // The radio group refers to TOG_B and TOG_A and comes after both, although the script lists it
    // first.
    EXPECT_EQ(DialogControlNames(dialog),
              (DialogLines{"PIC_A", "PIC_B", "BTN_A", "BTN_Z", "TOG_A", "TOG_B", "TXT_A", "RAD_A"}));
    // 300 x 200 placed at 20,30. A control is shifted by the same corner: BTN_A at 70,70 in the
    // script stands at 90,100.
    EXPECT_EQ(*dialog->GetArea(), CKyRect(20, 30, 320, 230));
    // Placed relative to the dialog's corner; looked up ignoring case.
    EXPECT_EQ(*dialog->GetControl("btn_a")->GetArea(), CKyRect(90, 100, 140, 120));
    EXPECT_EQ(dialog->GetParent(), root);
    EXPECT_STREQ(dialog->GetName(), "DLG_ORDER");
    EXPECT_TRUE(dialog->IsOpaque());
}

TEST_F(DialogTest, BackgroundCursorAndClipAreaFollowThePrototype) {
    ASSERT_TRUE(LoadDialogs(kOrderScript));
    auto* root = Root("root", true);
    // Forgets the pictures loaded so far, so the list below holds just those this dialog asks for.
    records.images.clear();
    CDialogInterf* dialog = CreateDialogInterf(root, "DLG_BACK", false, CKyPoint(100, 50), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr) << ::testing::PrintToString(records.log);
    // The background is requested at the size of the dialog, 100 x 80.
    EXPECT_EQ(records.images, (DialogLines{"BACKGROUND 100x80", "POINTER 32x32"}));
    EXPECT_TRUE(dialog->GetCursor());
    // The script gives 10,10,90,70 relative to the dialog; with the corner at 100,50 this becomes
    // 110,60,190,120.
    EXPECT_EQ(*dialog->GetOpaqueArea(), CKyRect(110, 60, 190, 120));
    // The clip area moves with the dialog.
    ASSERT_TRUE(dialog->MoveTo(CKyPoint(200, 100)));
    EXPECT_EQ(*dialog->GetOpaqueArea(), CKyRect(210, 110, 290, 170));
    // A cursor picture that does not load leaves the dialog without a cursor.
    records.missing.insert("POINTER");
    CDialogInterf* bare = CreateDialogInterf(root, "DLG_BACK", false, CKyPoint(0, 0), nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->GetCursor());
}

TEST_F(DialogTest, CreateDialogInterfExPlacesOrRefusesWithItsMessages) {
    ASSERT_TRUE(LoadDialogs(kOrderScript));
    auto* root = Root("root", true);
    // A size below the prototype's 300 x 200 is refused and a larger one is used. A zero in one
    // direction discards the whole size: 0 x 5 at 5,6 gives the prototype's 305,206 as far corner.
    const CKyPoint tiny(10, 10), zeroWidth(0, 5), larger(400, 300);
    // Centring takes half the space left over: (400 - 300) / 2 and (300 - 200) / 2 are both 50. In
    // the 800 x 600 parent the same sum gives 250 and 200.
    const CKyRect centreIn(0, 0, 400, 300);
    // An empty log marks a case that is to be built, and then area counts. Otherwise the dialog is
    // to be refused and area is unused.
    struct Case {
        const char* what;
        const char* name;
        bool centre;
        CKyPoint position;
        const CKyPoint* size;
        const CKyRect* centreRect;
        DialogLines log;
        CKyRect area; // when built
    } cases[] = {
        {"unknown name", "DLG_NONE", false, {0, 0}, nullptr, nullptr, {"Unknown dialog DLG_NONE"}, {}},
        {"out of the parent",
         "DLG_PLAIN",
         false,
         {600, 500},
         nullptr,
         nullptr,
         {"Dialog DLG_PLAIN is out of bounds"},
         {}},
        // Centred it would fit, but the test is made where it would stand uncentred.
        {"centred, checked uncentred",
         "DLG_PLAIN",
         true,
         {600, 0},
         nullptr,
         nullptr,
         {"Dialog DLG_PLAIN is out of bounds"},
         {}},
        {"smaller than the prototype",
         "DLG_PLAIN",
         false,
         {0, 0},
         &tiny,
         nullptr,
         {"Can't create dialog DLG_PLAIN"},
         {}},
        {"names clashing by case",
         "DLG_CASE",
         false,
         {0, 0},
         nullptr,
         nullptr,
         {"Can't create dialog DLG_CASE"},
         {}},
        {"a size with a zero takes the prototype's",
         "DLG_PLAIN",
         false,
         {5, 6},
         &zeroWidth,
         nullptr,
         {},
         {5, 6, 305, 206}},
        {"a larger size", "DLG_PLAIN", false, {5, 6}, &larger, nullptr, {}, {5, 6, 405, 306}},
        {"centred in the parent", "DLG_PLAIN", true, {0, 0}, nullptr, nullptr, {}, {250, 200, 550, 400}},
        {"centred in a rectangle", "DLG_PLAIN", true, {0, 0}, nullptr, &centreIn, {}, {50, 50, 350, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value no slot can have, so that an index written by a failed call would show.
        int index = -7;
        const int before = root->GetChildCount();
        CDialogInterf* dialog =
            CreateDialogInterfEx(root, c.name, c.centre, c.position, c.size, &index, c.centreRect);
        EXPECT_EQ(TakeLog(), c.log);
        if (!c.log.empty()) {
            EXPECT_EQ(dialog, nullptr);
            EXPECT_EQ(index, -7);
            // A refused dialog must leave no child behind in the parent.
            EXPECT_EQ(root->GetChildCount(), before);
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(*dialog->GetArea(), c.area);
        // The index handed back is the slot of the new dialog in its parent.
        EXPECT_EQ(root->GetChild(&index), dialog);
    }
    // A null parent and an empty name are refused without a message, unlike an unknown name, which
    // is logged.
    EXPECT_EQ(CreateDialogInterfEx(nullptr, "DLG_PLAIN", false, CKyPoint(0, 0), nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateDialogInterfEx(root, "", false, CKyPoint(0, 0), nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(DialogTest, TypedLookupsLogMissingAndInvalidControls) {
    ASSERT_TRUE(LoadDialogs(kOrderScript));
    auto* root = Root("root", true);
    CDialogInterf* dialog = CreateDialogInterf(root, "DLG_ORDER", false, CKyPoint(0, 0), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // Drops whatever was logged while building, so that the checks below see messages of the
    // lookups alone.
    TakeLog();
    EXPECT_NE(FindButton(dialog, "BTN_A"), nullptr);
    EXPECT_NE(FindToggleButton(dialog, "tog_a"), nullptr);
    EXPECT_NE(FindPicture(dialog, "PIC_B"), nullptr);
    EXPECT_NE(FindTextBox(dialog, "TXT_A"), nullptr);
    EXPECT_NE(FindRadioButton(dialog, "RAD_A"), nullptr);
    EXPECT_TRUE(TakeLog().empty());

    // The control exists but is a toggle, so the typed lookup logs it as invalid and gives null.
    // The untyped lookup on the next line still finds it.
    EXPECT_EQ(FindButton(dialog, "TOG_A"), nullptr);
    EXPECT_NE(dynamic_cast<CToggleButton*>(dialog->GetControl("TOG_A")), nullptr);
    EXPECT_EQ(FindTextBox(dialog, "NOPE"), nullptr);
    // A null name is treated as an empty one, which is why the last message has two spaces in a
    // row.
    EXPECT_EQ(FindSpinButton(dialog, nullptr), nullptr);
    EXPECT_EQ(TakeLog(), (DialogLines{"AUTODIALOG: Invalid control TOG_A in DLG_ORDER",
                                      "AUTODIALOG: Missing control NOPE in DLG_ORDER",
                                      "AUTODIALOG: Missing control  in DLG_ORDER"}));

    // A removed control is gone for good; its slot stays and the others keep theirs.
    CInterface* text = dialog->GetControl("TXT_A");
    // Counted before the removal: the slot is kept, so the number of children must not drop and
    // the indices of the other controls stay valid.
    const int slots = dialog->GetChildCount();
    EXPECT_TRUE(dialog->RemoveControl("btn_z"));
    // The control is already gone, and removing it again is refused rather than treated as
    // success.
    EXPECT_FALSE(dialog->RemoveControl("BTN_Z"));
    EXPECT_EQ(dialog->GetControl("BTN_Z"), nullptr);
    EXPECT_EQ(dialog->GetChildCount(), slots);
    EXPECT_EQ(dialog->GetControl("TXT_A"), text);
    auto* extra = new CInterface(dialog, dialog->GetArea());
    // Names are unique ignoring case, so "txt_a" clashes with TXT_A. A refused control is not
    // taken over, and the test has to delete it.
    EXPECT_FALSE(dialog->AddControl("txt_a", extra));
    delete extra;
}

TEST_F(DialogTest, AddDialogControlTakesOneControlOfAPrototype) {
    ASSERT_TRUE(LoadDialogs(kOrderScript));
    auto* root = Root("root", true);
    // This prototype has no controls of its own, so what the dialog holds later comes from
    // AddDialogControl.
    CDialogInterf* dialog = CreateDialogInterf(root, "DLG_BACK", false, CKyPoint(10, 10), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // Placed relative to the dialog that receives it and not to the one it was written for:
    // 0,0,50,50 becomes 10,10,60,60.
    ASSERT_TRUE(AddDialogControl(dialog, "DLG_ORDER", "PIC_A"));
    EXPECT_EQ(*dialog->GetControl("PIC_A")->GetArea(), CKyRect(10, 10, 60, 60));
    EXPECT_FALSE(AddDialogControl(dialog, "DLG_ORDER", "pic_a"));
    // Prototype names compare with case.
    EXPECT_FALSE(AddDialogControl(dialog, "DLG_ORDER", "pic_b"));
    // PIC_B exists in DLG_ORDER and is not yet in this dialog, so the spelling in small letters is
    // the one reason for both refusals.
    EXPECT_FALSE(AddDialogControl(dialog, "dlg_order", "PIC_B"));
    EXPECT_TRUE(TakeLog().empty());
}

// Tooltips and text-box texts holding a 10-character text identifier show the text of the table;
// an identifier without a text is logged and stays; other texts stay without a message.
TEST_F(DialogTest, TooltipTextsResolveTextIdentifiers) {
    // Holds texts for two of the identifiers in the script. X130TA0099 is left out on purpose to
    // bring about the message checked at the end.
    CSampleTable table;
    std::string error;
    ASSERT_TRUE(table.ParseCsv("TXT_ID:C:10,TEXT:C:254\nX130TA0001,Tab\nX130TA0004,Space\n", "Tapp", error))
        << error;
    ASSERT_TRUE(table.WriteDbf(dir / "Tapp.dbf", error)) << error;
    // The table gets a log file of its own, apart from the lines that TakeLog returns.
    CLogFile textLog((dir / "Text.log").c_str());
    ASSERT_TRUE(LoadInterfText("Tapp.dbf", dir.Path().c_str(), &textLog).first);
    ASSERT_TRUE(LoadDialogs(kOrderScript));
    auto* root = Root("root", true);
    CDialogInterf* dialog = CreateDialogInterf(root, "DLG_ORDER", false, CKyPoint(0, 0), nullptr, nullptr);
    // Released before the texts are read: they were filled in while the dialog was built and must
    // not depend on the table afterwards. Standing before the assertion, the release also happens
    // when the dialog could not be created.
    ReleaseInterfText();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(FindTextBox(dialog, "TXT_A")->GetString(), "Tab");
    EXPECT_EQ(dialog->GetControl("BTN_Z")->GetTooltip()->GetText().str(), "Space");
    EXPECT_EQ(dialog->GetControl("TOG_B")->GetTooltip()->GetText().str(), "X130TA0099");
    // With 11 characters this is one too long for an identifier, so it is shown as it stands and
    // not reported, although its first ten match an entry of the table.
    EXPECT_EQ(dialog->GetControl("PIC_B")->GetTooltip()->GetText().str(), "X130TA00011");
    EXPECT_EQ(dialog->GetControl("PIC_A")->GetTooltip()->GetText().str(), "Plain tip");
    // The toggle's inner button shows the toggle's tooltip too: each holder is resolved, so the
    // missing text is reported for both.
    EXPECT_EQ(TakeLog(), (DialogLines{"InterfUtils: Error tooltip not found 'X130TA0099'",
                                      "InterfUtils: Error tooltip not found 'X130TA0099'"}));
}

// A popup whose dialog cannot be built is an empty popup, hiding nothing, and says why.
TEST_F(DialogTest, PopupOverAnUnbuildableDialogIsEmpty) {
    ASSERT_TRUE(LoadDialogs(kOrderScript));
    Root("root", true);
    for (const char* name : {"DLG_CASE", "DLG_NONE"}) {
        SCOPED_TRACE(name);
        auto* popup = new CPopupInterf(name, nullptr, nullptr);
        EXPECT_EQ(popup->GetDialog(), nullptr);
        EXPECT_FALSE(popup->IsOpaque());
        // Building may log its own reason first, such as an unknown dialog name, so just the last
        // line is compared; that one names the dialog the popup wanted.
        const DialogLines log = TakeLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), std::string("Can't create dialog ") + name);
        // Pushed although it is empty: mouse and key input must pass through a popup without a
        // dialog and cause no failure.
        ASSERT_TRUE(interf->PushInterface(popup));
        Move(100, 100);
        Button(true, true, 100, 100);
        Button(true, false, 100, 100);
        Key(27);
        // Taking the popup off the stack does not delete it; the test still owns it and does so
        // itself.
        EXPECT_TRUE(interf->RemoveInterface(popup));
        delete popup;
    }
    // Built, the popup shows the dialog centred and takes its cursor.
    auto* popup = new CPopupInterf("DLG_BACK", nullptr, nullptr);
    ASSERT_NE(popup->GetDialog(), nullptr);
    // 100 x 80 centred in 800 x 600: (800 - 100) / 2 = 350 and (600 - 80) / 2 = 260.
    EXPECT_EQ(*popup->GetDialog()->GetArea(), CKyRect(350, 260, 450, 340));
    EXPECT_EQ(popup->GetCursor(), popup->GetDialog()->GetCursor());
    EXPECT_TRUE(popup->IsOpaque());
    // The popup answers with the opaque area of its dialog, 10,10,90,70 shifted by 350,260.
    EXPECT_EQ(*popup->GetOpaqueArea(), CKyRect(360, 270, 440, 330));
    delete popup;
}

} // namespace
