/*
 * Puts a dialog screen on the interface manager's stack with a message box above it, and reports
 * the box's answer to a callback. Create fills the dialog's controls before pushing the screen and
 * pushes the box last; each pointer the destructor cleans up is stored as soon as the scene is
 * responsible for it. The answer arrives through OnAnswer, which retires the box while the screen
 * stays up. The destructor then handles whatever is still pushed. The box's handler holds a raw
 * pointer to the scene, so the scene has to outlive the box.
 */
#include "DemoPages/CDemoDialogsScene.h"

#include "Interface/CAutoDialog.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CEditBoxInterf.h"
#include "Interface/CFullScreenInterf.h"
#include "Interface/CImage2Text.h"
#include "Interface/CInterfManager.h"
#include "Interface/CNorvastMsgBox.h"
#include "Interface/CPictureInterf.h"
#include "Interface/IFormattedText.h"
#include "Interface/IInterfCursor.h"
#include "Interface/IInterfTooltip.h"
#include "Interface/InterfSetup.h"
#include "Interface/InterfUtils.h"

namespace {

constexpr const char* kDemoDialog = "DLG_DEMO";

// The keywords of the script's control kinds, shown in the dialog's lists.
constexpr const char* kDemoDialogKinds[] = {"BUTTON", "BUTTONSD", "EDIT", "LBOX", "TLBOX",  "IMAGE",
                                            "RADIO",  "SCROLL",   "SPIN", "TEXT", "TOGGLE", "TOGGLESD"};
constexpr int kDemoDialogKindCount = static_cast<int>(sizeof(kDemoDialogKinds) / sizeof(kDemoDialogKinds[0]));

// Fills the dialog's lists, spin button and edit box, so the page shows them with content.
void FillDemoDialog(CDialogInterf* dialog) {
    // Both list callbacks capture nothing and read the static keyword table, so they stay valid
    // after this function returns. A row outside 0 to 11 leaves the text untouched.
    const auto textSource = MakeFunctorFn<CListBoxDisplayText::TextSource>([](b_s& text, bool, int line) {
        if (line >= 0 && line < kDemoDialogKindCount) text = kDemoDialogKinds[line];
    });
    // Each control is looked up by name and skipped when absent, so a script without one of them
    // still gives a usable page.
    if (CListBoxInterf* list = SetupListBoxText(dialog, "LST_TEXTS", textSource, true, kDemoDialog)) {
        list->SetElementCount(kDemoDialogKindCount);
        list->SetSelectedIndex(0);
    }
    const auto composer = MakeFunctorFn<CListBoxDisplaySurface::Composer>(
        [](LBoxImageList& images, const CKyRect& area, int line, bool selected) {
            if (line < 0 || line >= kDemoDialogKindCount) return;
            // The outline starts at 0,0 and takes just the size of the row's area; the text sits 2
            // pixels inside it. A 100 x 20 row gives a text rectangle from (2, 2) to (98, 18).
            const CKyRect outline(0, 0, area.Width(), area.Height());
            AddTextWithOutline(images, outline, kDemoDialogKinds[line],
                               CKyRect(2, 2, area.Width() - 2, area.Height() - 2), selected, 0xFFFF00);
        });
    if (CListBoxInterf* list = SetupListBoxSurface(dialog, "LST_PICTURES", composer, kDemoDialog)) {
        list->SetElementCount(kDemoDialogKindCount);
        // Row 2 is "EDIT", so this list starts on a different row than the text list, which starts
        // on "BUTTON".
        list->SetSelectedIndex(2);
    }
    if (auto* spin = FindControl<CSpinButtonInterf>(dialog, "SPN_COUNT")) {
        spin->SetNumericOptions({1, 2, 3, 4, 5, 6, 7, 8, 9});
        spin->SetSelected(2);
    }
    if (auto* edit = FindControl<CEditBoxInterf>(dialog, "EDT_NAME")) edit->SetString("Ayla");
}

} // namespace

