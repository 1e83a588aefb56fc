/*
 * Holds the table of control kinds and answers lookups by code and by keyword. The code is the
 * row's position in the table, and the creation order is derived from the pass numbers of the
 * rows, so both numberings must stay without gaps.
 */
#include "Interface/CDlgControlKinds.h"

#include "Interface/CDlgProtoControls.h"

#include <new>
#include <strings.h>

namespace {

// Builds the prototype in memory the caller provides, which must have the size given in the row
// and suit T's alignment.
template <class T>
CDlgPrototype* CreateDlgKind(void* memory) {
    return new (memory) T();
}

template <class T>
constexpr SDlgControlKind DlgKindRow(int32_t code, const char* keyword, int32_t pass) {
    return SDlgControlKind{code, keyword, sizeof(T), &CreateDlgKind<T>, pass};
}

// Rows stand in the order of their codes, because the lookup by code indexes the array. The passes
// must be 0 to 11, each used once.
const std::array<SDlgControlKind, kDlgControlKindCount> kDlgKindRows = {{
    DlgKindRow<CDlgProtoButtonImage>(kDlgButton, "BUTTON", 1),
    DlgKindRow<CDlgProtoButtonSD>(kDlgButtonSD, "BUTTONSD", 2),
    DlgKindRow<CDlgProtoEdit>(kDlgEdit, "EDIT", 6),
    DlgKindRow<CDlgProtoListPicture>(kDlgListPicture, "LBOX", 7),
    DlgKindRow<CDlgProtoListText>(kDlgListText, "TLBOX", 8),
    DlgKindRow<CDlgProtoPicture>(kDlgPicture, "IMAGE", 0),
    DlgKindRow<CDlgProtoRadio>(kDlgRadio, "RADIO", 9),
    DlgKindRow<CDlgProtoScroll>(kDlgScroll, "SCROLL", 10),
    DlgKindRow<CDlgProtoSpin>(kDlgSpin, "SPIN", 11),
    DlgKindRow<CDlgProtoText>(kDlgText, "TEXT", 5),
    DlgKindRow<CDlgProtoToggleImage>(kDlgToggle, "TOGGLE", 3),
    DlgKindRow<CDlgProtoToggleSD>(kDlgToggleSD, "TOGGLESD", 4),
}};

// Inverts the table: BUTTONSD has code 1 and pass 2, so order[2] becomes 1.
std::array<int32_t, kDlgControlKindCount> MakeDlgCreationOrder() {
    std::array<int32_t, kDlgControlKindCount> order{};
    for (const SDlgControlKind& kind : kDlgKindRows)
        order[static_cast<size_t>(kind.pass)] = kind.code;
    return order;
}

} // namespace

const std::array<SDlgControlKind, kDlgControlKindCount>& DlgControlKinds() {
    return kDlgKindRows;
}

const SDlgControlKind* FindDlgControlKind(int32_t code) {
    if (code < 0 || code >= kDlgControlKindCount) return nullptr;
    return &kDlgKindRows[static_cast<size_t>(code)];
}

const SDlgControlKind* FindDlgControlKind(const char* keyword) {
    if (!keyword) return nullptr;
    for (const SDlgControlKind& kind : kDlgKindRows) {
        if (strcasecmp(kind.keyword, keyword) == 0) return &kind;
    }
    return nullptr;
}

const std::array<int32_t, kDlgControlKindCount>& DlgCreationOrder() {
    static const std::array<int32_t, kDlgControlKindCount> order = MakeDlgCreationOrder();
    return order;
}
