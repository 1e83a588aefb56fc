/*
 * Builds dialogs from script text with stub loaders and checks the widgets, image requests and
 * control order that result. The fixture writes one script to a temporary directory, loads it into
 * a CAutoDialog and builds DLG_MAKE under a full-screen root, so the tests start from a finished
 * dialog. The image stub notes its requests during that build, and a test can read sizes and
 * creation order from the list afterwards. The last test loads the sample script into a second
 * CAutoDialog and compares slot order. Expected numbers follow from the script fields, so a change
 * to the script must be carried into them.
 */
#include "Interface/CAutoDialog.h"

#include "InterfTestFixture.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CEditBoxInterf.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CListBoxInterf.h"
#include "Interface/CPictureInterf.h"
#include "Interface/CRadioButtonInterf.h"
#include "Interface/CScrollBarInterf.h"
#include "Interface/CSpinButtonInterf.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/CToggleButton.h"
#include "Interface/CTooltipInfo.h"
#include "Interface/IFormattedText.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScript.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers an image of the size it is told for a name (8 x 8 otherwise) and notes each request as
// "<name> <w>x<h>".
class SizedImageLoader : public CAutoDialog::IImageLoader {
public:
    // The map gives answer sizes by image name. The fixture sets only TSEL, to 60 x 50, which is
    // wider than the 46 pixels that text cell is asked at.
    SizedImageLoader(std::vector<std::string>* requests, std::map<std::string, CKyPoint> sizes)
        : m_requests(requests), m_sizes(std::move(sizes)) {}
    IKyImage2* GetImage(const char* name, const CKyPoint& size) override {
        // Noted before the lookup, so names without a set size are recorded too.
        m_requests->push_back(std::string(name) + " " + std::to_string(size.x) + "x" +
                              std::to_string(size.y));
        auto it = m_sizes.find(name);
        // The answer's size comes from the map and not from the request, so a test can tell a
        // layout based on the real image from one based on the asked size.
        return it == m_sizes.end() ? new CImage2Fill(8, 8) : new CImage2Fill(it->second.x, it->second.y);
    }

private:
    // Not owned: the vector must outlive the loader. The fixture declares it ahead of the
    // registry, and members are destroyed in reverse order.
    std::vector<std::string>* m_requests;
    std::map<std::string, CKyPoint> m_sizes;
};

// Stands in for the text table with a single entry, so one script can show both a key that is
// found and one that is not.
class TableTextLoader : public CAutoDialog::ITextLoader {
public:
    // The argument is the key on entry and the text on success. An unknown key returns false and
    // leaves the argument as it was.
    bool LoadText(b_s& text) override {
        static const std::map<std::string, std::string> texts = {{"X130TA0102", "Loaded text"}};
        auto it = texts.find(text.str());
        if (it == texts.end()) return false;
        text = it->second.c_str();
        return true;
    }
};

class SilentLog : public CAutoDialog::ILogError {
public:
    void LogError(const char*) override {}
};

