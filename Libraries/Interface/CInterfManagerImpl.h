#pragma once
// The interface manager over the UI manager's input handlers and the presentation manager: level 1
// of the frame draws the top of the stack, through a virtual screen on the interface area unless the
// top works in display coordinates, and mouse positions are mapped into that area the same way.
#include "Interface/CInterfManager.h"
#include "KyKernel/CUIManager.h"

#include <list>

class CCursorImpl;
class CTooltipImpl;
class IInterfAddOn;

class CInterfManagerImpl : public CInterfManager, public CKyPresentationManager::IPresentation {
public:
    // Registers itself at level 1 of the presentation manager (check IsRegistered) and its four input
    // handlers with the UI manager.
    CInterfManagerImpl(const refcount_ptr<CUIManager>& uiManager,
                       const refcount_ptr<CKyPresentationManager>& presentationManager,
                       const CKyRect& interfaceArea, int palette);
    ~CInterfManagerImpl() override;
    CInterfManagerImpl(const CInterfManagerImpl&) = delete;
    CInterfManagerImpl& operator=(const CInterfManagerImpl&) = delete;

    // False when the presentation level was taken by another.
    bool IsRegistered() const;

    bool IsStackEmpty() override;
    CInterface* GetTopInterface() override;
    CInterface* GetInterfaceBelow(CInterface* i) override;
    bool PushInterface(CInterface* i) override;
    CInterface* PopInterface() override;
    bool RemoveInterface(CInterface* i) override;
    void ClearInterfaces() override;
    void SetBackground(CKyPresentationManager::IPresentation* p) override;
    bool SetCapture(CInterface* i) override;
    void ReleaseCapture() override;
    CInterface* GetCapture() override;
    void SetKeyHook(const refcount_ptr<CInterfKeyHook>& hook) override;
    void EnableInput(bool on) override;
    bool IsInputEnabled() override;
    const CKyRect* GetScreenArea() override;
    void UpdateScreenArea() override;
    int GetPalette() override;
    IInterfTooltip* GetTooltip() override;
    IInterfCursor* GetCursor() override;
    void ForgetInterface(CInterface* i) override;

    void Present(IKyRenderer2* target) override;

private:
    void OnActivateWindow(bool active);
    void OnKey(unsigned int message, unsigned int key, unsigned int repeat);
    void OnMouseButtonEvent(unsigned short message, unsigned short flags, const CKyPoint& point);
    void OnMouseMoveEvent(unsigned short flags, const CKyPoint& point);
    // Clamps the raw position into the display area (screenPos) and maps it for the receiver (pos);
    // answers the receiver, null when input is disabled or the stack is empty.
    CInterface* Locate(const CKyPoint& raw, CKyPoint* screenPos, CKyPoint* pos);
    void ResetAddOns();
    // The add-ons in call order: cursor, then tooltip.
    template <class F>
    void ForEachAddOn(F&& f);

    refcount_ptr<CKyPresentationManager> m_presentationManager;
    refcount_ptr<IInterfAddOn> m_tooltip;
    refcount_ptr<IInterfAddOn> m_cursor;
    // The add-ons' other faces (owned through the pointers above).
    CTooltipImpl* m_tooltipFace = nullptr;
    CCursorImpl* m_cursorFace = nullptr;
    std::list<CInterface*> m_stack; // front is the top
    CUIHandler m_onActivate, m_onKey, m_onMouseButton, m_onMouseMove;
    CInterface* m_capture = nullptr;
    refcount_ptr<CInterfKeyHook> m_keyHook;
    bool m_inputEnabled = true;
    CKyRect m_screenArea;
    int m_palette;
    bool m_swallowRelease = false;
    CKyPresentationManager::IPresentation* m_background = nullptr;
    bool m_virtualScreen = false;
    CKyRect m_interfaceArea;
    bool m_registered = false;
    // The last raw mouse position; a move to the same position is dropped.
    CKyPoint m_lastMove{-1, -1};
};
