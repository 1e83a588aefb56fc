/*
 * Finds edit boxes of a dialog by name, either plainly or setting the filter and the length limit
 * on the way; both give null when the lookup fails.
 */
#include "Interface/CEditBoxInterf.h"
#include "Interface/InterfSetup.h"

CEditBoxInterf* SetupEditBox(CDialogInterf* dialog, const char* name, int32_t filter, int32_t maxLength,
                             const char* dialogName) {
    auto* edit =
        FindForSetup<CEditBoxInterf>(dialog, name, "Can't find edit box %s from interface %s", dialogName);
    if (!edit) return nullptr;
    edit->SetFilter(filter);
    edit->SetMaxLength(maxLength);
    return edit;
}

CEditBoxInterf* FindEditBox(CDialogInterf* dialog, const char* name) {
    return FindControl<CEditBoxInterf>(dialog, name);
}