// Fields are positional, so an omitted one keeps its comma: LST_P names two buttons, leaves four
// empty and then names BTN_IMG. Quotes protect a comma inside a field, as in the tooltip of PIC.
// Coordinates are relative to the dialog.
const char kMakeScript[] =
    "DIALOG,DLG_MAKE,0,0,400,300\n"
    "BEGIN\n"
    "\tIMAGE\tPIC,10,10,50,30,IMG_PIC,\"A picture, tip\"\n"
    "\tBUTTON\tBTN_IMG,0,0,20,10,B0,B1,B2,B3,\"\",1,13,27\n"
    "\tBUTTONSD\tBTN_UP,20,0,40,10,\"Up\",\"\",0,1,7\n"
    "\tBUTTONSD\tBTN_DOWN,40,0,60,10,\"Down\",\"\",0,0,2,65\n"
    "\tBUTTONSD\tBTN_LEFT,60,0,80,10,\"\",\"\",0,1,4\n"
    "\tBUTTONSD\tBTN_RIGHT,80,0,100,10,\"\",\"\",0,1,5\n"
    "\tBUTTONSD\tBTN_MORE,100,0,120,10,\"+\",\"\",1,0,2\n"
    "\tBUTTONSD\tBTN_LESS,120,0,140,10,\"-\",\"\",1,0,2\n"
    "\tTOGGLE\tTGL_IMG,0,20,10,30,T0,T1,T2,T6,T3,T4,T5,\"\"\n"
    "\tTOGGLESD\tTGL_A,10,20,20,30,\"a\",\"\",\"\",\"\",49\n"
    "\tTOGGLESD\tTGL_B,20,20,30,30,\"b\",\"\",\"\",\"\",50\n"
    "\tRADIO\tRAD,TGL_A,TGL_B\n"
    "\tTEXT\tTXT,0,40,100,60,\\fNormal;,\"X130TA0102\",\"X130TA0101\"\n"
    "\tEDIT\tEDT,0,60,100,80,\"\\fNormal;\",3,\"\",1,1\n"
    "\tLBOX\tLST_P,100,20,200,120,30,20,2,3,BTN_UP,BTN_DOWN,,,,,BTN_IMG,SEL,NORM,1,\"\",1\n"
    "\tTLBOX\tLST_T,200,20,300,120,2,4,0,,,,,,,,\"\\fNormal;\",\"\\fNormal;\",TSEL,TNORM,2,\"\",0\n"
    "\tSCROLL\tSCR,0,100,100,110,TRACK,THUMB,BTN_LEFT,BTN_RIGHT,\"\"\n"
    "\tSPIN\tSPN,0,120,60,140,BTN_MORE,BTN_LESS,\"\\fNormal;\",\"\",0\n"
    "\tSPIN\tSPN_BARE,60,120,100,140,,,\"\",\"\",0\n"
    "END\n";

class DlgProtoCreateTest : public kytest::InterfTest {
protected:
    void SetUp() override {
        kytest::InterfTest::SetUp();
        registry = std::make_unique<CAutoDialog>(
            refcount_ptr<CAutoDialog::IImageLoader>(new SizedImageLoader(&requests, {{"TSEL", {60, 50}}})),
            refcount_ptr<CAutoDialog::ILogError>(new SilentLog),
            refcount_ptr<CAutoDialog::ITextLoader>(new TableTextLoader));
        kytest::WriteText(dir / "Interf.dlg", kMakeScript);
        // A fatal failure in SetUp skips the test body, so the tests can use dialog without
        // checking it again.
        ASSERT_TRUE(registry->LoadScript((dir / "Interf.dlg").c_str()));
        // The same 400 x 300 size as in the script, but starting at 100,50, which shifts the
        // controls by that much.
        const CKyRect rect(100, 50, 500, 350);
        dialog.reset(registry->BuildDialog("DLG_MAKE", &root, rect));
        ASSERT_TRUE(dialog);
    }
    void TearDown() override {
        // The dialog goes first, while the registry that built it and the base fixture are still
        // up.
        dialog.reset();
        registry.reset();
        kytest::InterfTest::TearDown();
    }
    // Finds a control by name and checks its dynamic type. It uses EXPECT because gtest's ASSERT
    // macros need a function returning void; a missing name or a wrong type is reported and gives
    // null.
    template <class T>
    T* Control(const char* name) {
        CInterface* control = dialog->GetControl(name);
        EXPECT_NE(control, nullptr) << name;
        T* typed = dynamic_cast<T*>(control);
        EXPECT_NE(typed, nullptr) << name;
        return typed;
    }

    kytest::TempDir dir;
    std::vector<std::string> requests;
    std::unique_ptr<CAutoDialog> registry;
    CInterfFullScreen root;
    std::unique_ptr<CDialogInterf> dialog;
};

