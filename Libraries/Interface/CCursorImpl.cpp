/*
 * Chooses a cursor picture and paints it at the mouse position whenever the presentation manager
 * calls Present. The object enters itself there on construction and leaves on destruction.
 */
#include "Interface/CCursorImpl.h"

#include "Interface/CImageLayer.h"
#include "Interface/CInterfManager.h"
#include "Interface/CInterface.h"

namespace {

constexpr uint32_t kCursorLevel = 5;

} // namespace

CCursorImpl::CCursorImpl(CInterfManager* manager,
                         const refcount_ptr<CKyPresentationManager>& presentationManager,
                         const refcount_ptr<CUIManager>& uiManager)
    : m_manager(manager), m_presentationManager(presentationManager), m_uiManager(uiManager) {
    if (m_presentationManager) m_registered = m_presentationManager->AddPresentation(this, kCursorLevel);
}

CCursorImpl::~CCursorImpl() {
    // Only a successful registration is undone; otherwise the level may belong to another
    // presentation.
    if (m_registered) m_presentationManager->RemovePresentation(kCursorLevel);
}

// The override wins, then the interface holding the capture, then the topmost one; with none of
// them there is no cursor.
refcount_ptr<CImageLayer> CCursorImpl::GetCursorAt(const CKyPoint& position) {
    if (m_override) return m_override;
    CInterface* source = m_manager->GetCapture();
    if (!source) source = m_manager->GetTopInterface();
    if (!source) return {};
    return source->GetCursorAt(position);
}

// A null cursor ends the override.
void CCursorImpl::SetOverrideCursor(const refcount_ptr<CImageLayer>& cursor) {
    m_override = cursor;
}

void CCursorImpl::Present(IKyRenderer2* target) {
    if (!m_visible || !m_uiManager) return;
    const CKyPoint at = m_uiManager->GetCursorPos();
    refcount_ptr<CImageLayer> cursor = GetCursorAt(at);
    if (cursor && cursor->GetCount() > 0) cursor->Draw(target, &at);
}
