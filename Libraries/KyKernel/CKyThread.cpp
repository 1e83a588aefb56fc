#include "KyKernel/CKyThread.h"

#include "KyBase/KyMap.h"
#include "KyKernel/CUIManager.h"
#include "KyKernel/KyDispatchCursors.h"
#include "PlatformCrash/KyCrashSignals.h"
#include "PlatformWindow/KyRegisteredMessages.h"
#include "PlatformWindow/KyWindow.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr int32_t kMaxTimerPeriodMs = 60000;

// Sets the calling thread's priority from the UI manager's setting: 0 above normal, 1 normal,
// 2 below normal, anything else leaves it. Best effort: a raise needs a right that an ordinary user
// lacks, and is then left undone.
void ApplyThreadPriority(int setting) {
    int step;
    switch (setting) {
    case 0:
        step = -1;
        break;
    case 2:
        step = 1;
        break;
    default:
        return;
    }
    const auto tid = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (nice == -1 && errno != 0) return;
    static_cast<void>(setpriority(PRIO_PROCESS, tid, nice + step));
}

} // namespace

struct CKyThread::State {
    using MessageEntry = std::pair<uint32_t, refcount_ptr<MessageFunctor>>; // message, handler
    using MessageMap = KyMap<uint32_t, MessageEntry>;                       // by handler id

    explicit State(int32_t p) : period(p) {}

    const int32_t period;

    // The window lives on the worker; other threads read only its handle, to post.
    std::unique_ptr<ky::Window> windowObject;
    std::atomic<ky::Window*> window{nullptr};

    KyMap<uint32_t, refcount_ptr<TimerFunctor>> timers;
    uint32_t nextTimerId = 1;

    MessageMap handlers;
    uint32_t nextHandlerId = 1;
    KyDispatchCursors<MessageMap::iterator> cursors;

    std::thread thread;
    // Set by the worker itself while it runs (the handle may not be stored yet when it starts).
    std::atomic<std::thread::id> workerId{};
    std::atomic<bool> running{false};
    int priority = 0;

    // The start event: Start waits until the thread has run Init.
    std::mutex startMutex;
    std::condition_variable startSignal;
    bool started = false;
    bool initSucceeded = false;

    void SignalStart(bool succeeded) {
        std::lock_guard lock(startMutex);
        if (started) return;
        started = true;
        initSucceeded = succeeded;
        startSignal.notify_all();
    }

    void Dispatch(uint32_t message, ky::WParam first, ky::LParam second) {
        KyDispatchCursors<MessageMap::iterator>::Cursor cursor(cursors, handlers.begin());
        while (cursor.pos != handlers.end()) {
            const MessageEntry entry = cursor.pos->second; // held: the handler may remove itself
            ++cursor.pos;
            if (entry.first == message && entry.second) (*entry.second)(first, second);
        }
    }
};

CKyThread::CKyThread(int32_t timerPeriodMs) : m_state(std::make_unique<State>(timerPeriodMs)) {}

CKyThread::~CKyThread() {
    Stop();
}

bool CKyThread::Init() {
    // The thread's message queue exists from the window on; nothing more is needed here.
    return true;
}

void CKyThread::Done() {}

bool CKyThread::Start() {
    State& s = *m_state;
    if (s.running.load()) return false;
    if (s.thread.joinable()) s.thread.join(); // a thread that ended by itself
    {
        std::lock_guard lock(s.startMutex);
        s.started = false;
        s.initSucceeded = false;
    }
    s.priority = CUIManager::GetThreadPriority();
    s.running = true;
    try {
        s.thread = std::thread(&CKyThread::ThreadProcedure, this);
    } catch (const std::system_error&) {
        // No thread: nothing would ever signal the start, so there is no wait.
        s.running = false;
        return false;
    }
    bool succeeded;
    {
        std::unique_lock lock(s.startMutex);
        s.startSignal.wait(lock, [&] { return s.started; });
        succeeded = s.initSucceeded;
    }
    // A thread whose window or Init failed ends by itself at once; it is collected here, so that a
    // failed start leaves nothing running.
    if (!succeeded) s.thread.join();
    return succeeded;
}

bool CKyThread::IsRunning() const {
    return m_state->running.load();
}

void CKyThread::Stop() {
    State& s = *m_state;
    if (!s.thread.joinable()) return;
    if (s.running.load()) ky::PostMessage(s.window.load(), ky::WM_CLOSE, 0, 0);
    // The worker cannot wait for its own end: asked from one of its handlers, the close is only
    // posted, and the thread is collected by a later Stop, Start or the destructor.
    if (std::this_thread::get_id() == s.workerId.load()) return;
    s.thread.join();
}

