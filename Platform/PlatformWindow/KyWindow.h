#pragma once
// A window in the engine's message model: it has a window procedure that receives its messages,
// a user-data slot, timers, and belongs to the message queue of the thread that made it. A plain
// Window is message-only (what a worker thread uses to receive work); MainWindow adds the display.
// A window pointer serves as the window handle: PostMessage and IsWindow check it against the
// windows alive in the process, so a stale handle fails instead of reaching freed memory.
#include "PlatformWindow/KyMsg.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace ky {

class MessageQueue;

class Window {
public:
    using Procedure = std::function<LResult(Window* window, uint32_t message, WParam wParam, LParam lParam)>;

    // A message-only window of the calling thread.
    static std::unique_ptr<Window> CreateMessageWindow();

    // Destroying the object takes the window away without sending WM_DESTROY.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False once Destroy has run.
    bool IsAlive() const;
    std::thread::id OwnerThread() const;

    // Replaces the window procedure and returns the previous one, to which a replacement passes what
    // it does not handle itself. The first procedure is DefaultProcedure.
    Procedure SetProcedure(Procedure procedure);
    void* SetUserData(void* data);
    void* GetUserData() const { return m_userData; }

    // Calls the window procedure at once (owning thread only; 0 elsewhere or on a destroyed window).
    LResult Send(uint32_t message, WParam wParam, LParam lParam);
    // What a message does when the procedure leaves it: WM_CLOSE destroys the window, Alt+F4 and
    // the close command become WM_CLOSE, WM_NCHITTEST answers the client area; everything else 0.
    LResult DefaultProcedure(uint32_t message, WParam wParam, LParam lParam);

    // Queues a message for the window; any thread. False once the window is destroyed.
    bool Post(uint32_t message, WParam wParam, LParam lParam);

    // Starts (or restarts) timer `id`: WM_TIMER with wParam = id every `periodMs` (at least 10) while
    // the thread retrieves messages; a tick not yet retrieved is never queued a second time. Returns
    // the id, 0 when refused (id 0, a destroyed window, the timer source failed).
    uint32_t SetTimer(uint32_t id, uint32_t periodMs);
    // Stops a timer and drops its tick if one is waiting; false when there is no such timer.
    bool KillTimer(uint32_t id);

    // Asks for a WM_PAINT, which comes when no other message waits.
    void Invalidate();
    // Sends the waiting WM_PAINT at once, if there is one.
    void Update();

    // Sends WM_DESTROY, then takes the window away: its waiting messages and timers are dropped and
    // posting to it fails. Owning thread only; false when already destroyed or on another thread.
    bool Destroy();

protected:
    Window();
    // A derived window may drive its timers from another source: it then starts one that calls
    // MessageQueue::TimerTick with the serial every period, and stops it again on request.
    virtual bool ExternalTimers() const { return false; }
    virtual bool StartExternalTimer(uint32_t id, uint32_t periodMs, uint64_t serial);
    virtual void StopExternalTimer(uint64_t serial);
    // After Destroy has taken the window away.
    virtual void OnDestroyed() {}
    // Takes the window away without messages; derived destructors call it first.
    void Detach();

    const std::shared_ptr<MessageQueue>& Queue() const { return m_queue; }

private:
    std::shared_ptr<MessageQueue> m_queue;
    std::shared_ptr<const Procedure> m_procedure;
    void* m_userData = nullptr;
    std::atomic<bool> m_alive{true};
    bool m_destroying = false;
    bool m_detached = false;
};

// The calling thread's message loop, as Windows offers it.
// Blocks for the next message; false when it is WM_QUIT (exit code in msg->wParam).
bool GetMessage(Msg* msg);
// The next message without waiting; false when there is none. With `remove` false it stays queued.
bool PeekMessage(Msg* msg, bool remove);
// Calls the procedure of the message's window; 0 for a message whose window is gone.
LResult DispatchMessage(const Msg& msg);
// Asks the calling thread's loop to end: GetMessage answers WM_QUIT once the queue is empty.
void PostQuitMessage(int exitCode);
// Posts to a window by handle from any thread; false for a handle that is not a live window.
bool PostMessage(Window* window, uint32_t message, WParam wParam, LParam lParam);
// Whether a handle names a window that exists and is not destroyed.
bool IsWindow(Window* window);

} // namespace ky
