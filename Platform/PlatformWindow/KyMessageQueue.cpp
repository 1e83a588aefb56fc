/*
 * Holds one thread's waiting messages and hands them out in a fixed order: queued entries first,
 * then the quit request, then paint requests. A retrieval lets the pump post its events, queues
 * the ticks of due timers, tries to take a message and otherwise waits and starts again. One mutex
 * guards all the state, and methods ending in Locked expect it to be held. Timers tick either
 * here, against the timer clock, or from an outside source through TimerTick; a serial ties each
 * tick to the timer that caused it.
 */
#include "PlatformWindow/KyMessageQueue.h"

#include "PlatformBase/KyClock.h"
#include "PlatformWindow/KyInputState.h"

#include <algorithm>
#include <atomic>

namespace ky {
namespace {

// Timer serials are unique in the process, so that a tick from a stopped timer source can never
// be taken for one of a newer timer with the same id.
std::atomic<uint64_t> g_nextTimerSerial{1};

// The display system's pump wakes at least this often even without events.
constexpr uint32_t kMaxPumpWaitMs = 100;

} // namespace

// The constructing thread becomes the owner for good, so a queue must be made on the thread that
// will retrieve from it.
MessageQueue::MessageQueue() : m_owner(std::this_thread::get_id()) {
    AttachToTimerClock(this);
}

MessageQueue::~MessageQueue() {
    DetachFromTimerClock(this);
}

// Holders of the shared pointer can keep the queue alive after its thread has ended.
std::shared_ptr<MessageQueue> MessageQueue::ForCurrentThread() {
    thread_local std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
    return queue;
}

void MessageQueue::SetPump(Pump* pump) {
    std::lock_guard lock(m_mutex);
    m_pump = pump;
}

void MessageQueue::Attach(Window* window) {
    std::lock_guard lock(m_mutex);
    m_windows.insert(window);
}

// Once the entries are gone, a late tick from an outside source finds no timer and is ignored. The
// serials are returned rather than stopped here, so the caller can stop those sources without the
// queue's lock.
std::vector<uint64_t> MessageQueue::Detach(Window* window) {
    std::vector<uint64_t> external;
    std::lock_guard lock(m_mutex);
    m_windows.erase(window);
    std::erase_if(m_fifo, [&](const Entry& e) { return e.msg.window == window; });
    std::erase(m_paint, window);
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->first.first == window) {
            if (it->second.external) external.push_back(it->second.serial);
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    return external;
}

// Only the owner waits, so one notification is enough. Both kinds of wait are covered: the
// condition variable without a pump, the pump's own wait with one. Holding the lock keeps SetPump
// from changing the pointer during the call.
void MessageQueue::WakeLocked() {
    m_cv.notify_one();
    // The owning thread posts only while it is not waiting.
    if (m_pump && std::this_thread::get_id() != m_owner) m_pump->Wake();
}

void MessageQueue::EnqueueLocked(Entry entry) {
    m_fifo.push_back(entry);
    WakeLocked();
}

bool MessageQueue::Post(Window* window, uint32_t message, WParam wParam, LParam lParam) {
    std::lock_guard lock(m_mutex);
    if (!m_windows.contains(window)) return false;
    EnqueueLocked({{window, message, wParam, lParam, TimeGetTime()}, false, 0});
    return true;
}

bool MessageQueue::PostInput(Window* window, uint32_t message, WParam wParam, LParam lParam, Merge merge,
                             int sidedVk) {
    std::lock_guard lock(m_mutex);
    if (!m_windows.contains(window)) return false;
    // Only the very last entry can absorb the new one, so a click between two moves keeps both
    // moves and their order.
    if (merge != Merge::None && !m_fifo.empty()) {
        Entry& last = m_fifo.back();
        if (last.input && last.msg.window == window && last.msg.message == message) {
            // No wake is needed, since the waiting entry already gave one when it was queued.
            if (merge == Merge::MouseMove) {
                last.msg.wParam = wParam;
                last.msg.lParam = lParam;
                last.msg.time = TimeGetTime();
                return true;
            }
            const unsigned count = GetRepeatCount(last.msg.lParam);
            // The first press lacks KF_REPEAT and stays a message of its own; later repeats gather
            // in the next one. A waiting repeat with count 1 becomes 2, and it keeps its original
            // time. At 0xFFFF a new entry starts, because one more would carry out of the 16-bit
            // count into the bits above.
            if (merge == Merge::KeyRepeat && last.msg.wParam == wParam && (last.msg.lParam & KF_REPEAT) &&
                count < 0xFFFF) {
                last.msg.lParam += 1;
                return true;
            }
        }
    }
    EnqueueLocked({{window, message, wParam, lParam, TimeGetTime()}, true, 0, sidedVk});
    return true;
}

// A second request before the first is retrieved replaces its exit code.
void MessageQueue::PostQuit(int exitCode) {
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_exitCode = exitCode;
    WakeLocked();
}

// A waiting Retrieve returns only with a message filled in, so its result needs no check.
bool MessageQueue::Get(Msg& msg) {
    Retrieve(msg, true, true);
    return msg.message != WM_QUIT;
}

bool MessageQueue::Peek(Msg& msg, bool remove) {
    return Retrieve(msg, remove, false);
}

// Each pass repeats every check, so spurious or early wake-ups do no harm.
bool MessageQueue::Retrieve(Msg& msg, bool remove, bool wait) {
    for (;;) {
        Pump* pump;
        {
            std::lock_guard lock(m_mutex);
            pump = m_pump;
        }
        // The pump runs only on the owning thread, which is also the only one to clear it.
        if (pump) pump->PumpEvents();

        // The lock is taken only after pumping, because the pump posts into this queue and the
        // mutex is not recursive. It then stays held from the timer check to the wait, so no post
        // can slip in between unnoticed.
        std::unique_lock lock(m_mutex);
        const Clock::time_point now = TimerClockNow();
        FireDueTimersLocked(now);
        if (TakeLocked(msg, remove)) return true;
        if (!wait) return false;

        Clock::time_point due;
        const bool haveDue = NextDueLocked(due);
        // A manual clock moves only when a test moves it, and wakes this wait then.
        const bool manual = TimerClockIsManual();
        if (m_pump) {
            uint32_t timeout = manual ? Pump::kForever : kMaxPumpWaitMs;
            if (haveDue && !manual) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
                // The cast drops part of a millisecond, so one is added to avoid waking just
                // before the timer is due: 3.6 ms left gives 3, then 4. An overdue timer gives 0,
                // and a distant one is cut to 100.
                timeout = static_cast<uint32_t>(std::clamp<int64_t>(left + 1, 0, kMaxPumpWaitMs));
            }
            Pump* p = m_pump;
            lock.unlock();
            // A post made after the check above wakes this wait through the pump.
            p->WaitEvents(timeout);
        } else if (haveDue && !manual) {
            m_cv.wait_until(lock, due);
        } else {
            m_cv.wait(lock);
        }
    }
}

