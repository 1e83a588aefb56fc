/*
 * Ties each window to the message queue of its creating thread and runs its messages through a
 * replaceable procedure. A process-wide registry maps live window pointers to their queues: the
 * constructor enters the window, Detach removes it, and PostMessage and IsWindow look it up. On
 * the owning thread, messages go from GetMessage through DispatchMessage and Send to the
 * procedure. Destroy sends WM_DESTROY while the window still counts as alive, then detaches it and
 * calls OnDestroyed.
 */
#include "PlatformWindow/KyWindow.h"

#include "PlatformWindow/KyMessageQueue.h"
#include "PlatformWindow/KyVirtualKeys.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace ky {
namespace {

// The windows alive in the process, each with its queue, so that a handle can be checked and
// posted to from any thread.
struct Registry {
    std::mutex mutex;
    std::unordered_map<Window*, std::shared_ptr<MessageQueue>> windows;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry; // outlives every static window
    return *registry;
}

constexpr uint32_t kMinTimerPeriodMs = 10;

} // namespace

std::unique_ptr<Window> Window::CreateMessageWindow() {
    return std::unique_ptr<Window>(new Window);
}

Window::Window() : m_queue(MessageQueue::ForCurrentThread()) {
    m_procedure = std::make_shared<const Procedure>(
        [](Window* w, uint32_t m, WParam wp, LParam lp) { return w->DefaultProcedure(m, wp, lp); });
    // Attached before it is registered, so a thread that finds the window in the registry reaches
    // a queue that already knows it.
    m_queue->Attach(this);
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.windows[this] = m_queue;
}

Window::~Window() {
    // In this destructor virtual calls reach only Window's own StopExternalTimer, which does
    // nothing. Derived destructors therefore call Detach first, and m_detached turns this call
    // into a no-op.
    Detach();
}

// Leaves the registry first, so new lookups fail, then the queue, whose returned serials name the
// timers to stop. m_alive falls last.
void Window::Detach() {
    if (m_detached) return;
    m_detached = true;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        r.windows.erase(this);
    }
    for (uint64_t serial : m_queue->Detach(this))
        StopExternalTimer(serial);
    m_alive = false;
}

bool Window::IsAlive() const {
    return m_alive;
}

std::thread::id Window::OwnerThread() const {
    return m_queue->Owner();
}

// An empty procedure is accepted; Send then falls back to DefaultProcedure.
Window::Procedure Window::SetProcedure(Procedure procedure) {
    Procedure old = *m_procedure;
    m_procedure = std::make_shared<const Procedure>(std::move(procedure));
    return old;
}

void* Window::SetUserData(void* data) {
    return std::exchange(m_userData, data);
}

LResult Window::Send(uint32_t message, WParam wParam, LParam lParam) {
    if (!m_alive || std::this_thread::get_id() != m_queue->Owner()) return 0;
    // Held for the call: a procedure may replace itself while it runs.
    std::shared_ptr<const Procedure> proc = m_procedure;
    return (*proc) ? (*proc)(this, message, wParam, lParam) : DefaultProcedure(message, wParam, lParam);
}

LResult Window::DefaultProcedure(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_CLOSE:
        Destroy();
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 passes through WM_SYSCOMMAND and WM_CLOSE before it reaches Destroy. Each step
        // goes through Send, so the window's procedure can stop the closing at any of them.
        if ((wParam & 0xFFFF) == static_cast<WParam>(VK_F4) && (lParam & KF_ALTDOWN))
            Send(WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off, as Windows reserves them for its own
        // use.
        if ((wParam & 0xFFF0) == SC_CLOSE) Send(WM_CLOSE, 0, 0);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_PAINT:
        Queue()->Validate(this);
        return 0;
    default:
        return 0;
    }
}

bool Window::Post(uint32_t message, WParam wParam, LParam lParam) {
    return PostMessage(this, message, wParam, lParam);
}

uint32_t Window::SetTimer(uint32_t id, uint32_t periodMs) {
    if (id == 0 || !m_alive) return 0;
    periodMs = std::max(periodMs, kMinTimerPeriodMs);
    const bool external = ExternalTimers();
    uint64_t replaced = 0;
    // Restarting an id yields a new serial and reports the old one in `replaced`, so the earlier
    // external source can be stopped. SetTimer(7, 3) runs with a period of 10 and returns 7.
    const uint64_t serial = m_queue->SetTimer(this, id, periodMs, external, &replaced);
    if (serial == 0) return 0;
    if (replaced) StopExternalTimer(replaced);
    if (external && !StartExternalTimer(id, periodMs, serial)) {
        // Takes the queue's entry back, so a refused timer does not stay registered without a
        // source to tick it.
        m_queue->KillTimer(this, id);
        return 0;
    }
    return id;
}

bool Window::KillTimer(uint32_t id) {
    const uint64_t serial = m_queue->KillTimer(this, id);
    if (serial == 0) return false;
    if (ExternalTimers()) StopExternalTimer(serial);
    return true;
}

// The base refuses, so a class whose ExternalTimers returns true must override this as well, or
// SetTimer returns 0.
bool Window::StartExternalTimer(uint32_t, uint32_t, uint64_t) {
    return false;
}
void Window::StopExternalTimer(uint64_t) {}

void Window::Invalidate() {
    if (m_alive) m_queue->Invalidate(this);
}

void Window::Update() {
    // The request is taken back before the message is sent, so an Invalidate made while painting
    // counts as a new one.
    if (m_alive && m_queue->Validate(this)) Send(WM_PAINT, 0, 0);
}

bool Window::Destroy() {
    if (!m_alive || m_destroying || std::this_thread::get_id() != m_queue->Owner()) return false;
    m_destroying = true; // a WM_DESTROY handler that destroys the window again does nothing
    Send(WM_DESTROY, 0, 0);
    Detach();
    OnDestroyed();
    return true;
}

bool GetMessage(Msg* msg) {
    return MessageQueue::ForCurrentThread()->Get(*msg);
}

bool PeekMessage(Msg* msg, bool remove) {
    return MessageQueue::ForCurrentThread()->Peek(*msg, remove);
}

LResult DispatchMessage(const Msg& msg) {
    // The window may have gone since the message was retrieved, so its pointer is checked before
    // it is used.
    if (!IsWindow(msg.window)) return 0;
    return msg.window->Send(msg.message, msg.wParam, msg.lParam);
}

void PostQuitMessage(int exitCode) {
    MessageQueue::ForCurrentThread()->PostQuit(exitCode);
}

bool PostMessage(Window* window, uint32_t message, WParam wParam, LParam lParam) {
    std::shared_ptr<MessageQueue> queue;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.windows.find(window);
        if (it == r.windows.end()) return false;
        // The copied shared_ptr keeps the queue alive after the registry lock is released, even if
        // the window goes meanwhile.
        queue = it->second;
    }
    // The queue checks again that the window is still attached: it may be destroyed meanwhile.
    return queue->Post(window, message, wParam, lParam);
}

bool IsWindow(Window* window) {
    if (!window) return false;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.windows.contains(window);
}

} // namespace ky
