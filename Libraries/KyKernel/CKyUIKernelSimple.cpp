#include "KyKernel/CKyUIKernelSimple.h"

#include "KyBase/KyList.h"
#include "KyKernel/IKyUIController.h"
#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyMessageBox.h"
#include "PlatformWindow/KyRegisteredMessages.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "PlatformWindow/KyWindow.h"

#include <atomic>
#include <string>

namespace {

// Older mouse drivers announce the wheel through this registered message; it counts as WM_MOUSEWHEEL.
uint32_t WheelRollMessage() {
    static const uint32_t id = ky::RegisterWindowMessage("MSWHEEL_ROLLMSG");
    return id;
}
const uint32_t g_wheelRollMessage = WheelRollMessage();

// The system cursor is hidden while it is over the client area of the active window. Starts set, as
// the focus that the window takes first hides the cursor.
bool g_cursorHiddenByHitTest = true;

constexpr int kMessageBoxBufferSize = 1028;
constexpr ky::WParam kVkF10 = 0x79;

CKyPoint ToPoint(ky::Point p) {
    return CKyPoint(p.x, p.y);
}

// The position of a mouse message: both 16-bit halves of the second parameter, read unsigned.
CKyPoint MousePoint(ky::LParam second) {
    const auto bits = static_cast<uintptr_t>(second);
    return CKyPoint(ky::LoWord(bits), ky::HiWord(bits));
}

} // namespace

struct CKyUIKernelSimple::Impl {
    // The window object is owned here for the kernel's lifetime; `window` is its handle, none once
    // the window is destroyed. Other threads read the handle to post.
    std::unique_ptr<ky::MainWindow> windowObject;
    std::atomic<ky::MainWindow*> window{nullptr};
    bool notPlaced = true;
    ky::Window::Procedure replaced;

    KyInstance instance = nullptr;
    KyInstance resourceInstance = nullptr;
    std::string title;
    KyIconId icon = 0;
    KyCursorId cursor = 0;

    bool active = false;
    bool minimised = true;

    // Timer ids in order of creation; the close clears them to 0 when it stops the timers.
    KyList<uint32_t> timers;
    uint32_t nextTimerId = 1;

    uint32_t loopTime = 0;
    CKyPoint cursorClient;
    CKyPoint cursorScreen;

    CKyRect clip;
    bool clipActive = false;

    IKyUIController* controller = nullptr;
};

CKyUIKernelSimple::CKyUIKernelSimple(const char* title, KyInstance instance, KyIconId icon, KyCursorId cursor)
    : m_impl(std::make_unique<Impl>()) {
    // The platform's component model needs no start-up here, and its timers and millisecond clock
    // are precise without raising a resolution.
    Impl& d = *m_impl;
    d.instance = instance;
    d.resourceInstance = instance;
    d.title = title ? title : "";
    d.icon = icon;
    d.cursor = cursor;
    d.loopTime = ky::LoopClockMs();
    d.windowObject = ky::MainWindow::Create(d.title);
    if (d.windowObject) {
        d.replaced = d.windowObject->SetProcedure(&CKyUIKernelSimple::WindowProcedure);
        d.windowObject->SetUserData(this);
        d.window = d.windowObject.get();
    }
}

CKyUIKernelSimple::~CKyUIKernelSimple() {
    ky::ClipCursor(nullptr);
    Impl& d = *m_impl;
    d.window = nullptr;
    if (d.windowObject) d.windowObject->SetUserData(nullptr);
    d.windowObject.reset();
}

bool CKyUIKernelSimple::PlaceWindow(const CKyPoint* size) {
    Impl& d = *m_impl;
    d.notPlaced = false;
    ky::MainWindow* window = d.window;
    if (!window) return false;
    const ky::Point screen = window->ScreenSize();
    if (size) {
        if (size->x > screen.x || size->y > screen.y) return false;
        // As wide or as high as the screen: full screen.
        if (size->x == screen.x || size->y == screen.y) size = nullptr;
    }
    // Windowed placement centres the outer window (frame included) with truncating divisions and
    // fails unless the client area comes out at exactly the requested size.
    if (size) return window->PlaceWindowed({size->x, size->y});
    return window->PlaceFullScreen();
}