TEST_F(DlgProtoCreateTest, EachKindMakesItsWidgetWithTheFieldsOfItsLine) {
    CPictureInterf* picture = Control<CPictureInterf>("PIC");
    ASSERT_TRUE(picture);
    // The script's 10,10,50,30 moved by the dialog's corner at 100,50.
    EXPECT_EQ(*picture->GetArea(), (CKyRect{110, 60, 150, 80}));
    ASSERT_TRUE(picture->GetTooltip());
    EXPECT_STREQ(picture->GetTooltip()->GetText().c_str(), "A picture, tip");
    EXPECT_EQ(picture->GetTooltip()->GetPlacement(), 6);

    CButtonInterf* imageButton = Control<CButtonInterf>("BTN_IMG");
    ASSERT_TRUE(imageButton);
    EXPECT_EQ(imageButton->GetRepeatInterval(), 250);
    ASSERT_EQ(imageButton->GetHotKeyCount(), 2u);
    // GetHotKey takes the index by address, so the indices need variables.
    const unsigned int first = 0, second = 1;
    EXPECT_EQ(*imageButton->GetHotKey(&first), 13);
    EXPECT_EQ(*imageButton->GetHotKey(&second), 27);
    EXPECT_FALSE(imageButton->GetTooltip());
    CButtonInterf* down = Control<CButtonInterf>("BTN_DOWN");
    ASSERT_TRUE(down);
    // BTN_IMG has 1 after its tooltip and gets 250; BTN_DOWN has 0 there and must not.
    EXPECT_NE(down->GetRepeatInterval(), 250);
    EXPECT_EQ(down->GetHotKeyCount(), 1u);

    // The result is dropped because the type check inside Control is the whole test here.
    Control<CToggleButton>("TGL_IMG");
    CRadioButtonInterf* radio = Control<CRadioButtonInterf>("RAD");
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->GetCount(), 2);

    CTextBoxInterf* text = Control<CTextBoxInterf>("TXT");
    ASSERT_TRUE(text);
    // The key X130TA0102 is in the loader's table and is replaced. The tooltip key X130TA0101 is
    // not, so it stays as its own text.
    EXPECT_STREQ(text->GetString(), "Loaded text");
    ASSERT_TRUE(text->GetTooltip());
    EXPECT_STREQ(text->GetTooltip()->GetText().c_str(), "X130TA0101");

    CEditBoxInterf* edit = Control<CEditBoxInterf>("EDT");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->GetFilter(), 3);

    CListBoxInterf* pictures = Control<CListBoxInterf>("LST_P");
    CListBoxInterf* texts = Control<CListBoxInterf>("LST_T");
    ASSERT_TRUE(pictures && texts);
    // Only the TLBOX line yields a list with a display; the LBOX list has none.
    EXPECT_EQ(pictures->GetDisplay(), nullptr);
    EXPECT_NE(texts->GetDisplay(), nullptr);
    // Both button fields of this line are empty, and the control must still be made.
    Control<CSpinButtonInterf>("SPN_BARE");
}

TEST_F(DlgProtoCreateTest, ImagesAreAskedAtTheControlSizeInCreationOrder) {
    // Text-list cells: (width - columns x spacing) / columns wide, a formatted line plus the border
    // above and below high; then grown to the selected-line image of 60 x 50.
    CKyPoint line;
    refcount_ptr<IFormattedText> formatted = GetFormattedText();
    ASSERT_TRUE(formatted);
    formatted->Measure(line, "\\fNormal;SAMPLE");
    // LST_T is 100 wide with 2 columns and spacing 4: (100 - 2 x 4) / 2 = 46. Its border of 2
    // counts twice in the height.
    const std::string textCell = "46x" + std::to_string(line.y + 4);
    // Order matters here. Toggle images come in line order, T6 before T3, but the scroll bar asks
    // for THUMB before TRACK although its line names TRACK first. The self-drawn buttons and
    // toggles ask for nothing, and the request at the full dialog size comes last.
    const std::vector<std::string> expected = {
        "IMG_PIC 40x20",     "B0 20x10",     "B1 20x10",     "B2 20x10",   "B3 20x10",
        "T0 10x10",          "T1 10x10",     "T2 10x10",     "T6 10x10",   "T3 10x10",
        "T4 10x10",          "T5 10x10",     "SEL 30x20",    "NORM 30x20", "TSEL " + textCell,
        "TNORM " + textCell, "THUMB 100x10", "TRACK 100x10", " 400x300"};
    EXPECT_EQ(requests, expected);

    CListBoxInterf* texts = Control<CListBoxInterf>("LST_T");
    ASSERT_TRUE(texts);
    texts->SetElementCount(1);
    CKyRect cell;
    ASSERT_TRUE(texts->GetLineRect(0, &cell));
    // Wider than the 46 that was asked for, because the cell grows to the TSEL image.
    EXPECT_EQ(cell.Width(), 60);
    EXPECT_EQ(cell.Height(), std::max(50, line.y + 4));
}

