#pragma once
// The UI kernel of both programs over the platform's main window. Its window procedure hands input,
// painting, activation, timers and every message to the controller; key, mouse and paint handlers
// run only while the program is active and not minimised (painting then fills the window black).
// The loop polls while some idle handler asks to run again and otherwise blocks for the next message.
#include "KyKernel/IKyUIKernel.h"

#include <memory>

namespace ky {
class Window;
}

class CKyUIKernelSimple : public IKyUIKernel {
public:
    // Makes the hidden main window with `title` as its caption. A window that cannot be made is not
    // reported: the kernel then has none, and PlaceWindow fails.
    CKyUIKernelSimple(const char* title, KyInstance instance, KyIconId icon, KyCursorId cursor);
    // Releases the cursor and takes the window away (without a WM_DESTROY).
    ~CKyUIKernelSimple() override;
    CKyUIKernelSimple(const CKyUIKernelSimple&) = delete;
    CKyUIKernelSimple& operator=(const CKyUIKernelSimple&) = delete;

    bool PlaceWindow(const CKyPoint* size) override;
    // Answers 0 at once when PlaceWindow was never called or there is no window.
    int Run() override;
    void Quit() override;
    void SetController(IKyUIController* controller) override;
    IKyUIController* GetController() const override;
    // Loads the text from the resource instance into a buffer of 1028 bytes.
    int MessageBoxRes(uint32_t stringId, uint32_t type) override;
    int MessageBox(const char* text, uint32_t type) override;
    const char* GetTitle() const override;
    void Flash(bool on) override;
    ky::MainWindow* GetWindow() const override;
    KyInstance GetInstance() const override;
    KyInstance GetResourceInstance() const override;
    void SetResourceInstance(KyInstance instance) override;
    uint32_t GetLoopTime() const override;
    CKyPoint GetCursorPos() const override;
    CKyPoint GetCursorScreenPos() const override;
    bool ClipCursor(const CKyRect& rect) override;
    bool UnclipCursor() override;
    CKyRect GetClientRect() const override;
    bool IsActive() const override;
    // With the mouse buttons swapped, the left-button key reads the right button and the reverse.
    bool IsKeyDown(int virtualKey) const override;
    void Redraw() override;
    uint32_t RegisterMessage(const char* name) override;
    // Any thread.
    bool PostMessage(uint32_t message, ky::WParam first, ky::LParam second) override;
    uint32_t SetTimer(uint32_t periodMs) override;
    void KillTimer(uint32_t timerId) override;

    KyIconId GetIcon() const;
    KyCursorId GetCursor() const;

private:
    static ky::LResult WindowProcedure(ky::Window* window, uint32_t message, ky::WParam first,
                                       ky::LParam second);
    ky::LResult HandleMessage(ky::Window* window, uint32_t message, ky::WParam first, ky::LParam second);
    ky::LResult Default(ky::Window* window, uint32_t message, ky::WParam first, ky::LParam second);
    ky::LResult OnCloseRequest(ky::Window* window);
    void HideCursorOverClient(ky::LResult hitTest);
    void RefreshCursor();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The UI kernel the programs' entry points create.
IKyUIKernel* CreateUIKernel(const char* title, KyInstance instance, KyIconId icon, KyCursorId cursor);