void CKyUIKernelSimple::RefreshCursor() {
    Impl& d = *m_impl;
    const ky::Point screen = ky::GetCursorPos();
    ky::MainWindow* window = d.window;
    const ky::Point origin = window ? window->ClientToScreen({0, 0}) : ky::Point{};
    d.cursorScreen = ToPoint(screen);
    d.cursorClient = CKyPoint(screen.x - origin.x, screen.y - origin.y);
}

int CKyUIKernelSimple::Run() {
    Impl& d = *m_impl;
    ky::MainWindow* window = d.window;
    if (d.notPlaced || !window) return 0;
    d.active = window->IsForeground();
    d.minimised = window->IsIconic();
    Redraw();

    bool wait = false;
    ky::Msg msg;
    for (;;) {
        if (!IsActive()) wait = true;
        RefreshCursor();
        d.loopTime = ky::LoopClockMs();
        bool taken;
        if (wait) {
            wait = false;
            ky::GetMessage(&msg);
            taken = true;
        } else {
            taken = ky::PeekMessage(&msg, true);
        }
        if (taken) {
            if (msg.message == ky::WM_QUIT) break;
            // Key messages are not translated: no character messages.
            ky::DispatchMessage(msg);
        }
        if (d.window.load()) {
            if (!d.controller || !d.controller->OnIdle()) wait = true;
        }
    }
    return static_cast<int>(static_cast<intptr_t>(msg.wParam));
}

void CKyUIKernelSimple::Quit() {
    PostMessage(ky::WM_CLOSE, 0, 0);
}

void CKyUIKernelSimple::SetController(IKyUIController* controller) {
    m_impl->controller = controller;
}

IKyUIController* CKyUIKernelSimple::GetController() const {
    return m_impl->controller;
}

int CKyUIKernelSimple::MessageBoxRes(uint32_t stringId, uint32_t type) {
    char buffer[kMessageBoxBufferSize] = {};
    if (m_impl->resourceInstance) m_impl->resourceInstance->LoadString(stringId, buffer, sizeof buffer);
    return MessageBox(buffer, type);
}

int CKyUIKernelSimple::MessageBox(const char* text, uint32_t type) {
    return ky::MessageBox(m_impl->window.load(), text ? text : "", m_impl->title.c_str(), type);
}

const char* CKyUIKernelSimple::GetTitle() const {
    return m_impl->title.c_str();
}

void CKyUIKernelSimple::Flash(bool on) {
    if (ky::MainWindow* window = m_impl->window) window->Flash(on);
}

ky::MainWindow* CKyUIKernelSimple::GetWindow() const {
    return m_impl->window;
}

KyInstance CKyUIKernelSimple::GetInstance() const {
    return m_impl->instance;
}

KyInstance CKyUIKernelSimple::GetResourceInstance() const {
    return m_impl->resourceInstance;
}

void CKyUIKernelSimple::SetResourceInstance(KyInstance instance) {
    m_impl->resourceInstance = instance;
}

uint32_t CKyUIKernelSimple::GetLoopTime() const {
    return m_impl->loopTime;
}

CKyPoint CKyUIKernelSimple::GetCursorPos() const {
    return m_impl->cursorClient;
}

CKyPoint CKyUIKernelSimple::GetCursorScreenPos() const {
    return m_impl->cursorScreen;
}

bool CKyUIKernelSimple::ClipCursor(const CKyRect& rect) {
    Impl& d = *m_impl;
    d.clip = rect;
    d.clipActive = true;
    ky::MainWindow* window = d.window;
    ky::Point a{rect.x1, rect.y1};
    ky::Point b{rect.x2, rect.y2};
    if (window) {
        a = window->ClientToScreen(a);
        b = window->ClientToScreen(b);
    }
    const ky::Rect screen{a.x, a.y, b.x, b.y};
    return ky::ClipCursor(&screen);
}

bool CKyUIKernelSimple::UnclipCursor() {
    m_impl->clipActive = false;
    return ky::ClipCursor(nullptr);
}

CKyRect CKyUIKernelSimple::GetClientRect() const {
    ky::MainWindow* window = m_impl->window;
    if (!window) return CKyRect();
    const ky::Rect r = window->GetClientRect();
    return CKyRect(r.left, r.top, r.right, r.bottom);
}

bool CKyUIKernelSimple::IsActive() const {
    return m_impl->active && !m_impl->minimised;
}

