#pragma once
// The one presentation manager of the process: it owns the renderer object and an ordered list of
// presentations, each drawn once per frame in ascending level. Held by a process-wide counted
// pointer that is empty until it is created. Made over the UI manager, it draws a frame on every
// turn of the UI loop while the main window is active, with no cap on the frame rate.
#include "Display2/IKyRenderer2.h"
#include "KyBase/refcount_ptr.h"
#include "KyKernel/CUIManager.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLogFile;

class CKyPresentationManager {
public:
    // A layer of the screen, drawn once per frame.
    class IPresentation {
    public:
        virtual ~IPresentation() = default;
        virtual void Present(IKyRenderer2* renderer) = 0;
    };

    // The object that offers the renderer's four interfaces (the renderer, or a test's stand-in).
    class IRendererObject {
    public:
        virtual ~IRendererObject() = default;
        virtual IKyDisplay2* GetDisplay() = 0;
        virtual IKyRenderer2* GetRenderer() = 0;
        virtual IKyTexturer2* GetTexturer() = 0;
        virtual IKyAnimator2* GetAnimator() = 0;
        // False once the renderer has no display to draw on (the main window is gone).
        virtual bool CanDraw() { return true; }
    };

    // With a UI manager, the manager draws from the UI loop's idle turns.
    CKyPresentationManager(std::unique_ptr<IRendererObject> renderer, CLogFile* log,
                           const refcount_ptr<CUIManager>& ui = {});
    ~CKyPresentationManager();
    CKyPresentationManager(const CKyPresentationManager&) = delete;
    CKyPresentationManager& operator=(const CKyPresentationManager&) = delete;

    // False, keeping the first, when the level is taken already.
    bool AddPresentation(IPresentation* presentation, uint32_t level);
    // The presentation of the level, taken off the list, or null.
    IPresentation* RemovePresentation(uint32_t level);

    // The interfaces of the one renderer; null without one.
    IKyRenderer2* GetRenderer() const;
    IKyDisplay2* GetDisplay() const;
    IKyTexturer2* GetTexturer() const;
    IKyAnimator2* GetAnimator() const;
    CLogFile* GetLog() const { return m_log; }

    // One frame: BeginFrame, every presentation in level order, EndFrame. A call from inside a frame
    // (a nested message loop) does nothing.
    void PresentFrame();
    // The UI loop's idle turn: a frame while the main window is active and the renderer can draw,
    // answering whether the loop should keep turning (false lets it wait for a message).
    bool OnIdle();

private:
    struct Entry {
        IPresentation* presentation;
        uint32_t level;
    };

    std::unique_ptr<IRendererObject> m_renderer;
    std::vector<Entry> m_presentations;
    bool m_presenting = false;
    CLogFile* m_log;
    refcount_ptr<CUIManager> m_ui;
    CUIHandler m_onIdle;
};

// Makes the process-wide manager over the renderer object (drawing from the UI loop when a UI
// manager is given). False, dropping the object, when a manager exists already or there is no object.
bool CreatePresentationManager(std::unique_ptr<CKyPresentationManager::IRendererObject> renderer,
                               CLogFile* log, const refcount_ptr<CUIManager>& ui = {});
// A counted copy of the process-wide pointer (empty before creation).
refcount_ptr<CKyPresentationManager> GetPresentationManager();
// Empties the process-wide pointer; the manager goes with its last reference. For the end of the
// program (and of each test).
void ReleasePresentationManager();
