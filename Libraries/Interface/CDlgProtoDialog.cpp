/*
 * Builds up one dialog prototype: names are copied into fixed-size fields, and controls are filed
 * by name in a map that owns them until the destructor returns their memory to the registry's
 * pool.
 */
#include "Interface/CDlgProtoDialog.h"

#include "Interface/CAutoDialogFile.h"
#include "Interface/CDlgPrototype.h"

CDlgProtoDialog::CDlgProtoDialog(CAutoDialog* registry, const char* name) : m_registry(registry) {
    CopyDlgField(m_name, sizeof(m_name), name);
}

CDlgProtoDialog::~CDlgProtoDialog() {
    refcount_ptr<PoolHeap> pool = m_registry ? m_registry->GetPool() : refcount_ptr<PoolHeap>();
    for (auto& entry : m_controls) {
        // The memory comes from a pool, so the destructor is called by hand and the block freed
        // separately; a plain delete would go to the wrong allocator.
        entry.second->~CDlgPrototype();
        if (pool) pool->Free(entry.second);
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
    // A taken name leaves the first entry in place, and the refused control stays with the caller.
    return control && m_controls.emplace(control->GetName(), control).second;
}
