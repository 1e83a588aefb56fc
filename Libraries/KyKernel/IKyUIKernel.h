#pragma once
// The UI kernel: the program's one main window and the message loop of the UI thread, which turns
// the window's messages into calls on the UI controller. Everything runs on the UI thread except
// PostMessage and RegisterMessage, which any thread may use to hand work to it.
#include "KyBase/KyGeometry.h"
#include "KyKernel/CKyModule.h"
#include "PlatformWindow/KyMsg.h"

#include <cstdint>

class IKyUIController;
namespace ky {
class MainWindow;
}

// The window class's icon, by resource number, and its cursor.
using KyIconId = uint32_t;
using KyCursorId = uint32_t;
// The system's standard arrow cursor.
inline constexpr KyCursorId KY_IDC_ARROW = 32512;

class IKyUIKernel {
public:
    virtual ~IKyUIKernel() = default;

    // Sizes, places and shows the main window: windowed with that client size, or full screen
    // without one (or with a size as wide or as high as the screen). False on any failure.
    virtual bool PlaceWindow(const CKyPoint* size) = 0;
    // The message loop; answers the exit code of the quit message.
    virtual int Run() = 0;
    // Asks the main window to close; the close handlers may still refuse.
    virtual void Quit() = 0;
    // The controller is not owned.
    virtual void SetController(IKyUIController* controller) = 0;
    virtual IKyUIController* GetController() const = 0;
    // Modal message boxes over the main window with the title as caption; answer the box's result.
    virtual int MessageBoxRes(uint32_t stringId, uint32_t type) = 0;
    virtual int MessageBox(const char* text, uint32_t type) = 0;
    virtual const char* GetTitle() const = 0;
    virtual void Flash(bool on) = 0;
    // The main window, null before it exists and after it was destroyed.
    virtual ky::MainWindow* GetWindow() const = 0;
    virtual KyInstance GetInstance() const = 0;
    virtual KyInstance GetResourceInstance() const = 0;
    virtual void SetResourceInstance(KyInstance instance) = 0;
    // The millisecond clock read at the start of the current loop iteration.
    virtual uint32_t GetLoopTime() const = 0;
    // The cursor as of the start of the current loop iteration.
    virtual CKyPoint GetCursorPos() const = 0;
    virtual CKyPoint GetCursorScreenPos() const = 0;
    // Confines the cursor to a rectangle in client coordinates until UnclipCursor.
    virtual bool ClipCursor(const CKyRect& rect) = 0;
    virtual bool UnclipCursor() = 0;
    virtual CKyRect GetClientRect() const = 0;
    // The main window is the foreground window and not minimised.
    virtual bool IsActive() const = 0;
    // Whether a key or (logical) mouse button is down at this instant.
    virtual bool IsKeyDown(int virtualKey) const = 0;
    // Paints the whole client area at once.
    virtual void Redraw() = 0;
    virtual uint32_t RegisterMessage(const char* name) = 0;
    virtual bool PostMessage(uint32_t message, ky::WParam first, ky::LParam second) = 0;
    // Starts a timer on the main window; its ticks reach the controller's OnTimer with the id.
    // Answers the id, 0 on failure.
    virtual uint32_t SetTimer(uint32_t periodMs) = 0;
    virtual void KillTimer(uint32_t timerId) = 0;
};