bool CKyUIKernelSimple::IsKeyDown(int virtualKey) const {
    int key = virtualKey;
    if (ky::GetSwapMouseButtons()) {
        if (key == ky::VK_LBUTTON)
            key = ky::VK_RBUTTON;
        else if (key == ky::VK_RBUTTON)
            key = ky::VK_LBUTTON;
    }
    return ky::GetAsyncKeyState(key) < 0;
}

void CKyUIKernelSimple::Redraw() {
    ky::MainWindow* window = m_impl->window;
    if (!window) return;
    window->Invalidate();
    window->Update();
}

uint32_t CKyUIKernelSimple::RegisterMessage(const char* name) {
    return name ? ky::RegisterWindowMessage(name) : 0;
}

bool CKyUIKernelSimple::PostMessage(uint32_t message, ky::WParam first, ky::LParam second) {
    // The platform checks the handle against the live windows, so a window destroyed meanwhile
    // makes the post fail instead of reaching freed memory.
    return ky::PostMessage(m_impl->window.load(), message, first, second);
}

uint32_t CKyUIKernelSimple::SetTimer(uint32_t periodMs) {
    Impl& d = *m_impl;
    ky::MainWindow* window = d.window;
    if (!window) return 0;
    const uint32_t id = d.nextTimerId;
    if (window->SetTimer(id, periodMs) == 0) return 0;
    d.timers.push_back(id);
    ++d.nextTimerId;
    return id;
}

void CKyUIKernelSimple::KillTimer(uint32_t timerId) {
    if (timerId == 0) return;
    Impl& d = *m_impl;
    for (auto it = d.timers.begin(); it != d.timers.end(); ++it) {
        if (*it != timerId) continue;
        if (ky::MainWindow* window = d.window) window->KillTimer(timerId);
        d.timers.erase(it);
        return;
    }
}

KyIconId CKyUIKernelSimple::GetIcon() const {
    return m_impl->icon;
}

KyCursorId CKyUIKernelSimple::GetCursor() const {
    return m_impl->cursor;
}

ky::LResult CKyUIKernelSimple::WindowProcedure(ky::Window* window, uint32_t message, ky::WParam first,
                                               ky::LParam second) {
    if (!ky::IsWindow(window)) return 0;
    auto* kernel = static_cast<CKyUIKernelSimple*>(window->GetUserData());
    if (!kernel) return window->DefaultProcedure(ky::LoWord(message), first, second);
    return kernel->HandleMessage(window, message, first, second);
}

ky::LResult CKyUIKernelSimple::Default(ky::Window* window, uint32_t message, ky::WParam first,
                                       ky::LParam second) {
    const ky::Window::Procedure& replaced = m_impl->replaced;
    return replaced ? replaced(window, message, first, second)
                    : window->DefaultProcedure(message, first, second);
}