TEST_F(DlgProtoCreateTest, ReferencedButtonsDriveSpinAndScroll) {
    CSpinButtonInterf* spin = Control<CSpinButtonInterf>("SPN");
    ASSERT_TRUE(spin);
    // The selection is an index into these options. It starts in the middle so that one step up
    // reaches 2 and two steps down reach 0.
    spin->SetNumericOptions({1, 2, 3});
    spin->SetSelected(1);
    Control<CButtonInterf>("BTN_MORE")->Click();
    EXPECT_EQ(spin->GetSelected(), 2);
    Control<CButtonInterf>("BTN_LESS")->Click();
    Control<CButtonInterf>("BTN_LESS")->Click();
    EXPECT_EQ(spin->GetSelected(), 0);

    CScrollBarInterf* scroll = Control<CScrollBarInterf>("SCR");
    ASSERT_TRUE(scroll);
    scroll->SetCount(10);
    // Halfway along, leaving room to move both ways. The step size is not fixed by the test, only
    // its direction.
    scroll->SetPosition(5);
    Control<CButtonInterf>("BTN_LEFT")->Click();
    EXPECT_LT(scroll->GetPosition(), 5);
    // Kept because the second click has to be measured from where the first one left the bar.
    const int lowered = scroll->GetPosition();
    Control<CButtonInterf>("BTN_RIGHT")->Click();
    EXPECT_GT(scroll->GetPosition(), lowered);
}

TEST_F(DlgProtoCreateTest, SampleDialogsBuildTheirControlsPassByPassInNameOrder) {
    kytest::TempDir game;
    std::string error;
    ASSERT_TRUE(WriteSampleScript(SampleDataSourceDir(), game.Path(), "", error)) << error;
    // This registry's loader appends to the same request list as the fixture's, so that list no
    // longer describes DLG_MAKE alone after this point.
    CAutoDialog sample(refcount_ptr<CAutoDialog::IImageLoader>(new SizedImageLoader(&requests, {})),
                       refcount_ptr<CAutoDialog::ILogError>(new SilentLog),
                       refcount_ptr<CAutoDialog::ITextLoader>(new TableTextLoader));
    ASSERT_TRUE(sample.LoadScript((game / kSampleScriptPath).c_str()));

    std::unique_ptr<CDialogInterf> demo(sample.BuildDialog("DLG_DEMO", &root, CKyRect(0, 0, 640, 480)));
    ASSERT_TRUE(demo);
    std::vector<std::string> order;
    for (const char* name : demo->GetControlNamesInSlotOrder())
        order.push_back(name);
    // Names are sorted within a pass, not over the whole dialog: BTN_IMAGE precedes BTN_CLOSE
    // because it belongs to an earlier pass. Radio, scroll and spin controls, whose lines can
    // refer to toggles or buttons, come at the end.
    const std::vector<std::string> expected = {
        "PIC_BANNER",   "BTN_IMAGE",       "BTN_CLOSE",        "BTN_LIST_DOWN", "BTN_LIST_UP",
        "BTN_REPEAT",   "BTN_SCROLL_LEFT", "BTN_SCROLL_RIGHT", "BTN_SPIN_DOWN", "BTN_SPIN_UP",
        "TGL_IMAGE",    "TGL_FIRST",       "TGL_SECOND",       "TXT_TITLE",     "EDT_NAME",
        "LST_PICTURES", "LST_TEXTS",       "RAD_CHOICE",       "SCR_LEVEL",     "SPN_COUNT"};
    EXPECT_EQ(order, expected);

    std::unique_ptr<CDialogInterf> box(
        sample.BuildDialog("DLG_MESSAGE_BOX", &root, CKyRect(10, 10, 370, 170)));
    ASSERT_TRUE(box);
    order.clear();
    for (const char* name : box->GetControlNamesInSlotOrder())
        order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"BTN_NO", "BTN_OK", "BTN_YES", "TXT_INFO"}));
}

} // namespace
