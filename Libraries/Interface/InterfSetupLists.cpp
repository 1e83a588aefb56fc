/*
 * Connects list boxes of a dialog to their display and selection callback, and changes their line
 * count. The three set-up functions share one lookup and one message, and return null when the
 * list is not found.
 */
#include "Interface/InterfSetup.h"

#include "Interface/CDialogInterf.h"
#include "Interface/InterfUtils.h"

#include <algorithm>

namespace {

constexpr const char* kListBoxMissing = "InterfUtils: Can't find lbox %s in interface %s";

} // namespace

CListBoxInterf* SetupListBoxText(CDialogInterf* dialog, const char* name,
                                 const refcount_ptr<CListBoxDisplayText::TextSource>& source, bool ellipsis,
                                 const char* dialogName) {
    auto* list = FindForSetup<CListBoxInterf>(dialog, name, kListBoxMissing, dialogName);
    if (!list) return nullptr;
    // The cast gives null for a missing display and for one of another type; both are replaced by
    // a new text display.
    auto* display = dynamic_cast<CListBoxDisplayText*>(list->GetDisplay());
    if (!display) {
        display = new CListBoxDisplayText(refcount_ptr<CListBoxDisplayText::TextSource>());
        list->SetDisplay(display);
    }
    display->SetTextSource(source);
    // Without the flag nothing is reset, so a reused display keeps the ellipsis it had.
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

void ResizeListBox(CListBoxInterf* list, int count) {
    if (!list) return;
    // Read before the count changes, so the old index is still known afterwards.
    const int selected = list->GetSelectedIndex();
    list->SetElementCount(count);
    // With 5 lines left, index 7 becomes 4 and index 2 stays. A negative index means no selection,
    // and an empty list gets none.
    if (selected >= 0 && count > 0) list->SetSelectedIndex(std::min(selected, count - 1));
}

CListBoxInterf* FindListBox(CDialogInterf* dialog, const char* name) {
    return FindControl<CListBoxInterf>(dialog, name);
}
