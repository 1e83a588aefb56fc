#pragma once
// The one table of the control kinds of a dialog script: code, keyword, prototype factory and the
// pass in which a built dialog creates controls of the kind. The parser, the writer and the dialog
// builder all read it, so a kind is added in one row. Defined with the kinds' classes.
#include <array>
#include <cstddef>
#include <cstdint>

class CDlgPrototype;

enum LDlgControlKind : int32_t {
    kDlgButton = 0,
    kDlgButtonSD = 1,
    kDlgEdit = 2,
    kDlgListPicture = 3,
    kDlgListText = 4,
    kDlgPicture = 5,
    kDlgRadio = 6,
    kDlgScroll = 7,
    kDlgSpin = 8,
    kDlgText = 9,
    kDlgToggle = 10,
    kDlgToggleSD = 11,
};

struct SDlgControlKind {
    int32_t code;
    const char* keyword;
    // Bytes and construction of the prototype in memory given by the caller (the registry's pool).
    size_t size;
    CDlgPrototype* (*create)(void* memory);
    // 0 first: pictures, buttons, toggles, text boxes, edit boxes, lists, radio groups, scroll bars,
    // spin buttons, so that every control a later one refers to exists already.
    int32_t pass;
};

inline constexpr int32_t kDlgControlKindCount = 12;

// The kinds by code.
const std::array<SDlgControlKind, kDlgControlKindCount>& DlgControlKinds();
// The kind of that code, or null.
const SDlgControlKind* FindDlgControlKind(int32_t code);
// The kind whose keyword equals `keyword` ignoring case, or null.
const SDlgControlKind* FindDlgControlKind(const char* keyword);
// The kind codes in the order of the creation passes.
const std::array<int32_t, kDlgControlKindCount>& DlgCreationOrder();