void CKyThread::ThreadProcedure() {
    State& s = *m_state;
    s.workerId = std::this_thread::get_id();
    // A stack overflow on this thread is still reported by the crash report.
    ky::PrepareCrashStack();
    ApplyThreadPriority(s.priority);
    // The platform's component model needs no per-thread start-up here.
    try {
        const bool succeeded = Loop();
        // A derived Loop that never reached the base body still releases Start.
        s.SignalStart(succeeded);
    } catch (...) {
        s.SignalStart(false);
        s.workerId = std::thread::id();
        s.running = false;
        throw; // an exception leaving the thread body ends the process through the crash report
    }
    s.workerId = std::thread::id();
    s.running = false;
}

bool CKyThread::Loop() {
    State& s = *m_state;
    bool succeeded = false;
    if (!s.windowObject) {
        s.windowObject = ky::Window::CreateMessageWindow();
        s.windowObject->SetProcedure(&CKyThread::WindowProcedure);
        s.windowObject->SetUserData(&s);
        s.window = s.windowObject.get();
        SetTimer(MakeFunctor(this, &CKyThread::OnTimer), s.period);
        succeeded = Init();
    }
    s.SignalStart(succeeded);

    if (succeeded) {
        ky::Msg msg;
        // Messages are not translated.
        while (ky::GetMessage(&msg))
            ky::DispatchMessage(msg);
        Done();
    }

    if (s.windowObject) {
        if (s.windowObject->IsAlive()) s.windowObject->Destroy();
        s.timers.clear();
        s.window = nullptr;
        s.windowObject.reset();
    }
    return succeeded;
}

ky::Window* CKyThread::GetWindow() const {
    return m_state->window.load();
}

uint32_t CKyThread::RegisterMessage(const char* name) {
    return name ? ky::RegisterWindowMessage(name) : 0;
}

bool CKyThread::PostMessage(uint32_t message, ky::WParam first, ky::LParam second) {
    // The platform checks the handle against the live windows, so a window gone meanwhile fails.
    return ky::PostMessage(m_state->window.load(), message, first, second);
}

uint32_t CKyThread::AddMessageHandler(uint32_t message, const refcount_ptr<MessageFunctor>& handler) {
    if (!handler) return 0;
    State& s = *m_state;
    const uint32_t id = s.nextHandlerId++;
    const auto inserted = s.handlers.insert({id, State::MessageEntry(message, handler)});
    if (!inserted.second) return 0;
    s.cursors.Added(inserted.first);
    return id;
}

bool CKyThread::RemoveMessageHandler(uint32_t handlerId) {
    State& s = *m_state;
    auto it = s.handlers.find(handlerId);
    if (it == s.handlers.end()) return false;
    s.cursors.Skip(it);
    const State::MessageEntry released = it->second;
    s.handlers.erase(it);
    return true;
}

uint32_t CKyThread::SetTimer(const refcount_ptr<TimerFunctor>& handler, int32_t periodMs) {
    State& s = *m_state;
    if (!handler || periodMs < 0 || periodMs > kMaxTimerPeriodMs) return 0;
    ky::Window* window = s.windowObject.get();
    if (!window || !window->IsAlive()) return 0;
    const uint32_t id = window->SetTimer(s.nextTimerId++, static_cast<uint32_t>(periodMs));
    if (id == 0) return 0;
    s.timers.insert_or_assign(id, handler);
    return id;
}

bool CKyThread::KillTimer(uint32_t timerId) {
    State& s = *m_state;
    auto it = s.timers.find(timerId);
    if (it == s.timers.end()) return false;
    if (s.windowObject) s.windowObject->KillTimer(timerId);
    const refcount_ptr<TimerFunctor> released = it->second;
    s.timers.erase(it);
    return true;
}

int32_t CKyThread::GetTimerPeriod() const {
    return m_state->period;
}

ky::LResult CKyThread::WindowProcedure(ky::Window* window, uint32_t message, ky::WParam first,
                                       ky::LParam second) {
    auto* s = static_cast<State*>(window->GetUserData());
    if (!s) return window->DefaultProcedure(message, first, second);
    switch (message) {
    case ky::WM_CLOSE:
        // No handler sees it; the default processing destroys the window.
        return window->DefaultProcedure(message, first, second);
    case ky::WM_DESTROY:
        ky::PostQuitMessage(0);
        return window->DefaultProcedure(message, first, second);
    case ky::WM_TIMER: {
        s->Dispatch(message, first, second);
        auto it = s->timers.find(static_cast<uint32_t>(first));
        if (it != s->timers.end()) {
            const refcount_ptr<TimerFunctor> handler = it->second;
            (*handler)();
        }
        return 0;
    }
    default:
        s->Dispatch(message, first, second);
        return window->DefaultProcedure(message, first, second);
    }
}