// With `remove` false nothing changes, so the next look finds the same message.
bool MessageQueue::TakeLocked(Msg& msg, bool remove) {
    if (!m_fifo.empty()) {
        Entry e = m_fifo.front();
        msg = e.msg;
        if (remove) {
            m_fifo.pop_front();
            if (e.msg.message == WM_TIMER) {
                // Taking the tick lets the timer queue another. The serial must match, since a
                // WM_TIMER sent through Post carries 0 and must not clear the mark of a real
                // timer.
                auto it = m_timers.find({e.msg.window, static_cast<uint32_t>(e.msg.wParam)});
                if (it != m_timers.end() && it->second.serial == e.timerSerial) it->second.pending = false;
            }
            // Key state changes on removal, not on posting, so the thread sees the keys as they
            // were at this point in its message stream.
            if (e.input) InputState::Global().ApplyRetrieved(e.msg, e.sidedVk);
        }
        return true;
    }
    // Reached only with no entry waiting, so messages posted before or after PostQuit are still
    // delivered first.
    if (m_quit) {
        msg = {nullptr, WM_QUIT, static_cast<WParam>(static_cast<intptr_t>(m_exitCode)), 0, TimeGetTime()};
        if (remove) m_quit = false;
        return true;
    }
    if (!m_paint.empty()) {
        msg = {m_paint.front(), WM_PAINT, 0, 0, TimeGetTime()};
        if (remove) m_paint.erase(m_paint.begin());
        return true;
    }
    return false;
}

