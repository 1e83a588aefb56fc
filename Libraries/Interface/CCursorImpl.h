#pragma once
// The interface manager's software cursor: a presentation that draws, every frame, the cursor
// picture named at the mouse position. It follows the mouse by asking where it is when it draws, so
// it ignores the manager's mouse events.
#include "Display2/CKyPresentationManager.h"
#include "Interface/IInterfAddOn.h"
#include "Interface/IInterfCursor.h"
#include "KyKernel/CUIManager.h"

class CInterfManager;

class CCursorImpl : public IInterfCursor, public IInterfAddOn, public CKyPresentationManager::IPresentation {
public:
    // Draws as the presentation of level 5 (check IsRegistered).
    CCursorImpl(CInterfManager* manager, const refcount_ptr<CKyPresentationManager>& presentationManager,
                const refcount_ptr<CUIManager>& uiManager);
    ~CCursorImpl() override;
    CCursorImpl(const CCursorImpl&) = delete;
    CCursorImpl& operator=(const CCursorImpl&) = delete;

    bool IsRegistered() const { return m_registered; }

    refcount_ptr<CImageLayer> GetCursorAt(const CKyPoint& position) override;
    void SetVisible(bool visible) override { m_visible = visible; }
    bool IsVisible() override { return m_visible; }
    void SetOverrideCursor(const refcount_ptr<CImageLayer>& cursor) override;

    void OnMouseMove(const CKyPoint&, const CKyPoint&) override {}
    void OnMouseButton(const CKyPoint&, const CKyPoint&) override {}
    void Reset() override {}

    void Present(IKyRenderer2* target) override;

private:
    CInterfManager* m_manager;
    refcount_ptr<CKyPresentationManager> m_presentationManager;
    refcount_ptr<CUIManager> m_uiManager;
    refcount_ptr<CImageLayer> m_override;
    bool m_visible = true;
    bool m_registered = false;
};
