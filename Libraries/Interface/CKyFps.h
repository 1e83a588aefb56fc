#pragma once
// A diagnostic overlay in the top-left corner of the screen, drawn after everything else: the frame
// rate alone or, detailed, with the renderer's frame statistics, the texture cache's figures and
// the free physical memory. Its text is rebuilt on the animator's 66-millisecond tick.
#include "Display2/CKyPresentationManager.h"
#include "Display2/IKyAnimation.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <memory>

class CImage2Text;

class CKyFps : public CKyPresentationManager::IPresentation, public IKyAnimation {
public:
    // Over the process's presentation manager; `format` is mark-up put in front of the text. The
    // image keeps the size of the first text for the overlay's life.
    CKyFps(bool detailed, const char* format);
    ~CKyFps() override;
    CKyFps(const CKyFps&) = delete;
    CKyFps& operator=(const CKyFps&) = delete;

    void SetVisible(bool visible) { m_visible = visible; }

    void Present(IKyRenderer2* target) override;
    void Update() override;

    CImage2Text* GetTextImage() const { return m_image.get(); }

    // The kernel's MemAvailable figure of a meminfo file in kilobytes (at most INT32_MAX); 0 when
    // the file or the line cannot be read.
    static int32_t ReadAvailableMemoryKb(const char* meminfoPath = "/proc/meminfo");

private:
    // The format followed by the text of the renderer's figures now.
    b_s MakeText();

    refcount_ptr<CKyPresentationManager> m_presentationManager;
    std::unique_ptr<CImage2Text> m_image;
    bool m_visible = true;
    b_s m_format;
    bool m_detailed;
    bool m_registered = false;
    bool m_animated = false;
};