void MessageQueue::Invalidate(Window* window) {
    std::lock_guard lock(m_mutex);
    if (!m_windows.contains(window)) return;
    // A window already listed keeps its place, and repeated requests become one WM_PAINT.
    if (std::find(m_paint.begin(), m_paint.end(), window) != m_paint.end()) return;
    m_paint.push_back(window);
    WakeLocked();
}

bool MessageQueue::Validate(Window* window) {
    std::lock_guard lock(m_mutex);
    return std::erase(m_paint, window) != 0;
}

uint64_t MessageQueue::SetTimer(Window* window, uint32_t id, uint32_t periodMs, bool external,
                                uint64_t* replaced) {
    std::lock_guard lock(m_mutex);
    if (replaced) *replaced = 0;
    if (!m_windows.contains(window)) return 0;
    const TimerKey key{window, id};
    auto it = m_timers.find(key);
    if (it != m_timers.end()) {
        if (replaced && it->second.external) *replaced = it->second.serial;
        // The new timer starts with no tick pending, so an old tick left in the queue would be
        // delivered as if it were the new timer's.
        DropTimerTickLocked(key);
    }
    Timer t;
    t.period = periodMs;
    t.serial = g_nextTimerSerial.fetch_add(1);
    t.external = external;
    t.due = TimerClockNow() + std::chrono::milliseconds(periodMs);
    m_timers[key] = t;
    // A waiting thread recomputes its deadline.
    WakeLocked();
    return t.serial;
}

// The serial comes back for queue-driven timers as well as external ones.
uint64_t MessageQueue::KillTimer(Window* window, uint32_t id) {
    std::lock_guard lock(m_mutex);
    const TimerKey key{window, id};
    auto it = m_timers.find(key);
    if (it == m_timers.end()) return 0;
    const uint64_t serial = it->second.serial;
    DropTimerTickLocked(key);
    m_timers.erase(it);
    return serial;
}

// Entries with serial 0 were posted by hand as WM_TIMER and are left in place.
void MessageQueue::DropTimerTickLocked(const TimerKey& key) {
    std::erase_if(m_fifo, [&](const Entry& e) {
        return !e.input && e.msg.message == WM_TIMER && e.msg.window == key.first && e.timerSerial != 0 &&
               static_cast<uint32_t>(e.msg.wParam) == key.second;
    });
}

void MessageQueue::TimerTick(Window* window, uint32_t id, uint64_t serial) {
    std::lock_guard lock(m_mutex);
    auto it = m_timers.find({window, id});
    // A tick is dropped if its timer was stopped, was restarted under a new serial, or still has
    // one waiting, so a slow thread never piles up ticks.
    if (it == m_timers.end() || it->second.serial != serial || it->second.pending) return;
    it->second.pending = true;
    EnqueueLocked({{window, WM_TIMER, id, 0, TimeGetTime()}, false, serial});
}

// No wake is needed, as the owning thread itself runs this just before taking a message.
void MessageQueue::FireDueTimersLocked(Clock::time_point now) {
    for (auto& [key, t] : m_timers) {
        if (t.external || now < t.due) continue;
        if (!t.pending) {
            t.pending = true;
            m_fifo.push_back({{key.first, WM_TIMER, key.second, 0, TimeGetTime()}, false, t.serial});
        }
        // Periods missed while the thread was busy are not made up.
        t.due += std::chrono::milliseconds(t.period);
        // With period 10 and due 100, a check at 104 moves due to 110 and keeps the rhythm. A
        // check at 135 finds 110 already past and starts afresh at 145.
        if (t.due <= now) t.due = now + std::chrono::milliseconds(t.period);
    }
}

// External timers wake the thread by posting, and a timer whose tick still waits could not queue
// another, so neither sets a deadline. `due` is left untouched when the result is false.
bool MessageQueue::NextDueLocked(Clock::time_point& due) const {
    bool any = false;
    for (const auto& [key, t] : m_timers) {
        if (t.external || t.pending) continue;
        if (!any || t.due < due) due = t.due;
        any = true;
    }
    return any;
}

void MessageQueue::TimerClockMoved() {
    std::lock_guard lock(m_mutex);
    WakeLocked();
}

// Counts queued entries only, not a quit or paint request.
size_t MessageQueue::PendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_fifo.size();
}

} // namespace ky
