#pragma once
// The functions screens use around the script dialogs: creating a dialog of the script inside a
// parent, adding one control of a prototype to a live dialog, resolving text identifiers in
// tooltips and texts, and looking controls up by name and type. They work on the registry set once
// at start-up; every message goes through the registry's error log.
#include "KyBase/KyGeometry.h"

class CAutoDialog;
class CButtonInterf;
class CDialogInterf;
class CEditBoxInterf;
class CInterface;
class CListBoxInterf;
class CPictureInterf;
class CRadioButtonInterf;
class CSpinButtonInterf;
class CTextBoxInterf;
class CToggleButton;

// Remembers the registry (not owned) for all these functions; null forgets it. Always true.
bool SetDialogRegistry(CAutoDialog* registry);
CAutoDialog* GetDialogRegistry();
// Logs through the registry's error log; nothing without a registry.
void LogDialogError(const char* text);

// A new dialog of the script, already a child of the parent, or null. Its rectangle is the
// position with the size when both numbers of the size are non-zero, else with the prototype's
// size; it must lie inside the parent before any centring. With `centre` the dialog is centred in
// `centreRect`, or in the parent without one. With `indexOut` the dialog's child index is written.
CDialogInterf* CreateDialogInterfEx(CInterface* parent, const char* name, bool centre,
                                    const CKyPoint& position, const CKyPoint* size, int* indexOut,
                                    const CKyRect* centreRect);
CDialogInterf* CreateDialogInterf(CInterface* parent, const char* name, bool centre, const CKyPoint& position,
                                  const CKyPoint* size, int* indexOut);
CDialogInterf* CreateDialogInterfCentred(CInterface* parent, const char* name, const CKyRect* centreRect);
// Adds to a live dialog the control `controlName` of the script dialog `dialogName`; true when
// added.
bool AddDialogControl(CDialogInterf* dialog, const char* dialogName, const char* controlName);
// Replaces 10-character text identifiers by their interface texts in the tooltips and text boxes
// of the interface and all its descendants (children before parents).
void SetTooltipTexts(CInterface* root);

// The control of that name when it is of type T; null otherwise, after logging "AUTODIALOG:
// Missing control %s in %s" or "AUTODIALOG: Invalid control %s in %s" through the dialog's log.
template <class T>
T* FindControl(CDialogInterf* dialog, const char* name);
// The same without the template, for the callers' messages.
CInterface* FindControlChecked(CDialogInterf* dialog, const char* name, bool (*isType)(CInterface*));

template <class T>
T* FindControl(CDialogInterf* dialog, const char* name) {
    CInterface* control =
        FindControlChecked(dialog, name, [](CInterface* c) { return dynamic_cast<T*>(c) != nullptr; });
    return dynamic_cast<T*>(control);
}

CButtonInterf* FindButton(CDialogInterf* dialog, const char* name);
CEditBoxInterf* FindEditBox(CDialogInterf* dialog, const char* name);
CListBoxInterf* FindListBox(CDialogInterf* dialog, const char* name);
CPictureInterf* FindPicture(CDialogInterf* dialog, const char* name);
CRadioButtonInterf* FindRadioButton(CDialogInterf* dialog, const char* name);
CSpinButtonInterf* FindSpinButton(CDialogInterf* dialog, const char* name);
CTextBoxInterf* FindTextBox(CDialogInterf* dialog, const char* name);
CToggleButton* FindToggleButton(CDialogInterf* dialog, const char* name);
