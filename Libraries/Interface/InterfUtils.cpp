/*
 * Builds script dialogs inside a parent, resolves the text identifiers in them and finds their
 * controls by type. Creation looks up the prototype, works out and checks the rectangle, builds
 * the dialog, makes it a child and only then resolves its texts. All of that depends on one
 * registry pointer: without it no dialog is created and messages sent through LogDialogError are
 * dropped. FindControlChecked is the lookup behind FindControl and its typed wrappers; it reports
 * through the dialog's own log and needs no registry.
 */
#include "Interface/InterfUtils.h"

#include "Interface/CAutoDialog.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CRadioButtonInterf.h"
#include "Interface/CSpinButtonInterf.h"
#include "Interface/CToggleButton.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CDlgProtoDialog.h"
#include "Interface/CDlgPrototype.h"
#include "Interface/CPictureInterf.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/CTooltipInfo.h"
#include "Interface/InterfText.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

CAutoDialog* g_dialogRegistry = nullptr;

// Logs the format with one text through the registry.
void LogDialogFormat(const char* format, const char* text) {
    // The format must hold exactly one %s. Output beyond 511 characters is cut.
    char line[512];
    std::snprintf(line, sizeof(line), format, text ? text : "");
    LogDialogError(line);
}

// The interface and its descendants, children before their parent, child slots in index order.
void CollectInterfaces(CInterface* root, std::vector<CInterface*>& out) {
    const int count = root->GetChildCount();
    // Child slots may be empty, so null children are skipped.
    for (int i = 0; i < count; ++i)
        if (CInterface* child = root->GetChild(&i)) CollectInterfaces(child, out);
    out.push_back(root);
}

// The interface text of a 10-character text identifier, or null for any other text. A missing
// text is logged and the identifier stays.
bool ResolveTextId(const char* text, b_s& out) {
    if (!text || std::strlen(text) != 10) return false;
    const CNorvastID id = CNorvastID::FromString(text);
    // Ordinary text can also be 10 characters long; when it does not parse as an identifier it is
    // left alone.
    if (id.IsEmpty() || id.IsInvalid()) return false;
    const char* found = InterfText(id);
    if (!found || !*found) {
        LogDialogFormat("InterfUtils: Error tooltip not found '%s'", text);
        // Still answers true, so the caller writes the identifier back and it stays visible on the
        // screen.
        out = b_s(text);
    } else {
        out = b_s(found);
    }
    return true;
}

} // namespace

bool SetDialogRegistry(CAutoDialog* registry) {
    g_dialogRegistry = registry;
    return true;
}

CAutoDialog* GetDialogRegistry() {
    return g_dialogRegistry;
}

void LogDialogError(const char* text) {
    if (g_dialogRegistry) g_dialogRegistry->Log(text);
}

CDialogInterf* CreateDialogInterfEx(CInterface* parent, const char* name, bool centre,
                                    const CKyPoint& position, const CKyPoint* size, int* indexOut,
                                    const CKyRect* centreRect) {
    // These failures give null without a message; the later ones are logged.
    if (!parent || !name || !*name || !g_dialogRegistry) return nullptr;
    CDlgProtoDialog* prototype = g_dialogRegistry->FindPrototype(name);
    if (!prototype) {
        LogDialogFormat("Unknown dialog %s", name);
        return nullptr;
    }
    CKyRect rect;
    // One zero is enough to drop the given size: 300 x 0 falls back to the prototype's width and
    // height.
    if (size && size->x != 0 && size->y != 0)
        rect = CKyRect(position.x, position.y, position.x + size->x, position.y + size->y);
    else
        rect = CKyRect(position.x, position.y, position.x + prototype->GetArea().Width(),
                       position.y + prototype->GetArea().Height());
    // Checked where the dialog would stand uncentred, as the screens have always been laid out.
    const CKyRect& bounds = *parent->GetArea();
    // Touching an edge is allowed: in a parent from 0 to 800, a dialog from 500 to 800 fits and
    // one from 501 to 801 is refused.
    if (rect.x1 < bounds.x1 || rect.y1 < bounds.y1 || rect.x2 > bounds.x2 || rect.y2 > bounds.y2) {
        LogDialogFormat("Dialog %s is out of bounds", name);
        return nullptr;
    }
    if (centre) {
        const CKyRect& c = centreRect ? *centreRect : bounds;
        const int32_t width = rect.Width();
        const int32_t height = rect.Height();
        // For an area from 0 to 800 and a width of 301, x is 400 - 150 = 250 and the right edge
        // 551. The bounds check is not repeated for the centred rectangle.
        const int32_t x = ((c.x1 + c.x2) >> 1) - width / 2;
        const int32_t y = ((c.y1 + c.y2) >> 1) - height / 2;
        rect = CKyRect(x, y, x + width, y + height);
    }
    CDialogInterf* dialog = g_dialogRegistry->BuildDialog(name, parent, rect);
    if (!dialog) {
        LogDialogFormat("Can't create dialog %s", name);
        return nullptr;
    }
    if (indexOut)
        parent->AddChildAt(indexOut, dialog);
    else
        parent->AddChild(dialog);
    // Has to follow BuildDialog, because it walks the controls that the dialog already holds.
    SetTooltipTexts(dialog);
    return dialog;
}

