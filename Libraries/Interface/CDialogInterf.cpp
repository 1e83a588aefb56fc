/*
 * Keeps the controls of a live dialog by name and builds such a dialog from its prototype. The
 * name map holds child slot indices, not pointers, so each lookup goes through the child list of
 * the base class. CreateInterf makes the dialog, adds the widgets kind by kind, and then sets
 * background and cursor; a control that fails makes the whole build fail with null.
 */
#include "Interface/CDialogInterf.h"

#include "Display2/IKyImage2.h"
#include "Interface/CDlgControlKinds.h"
#include "Interface/CDlgProtoDialog.h"
#include "Interface/CDlgPrototype.h"
#include "Interface/CImage2DialogBackground.h"
#include "Interface/CImageLayer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

namespace {

// Makes "OK" and "ok" the same key, which gives lookups and the duplicate test their disregard of
// case.
struct DialogNameLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

} // namespace

struct CDialogInterf::Private {
    char name[48] = {};
    refcount_ptr<CAutoDialog::ILogError> errorLog;
    std::map<std::string, int, DialogNameLess> controls;
    IKyImage2* background = nullptr;
    // In the same coordinates as the dialog's area, not relative to its corner.
    CKyRect clipArea;
};

CDialogInterf::CDialogInterf(CInterface* parent, const CKyRect* area, const CKyRect& clipArea,
                             const char* name, const refcount_ptr<CAutoDialog::ILogError>& errorLog)
    : CInterface(parent, area), m_d(new Private) {
    // At most 47 characters are copied into a zeroed field of 48, so the last byte always ends the
    // string.
    std::strncpy(m_d->name, name ? name : "", sizeof(m_d->name) - 1);
    m_d->errorLog = errorLog;
    m_d->clipArea = clipArea;
}

CDialogInterf::~CDialogInterf() {
    delete m_d->background;
    delete m_d;
}

CInterface* CDialogInterf::GetControl(const char* name) {
    if (!name || !*name) return nullptr;
    auto it = m_d->controls.find(name);
    return it == m_d->controls.end() ? nullptr : GetChild(&it->second);
}

bool CDialogInterf::AddControl(const char* name, CInterface* widget) {
    if (!name || !*name || !widget || m_d->controls.count(name)) return false;
    // Stays negative when the child list refuses the widget. The name is entered only after that
    // test, so a refusal leaves no entry behind.
    int index = -1;
    AddChildAt(&index, widget);
    if (index < 0) return false;
    m_d->controls.emplace(name, index);
    return true;
}

bool CDialogInterf::RemoveControl(const char* name) {
    if (!name || !*name) return false;
    auto it = m_d->controls.find(name);
    if (it == m_d->controls.end()) return false;
    const int index = it->second;
    // The name goes first, so a lookup made while the control is being removed no longer finds it.
    m_d->controls.erase(it);
    RemoveChild(&index);
    return true;
}

bool CDialogInterf::SetBackground(IKyImage2* image) {
    // Setting the image already held must not delete it.
    if (image != m_d->background) delete m_d->background;
    m_d->background = image;
    return true;
}

const refcount_ptr<CAutoDialog::ILogError>& CDialogInterf::GetErrorLog() const {
    return m_d->errorLog;
}

const char* CDialogInterf::GetName() const {
    return m_d->name;
}

// The map runs by name, so the entries are sorted again by slot. The returned pointers lead into
// the map's keys and hold only until the control is removed or the dialog deleted.
std::vector<const char*> CDialogInterf::GetControlNamesInSlotOrder() const {
    std::vector<std::pair<int, const char*>> byIndex;
    for (const auto& [name, index] : m_d->controls)
        byIndex.emplace_back(index, name.c_str());
    std::sort(byIndex.begin(), byIndex.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const char*> names;
    for (const auto& entry : byIndex)
        names.push_back(entry.second);
    return names;
}

void CDialogInterf::Draw(IKyRenderer2* target) {
    if (m_d->background) {
        const CKyRect area = *GetArea();
        const CKyPoint corner(area.x1, area.y1);
        m_d->background->Draw(target, &corner, nullptr, nullptr, &area);
    }
    CInterface::Draw(target);
}

bool CDialogInterf::SetArea(const CKyRect* r) {
    // A copy, since the base class changes the area before the shift is measured. A corner going
    // from 10,10 to 30,15 moves the clip area by 20 and 5; its size stays, even if the area's size
    // changes.
    const CKyRect before = *GetArea();
    if (!CInterface::SetArea(r)) return false;
    const CKyRect* after = GetArea();
    const int32_t dx = after->x1 - before.x1;
    const int32_t dy = after->y1 - before.y1;
    m_d->clipArea =
        CKyRect(m_d->clipArea.x1 + dx, m_d->clipArea.y1 + dy, m_d->clipArea.x2 + dx, m_d->clipArea.y2 + dy);
    return true;
}

const CKyRect* CDialogInterf::GetOpaqueArea() {
    return &m_d->clipArea;
}

bool CDialogInterf::IsOpaque() {
    return true;
}

CDialogInterf* CDlgProtoDialog::CreateInterf(CInterface* parent, const CKyRect& rect,
                                             CAutoDialog::IImageLoader* imageLoader,
                                             CAutoDialog::ILogError* errorLog,
                                             CAutoDialog::ITextLoader* textLoader) {
    // The dialog may be larger than its prototype but not smaller.
    if (rect.Width() < m_area.Width() || rect.Height() < m_area.Height()) return nullptr;
    // The prototype's clip area counts from the dialog's corner: a left edge of 8 in a dialog
    // placed at x 100 becomes 108.
    const CKyRect clip(m_clipArea.x1 + rect.x1, m_clipArea.y1 + rect.y1, m_clipArea.x2 + rect.x1,
                       m_clipArea.y2 + rect.y1);
    // The dialog shares the registry's counted log.
    auto* dialog =
        new CDialogInterf(parent, &rect, clip, m_name,
                          m_registry ? m_registry->GetErrorLog() : refcount_ptr<CAutoDialog::ILogError>());
    // One run over all controls per kind, so that a control is built after those it refers to by
    // name, whatever their order in the map.
    for (int32_t kind : DlgCreationOrder()) {
        for (const auto& [name, prototype] : m_controls) {
            if (prototype->GetKind() != kind) continue;
            CInterface* widget = prototype->CreateInterf(dialog, imageLoader, errorLog, textLoader);
            if (!widget || !dialog->AddControl(name.c_str(), widget)) {
                // The dialog did not take this widget, so it is deleted here, and before the
                // dialog that was given to it as parent.
                delete widget;
                delete dialog;
                return nullptr;
            }
        }
    }
    if (m_autoBackground) {
        dialog->SetBackground(new CImage2DialogBackground(rect.Width(), rect.Height()));
    } else if (imageLoader) {
        // A named picture is asked for at the prototype's size, while the generated one above is
        // made at the real size. No picture simply means no background.
        dialog->SetBackground(
            imageLoader->GetImage(m_backgroundName, CKyPoint(m_area.Width(), m_area.Height())));
    }
    if (m_cursorName[0] && imageLoader) {
        // A cursor picture that cannot be loaded is no failure: the dialog just has no cursor of
        // its own.
        if (IKyImage2* image = imageLoader->GetImage(m_cursorName, CKyPoint(32, 32))) {
            refcount_ptr<CImageLayer> cursor(new CImageLayer);
            cursor->AddImage(image, &m_cursorOffset, nullptr, 0);
            dialog->SetCursor(cursor);
        }
    }
    return dialog;
}
