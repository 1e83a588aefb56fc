/*
 * Builds the interface tree of a text demonstration and owns it while it is on the interface
 * manager's stack. Create checks the managers, loads the fonts, sets the shared text and tooltip
 * defaults, and then hangs text images, text boxes, button faces and a cursor under one root. The
 * root is pushed last, and the frame-rate overlay is made once the push has succeeded. The button
 * images keep pointers into the scene's state array, so the scene has to outlive the root; the
 * destructor keeps to that order.
 */
#include "DemoPages/CDemoTextScene.h"

#include "Interface/CImage2ButtonSelfDrawn.h"
#include "Interface/CImage2DialogBackground.h"
#include "Interface/CImage2Text.h"
#include "Interface/CImageLayer.h"
#include "Interface/CInterfManager.h"
#include "Interface/CInterface.h"
#include "Interface/CKyFps.h"
#include "Interface/CPictureInterf.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/CTextFontList.h"
#include "Interface/CTooltipInfo.h"
#include "Interface/IFormattedText.h"
#include "Interface/IInterfCursor.h"
#include "Interface/IInterfTooltip.h"

namespace {

// File stems to which Create adds the folder and ".mft". Each font tag in the texts of this page
// names one of these, so a text using a further font needs its stem here too.
const char* const kTextSceneFonts[] = {"small", "normal", "medium", "large", "vlarge", "medbold", "menu"};

// A hex escape in a C++ literal takes in every hex digit that follows it. The escapes in the last
// line are therefore each followed by a space, a backslash or the closing quote; a letter from a
// to f or a digit placed right after one would change the byte.
const char kTextSceneFontLines[] =
    "\\c255;255;255;"
    "\\fSmall;Small: The quick brown fox jumps over the lazy dog 0123456789\n"
    "\\fNormal;Normal: The quick brown fox jumps over the lazy dog\n"
    "\\fMedium;Medium: The quick brown fox jumps over\n"
    "\\fLarge;Large: The quick brown fox jumps\n"
    "\\fVLarge;VLarge: The quick brown fox\n"
    "\\fMedBold;MedBold: The quick brown fox jumps over\n"
    "\\fMenu;Menu: New game  Load game  Options  \x80 \xE9\xE8\xEA \xC4\xD6\xDC";

// The outline stays on to the end of a text: the outlined line comes last.
const char kTextSceneStyleLines[] = "\\fMedium;\\c255;080;080;Red \\c080;220;080;green \\c090;140;255;blue "
                                    "\\c255;255;255;white\n"
                                    "\\hL;Left\n\\hC;Centred\n\\hR;Right\n"
                                    "\\hL;\\s60;Tabs:\\tone\\ttwo\\tthree\n"
                                    "\\c030;030;030;\\o255;220;000;An outlined text";

const char kTextSceneBox[] =
    "\\fNormal;\\c255;255;255;A text box lays its text out once per change and wraps it at the width of its "
    "area; what does not fit below is cut off by the area.";

const char kTextSceneScroll[] =
    "\\fNormal;\\c255;255;160;\\hC;A scrolling text\n\nrolls up through its area,\n"
    "one pixel a tick,\nuntil its end reaches the line.\n\nKelvorn";

// A picture showing a new image at the area's corner.
CPictureInterf* TextScenePicture(CInterface* root, const CKyRect& area, IKyImage2* image) {
    auto* picture = new CPictureInterf(root, &area);
    root->AddChild(picture);
    picture->SetImage(image, CKyPoint(0, 0));
    return picture;
}

// A text image of the area's size with that text.
CPictureInterf* TextSceneText(CInterface* root, const CKyRect& area, const char* text, bool border = false) {
    // The image takes the size of its area: the area 20, 30, 470, 200 gives an image of 450 x 170.
    // The picture puts it at offset (0, 0), so the two cover each other exactly.
    auto* image = new CImage2Text(area.Width(), area.Height());
    image->SetMargins(CKyPoint(4, 2));
    image->SetBorder(border);
    image->SetText(text);
    return TextScenePicture(root, area, image);
}

} // namespace

