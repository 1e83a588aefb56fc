/*
 * Reads and checks the fields that control lines have in common, and keeps the dialog prototype
 * that owns the controls. The parse helpers turn tokens into fields and raise CAutoDialogException
 * on bad input. Validate runs later, because it needs the dialog's final area and, for button
 * references, its complete set of controls.
 */
#include "Interface/CDlgPrototype.h"

#include "Interface/CAutoDialogFile.h"
#include "Interface/CDlgControlKinds.h"
#include "Interface/CDlgProtoDialog.h"

#include <cstdio>

CDlgPrototype::CDlgPrototype(int32_t kind) : m_kind(kind) {}

CDlgPrototype::~CDlgPrototype() = default;

CInterface* CDlgPrototype::CreateInterf(CDialogInterf*, CAutoDialogProviders::IImageLoader*,
                                        CAutoDialogProviders::ILogError*,
                                        CAutoDialogProviders::ITextLoader*) {
    return nullptr;
}

void CDlgPrototype::Validate(const CDlgProtoDialog& dialog) {
    const CKyRect& outer = dialog.GetArea();
    // Shared edges are allowed: in a dialog area of (0, 0, 100, 100) a control with x2 = 100
    // passes and one with x2 = 101 throws.
    if (m_area.x1 < outer.x1 || m_area.y1 < outer.y1 || m_area.x2 > outer.x2 || m_area.y2 > outer.y2)
        throw CAutoDialogException("Invalid control area");
    // The name is empty until ParseName has run, so this catches a control that never had one
    // read.
    if (!m_name[0]) throw CAutoDialogException("Invalid control name");
}

bool CDlgPrototype::SetArea(const CKyRect& area) {
    if (area.x1 < 0 || area.y1 < 0 || area.x1 >= area.x2 || area.y1 >= area.y2) return false;
    m_area = area;
    return true;
}

bool CDlgPrototype::SetTooltip(const char* text) {
    if (!text) return false;
    CopyDlgField(m_tooltip, sizeof(m_tooltip), text);
    return true;
}

void CDlgPrototype::ParseName(const CDlgTokens& tokens, int32_t n) {
    const b_s& name = tokens.GetToken(n);
    if (!IsValidControlName(name.c_str())) throw CAutoDialogException("Invalid control name");
    CopyDlgField(m_name, sizeof(m_name), name.c_str());
}

void CDlgPrototype::ParseArea(const CDlgTokens& tokens, int32_t n) {
    CKyRect area;
    if (!ReadRect(tokens, n, area) || !SetArea(area)) throw CAutoDialogException("Invalid control area");
}

void CDlgPrototype::ParseTooltip(const CDlgTokens& tokens, int32_t n) {
    if (!SetTooltip(tokens.GetToken(n).c_str())) throw CAutoDialogException("Invalid control tooltip");
}

bool CDlgPrototype::SetHotKeys(std::vector<int32_t>& keys, const std::vector<int32_t>& codes) {
    keys.clear();
    // The whole list is checked before any code is kept, so a refusal cannot leave a half-filled
    // list. Zero means no key: if 65 and 66 are valid, {0, 65, 0, 66} gives {65, 66}.
    for (int32_t code : codes) {
        if (code != 0 && !IsValidHotKey(code)) return false;
    }
    for (int32_t code : codes) {
        if (code != 0) keys.push_back(code);
    }
    return true;
}

void CDlgPrototype::ParseHotKeys(const CDlgTokens& tokens, int32_t first, std::vector<int32_t>& keys,
                                 const char* message) {
    std::vector<int32_t> codes;
    // This runs to the end of the line, so hot keys must be its last fields. With no tokens left,
    // the list is simply empty and nothing is thrown.
    for (int32_t n = first; n < tokens.GetCount(); ++n)
        codes.push_back(TokenToInt(tokens, n));
    if (!SetHotKeys(keys, codes)) throw CAutoDialogException(message);
}

void CDlgPrototype::WriteHotKeys(b_s& out, const std::vector<int32_t>& keys) {
    for (int32_t key : keys) {
        // The longest result, ",-2147483648", takes 12 characters and the terminator, so 16 is
        // enough.
        char text[16];
        snprintf(text, sizeof(text), ",%d", key);
        out.append(text);
    }
}

void CDlgPrototype::ValidateButtonRef(const CDlgProtoDialog& dialog, const char* name, const char* message) {
    // An empty name means that no button is assigned, which is allowed.
    if (!name || !*name) return;
    const CDlgPrototype* control = dialog.FindControlPrototype(name);
    if (!control || (control->GetKind() != kDlgButton && control->GetKind() != kDlgButtonSD))
        throw CAutoDialogException(message);
}

void CDlgPrototype::ParseLimited(const CDlgTokens& tokens, int32_t n, char* out, size_t size,
                                 const char* message) {
    const b_s& token = tokens.GetToken(n);
    // Too long a token is refused rather than cut: a 48-byte field takes 47 characters and throws
    // at 48. The size must be at least 1, since 0 - 1 would wrap round and let everything through.
    if (token.size() > size - 1) throw CAutoDialogException(message);
    CopyDlgField(out, size, token.c_str());
}

void CDlgPrototype::ParseFlag(const CDlgTokens& tokens, int32_t n, bool& out, const char* message) {
    if (!ReadBool(tokens, n, out)) throw CAutoDialogException(message);
}

void CDlgProtoList::Validate(const CDlgProtoDialog& dialog) {
    CDlgPrototype::Validate(dialog);
    for (const auto& button : m_buttons)
        ValidateButtonRef(dialog, button, "Invalid listbox button");
}

CDlgProtoDialog::CDlgProtoDialog(CAutoDialog* registry, const char* name, const refcount_ptr<PoolHeap>& pool)
    : m_registry(registry), m_pool(pool) {
    CopyDlgField(m_name, sizeof(m_name), name);
}

CDlgProtoDialog::~CDlgProtoDialog() {
    // The dialog's own reference keeps the pool alive until this loop is done, whatever has become
    // of the registry.
    for (auto& entry : m_controls) {
        entry.second->~CDlgPrototype();
        if (m_pool) m_pool->Free(entry.second);
    }
    m_controls.clear();
}

void CDlgProtoDialog::SetBackgroundName(const char* name) {
    CopyDlgField(m_backgroundName, sizeof(m_backgroundName), name);
}

void CDlgProtoDialog::SetCursor(const char* name, const CKyPoint& offset) {
    CopyDlgField(m_cursorName, sizeof(m_cursorName), name);
    m_cursorOffset = offset;
}

CDlgPrototype* CDlgProtoDialog::FindControlPrototype(const char* name) const {
    if (!name) return nullptr;
    auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

bool CDlgProtoDialog::AddControlPrototype(CDlgPrototype* control) {
    // The map key is a copy of the name, so the control must have its final name before it is
    // added; a later ParseName would not move the entry.
    return control && m_controls.emplace(control->GetName(), control).second;
}