CDialogInterf* CreateDialogInterf(CInterface* parent, const char* name, bool centre, const CKyPoint& position,
                                  const CKyPoint* size, int* indexOut) {
    return CreateDialogInterfEx(parent, name, centre, position, size, indexOut, nullptr);
}

CDialogInterf* CreateDialogInterfCentred(CInterface* parent, const char* name, const CKyRect* centreRect) {
    // The bounds check runs with the prototype's size at (0, 0), so the parent's area must contain
    // that rectangle even though the dialog ends up elsewhere.
    return CreateDialogInterfEx(parent, name, true, CKyPoint(0, 0), nullptr, nullptr, centreRect);
}

bool AddDialogControl(CDialogInterf* dialog, const char* dialogName, const char* controlName) {
    // A control that already has this name is kept and the call gives false; nothing is replaced.
    if (!dialog || !g_dialogRegistry || dialog->GetControl(controlName)) return false;
    CDlgProtoDialog* prototype = g_dialogRegistry->FindPrototype(dialogName ? dialogName : "");
    CDlgPrototype* control =
        prototype ? prototype->FindControlPrototype(controlName ? controlName : "") : nullptr;
    if (!control) return false;
    CInterface* widget =
        control->CreateInterf(dialog, g_dialogRegistry->GetImageLoader().get(),
                              g_dialogRegistry->GetErrorLog().get(), g_dialogRegistry->GetTextLoader().get());
    if (!widget) return false;
    if (dialog->AddControl(controlName, widget)) return true;
    // The widget was not accepted by the dialog, so it still belongs to this function and would
    // leak without the delete.
    delete widget;
    return false;
}

void SetTooltipTexts(CInterface* root) {
    if (!root) return;
    std::vector<CInterface*> all;
    CollectInterfaces(root, all);
    // The whole tree is gathered before the first text is changed.
    for (CInterface* item : all) {
        b_s text;
        const refcount_ptr<CTooltipInfo>& tooltip = item->GetTooltip();
        // The tooltip object itself is changed, so anything else holding the same object sees the
        // new text.
        if (tooltip && ResolveTextId(tooltip->GetText().c_str(), text)) tooltip->SetText(text.c_str());
        if (auto* box = dynamic_cast<CTextBoxInterf*>(item))
            if (ResolveTextId(box->GetString(), text)) box->SetString(text.c_str());
    }
}

CInterface* FindControlChecked(CDialogInterf* dialog, const char* name, bool (*isType)(CInterface*)) {
    if (!dialog) return nullptr;
    CInterface* control = dialog->GetControl(name);
    // The null test comes first, so isType is only called with a real control. A null format means
    // that the control was found and has the right type.
    const char* format = !control           ? "AUTODIALOG: Missing control %s in %s"
                         : !isType(control) ? "AUTODIALOG: Invalid control %s in %s"
                                            : nullptr;
    if (!format) return control;
    char line[256];
    std::snprintf(line, sizeof(line), format, name ? name : "", dialog->GetName());
    if (dialog->GetErrorLog()) dialog->GetErrorLog()->LogError(line);
    return nullptr;
}

// The cast in FindControl needs the complete class. This wrapper and those below let callers
// manage with the forward declarations of the header.
CPictureInterf* FindPicture(CDialogInterf* dialog, const char* name) {
    return FindControl<CPictureInterf>(dialog, name);
}

CTextBoxInterf* FindTextBox(CDialogInterf* dialog, const char* name) {
    return FindControl<CTextBoxInterf>(dialog, name);
}

CButtonInterf* FindButton(CDialogInterf* dialog, const char* name) {
    return FindControl<CButtonInterf>(dialog, name);
}

CRadioButtonInterf* FindRadioButton(CDialogInterf* dialog, const char* name) {
    return FindControl<CRadioButtonInterf>(dialog, name);
}

CSpinButtonInterf* FindSpinButton(CDialogInterf* dialog, const char* name) {
    return FindControl<CSpinButtonInterf>(dialog, name);
}

CToggleButton* FindToggleButton(CDialogInterf* dialog, const char* name) {
    return FindControl<CToggleButton>(dialog, name);
}