std::unique_ptr<CDemoDialogsScene> CDemoDialogsScene::Create(std::function<void(bool)> onAnswer,
                                                             std::string& error) {
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    if (!manager || !GetDialogRegistry()) {
        error = "no interface manager or dialog registry";
        return nullptr;
    }
    refcount_ptr<IFormattedText> text = GetFormattedText();
    text->SetDefaultColour(0);
    text->SetDefaultBackColour(0);
    text->SetDefaultOutlineColour(0xFFFFFF);
    if (IInterfTooltip* tooltip = manager->GetTooltip()) {
        tooltip->SetFormat("\\fNormal;\\c000;000;000;\\b255;255;255;\\o255;255;255;");
        tooltip->SetEnabled(true);
    }
    if (IInterfCursor* cursor = manager->GetCursor()) cursor->SetVisible(true);

    std::unique_ptr<CDemoDialogsScene> scene(new CDemoDialogsScene);
    scene->m_onAnswer = std::move(onAnswer);
    // The screen belongs to this function until PushInterface succeeds; m_screen stays null so
    // far, so the failure path below has to delete it itself.
    auto* screen = new CFullScreenInterf(false);
    // A dark ground under the dialog.
    auto* ground = new CImage2Text(screen->GetArea()->Width(), screen->GetArea()->Height());
    ground->SetText("\\b024;032;048;");
    auto* picture = new CPictureInterf(screen, screen->GetArea());
    screen->AddChildBelow(picture);
    picture->SetImage(ground, CKyPoint(0, 0));
    scene->m_dialog = CreateDialogInterfCentred(screen, kDemoDialog, nullptr);
    if (scene->m_dialog) FillDemoDialog(scene->m_dialog);
    // Covers both a dialog that could not be built and a refused push. The || keeps an incomplete
    // screen from being pushed.
    if (!scene->m_dialog || !manager->PushInterface(screen)) {
        delete screen;
        error = std::string("the dialog ") + kDemoDialog + " could not be shown (see Kelvorn.log)";
        return nullptr;
    }
    scene->m_screen = screen;
    using Handler = CNorMsgBoxButtonHandlerTempl<CDemoDialogsScene, &CDemoDialogsScene::OnAnswer>;
    // m_box is set before the push, so if the push fails the scene's destructor deletes the box
    // along with the screen.
    scene->m_box = new CNorvastMsgBox("\\fNormal;\\hC;Keep the settings of this dialog?", 1,
                                      new Handler(scene.get()), nullptr, nullptr);
    if (!manager->PushInterface(scene->m_box)) {
        error = "the message box could not be pushed";
        return nullptr;
    }
    return scene;
}

CDemoDialogsScene::~CDemoDialogsScene() {
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    // Goes from the top of the stack down: the box first, then the screen under it. m_box is null
    // once the question was answered. Without a manager the objects are still deleted.
    for (CInterface* pushed : {static_cast<CInterface*>(m_box), static_cast<CInterface*>(m_screen)}) {
        if (!pushed) continue;
        if (manager) manager->RemoveInterface(pushed);
        delete pushed;
    }
}

size_t CDemoDialogsScene::GetDialogCount() const {
    CAutoDialog* registry = GetDialogRegistry();
    return registry ? registry->GetPrototypes().size() : 0;
}

// Copies the names into strings, so the result does not depend on the dialog's lifetime. It is
// empty when there is no dialog.
std::vector<std::string> CDemoDialogsScene::GetControlNames() const {
    std::vector<std::string> names;
    if (m_dialog)
        for (const char* name : m_dialog->GetControlNamesInSlotOrder())
            names.push_back(name);
    return names;
}

// Clears m_box first, so the destructor cannot delete the box a second time, and takes the box off
// the stack before deleting it. The callback runs last and therefore finds IsAnswered() true and
// the box gone.
void CDemoDialogsScene::OnAnswer(CNorvastMsgBox* box, bool answer) {
    m_answered = true;
    m_box = nullptr;
    if (refcount_ptr<CInterfManager> manager = GetInterfManager()) manager->RemoveInterface(box);
    delete box;
    if (m_onAnswer) m_onAnswer(answer);
}