ky::LResult CKyUIKernelSimple::HandleMessage(ky::Window* window, uint32_t message, ky::WParam first,
                                             ky::LParam second) {
    Impl& d = *m_impl;
    uint32_t number = ky::LoWord(message);
    const bool wheelRoll = g_wheelRollMessage != 0 && number == g_wheelRollMessage;
    if (wheelRoll) number = ky::WM_MOUSEWHEEL;

    if (d.controller) {
        ky::LResult ignored = 0;
        d.controller->OnMessage(&ignored, number, first, second);
    }

    switch (number) {
    case ky::WM_DESTROY:
        if (ky::IsWindow(window)) {
            d.active = false;
            d.controller = nullptr;
            d.window = nullptr;
        }
        ky::PostQuitMessage(0);
        return 0;

    case ky::WM_SIZE:
        d.minimised = static_cast<ky::MainWindow*>(window)->IsIconic();
        [[fallthrough]];
    case ky::WM_MOVE:
    case ky::WM_ACTIVATE:
        // Activating, restoring or maximising confines the cursor again.
        if (ky::LoWord(first) != 0 && d.clipActive) {
            ClipCursor(d.clip);
            return 0;
        }
        return Default(window, message, first, second);

    case ky::WM_SETFOCUS:
        ky::ShowCursor(false);
        return 0;

    case ky::WM_KILLFOCUS:
        ky::ShowCursor(true);
        return 0;

    case ky::WM_PAINT:
        if (IsActive()) {
            if (d.controller) d.controller->OnPaint(static_cast<ky::MainWindow*>(window));
        } else {
            static_cast<ky::MainWindow*>(window)->FillBlack();
        }
        return 0;

    case ky::WM_CLOSE:
        return OnCloseRequest(window);

    case ky::WM_ERASEBKGND:
        return 1; // the background is never erased

    case ky::WM_ACTIVATEAPP: {
        const bool active = first != 0;
        if (active == d.active) return Default(window, message, first, second);
        d.active = active;
        if (d.controller) d.controller->OnActivate(active);
        if (!active) Redraw();
        return 0;
    }

    case ky::WM_NCHITTEST: {
        const ky::LResult code = Default(window, message, first, second);
        HideCursorOverClient(code);
        return code;
    }

    case ky::WM_KEYDOWN:
        if (IsActive() && d.controller)
            d.controller->OnKey(number, first, static_cast<uintptr_t>(second),
                                static_cast<uintptr_t>(second));
        return 0;

    case ky::WM_SYSKEYDOWN:
        // F10 reaches the program as an ordinary key instead of opening the system menu.
        if (ky::LoWord(first) == kVkF10) {
            PostMessage(ky::WM_KEYDOWN, kVkF10, 0);
            return 0;
        }
        return Default(window, message, first, second);

    case ky::WM_SYSCOMMAND:
        // No keyboard menu, screen saver or monitor power-down while the program has the focus.
        if (first == ky::SC_KEYMENU || first == ky::SC_SCREENSAVE || first == ky::SC_MONITORPOWER) return 0;
        return Default(window, message, first, second);

    case ky::WM_TIMER:
        if (d.controller) d.controller->OnTimer(static_cast<uint32_t>(first));
        return 0;

    case ky::WM_MOUSEMOVE:
        if (IsActive() && d.controller) d.controller->OnMouseMove(first, MousePoint(second));
        return 0;

    case ky::WM_LBUTTONDOWN:
    case ky::WM_LBUTTONUP:
    case ky::WM_RBUTTONDOWN:
    case ky::WM_RBUTTONUP:
        if (IsActive() && d.controller) d.controller->OnMouseButton(number, first, MousePoint(second));
        return 0;

    case ky::WM_MOUSEWHEEL: {
        // The wheel becomes the up-arrow key away from the user and the down-arrow key towards him.
        const int distance = wheelRoll ? static_cast<int32_t>(static_cast<uint32_t>(first))
                                       : static_cast<int16_t>(ky::HiWord(first));
        const uintptr_t key = distance > 0 ? ky::VK_UP : ky::VK_DOWN;
        if (IsActive() && d.controller) d.controller->OnKey(ky::WM_MOUSEWHEEL, key, 1, 1);
        return 0;
    }

    case ky::WM_ENTERSIZEMOVE:
        // The cursor moves freely while the window is moved or sized.
        if (d.clipActive) {
            ky::ClipCursor(nullptr);
            return 0;
        }
        return Default(window, message, first, second);

    case ky::WM_EXITSIZEMOVE:
        if (d.clipActive) {
            ClipCursor(d.clip);
            return 0;
        }
        return Default(window, message, first, second);

    default:
        // Double clicks, the other mouse buttons, registered messages ... reached the controller above.
        return Default(window, message, first, second);
    }
}

ky::LResult CKyUIKernelSimple::OnCloseRequest(ky::Window* window) {
    Impl& d = *m_impl;
    if (d.controller && !d.controller->OnClose()) return 0;
    for (uint32_t& id : d.timers) {
        if (id == 0) continue;
        window->KillTimer(id);
        id = 0;
    }
    // Destroying sends WM_DESTROY, which posts the quit message that ends the loop.
    window->Destroy();
    return 0;
}

void CKyUIKernelSimple::HideCursorOverClient(ky::LResult hitTest) {
    if (IsActive()) {
        if (hitTest == ky::HTCLIENT && !g_cursorHiddenByHitTest) {
            g_cursorHiddenByHitTest = true;
            ky::ShowCursor(false);
        } else if (hitTest != ky::HTCLIENT && g_cursorHiddenByHitTest) {
            g_cursorHiddenByHitTest = false;
            ky::ShowCursor(true);
        }
    } else if (g_cursorHiddenByHitTest) {
        g_cursorHiddenByHitTest = false;
        ky::ShowCursor(true);
    }
}

IKyUIKernel* CreateUIKernel(const char* title, KyInstance instance, KyIconId icon, KyCursorId cursor) {
    return new CKyUIKernelSimple(title, instance, icon, cursor);
}
