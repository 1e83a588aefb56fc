#pragma once
// The small functions every screen uses around its script dialog: find a control by name and
// attach its callback, load a cursor picture, resize a list keeping its selection, and put
// pictures and texts into the image lists of list lines. A missing or mistyped control logs the
// lookup's message, then the function's own ("Can't find button %s from interface %s", ...), with
// the control's and the dialog's names; the function then answers null and attaches nothing.
#include "Interface/CListBoxDisplaySurface.h"
#include "Interface/CListBoxDisplayText.h"
#include "Interface/CListBoxInterf.h"
#include "Interface/CRadioButtonInterf.h"
#include "Interface/CSpinButtonInterf.h"
#include "Interface/CToggleButton.h"
#include "Interface/InterfUtils.h"
#include "KyBase/CBFunctorDispatch.h"

#include <cstdint>

class CButtonInterf;
class CDialogInterf;
class CEditBoxInterf;
class IKyImage2;

// Logs the set-up message of a control that is missing or of another type.
void LogSetupMiss(const char* format, const char* name, const char* dialogName);
// The typed lookup; on a miss the function's own message follows the lookup's.
template <class T>
T* FindForSetup(CDialogInterf* dialog, const char* name, const char* format, const char* dialogName) {
    if (!dialog) return nullptr;
    T* control = FindControl<T>(dialog, name);
    if (!control) LogSetupMiss(format, name, dialogName);
    return control;
}

// The click functor, then the hot key when it is not 0.
CButtonInterf* SetButtonCallback(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CBFunctorDispatch0>& onClick, int hotKey,
                                 const char* dialogName);
CToggleButton* SetToggleCallback(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CToggleButton::ToggleFunctor>& onToggle, int hotKey,
                                 const char* dialogName);
CRadioButtonInterf* SetRadioCallback(CDialogInterf* dialog, const char* name,
                                     const refcount_ptr<CRadioButtonInterf::SelectFunctor>& onSelect,
                                     const char* dialogName);
// Gives the list a text display unless it has one, then the text source; with `ellipsis` cut lines
// end in "[...]".
CListBoxInterf* SetupListBoxText(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CListBoxDisplayText::TextSource>& source, bool ellipsis,
                                 const char* dialogName);
// A new picture display with the composer.
CListBoxInterf* SetupListBoxSurface(CDialogInterf* dialog, const char* name,
                                    const refcount_ptr<CListBoxDisplaySurface::Composer>& composer,
                                    const char* dialogName);
CListBoxInterf* SetListBoxCallback(CDialogInterf* dialog, const char* name,
                                   const refcount_ptr<CListBoxInterf::LineFunctor>& onSelection,
                                   const char* dialogName);
CSpinButtonInterf* SetSpinButtonCallback(CDialogInterf* dialog, const char* name,
                                         const refcount_ptr<CSpinButtonInterf::ChangeFunctor>& onChange,
                                         const char* dialogName);
// The filter, then the maximum length.
CEditBoxInterf* SetupEditBox(CDialogInterf* dialog, const char* name, int32_t filter, int32_t maxLength,
                             const char* dialogName);

// The registry's picture of the name with the size hint 16 x 16 (the caller owns it), or null.
IKyImage2* LoadCursorImage(const char* name);
// Sets the line count; a list that had a selection keeps the line nearest it.
void ResizeListBox(CListBoxInterf* list, int count);

// The image-list functions append to the end of the list. The text image is as large as its
// rectangle and placed at its corner; the outline covers the outline rectangle from (0, 0).
bool AddTextImage(LBoxImageList& list, const CKyRect& rect, const CKyRect& textRect, const char* text);
bool AddOutlineImage(LBoxImageList& list, const CKyRect& rect, const CKyRect& outlineRect, uint32_t colour);
bool AddImageWithOutline(LBoxImageList& list, const CKyRect& outlineRect,
                         const refcount_ptr<IKyImage2>& image, const CKyPoint& position, bool outline,
                         uint32_t colour);
bool AddTextWithOutline(LBoxImageList& list, const CKyRect& outlineRect, const char* text,
                        const CKyRect& textRect, bool outline, uint32_t colour);
bool AddImageWithText(LBoxImageList& list, const CKyRect& outlineRect, const refcount_ptr<IKyImage2>& image,
                      const CKyPoint& position, const char* text, const CKyRect& textRect, bool outline,
                      uint32_t colour);
