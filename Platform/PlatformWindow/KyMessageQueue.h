#pragma once
// The message queue of one thread: the posted messages of every window the thread owns, in
// posting order, with the quit request, the windows that wait to be painted and the window timers.
// Any thread may post; only the owning thread retrieves. A thread that owns the main window also
// has an event pump, which turns the display system's events into messages and wakes the thread
// when another thread posts.
#include "PlatformWindow/KyMsg.h"
#include "PlatformWindow/KyTimerClock.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace ky {

class MessageQueue final : private TimerClockWaiter {
public:
    // The event source of a thread that owns a display window.
    class Pump {
    public:
        virtual ~Pump() = default;
        // Turns every pending event into messages (called without the queue's lock).
        virtual void PumpEvents() = 0;
        // Waits at most `timeoutMs` (kForever: until an event or a Wake) for an event and turns it
        // into messages.
        virtual void WaitEvents(uint32_t timeoutMs) = 0;
        static constexpr uint32_t kForever = UINT32_MAX;
        // Makes a pending or coming WaitEvents return; called from any thread.
        virtual void Wake() = 0;
    };

    // How a posted input message may merge into the last message still waiting in the queue.
    enum class Merge {
        None,
        MouseMove, // a newer position replaces a waiting WM_MOUSEMOVE
        KeyRepeat, // an auto-repeat adds to the repeat count of a waiting repeat of the same key
    };

    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // The calling thread's queue, made on first use.
    static std::shared_ptr<MessageQueue> ForCurrentThread();
    std::thread::id Owner() const { return m_owner; }

    void SetPump(Pump* pump);

    // Windows are attached while they live; posting to a detached window fails. Detaching drops the
    // window's waiting messages, paint request and timers, and returns the serials of its timers
    // that an outside timer source drives, so that the caller stops them.
    void Attach(Window* window);
    std::vector<uint64_t> Detach(Window* window);

    bool Post(Window* window, uint32_t message, WParam wParam, LParam lParam);
    // A message made from user input: it updates the key state the thread sees when retrieved.
    // `sidedVk` names the left- or right-hand key of a modifier key message.
    bool PostInput(Window* window, uint32_t message, WParam wParam, LParam lParam, Merge merge = Merge::None,
                   int sidedVk = 0);
    void PostQuit(int exitCode);

    // Blocks until a message arrives; false for WM_QUIT (its exit code in wParam).
    bool Get(Msg& msg);
    // Takes (or only looks at) the next message without waiting; false when there is none.
    bool Peek(Msg& msg, bool remove);

    // WM_PAINT comes when nothing else waits, once per request however often it was asked.
    void Invalidate(Window* window);
    // Drops a waiting paint request; true when there was one.
    bool Validate(Window* window);

    // Starts or restarts timer `id` of a window. `external`: an outside source (the display system's
    // timer thread) calls TimerTick with the serial; otherwise the queue ticks it while the owning
    // thread retrieves messages. Returns the timer's serial (0 when the window is not attached); a
    // restarted external timer's old serial comes back in `replaced` for the caller to stop.
    uint64_t SetTimer(Window* window, uint32_t id, uint32_t periodMs, bool external,
                      uint64_t* replaced = nullptr);
    // Stops a timer and drops its waiting tick; returns its serial, 0 when there was no such timer.
    uint64_t KillTimer(Window* window, uint32_t id);
    // One period of an outside timer has passed: queues WM_TIMER unless a tick of it still waits.
    void TimerTick(Window* window, uint32_t id, uint64_t serial);

    // Messages waiting (for tests and diagnostics).
    size_t PendingCount() const;

    // The timer clock has moved or changed its kind: a waiting retrieval looks at the timers again.
    void TimerClockMoved() override;

private:
    using Clock = TimerClock;
    struct Entry {
        Msg msg;
        bool input = false;
        uint64_t timerSerial = 0;
        int sidedVk = 0;
    };
    struct Timer {
        uint32_t period = 0;
        uint64_t serial = 0;
        bool external = false;
        bool pending = false;
        Clock::time_point due;
    };
    using TimerKey = std::pair<Window*, uint32_t>;

    bool Retrieve(Msg& msg, bool remove, bool wait);
    bool TakeLocked(Msg& msg, bool remove);
    void FireDueTimersLocked(Clock::time_point now);
    bool NextDueLocked(Clock::time_point& due) const;
    void EnqueueLocked(Entry entry);
    void WakeLocked();
    void DropTimerTickLocked(const TimerKey& key);

    const std::thread::id m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    Pump* m_pump = nullptr;
    std::set<Window*> m_windows;
    std::deque<Entry> m_fifo;
    std::vector<Window*> m_paint; // in order of request
    bool m_quit = false;
    int m_exitCode = 0;
    std::map<TimerKey, Timer> m_timers;
};

} // namespace ky
