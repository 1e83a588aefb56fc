#pragma once
// The one presentation manager of the process: it owns the renderer object and an ordered list of
// presentations, each drawn once per frame in ascending level. Held by a process-wide counted
// pointer that is empty until it is created.
#include "Display2/IKyRenderer2.h"
#include "KyBase/refcount_ptr.h"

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
    };

    CKyPresentationManager(std::unique_ptr<IRendererObject> renderer, CLogFile* log);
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

private:
    struct Entry {
        IPresentation* presentation;
        uint32_t level;
    };

    std::unique_ptr<IRendererObject> m_renderer;
    std::vector<Entry> m_presentations;
    bool m_presenting = false;
    CLogFile* m_log;
};

// Makes the process-wide manager over the renderer object. False, dropping the object, when a
// manager exists already or there is no object.
bool CreatePresentationManager(std::unique_ptr<CKyPresentationManager::IRendererObject> renderer,
                               CLogFile* log);
// A counted copy of the process-wide pointer (empty before creation).
refcount_ptr<CKyPresentationManager> GetPresentationManager();
// Empties the process-wide pointer; the manager goes with its last reference. For the end of the
// program (and of each test).
void ReleasePresentationManager();
