/*
 * Attaches callbacks to the named controls of a dialog, loads a picture through the registry and
 * composes the image entries of list lines. Each setter goes through FindForSetup, sets the
 * functor only on a control that was found, and hands that control back so the caller can go on
 * configuring it. A null dialog gives null without a message. The combined image functions are
 * built from AddTextImage and AddOutlineImage, so their entries land in the list in the order of
 * those calls.
 */
#include "Interface/InterfSetup.h"

#include "Interface/CAutoDialog.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CImage2Text.h"
#include "Interface/InterfUtils.h"

#include <algorithm>
#include <cstdio>

// The format must take two strings, the control's name first and the dialog's second. Null names
// print as empty, and a message longer than 511 characters is cut.
void LogSetupMiss(const char* format, const char* name, const char* dialogName) {
    char line[512];
    std::snprintf(line, sizeof(line), format, name ? name : "", dialogName ? dialogName : "");
    LogDialogError(line);
}

CButtonInterf* SetButtonCallback(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CBFunctorDispatch0>& onClick, int hotKey,
                                 const char* dialogName) {
    auto* button =
        FindForSetup<CButtonInterf>(dialog, name, "Can't find button %s from interface %s", dialogName);
    if (!button) return nullptr;
    button->SetOnClick(onClick);
    // 0 stands for no hot key, so AddHotKey is not called for it.
    if (hotKey != 0) button->AddHotKey(hotKey);
    return button;
}

CToggleButton* SetToggleCallback(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CToggleButton::ToggleFunctor>& onToggle, int hotKey,
                                 const char* dialogName) {
    auto* toggle =
        FindForSetup<CToggleButton>(dialog, name, "Can't find toggle %s from interface %s", dialogName);
    if (!toggle) return nullptr;
    toggle->SetOnToggle(onToggle);
    if (hotKey != 0) toggle->AddHotKey(hotKey);
    return toggle;
}

CRadioButtonInterf* SetRadioCallback(CDialogInterf* dialog, const char* name,
                                     const refcount_ptr<CRadioButtonInterf::SelectFunctor>& onSelect,
                                     const char* dialogName) {
    auto* radio = FindForSetup<CRadioButtonInterf>(
        dialog, name, "Can't find radio button %s from interface %s", dialogName);
    if (radio) radio->SetOnSelect(onSelect);
    return radio;
}

CSpinButtonInterf* SetSpinButtonCallback(CDialogInterf* dialog, const char* name,
                                         const refcount_ptr<CSpinButtonInterf::ChangeFunctor>& onChange,
                                         const char* dialogName) {
    auto* spin = FindForSetup<CSpinButtonInterf>(dialog, name, "Can't find spin button %s from interface %s",
                                                 dialogName);
    if (spin) spin->SetOnChange(onChange);
    return spin;
}

IKyImage2* LoadCursorImage(const char* name) {
    CAutoDialog* registry = GetDialogRegistry();
    // The image loader belongs to the registry, so there is no picture until SetDialogRegistry has
    // been called.
    if (!registry || !registry->GetImageLoader()) return nullptr;
    return registry->GetImageLoader()->GetImage(name, CKyPoint(16, 16));
}

bool AddTextImage(LBoxImageList& list, const CKyRect&, const CKyRect& textRect, const char* text) {
    // An empty or inverted text rectangle adds no entry; x1 = 10 with x2 = 10 has width 0 and
    // gives false.
    if (textRect.Width() <= 0 || textRect.Height() <= 0) return false;
    auto* image = new CImage2Text(textRect.Width(), textRect.Height());
    image->SetText(text);
    // The entry's counted pointer takes over the new image, so it must not be deleted here.
    list.emplace_back(refcount_ptr<IKyImage2>(image), CKyPoint(textRect.x1, textRect.y1));
    return true;
}

bool AddOutlineImage(LBoxImageList& list, const CKyRect&, const CKyRect& outlineRect, uint32_t colour) {
    // Only the size of the rectangle counts: (5, 5) to (105, 25) gives a 100 x 20 outline.
    auto* image = new CImage2Outline(CKyPoint(outlineRect.Width(), outlineRect.Height()), colour, 255);
    list.emplace_back(refcount_ptr<IKyImage2>(image), CKyPoint(0, 0));
    return true;
}

bool AddImageWithOutline(LBoxImageList& list, const CKyRect& outlineRect,
                         const refcount_ptr<IKyImage2>& image, const CKyPoint& position, bool outline,
                         uint32_t colour) {
    list.emplace_back(image, position);
    if (outline) AddOutlineImage(list, outlineRect, outlineRect, colour);
    return true;
}

bool AddTextWithOutline(LBoxImageList& list, const CKyRect& outlineRect, const char* text,
                        const CKyRect& textRect, bool outline, uint32_t colour) {
    // Without a text entry the outline is left out too, even when it was asked for.
    if (!AddTextImage(list, outlineRect, textRect, text)) return false;
    if (outline) AddOutlineImage(list, outlineRect, outlineRect, colour);
    return true;
}

bool AddImageWithText(LBoxImageList& list, const CKyRect& outlineRect, const refcount_ptr<IKyImage2>& image,
                      const CKyPoint& position, const char* text, const CKyRect& textRect, bool outline,
                      uint32_t colour) {
    // The image goes in before the text is checked, so a false result can still leave the image in
    // the list. In full the order is image, text, outline.
    list.emplace_back(image, position);
    return AddTextWithOutline(list, outlineRect, text, textRect, outline, colour);
}
