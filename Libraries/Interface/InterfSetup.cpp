#include "Interface/InterfSetup.h"

#include "Interface/CAutoDialog.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CImage2Text.h"
#include "Interface/InterfUtils.h"

#include <algorithm>
#include <cstdio>

namespace {

// The typed lookup; on a miss the function's own message follows the lookup's.
template <class T>
T* FindForSetup(CDialogInterf* dialog, const char* name, const char* format, const char* dialogName) {
    if (!dialog) return nullptr;
    T* control = FindControl<T>(dialog, name);
    if (!control) {
        char line[512];
        std::snprintf(line, sizeof(line), format, name ? name : "", dialogName ? dialogName : "");
        LogDialogError(line);
    }
    return control;
}

constexpr const char* kListBoxMissing = "InterfUtils: Can't find lbox %s in interface %s";

} // namespace

CButtonInterf* SetButtonCallback(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CBFunctorDispatch0>& onClick, int hotKey, const char* dialogName) {
    auto* button = FindForSetup<CButtonInterf>(dialog, name, "Can't find button %s from interface %s", dialogName);
    if (!button) return nullptr;
    button->SetOnClick(onClick);
    if (hotKey != 0) button->AddHotKey(hotKey);
    return button;
}

CToggleButton* SetToggleCallback(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CToggleButton::ToggleFunctor>& onToggle, int hotKey,
                                 const char* dialogName) {
    auto* toggle = FindForSetup<CToggleButton>(dialog, name, "Can't find toggle %s from interface %s", dialogName);
    if (!toggle) return nullptr;
    toggle->SetOnToggle(onToggle);
    if (hotKey != 0) toggle->AddHotKey(hotKey);
    return toggle;
}

CRadioButtonInterf* SetRadioCallback(CDialogInterf* dialog, const char* name,
                                     const refcount_ptr<CRadioButtonInterf::SelectFunctor>& onSelect,
                                     const char* dialogName) {
    auto* radio =
        FindForSetup<CRadioButtonInterf>(dialog, name, "Can't find radio button %s from interface %s", dialogName);
    if (radio) radio->SetOnSelect(onSelect);
    return radio;
}

CListBoxInterf* SetupListBoxText(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CListBoxDisplayText::TextSource>& source, bool ellipsis,
                                 const char* dialogName) {
    auto* list = FindForSetup<CListBoxInterf>(dialog, name, kListBoxMissing, dialogName);
    if (!list) return nullptr;
    auto* display = dynamic_cast<CListBoxDisplayText*>(list->GetDisplay());
    if (!display) {
        display = new CListBoxDisplayText(refcount_ptr<CListBoxDisplayText::TextSource>());
        list->SetDisplay(display);
    }
    display->SetTextSource(source);
    if (ellipsis) display->SetEllipsis("[...]");
    return list;
}

CListBoxInterf* SetupListBoxSurface(CDialogInterf* dialog, const char* name,
                                    const refcount_ptr<CListBoxDisplaySurface::Composer>& composer,
                                    const char* dialogName) {
    auto* list = FindForSetup<CListBoxInterf>(dialog, name, kListBoxMissing, dialogName);
    if (list) list->SetDisplay(new CListBoxDisplaySurface(composer));
    return list;
}

CListBoxInterf* SetListBoxCallback(CDialogInterf* dialog, const char* name,
                                   const refcount_ptr<CListBoxInterf::LineFunctor>& onSelection,
                                   const char* dialogName) {
    auto* list = FindForSetup<CListBoxInterf>(dialog, name, kListBoxMissing, dialogName);
    if (list) list->SetOnSelection(onSelection);
    return list;
}

CSpinButtonInterf* SetSpinButtonCallback(CDialogInterf* dialog, const char* name,
                                         const refcount_ptr<CSpinButtonInterf::ChangeFunctor>& onChange,
                                         const char* dialogName) {
    auto* spin =
        FindForSetup<CSpinButtonInterf>(dialog, name, "Can't find spin button %s from interface %s", dialogName);
    if (spin) spin->SetOnChange(onChange);
    return spin;
}

IKyImage2* LoadCursorImage(const char* name) {
    CAutoDialog* registry = GetDialogRegistry();
    if (!registry || !registry->GetImageLoader()) return nullptr;
    return registry->GetImageLoader()->GetImage(name, CKyPoint(16, 16));
}

void ResizeListBox(CListBoxInterf* list, int count) {
    if (!list) return;
    const int selected = list->GetSelectedIndex();
    list->SetElementCount(count);
    if (selected >= 0 && count > 0) list->SetSelectedIndex(std::min(selected, count - 1));
}

bool AddTextImage(LBoxImageList& list, const CKyRect&, const CKyRect& textRect, const char* text) {
    if (textRect.Width() <= 0 || textRect.Height() <= 0) return false;
    auto* image = new CImage2Text(textRect.Width(), textRect.Height());
    image->SetText(text);
    list.emplace_back(refcount_ptr<IKyImage2>(image), CKyPoint(textRect.x1, textRect.y1));
    return true;
}

bool AddOutlineImage(LBoxImageList& list, const CKyRect&, const CKyRect& outlineRect, uint32_t colour) {
    auto* image = new CImage2Outline(CKyPoint(outlineRect.Width(), outlineRect.Height()), colour, 255);
    list.emplace_back(refcount_ptr<IKyImage2>(image), CKyPoint(0, 0));
    return true;
}

bool AddImageWithOutline(LBoxImageList& list, const CKyRect& outlineRect, const refcount_ptr<IKyImage2>& image,
                         const CKyPoint& position, bool outline, uint32_t colour) {
    list.emplace_back(image, position);
    if (outline) AddOutlineImage(list, outlineRect, outlineRect, colour);
    return true;
}

bool AddTextWithOutline(LBoxImageList& list, const CKyRect& outlineRect, const char* text, const CKyRect& textRect,
                        bool outline, uint32_t colour) {
    if (!AddTextImage(list, outlineRect, textRect, text)) return false;
    if (outline) AddOutlineImage(list, outlineRect, outlineRect, colour);
    return true;
}

bool AddImageWithText(LBoxImageList& list, const CKyRect& outlineRect, const refcount_ptr<IKyImage2>& image,
                      const CKyPoint& position, const char* text, const CKyRect& textRect, bool outline,
                      uint32_t colour) {
    list.emplace_back(image, position);
    return AddTextWithOutline(list, outlineRect, text, textRect, outline, colour);
}