std::unique_ptr<CDemoTextScene> CDemoTextScene::Create(const std::string& interfFolder, std::string& error) {
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    if (!manager || !manager->GetTooltip() || !manager->GetCursor()) {
        error = "no interface manager";
        return nullptr;
    }
    // All fonts are loaded before the first text is built. The first one that is not valid ends
    // Create with its full path in the error, while there is still no root to clean up.
    for (const char* name : kTextSceneFonts) {
        const std::string path = interfFolder + "/" + name + ".mft";
        if (!LoadTextFont(path.c_str()).IsValid()) {
            error = "the font " + path + " does not load";
            return nullptr;
        }
    }
    // These defaults and the tooltip and cursor settings below are made on objects the scene does
    // not own, and the destructor does not set them back.
    refcount_ptr<IFormattedText> text = GetFormattedText();
    text->SetDefaultColour(0);
    text->SetDefaultBackColour(0);
    text->SetDefaultOutlineColour(0xFFFFFF);
    IInterfTooltip* tooltip = manager->GetTooltip();
    tooltip->SetFormat("\\fNormal;\\c000;000;000;\\b255;255;255;\\o255;255;255;");
    tooltip->SetEnabled(true);
    manager->GetCursor()->SetVisible(true);

    // The scene exists before the root because the button images below take addresses inside it.
    // Returning the unique_ptr moves the pointer and not the object, so those addresses stay good.
    std::unique_ptr<CDemoTextScene> scene(new CDemoTextScene);
    auto* root = new CInterfFullScreen;
    // A dark ground under everything.
    {
        // The text is a background colour tag with no letters, which makes the image a plain
        // ground for the 800 x 600 screen. It goes in with AddChildBelow, unlike the other
        // elements.
        auto* ground = new CImage2Text(800, 600);
        ground->SetText("\\b024;032;048;");
        auto* picture = new CPictureInterf(root, root->GetArea());
        root->AddChildBelow(picture);
        picture->SetImage(ground, CKyPoint(0, 0));
    }
    TextSceneText(root, CKyRect(20, 30, 470, 200), kTextSceneFontLines, true);
    TextSceneText(root, CKyRect(490, 30, 780, 200), kTextSceneStyleLines, true);

    const CKyRect boxArea(20, 220, 300, 300);
    auto* box = new CTextBoxInterf(root, &boxArea);
    root->AddChild(box);
    box->SetString(kTextSceneBox);
    const CKyRect scrollArea(320, 220, 560, 330);
    auto* scroll = new CScrollTextBoxInterf(kTextSceneScroll, root, &scrollArea, 1, 40, 0, 0);
    root->AddChild(scroll);
    scroll->ScrollUp(60);

    static const char* const kStates[] = {"Normal", "Over", "Pressed", "Disabled"};
    // The faces start at x = 20, 120, 220 and 320, each 90 wide with a gap of 10. The index i
    // picks both the state and its label, so kStates must keep the order of m_buttonStates. The
    // image gets the address of the state, not its value.
    for (int i = 0; i < 4; ++i) {
        const int32_t x = 20 + i * 100;
        TextScenePicture(root, CKyRect(x, 350, x + 90, 376),
                         new CImage2ButtonSelfDrawn("\\fMenu;Button", &scene->m_buttonStates[i], 90, 26));
        TextSceneText(root, CKyRect(x, 380, x + 90, 396),
                      (std::string("\\fSmall;\\c200;200;200;") + kStates[i]).c_str());
    }
    TextScenePicture(root, CKyRect(20, 420, 400, 580), new CImage2DialogBackground(380, 160));
    TextSceneText(root, CKyRect(40, 440, 380, 470), "\\fMedBold;\\c000;000;000;A dialog background");

    // This area must contain the point (kTooltipX, kTooltipY) = (520, 470) given in the header as
    // the place to rest the mouse; it spans 440 to 700 across and 450 to 490 down.
    CPictureInterf* hint = TextSceneText(root, CKyRect(440, 450, 700, 490),
                                         "\\fNormal;\\c255;255;255;\\hC;\\vC;Rest the mouse here", true);
    hint->SetTooltip(
        refcount_ptr<CTooltipInfo>(new CTooltipInfo("\\hL;A tooltip shown after the mouse rested", 8)));

    // The cursor: an up arrow with its tip as the hot spot.
    refcount_ptr<CImageLayer> cursor(new CImageLayer);
    // Static because the cursor image is given its address and is used after Create has returned.
    static const int32_t kArrowState = CImage2ButtonSelfDrawn::kNormal;
    const CKyPoint tip(8, 0);
    cursor->AddImage(new CImage2ButtonSelfDrawn(CImage2ButtonSelfDrawn::kUp, &kArrowState, 16, 16), &tip,
                     nullptr, 1);
    root->SetCursor(cursor);

    // A root that was not pushed still belongs to this function and is deleted here. The scene is
    // destroyed later, on return, so the button states outlive the images, and m_root is still
    // null, so the root is not deleted twice.
    if (!manager->PushInterface(root)) {
        delete root;
        error = "the page's root could not be pushed";
        return nullptr;
    }
    scene->m_root = root;
    scene->m_fps = std::make_unique<CKyFps>(false, "\\c000;000;000;\\b192;192;192;\\fNormal;");
    scene->m_fps->SetVisible(true);
    return scene;
}

// The root leaves the manager's stack before it is deleted, so the stack does not keep a pointer
// to a dead interface. If the manager is already gone, just the deletion remains. The button
// states are members and die after this body, later than the images that point to them.
CDemoTextScene::~CDemoTextScene() {
    m_fps.reset();
    if (refcount_ptr<CInterfManager> manager = GetInterfManager()) manager->RemoveInterface(m_root);
    delete m_root;
}
