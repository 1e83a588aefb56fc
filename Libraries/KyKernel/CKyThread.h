#pragma once
// The base of a worker thread that lives by window messages: the thread owns a message-only window
// with its own message loop, a periodic timer that calls OnTimer, and a registry of handlers for
// the messages posted to that window. Other threads hand work to it only by posting messages.
//
// The creating thread calls Start, Stop and the destructor; the worker runs Init, every handler,
// OnTimer and Done. The registries are used on the worker only (from Init and from handlers), or
// before Start. A derived class must call Stop in its own destructor: once the base destructor runs,
// the thread must no longer call the derived class's operations.
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/refcount_ptr.h"
#include "PlatformWindow/KyMsg.h"

#include <cstdint>
#include <memory>

namespace ky {
class Window;
}

class CKyThread {
public:
    using MessageFunctor = CBFunctorDispatch2<ky::WParam, ky::LParam>;
    using TimerFunctor = CBFunctorDispatch0;

    // The period of the timer that calls OnTimer; one outside 0..60000 milliseconds gives no timer.
    explicit CKyThread(int32_t timerPeriodMs);
    // Stops the thread and frees everything.
    virtual ~CKyThread();
    CKyThread(const CKyThread&) = delete;
    CKyThread& operator=(const CKyThread&) = delete;

    // Runs on the new thread before its loop; false ends the thread at once.
    virtual bool Init();
    // Runs on the thread after its loop has ended.
    virtual void Done();
    // The thread body: makes the window and the timer, runs Init, tells Start, runs the message loop
    // and Done, then takes the window away. Answers whether Init succeeded. Derived classes may wrap it.
    virtual bool Loop();
    // Every tick of the periodic timer, on the thread.
    virtual void OnTimer() = 0;

    // Starts the thread and waits until its Init has returned. False when the thread runs already,
    // cannot be made, or could not make its window or its Init failed (it has ended then).
    bool Start();
    // The thread has started and not yet ended. Any thread.
    bool IsRunning() const;
    // Posts WM_CLOSE to the thread's window and waits for the thread to end; nothing when it does
    // not run. Also collects a thread that has ended by itself. Called on the worker itself, it only
    // posts the close.
    void Stop();

    // The thread's window; null while none exists. Any thread.
    ky::Window* GetWindow() const;
    // The number of a named message, the same for every caller in the process.
    static uint32_t RegisterMessage(const char* name);
    // Posts to the thread's window; false when there is none. Any thread.
    bool PostMessage(uint32_t message, ky::WParam first, ky::LParam second);

    // Calls `handler` with the two parameters of every `message` that reaches the window, in order of
    // registration. Answers the handler id, 0 for an empty handler.
    uint32_t AddMessageHandler(uint32_t message, const refcount_ptr<MessageFunctor>& handler);
    // False when there is no such handler. A handler may remove handlers while a dispatch runs.
    bool RemoveMessageHandler(uint32_t handlerId);
    // Starts a timer on the thread's window that calls `handler` every period. Answers the timer id,
    // 0 when the handler is empty, the period is outside 0..60000 ms, there is no window yet, or the
    // timer could not be started.
    uint32_t SetTimer(const refcount_ptr<TimerFunctor>& handler, int32_t periodMs);
    // Stops a timer that SetTimer started; false when there is no such timer.
    bool KillTimer(uint32_t timerId);

    int32_t GetTimerPeriod() const;

private:
    struct State;
    void ThreadProcedure();
    static ky::LResult WindowProcedure(ky::Window* window, uint32_t message, ky::WParam first,
                                       ky::LParam second);

    std::unique_ptr<State> m_state;
};
