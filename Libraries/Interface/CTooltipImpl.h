#pragma once
// The interface manager's tooltip: when the mouse rests over an element that has a tooltip, the
// element's text is shown in a box beside the mouse after a delay. It hears the manager's mouse
// events, is ticked by the animator's 66-millisecond list and draws as a presentation.
#include "Display2/CKyPresentationManager.h"
#include "Display2/IKyAnimation.h"
#include "Interface/IInterfAddOn.h"
#include "Interface/IInterfTooltip.h"
#include "KyBase/b_s.h"
#include "KyKernel/CUIManager.h"

#include <cstdint>
#include <memory>

class CImage2Text;
class CInterfManager;

class CTooltipImpl : public IInterfTooltip,
                     public IInterfAddOn,
                     public CKyPresentationManager::IPresentation,
                     public IKyAnimation {
public:
    // Draws as the presentation of level 10 (check IsRegistered) and joins the 66 ms animations.
    CTooltipImpl(CInterfManager* manager, const refcount_ptr<CKyPresentationManager>& presentationManager,
                 const refcount_ptr<CUIManager>& uiManager);
    ~CTooltipImpl() override;
    CTooltipImpl(const CTooltipImpl&) = delete;
    CTooltipImpl& operator=(const CTooltipImpl&) = delete;

    bool IsRegistered() const { return m_registered; }

    refcount_ptr<CTooltipInfo> GetTooltipAt(const CKyPoint& position) override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() override { return m_enabled; }
    void SetFormat(const char* format) override;
    const char* GetFormat() override { return m_format.c_str(); }
    void SetDelay(unsigned milliseconds) override { m_delay = milliseconds; }
    unsigned GetDelay() override { return m_delay; }

    void OnMouseMove(const CKyPoint& screenPos, const CKyPoint& pos) override;
    void OnMouseButton(const CKyPoint& screenPos, const CKyPoint& pos) override;
    void Reset() override;

    void Present(IKyRenderer2* target) override;
    void Update() override;

    // 0 hidden, 1 waiting for the delay, 2 shown.
    int32_t GetState() const { return m_state; }
    // Where the shown tooltip lies on the screen.
    const CKyRect& GetBox() const { return m_box; }
    // The image the tooltip's text is drawn into.
    CImage2Text* GetTextImage() const { return m_image.get(); }

private:
    void Schedule(const refcount_ptr<CTooltipInfo>& info, const CKyPoint& anchor);
    void Hide();
    void Show();

    refcount_ptr<CKyPresentationManager> m_presentationManager;
    refcount_ptr<CUIManager> m_uiManager;
    CInterfManager* m_manager;
    b_s m_format;
    bool m_enabled = true;
    unsigned m_delay = 250;
    std::unique_ptr<CImage2Text> m_image;
    int32_t m_state = 0;
    refcount_ptr<CTooltipInfo> m_current;
    CKyRect m_box;
    CKyPoint m_anchor;
    uint32_t m_showTime = 0xFFFFFFFFu;
    bool m_registered = false;
    bool m_animated = false;
};
